// A program to be killed while it records and marks: records two channels at 4000 Hz into
// WORKDIR/rec.zdf with the recorder, in batches of 10 ms as the main window hands them over, and every
// third batch appends a marker at the last frame's index to the recording's sidecar. It says
// "recording <path>" when it starts and "marker <n> <index>" after the n-th marker (from 0) has been
// appended; the text of marker n is test::markerRunText(n) and its time (index - 1) / 4000 s.
//
//   kvrl-marker-child WORKDIR
//
// Without a kill it ends by itself after a minute, so that a test that died cannot leave it behind.

#include "kvrl_configuration.h"
#include "kvrl_datastorage.h"
#include "kvrl_markertexts.h"
#include "kvrl_markerwriter.h"
#include "kvrl_recording.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

using namespace kvrl;

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s WORKDIR\n", argv[0]);
        return 2;
    }
    const std::string path = std::string(argv[1]) + "/rec.zdf";
    const uint32_t rate = 4000;
    const uint32_t batchFrames = rate / 100;

    Configuration configuration;
    configuration.reset();
    std::list<Configuration::tChannel> channels = configuration.channels();
    int active = 0;
    for (Configuration::tChannel& channel : channels)
        channel.active = active++ < 2;

    DataStorage storage;
    DataStorage::tDeviceInfo device;
    device.startTimestamp = "1709644029";
    device.identification = "marker child";
    if (!storage.setupFile(path) || !storage.start(channels, int(rate), "markers", device))
    {
        std::printf("failed: no recording\n");
        return 1;
    }
    std::printf("recording %s\n", path.c_str());
    std::fflush(stdout);

    MarkerWriter markers(path);
    uint32_t nextIndex = 1;
    uint64_t marked = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (uint64_t batch = 0; std::chrono::steady_clock::now() < end; ++batch)
    {
        const std::vector<int32_t> words = test::makeFrames(2, nextIndex, batchFrames, uint32_t(batch + 1));
        storage.push(words.data(), words.size());
        storage.flush();
        nextIndex += batchFrames;
        if (batch % 3 == 0)
        {
            const uint32_t index = nextIndex - 1;
            if (!markers.append({index, (index - 1) / double(rate), test::markerRunText(marked)}))
            {
                std::printf("failed: %s\n", markers.errorText().c_str());
                return 1;
            }
            std::printf("marker %llu %u\n", static_cast<unsigned long long>(marked++), index);
            std::fflush(stdout);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    storage.stop();
    return 3;
}
