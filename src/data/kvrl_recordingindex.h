#pragma once

#include "kvrl_rawfilecheck.h"
#include "kvrl_rawfilemap.h"
#include "kvrl_recordingtimeline.h"
#include "kvrl_summarypyramid.h"
#include "kvrl_viewrange.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kvrl
{

// A recording opened for review: the file mapped into memory, and built from
// it in a background thread the min/max summary pyramid, the timeline of its
// sample clock (breaks in the index included) and the check for wholeness,
// all in one pass over the body. Before the pass is through, a sparse
// preview (a few thousand frames spread over the file, read first) stands in
// for the part not yet summarised, so a view of the whole recording can be
// drawn at once.
//
// A file that is still being written is followed: refresh() maps what was
// added and the background thread summarises it.
//
// Threads: the owner's thread calls everything; the background thread only
// builds. The pyramid, the timeline, the preview and the check's counts are
// guarded by one mutex, which the builder holds while it folds in a batch of
// frames whose pages it has touched beforehand (so that it never waits for
// the disk under the lock), and the queries while they read. builtFrames()
// is an atomic the builder writes.
class RecordingIndex
{
public:
    // What a pixel column shows of one channel.
    enum tColumnState : uint8_t
    {
        ColumnEmpty,      // no frame: a break or beyond the end
        ColumnExact,      // the min and max of the column's frames
        ColumnProvisional // from the preview: the part is not summarised yet
    };

    // Min/max per pixel column for every channel: ranges[c * channels + k].
    struct tColumns
    {
        int width = 0;
        uint32_t channels = 0;
        int level = -1; // pyramid level drawn from; -1 for the frames themselves
        std::vector<SummaryPyramid::tRange> ranges;
        std::vector<tColumnState> states;
    };

    // Every frame of a range when there are fewer frames than pixels: their
    // ticks and words, and whether a break lies before each.
    struct tPoints
    {
        uint64_t firstFrame = 0;
        uint32_t channels = 0;
        std::vector<double> ticks;
        std::vector<int32_t> words; // channels per frame, without the index
        std::vector<bool> breakBefore;
    };

    // Frames folded in per batch.
    static constexpr uint64_t batchFrames = 65536;
    // Frames the preview reads.
    static constexpr uint64_t previewFrames = 8192;
    // A forward break longer than this many seconds takes no time on the
    // axis: it comes from a damaged index, not from lost frames.
    static constexpr int64_t maxBreakSeconds = 3600;

    RecordingIndex();
    ~RecordingIndex();

    RecordingIndex(const RecordingIndex&) = delete;
    RecordingIndex& operator=(const RecordingIndex&) = delete;

    // Maps the file and starts the pass over it. False with the map's status
    // and error text when it cannot be read as a recording.
    bool open(const std::string& path);
    // Stops the pass and unmaps the file.
    void close();

    const RawFileMap& map() const { return _map; }
    uint32_t channels() const { return _map.channelCount(); }
    uint32_t sampleRate() const { return _map.header().sampleRate; }

    // Frames of the file as far as it is mapped, and those summarised.
    uint64_t knownFrames() const { return _map.frameCount(); }
    uint64_t builtFrames() const { return _built.load(std::memory_order_acquire); }
    // A file that got shorter has fewer frames than were summarised.
    bool isBuilt() const { return builtFrames() >= knownFrames() && _previewReady.load(); }
    bool hasPreview() const { return _previewReady.load(std::memory_order_acquire); }

    // Follows a growing file; returns the new frames (see RawFileMap).
    uint64_t refresh();

    // The length of the time axis in ticks; the frames not yet summarised are
    // taken to follow each other without a break.
    int64_t endTick() const;
    int64_t tickOf(uint64_t frame) const;
    uint64_t frameAtOrAfter(double tick) const;
    // The frame that covers the tick, or false in a break or beyond the end.
    bool frameAt(double tick, uint64_t& frame) const;

    // Breaks found so far, and all of them counted.
    std::vector<RecordingTimeline::tBreak> breaks() const;
    uint64_t breakCount() const;

    // The check for wholeness as far as the pass has come: the body's layout
    // and the header's count as the file holds them now, and the index counts
    // of the summarised frames.
    RawFileCheck check() const;

    // The view's columns, or its frames when it has fewer frames than pixels.
    void columns(const ViewRange& view, tColumns& out) const;
    void points(const ViewRange& view, tPoints& out) const;

    // Bytes of the summary and the preview.
    size_t memoryBytes() const;

private:
    void build();
    void buildPreview();
    void columnsLocked(const ViewRange& view, tColumns& out) const;
    uint64_t frameAtOrAfterLocked(double tick) const;
    int64_t tickOfLocked(uint64_t frame) const;
    bool previewRange(uint64_t first, uint64_t last, SummaryPyramid::tRange* out) const;

    RawFileMap _map;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    // Under _mutex.
    std::unique_ptr<SummaryPyramid> _p_pyramid;
    std::unique_ptr<RecordingTimeline> _p_timeline;
    std::vector<uint64_t> _previewPositions;
    std::vector<int32_t> _previewWords;
    bool _stop = false;
    // Written by the builder.
    std::atomic<uint64_t> _built{0};
    std::atomic<bool> _previewReady{false};
    std::thread _builder;
};

} // namespace kvrl
