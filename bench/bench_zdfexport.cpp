// Exports a recording of 4000 Hz with 8 channels to CSV in volts with
// kavrel-zdf and reads the same file with cat, both to /dev/null, and
// reports the input rate of each, their ratio and the tool's peak memory.
// Exports the same recording to BDF+ (with and without the read-back that
// verifies it) and to EDF+ into $KVRL_BENCH_DIR, and reports the same
// figures; the goal for BDF+ is 100 MB/s of input from the page cache with
// flat memory.
//
// The recordings are made by the recorder (DataStorage) in $KVRL_BENCH_DIR
// (default /tmp) and deleted at the end. Durations: 60 s and, unless
// $KVRL_BENCH_SECONDS says otherwise, one hour (about 520 MB); the short one
// shows that memory does not grow with the file. KVRL_BENCH_KEEP=1 keeps the
// recordings, for profiling.

#include "kvrl_configuration.h"
#include "kvrl_datastorage.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

const int sampleRate = 4000;
const uint32_t channelCount = 8;

std::string benchDir()
{
    const char* dir = std::getenv("KVRL_BENCH_DIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

long longSeconds()
{
    const char* seconds = std::getenv("KVRL_BENCH_SECONDS");
    return seconds != nullptr ? std::max(1L, std::atol(seconds)) : 3600L;
}

// Recordings made so far, by duration; removed when the run ends.
std::map<long, std::string>& recordings()
{
    static std::map<long, std::string> files;
    return files;
}

// Records `seconds` of 8 channels: sines of different amplitudes and
// frequencies with converter noise, the way a live recording fills a file.
std::string recording(long seconds)
{
    auto found = recordings().find(seconds);
    if (found != recordings().end())
        return found->second;

    const std::string path =
        benchDir() + "/kavrel-bench-" + std::to_string(seconds) + "s-" + std::to_string(::getpid()) + ".zdf";
    kvrl::Configuration configuration;
    configuration.reset();
    std::list<kvrl::Configuration::tChannel> channels = configuration.channels();
    for (kvrl::Configuration::tChannel& channel : channels)
        channel.active = true;

    kvrl::DataStorage storage;
    kvrl::DataStorage::tDeviceInfo device;
    device.startTimestamp = "1709644029";
    device.identification = "bench";
    if (!storage.setupFile(path) || !storage.start(channels, sampleRate, "bench", device))
    {
        std::fprintf(stderr, "cannot record %s\n", path.c_str());
        std::exit(1);
    }
    const uint64_t frames = static_cast<uint64_t>(seconds) * sampleRate;
    const uint64_t frameBytes = 4 * (channelCount + 1);
    uint32_t noise = 12345;
    for (uint64_t f = 0; f < frames; ++f)
    {
        storage.push(static_cast<int32_t>(f + 1));
        for (uint32_t k = 0; k < channelCount; ++k)
        {
            noise = noise * 1664525u + 1013904223u;
            const double amplitude = 8388607.0 / (1 << k);
            const double value = amplitude * 0.9 * std::sin(2 * M_PI * (k + 1) * f / sampleRate);
            const int32_t counts = static_cast<int32_t>(value) + static_cast<int32_t>(noise >> 22) - 512;
            storage.push(static_cast<int32_t>(static_cast<uint32_t>(counts) << 8));
        }
        // One flush per second of data; the writer may fall behind by
        // about 64 MB before the recording waits for it.
        if ((f + 1) % sampleRate == 0 || f + 1 == frames)
        {
            storage.flush();
            std::error_code error;
            while ((f + 1) * frameBytes > std::filesystem::file_size(path, error) + (64u << 20) && !error)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    storage.stop();
    recordings()[seconds] = path;
    return path;
}

struct tRun
{
    double seconds = 0.0;    // wall time
    double cpuSeconds = 0.0; // user and system time
    long peakKiB = 0;        // peak resident memory
    int status = -1;
};

// The child's own peak resident memory so far. (The rusage peak of a spawned
// child also counts the parent's memory at the time of the spawn.)
long peakResidentKiB(pid_t pid)
{
    std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (status == nullptr)
        return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status) != nullptr)
    {
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
            break;
    }
    std::fclose(status);
    return kib;
}

// Runs a program with its standard output on /dev/null (its standard error,
// where the export's progress goes, stays the bench's) and measures its wall
// time, processor time and peak resident memory, which it samples every few
// milliseconds.
tRun run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    tRun result;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    {
        int status = 0;
        struct rusage usage = {};
        for (;;)
        {
            const pid_t done = wait4(pid, &status, WNOHANG, &usage);
            if (done != 0)
            {
                if (done == pid)
                    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            result.peakKiB = std::max(result.peakKiB, peakResidentKiB(pid));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        result.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                            (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

// Input rates of the last export and cat per duration, for the ratio.
std::map<long, double> exportRates;
std::map<long, double> catRates;

void reportRun(benchmark::State& state, const tRun& result, long seconds, std::map<long, double>& rates)
{
    if (result.status != 0)
    {
        state.SkipWithError("the program failed");
        return;
    }
    state.SetIterationTime(result.seconds);
    const double bytes = static_cast<double>(std::filesystem::file_size(recording(seconds)));
    state.counters["input_MB"] = bytes / 1e6;
    state.counters["input_MB_per_s"] = bytes / 1e6 / result.seconds;
    state.counters["input_MB_per_cpu_s"] = bytes / 1e6 / result.cpuSeconds;
    state.counters["peak_RSS_MB"] = result.peakKiB / 1024.0;
    rates[seconds] = bytes / result.seconds;
}

void exportVolts(benchmark::State& state)
{
    const long seconds = state.range(0);
    const std::string path = recording(seconds);
    for (auto _ : state)
        reportRun(state, run({KVRL_ZDF_EXE, "export", "--values", "volts", path}), seconds, exportRates);
}

// BDF+ or EDF+ into a file next to the recording, removed afterwards.
void exportEdf(benchmark::State& state, const std::string& format, bool verify)
{
    const long seconds = state.range(0);
    const std::string path = recording(seconds);
    const std::string output = benchDir() + "/kavrel-bench-" + std::to_string(::getpid()) + "." + format;
    std::vector<std::string> arguments = {KVRL_ZDF_EXE, "export", "--format", format, "-o", output};
    if (!verify)
        arguments.push_back("--no-verify");
    arguments.push_back(path);
    std::map<long, double> rates;
    for (auto _ : state)
        reportRun(state, run(arguments), seconds, rates);
    std::error_code error;
    state.counters["output_MB"] = static_cast<double>(std::filesystem::file_size(output, error)) / 1e6;
    std::filesystem::remove(output, error);
}

void exportBdf(benchmark::State& state)
{
    exportEdf(state, "bdf", true);
}

void exportBdfUnverified(benchmark::State& state)
{
    exportEdf(state, "bdf", false);
}

void exportEdfPlus(benchmark::State& state)
{
    exportEdf(state, "edf", true);
}

void catFile(benchmark::State& state)
{
    const long seconds = state.range(0);
    const std::string path = recording(seconds);
    for (auto _ : state)
        reportRun(state, run({"cat", path}), seconds, catRates);
}

void registerBenchmarks()
{
    for (long seconds : {60L, longSeconds()})
    {
        benchmark::RegisterBenchmark("export_csv_volts", exportVolts)
            ->Arg(seconds)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("cat_to_dev_null", catFile)
            ->Arg(seconds)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        for (const auto& [name, function] : {std::make_pair("export_bdf_verified", exportBdf),
                                             std::make_pair("export_bdf_no_verify", exportBdfUnverified),
                                             std::make_pair("export_edf_verified", exportEdfPlus)})
        {
            benchmark::RegisterBenchmark(name, function)
                ->Arg(seconds)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& [seconds, rate] : exportRates)
    {
        if (catRates.count(seconds) != 0)
            std::printf("%ld s recording: export %.1f MB/s, cat %.1f MB/s, export/cat %.4f\n", seconds,
                        rate / 1e6, catRates[seconds] / 1e6, rate / catRates[seconds]);
    }
    const char* keep = std::getenv("KVRL_BENCH_KEEP");
    for (const auto& [seconds, path] : recordings())
    {
        if (keep != nullptr && std::string(keep) == "1")
            std::printf("kept %s\n", path.c_str());
        else
            std::filesystem::remove(path);
    }
    benchmark::Shutdown();
    return 0;
}
