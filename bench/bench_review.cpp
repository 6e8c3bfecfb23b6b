// Reviewing long recordings: an hour of 8 channels at 4000 Hz (518 MB) made by the recorder, and with
// KVRL_BENCH_DAY=1 also a day (12.4 GB), in $KVRL_BENCH_DIR (default /tmp; deleted at the end unless
// KVRL_BENCH_KEEP=1). For each, side by side in the same run:
//   - reading the file with cat from the page cache (after a first cat that puts it there);
//   - the summary pass (pyramid, timeline and check) over the mapped file, in GB/s;
//   - opening the file in a review window: time until the overview strip is on screen;
//   - a redraw of the channel view at several zooms (whole file, one minute, one second, a few samples):
//     median and 90th percentile over repeated redraws, 8 channels at 1600 px;
//   - private memory (anonymous resident, from /proc/self/smaps_rollup) of the process before any
//     recording is open and with the recording open in its window.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_review
//   KVRL_BENCH_DIR=/work/data KVRL_BENCH_DAY=1 QT_QPA_PLATFORM=offscreen build/bench/bench_review

#include "kvrl_configuration.h"
#include "kvrl_datastorage.h"
#include "kvrl_recordingindex.h"
#include "kvrl_reviewoverview.h"
#include "kvrl_reviewplot.h"
#include "kvrl_reviewwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

using namespace kvrl;

