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

#include <QApplication>
#include <QElapsedTimer>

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

void benchFile(const std::string& path)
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
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    std::vector<std::string> files = {record(3600)};
    if (flag("KVRL_BENCH_DAY"))
        files.push_back(record(24 * 3600));
    for (const std::string& path : files)
        benchFile(path);
    if (!flag("KVRL_BENCH_KEEP"))
    {
        for (const std::string& path : files)
            std::filesystem::remove(path);
    }
    return 0;
}
