// Decodes a recorded live stream (8 channels at 4000 Hz, one block per 10 ms
// as the device sends them, cut into chunks of 1 to 4096 bytes like reads
// from a serial port) with the stream decoder, taking every frame out after
// each chunk, and copies the same chunks with memcpy into a ring-sized
// buffer. Reports both rates, their ratio, and how many times the device's
// top data rate (4000 frames/s x 36 bytes) the decoder keeps up with.
//
// $KVRL_BENCH_SECONDS sets the length of the stream (default 60 s).

#include "kvrl_streamdecoder.h"
#include "virtualdevice/kvrl_virtualstream.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

const uint32_t sampleRate = 4000;
const double deviceBytesPerSecond = 4000.0 * 36.0;

struct tRecording
{
    QByteArray bytes;
    std::vector<size_t> chunkEnds;
    uint64_t frames = 0;
};

const tRecording& recording()
{
    static tRecording recorded;
    if (!recorded.bytes.isEmpty())
        return recorded;

    const char* seconds = std::getenv("KVRL_BENCH_SECONDS");
    const int64_t durationMs = 1000 * (seconds != nullptr ? std::max(1L, std::atol(seconds)) : 60L);
    kvrl::VirtualStream stream;
    stream.setRate(sampleRate);
    stream.start(0);
    for (int64_t now = kvrl::VirtualStream::blockPeriodMs; now <= durationMs;
         now += kvrl::VirtualStream::blockPeriodMs)
        stream.produce(now, 0, recorded.bytes);
    recorded.frames = stream.nextIndex() - stream.firstIndex();

    uint32_t seed = 2024;
    size_t end = 0;
    const size_t size = static_cast<size_t>(recorded.bytes.size());
    while (end < size)
    {
        seed = seed * 1664525u + 1013904223u;
        end = std::min(size, end + 1 + (seed >> 8) % 4096);
        recorded.chunkEnds.push_back(end);
    }
    return recorded;
}

void decodeStream(benchmark::State& state)
{
    const tRecording& input = recording();
    kvrl::StreamDecoder decoder;
    uint32_t words[kvrl::StreamDecoder::maxWordsPerFrame];
    uint64_t frames = 0;
    uint32_t checksum = 0;
    for (auto _ : state)
    {
        decoder.reset();
        decoder.setWordsPerFrame(9);
        frames = 0;
        size_t begin = 0;
        for (size_t end : input.chunkEnds)
        {
            decoder.decode(input.bytes.constData() + begin, end - begin);
            begin = end;
            while (decoder.takeFrame(words))
            {
                checksum += words[0] ^ words[8];
                ++frames;
            }
        }
        // The last block is decided when the line falls silent.
        decoder.finish();
        while (decoder.takeFrame(words))
        {
            checksum += words[0] ^ words[8];
            ++frames;
        }
        benchmark::DoNotOptimize(checksum);
    }
    if (frames != input.frames || decoder.framesLost() != 0)
        state.SkipWithError("the decoder did not hand out every frame");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * input.bytes.size());
    state.counters["frames"] = static_cast<double>(frames);
}

void copyStream(benchmark::State& state)
{
    const tRecording& input = recording();
    std::vector<char> ring(kvrl::SampleRing::capacity);
    for (auto _ : state)
    {
        size_t begin = 0;
        size_t at = 0;
        for (size_t end : input.chunkEnds)
        {
            const size_t count = end - begin;
            const size_t first = std::min(count, ring.size() - at);
            std::memcpy(ring.data() + at, input.bytes.constData() + begin, first);
            std::memcpy(ring.data(), input.bytes.constData() + begin + first, count - first);
            at = (at + count) % ring.size();
            begin = end;
        }
        benchmark::DoNotOptimize(ring.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * input.bytes.size());
}

// Keeps the measured byte rates for the summary: with repetitions their
// median, else the rate of the one run.
class RateReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> rates;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            const auto found = run.counters.find("bytes_per_second");
            if (found == run.counters.end() || run.error_occurred)
                continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median"
                                                  : _medians.count(name) == 0)
                rates[name] = found->second;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                _medians.insert(name);
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::set<std::string> _medians;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("decode_and_take_frames", decodeStream)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("memcpy_same_chunks", copyStream)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double decoded = reporter.rates["decode_and_take_frames"];
    const double copied = reporter.rates["memcpy_same_chunks"];
    if (decoded > 0 && copied > 0)
        std::printf("stream of %.1f MB: decoder %.1f MB/s, memcpy %.1f MB/s, decoder/memcpy %.4f, "
                    "%.0f times the device's top rate\n",
                    recording().bytes.size() / 1e6, decoded / 1e6, copied / 1e6, decoded / copied,
                    decoded / deviceBytesPerSecond);
    benchmark::Shutdown();
    return 0;
}