namespace
{

constexpr int sampleRate = 4000;
constexpr uint32_t channelCount = 8;

std::string benchDir()
{
    const char* dir = std::getenv("KVRL_BENCH_DIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

bool flag(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && std::string(value) == "1";
}

// Records `seconds` of 8 channels with the recorder: sines of different frequencies and amplitudes with
// converter noise, from a table of one second, so that a day is written in about as long as the disk
// takes.
std::string record(long seconds)
{
    const std::string path = benchDir() + "/kavrel-review-" + std::to_string(seconds) + "s.zdf";
    const uint64_t frames = static_cast<uint64_t>(seconds) * sampleRate;
    const uint64_t frameBytes = 4 * (channelCount + 1);
    std::error_code error;
    if (flag("KVRL_BENCH_KEEP") && std::filesystem::exists(path, error))
    {
        std::printf("reusing %s\n", path.c_str());
        return path;
    }
    std::vector<int32_t> table(static_cast<size_t>(sampleRate) * channelCount);
    for (int f = 0; f < sampleRate; ++f)
        for (uint32_t k = 0; k < channelCount; ++k)
            table[static_cast<size_t>(f) * channelCount + k] = static_cast<int32_t>(
                8388607.0 / (1 << k) * 0.9 * std::sin(2 * M_PI * (k + 1) * f / sampleRate));

    Configuration configuration;
    configuration.reset();
    std::list<Configuration::tChannel> channels = configuration.channels();
    for (Configuration::tChannel& channel : channels)
        channel.active = true;
    DataStorage storage;
    DataStorage::tDeviceInfo device;
    device.startTimestamp = "1709644029";
    device.identification = "bench";
    if (!storage.setupFile(path) || !storage.start(channels, sampleRate, "bench", device))
    {
        std::fprintf(stderr, "cannot record %s\n", path.c_str());
        std::exit(1);
    }
    uint32_t noise = 12345;
    std::vector<int32_t> second;
    second.reserve(static_cast<size_t>(sampleRate) * (channelCount + 1));
    for (uint64_t f = 0; f < frames; ++f)
    {
        storage.push(static_cast<int32_t>(f + 1));
        const int32_t* row = table.data() + (f % sampleRate) * channelCount;
        for (uint32_t k = 0; k < channelCount; ++k)
        {
            noise = noise * 1664525u + 1013904223u;
            const int32_t counts = row[k] + static_cast<int32_t>(noise >> 22) - 512;
            storage.push(static_cast<int32_t>(static_cast<uint32_t>(counts) << 8));
        }
        if ((f + 1) % sampleRate == 0 || f + 1 == frames)
        {
            storage.flush();
            // The writer may fall behind by about 64 MB before the recording waits for it.
            while ((f + 1) * frameBytes > std::filesystem::file_size(path, error) + (64u << 20) && !error)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    storage.stop();
    return path;
}

// Processor time of the calling thread, in seconds: what a redraw costs, without the time other
// programs on a busy machine take the core away.
double threadSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Wall time of `cat FILE > /dev/null`.
double catSeconds(const std::string& path)
{
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        std::freopen("/dev/null", "w", stdout);
        ::execlp("cat", "cat", path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return seconds(start);
}

// The summary pass alone: open, wait until every frame is summarised.
double buildSeconds(const std::string& path, size_t& memory)
{
    RecordingIndex index;
    const auto start = std::chrono::steady_clock::now();
    if (!index.open(path))
    {
        std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), index.map().errorText().c_str());
        std::exit(1);
    }
    while (!index.isBuilt())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const double elapsed = seconds(start);
    memory = index.memoryBytes();
    return elapsed;
}

// Anonymous resident memory of this process in MB: what it holds privately, not the file's pages.
double anonymousMB()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1.0;
    for (const QByteArray& line : rollup.readAll().split('\n'))
    {
        if (line.startsWith("Anonymous:"))
            return line.mid(10).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return -1.0;
}

double residentFileMB()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1.0;
    double rss = 0.0;
    double anonymous = 0.0;
    for (const QByteArray& line : rollup.readAll().split('\n'))
    {
        if (line.startsWith("Rss:"))
            rss = line.mid(4).trimmed().split(' ').front().toDouble() / 1024.0;
        if (line.startsWith("Anonymous:"))
            anonymous = line.mid(10).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return rss - anonymous;
}

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(share * values.size()))];
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The review window: first overview, redraws at several zooms, private memory.
void benchWindow(const std::string& path, double bytes, double before)
{
    settle();
    const auto opened = std::chrono::steady_clock::now();
    ReviewWindow* window = ReviewWindow::open(QString::fromStdString(path), nullptr);
    if (!window)
        std::exit(1);
    while (window->overview()->tracePaints() == 0 && seconds(opened) < 30.0)
        QApplication::processEvents();
    const double firstOverview = seconds(opened);
    const bool provisional = !window->index().isBuilt();
    while (window->fileState() == ReviewWindow::FileChecking && seconds(opened) < 600.0)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const double checked = seconds(opened);

    // A plot area of 1600 pixels.
    ReviewPlot* plot = window->plot();
    window->resize(2300, 1050);
    settle();
    for (int i = 0; i < 4 && plot->areaWidth() != 1600; ++i)
    {
        window->resize(window->width() + 1600 - plot->areaWidth(), 1050);
        settle();
    }
    std::printf(
        "  review window: overview on screen after %.0f ms (%s), summary and check through after %.2f s, "
        "plot area %d x %d px, %d channels\n",
        firstOverview * 1000.0, provisional ? "from the preview" : "summary already through", checked,
        plot->areaWidth(), plot->visibleArea().height(), plot->channelCount());

    const double length = plot->view().length();
    const double rate = window->index().sampleRate();
    struct tZoom
    {
        const char* name;
        double span;
    };
    const tZoom zooms[] = {{"whole file", length},   {"one hour", 3600 * rate}, {"one minute", 60 * rate},
                           {"one second", rate},     {"100 ms", rate / 10},     {"40 samples", 40},
                           {"8 samples (points)", 8}};
    for (const tZoom& zoom : zooms)
    {
        if (zoom.span > length)
            continue;
        const double middle = length / 2.0;
        plot->showRange(middle - zoom.span / 2.0, middle + zoom.span / 2.0);
        settle();
        std::vector<double> times;
        std::vector<double> cpu;
        std::vector<double> paints;
        for (int i = 0; i < 60; ++i)
        {
            // A pixel to and fro, so that every redraw shows something new.
            plot->view().pan(i % 2 == 0 ? 1.0 : -1.0);
            const auto start = std::chrono::steady_clock::now();
            const double startCpu = threadSeconds();
            plot->redraw();
            const auto painted = std::chrono::steady_clock::now();
            plot->repaint();
            times.push_back(seconds(start) * 1000.0);
            cpu.push_back((threadSeconds() - startCpu) * 1000.0);
            paints.push_back(seconds(painted) * 1000.0);
        }
        std::vector<double> data;
        RecordingIndex::tColumns columns;
        for (int i = 0; i < 20 && !plot->pointMode(); ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            window->index().columns(plot->view(), columns);
            data.push_back(seconds(start) * 1000.0);
        }
        std::printf("  (processor time %.2f ms; of which the widget's paint %.2f ms, the columns %.2f ms)\n",
                    percentile(cpu, 0.5), percentile(paints, 0.5),
                    data.empty() ? 0.0 : percentile(data, 0.5));
        std::printf("  redraw, %-20s median %6.2f ms, 90 %% %6.2f ms (%s)\n", zoom.name,
                    percentile(times, 0.5), percentile(times, 0.9),
                    plot->pointMode() ? "samples"
                    : plot->columns().level < 0
                        ? "frames"
                        : qPrintable(QStringLiteral("summary level %1").arg(plot->columns().level)));
    }
    plot->fitAll();
    settle();
    const double after = anonymousMB();
    const double allowed = 64.0 + 0.02 * bytes / 1048576.0;
    std::printf(
        "  private memory: %.1f MB before opening, %.1f MB open: %.1f MB more (goal %.1f MB: 64 MB + 2 %% "
        "of the file); the file's mapped pages resident: %.1f MB (page cache)\n",
        before, after, after - before, allowed, residentFileMB());
    delete window;
    settle();
}

void benchFile(const std::string& path, double baseline)
{
    const double bytes = static_cast<double>(std::filesystem::file_size(path));
    std::printf("\n%s: %.1f MB\n", path.c_str(), bytes / 1e6);
    catSeconds(path);
    const double cat = catSeconds(path);
    size_t memory = 0;
    const double build = buildSeconds(path, memory);
    std::printf("  cat from the page cache      %8.3f s  %6.2f GB/s\n", cat, bytes / cat / 1e9);
    std::printf("  summary pass                 %8.3f s  %6.2f GB/s  (%.2f x cat's time), summary %.1f MB "
                "(%.2f %% of the file)\n",
                build, bytes / build / 1e9, build / cat, memory / 1e6, 100.0 * memory / bytes);
    benchWindow(path, bytes, baseline);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The program's own private memory, before any recording: the figure for every file is measured
    // against it (a later file's would profit from what an earlier one left to the allocator).
    settle();
    const double baseline = anonymousMB();
    std::vector<std::string> files = {record(3600)};
    if (flag("KVRL_BENCH_DAY"))
        files.push_back(record(24 * 3600));
    for (const std::string& path : files)
        benchFile(path, baseline);
    if (!flag("KVRL_BENCH_KEEP"))
    {
        for (const std::string& path : files)
            std::filesystem::remove(path);
    }
    return 0;
}
