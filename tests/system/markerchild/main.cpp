// A program to be killed while it records and marks: records two channels at 4000 Hz into
// WORKDIR/rec.zdf with the recorder, in batches of 10 ms as the acquisition loop hands them over, and
// every third batch places a marker on the last frame through the bookkeeping the loop uses, which
// appends it to the recording's sidecar. It says "recording <path>" when it starts and
// "marker <n> <index>" after the n-th marker (from 0) has been appended; the text of marker n is
// test::markerRunText(n) and its time (index - 1) / 4000 s. Even markers get their text at once; odd
// ones are placed without and given it afterwards, as the window's text field does, which rewrites the
// sidecar: "text <n>" follows once that rewrite is done.
//
//   kvrl-marker-child WORKDIR
//
// Without a kill it ends by itself after a minute, so that a test that died cannot leave it behind.

#include "kvrl_configuration.h"
#include "kvrl_datastorage.h"
#include "kvrl_markersession.h"
#include "kvrl_markertexts.h"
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

    MarkerSession markers;
    markers.start(rate);
    markers.startRecording(path);
    uint32_t nextIndex = 1;
    uint64_t marked = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (uint64_t batch = 0; std::chrono::steady_clock::now() < end; ++batch)
    {
        const std::vector<int32_t> words = test::makeFrames(2, nextIndex, batchFrames, uint32_t(batch + 1));
        storage.push(words.data(), words.size());
        storage.flush();
        markers.framesHandedOut(nextIndex, nextIndex + batchFrames - 1, batchFrames);
        nextIndex += batchFrames;
        if (batch % 3 == 0)
        {
            const bool later = marked % 2 == 1;
            MarkerSession::tEntry entry;
            if (markers.place(later ? std::string() : test::markerRunText(marked), entry) !=
                MarkerSession::Placed)
            {
                std::printf("failed: %s\n", markers.errorText().c_str());
                return 1;
            }
            std::printf("marker %llu %u\n", static_cast<unsigned long long>(marked),
                        entry.marker.sampleIndex);
            std::fflush(stdout);
            if (later)
            {
                if (!markers.setText(entry.serial, test::markerRunText(marked)))
                {
                    std::printf("failed: %s\n", markers.errorText().c_str());
                    return 1;
                }
                std::printf("text %llu\n", static_cast<unsigned long long>(marked));
                std::fflush(stdout);
            }
            ++marked;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    markers.stop();
    storage.stop();
    return 3;
}
