/*
 * Answers questions about a recording, such as the value range per screen column or the tick of a
 * frame, while a thread is still reading it. Opening maps the file and starts the builder, which
 * first samples a sparse preview and then feeds batches of frames to a summary pyramid and a
 * timeline. _built tells how many frames both contain, and _mutex guards them together with the
 * preview. Queries use the built part where they can and estimate the rest: from the preview for
 * values, with one tick per frame for time. refresh() wakes the builder when the file has grown,
 * and close() joins it before anything it uses goes away.
 */
#include "kvrl_recordingindex.h"

#include "kvrl_log.h"

#include <algorithm>
#include <cmath>

namespace kvrl
{

namespace
{

// The step between two reads. Where pages are larger, a page is merely read more than once.
constexpr uint64_t pageBytes = 4096;

// Reads one byte of every page of the range, so that the pages are in
// memory before the builder takes the lock.
void touchPages(const char* begin, const char* end)
{
    // volatile keeps the compiler from dropping reads whose result nobody uses.
    volatile char sink = 0;
    for (const char* p = begin; p < end; p += pageBytes)
        sink = static_cast<char>(sink + *p);
    // The range need not start on a page boundary, so the steps can miss its last page: 200 bytes
    // from offset 4000 are touched at 4000 only, while the end lies in the next page.
    if (end > begin)
        sink = static_cast<char>(sink + *(end - 1));
}

} // namespace

RecordingIndex::RecordingIndex() = default;

RecordingIndex::~RecordingIndex()
{
    // Joins the builder, since destroying a std::thread that is still joinable ends the program.
    close();
}

bool RecordingIndex::open(const std::string& path)
{
    // Comes first, so a failed open leaves the index closed, not on the earlier file.
    close();
    if (!_map.open(path))
        return false;
    // A rate of 0 in the header would make the break limit below zero ticks long.
    const uint32_t rate = std::max<uint32_t>(1, _map.header().sampleRate);
    _p_pyramid = std::make_unique<SummaryPyramid>(_map.channelCount());
    _p_pyramid->reserve(_map.frameCount());
    _p_timeline = std::make_unique<RecordingTimeline>(_map.bodyOffset(), _map.frameBytes(),
                                                      maxBreakSeconds * static_cast<int64_t>(rate));
    // close() leaves this set after stopping a builder; without the reset the next one would
    // return before its first batch.
    _stop = false;
    _built.store(0);
    _previewReady.store(false);
    // Started last, because build() uses the map, the pyramid and the timeline without checking
    // for them.
    _builder = std::thread(&RecordingIndex::build, this);
    return true;
}

void RecordingIndex::close()
{
    // False when nothing was opened or close() has already run, so calling it again does no harm.
    if (_builder.joinable())
    {
        {
            // Set under the lock, so that the builder cannot test the flag, miss the change and
            // then go to sleep.
            std::lock_guard<std::mutex> lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        // Joined without holding the lock, which the builder needs in order to wake up and see the
        // flag.
        _builder.join();
    }
    // The builder is gone by now, but queries from other threads may still run, and under the lock
    // they find either everything or nothing.
    std::lock_guard<std::mutex> lock(_mutex);
    _p_pyramid.reset();
    _p_timeline.reset();
    _previewPositions.clear();
    _previewWords.clear();
    _built.store(0);
    _previewReady.store(false);
    _map.close();
}

uint64_t RecordingIndex::refresh()
{
    const uint64_t added = _map.refresh();
    if (added != 0)
    {
        // Under the lock, so that the builder cannot miss the news between
        // its look at the frame count and its wait.
        std::lock_guard<std::mutex> lock(_mutex);
        _wake.notify_all();
    }
    return added;
}

void RecordingIndex::buildPreview()
{
    const uint64_t frames = _map.frameCount();
    const uint32_t channels = _map.channelCount();
    std::vector<uint64_t> positions;
    std::vector<int32_t> words;
    // A recording with fewer frames than the preview holds is sampled completely.
    const uint64_t count = std::min<uint64_t>(frames, previewFrames);
    positions.reserve(count);
    words.reserve(count * channels);
    // With 1000 frames and a count of 5 the positions are 0, 249, 499, 749 and 999. They rise
    // strictly because count never exceeds frames, and previewRange() needs them sorted for its
    // binary search. A single frame is handled apart to avoid dividing by zero.
    for (uint64_t i = 0; i < count; ++i)
    {
        // Spread from the first frame to the last.
        const uint64_t position = count == 1 ? 0 : i * (frames - 1) / (count - 1);
        const int32_t* frame = _map.frame(position);
        positions.push_back(position);
        // Word 0 of a frame is its index, so the channel values start at frame + 1. They are
        // stored frame after frame, channels words for each.
        words.insert(words.end(), frame + 1, frame + 1 + channels);
    }
    // The frames were read into local vectors without the lock; it is held just to swap the
    // results in, so a query sees positions and words that belong together.
    std::lock_guard<std::mutex> lock(_mutex);
    _previewPositions = std::move(positions);
    _previewWords = std::move(words);
    _previewReady.store(true, std::memory_order_release);
}

void RecordingIndex::build()
{
    // Runs first, so that columns have something to show before the summary reaches them.
    buildPreview();
    const uint32_t frameWords = _map.frameWords();
    for (;;)
    {
        uint64_t from = 0;
        uint64_t to = 0;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            // Also keeps waiting when the file has become shorter than what is already built.
            _wake.wait(lock, [this] { return _stop || _built.load() < _map.frameCount(); });
            // Tested between batches, so close() waits for one batch at most once the preview is
            // done.
            if (_stop)
                return;
            from = _built.load();
            // Limiting the batch bounds the time for which the append below keeps queries waiting.
            to = std::min(_map.frameCount(), from + batchFrames);
        }
        const int32_t* words = _map.frame(from);
        touchPages(reinterpret_cast<const char*>(words),
                   reinterpret_cast<const char*>(words + (to - from) * frameWords));
        {
            // The pyramid, the timeline and _built advance under one lock, so a query never finds
            // them at different frames.
            std::lock_guard<std::mutex> lock(_mutex);
            _p_pyramid->append(words, static_cast<size_t>(to - from));
            _p_timeline->append(words, static_cast<size_t>(to - from), frameWords);
            _built.store(to, std::memory_order_release);
        }
        // The pages stay in the page cache; this process need not keep them.
        _map.release(from, to - from);
    }
}

// The caller holds _mutex and has checked that _p_timeline exists. Frames not scanned yet are
// taken to follow without gaps: with 1000 frames scanned and an end tick of 1200, frame 1005 gets
// tick 1205.
int64_t RecordingIndex::tickOfLocked(uint64_t frame) const
{
    const uint64_t scanned = _p_timeline->frames();
    if (frame < scanned)
        return _p_timeline->tickOf(frame);
    return _p_timeline->endTick() + static_cast<int64_t>(frame - scanned);
}

// The inverse of tickOfLocked(), with the same conditions for the caller. The result is the frame
// count when no frame is late enough.
uint64_t RecordingIndex::frameAtOrAfterLocked(double tick) const
{
    const uint64_t known = _map.frameCount();
    const uint64_t scanned = _p_timeline->frames();
    const double scannedEnd = static_cast<double>(_p_timeline->endTick());
    if (tick < scannedEnd || known <= scanned)
        return std::min(known, _p_timeline->frameAtOrAfter(tick));
    // With 1000 frames scanned up to tick 1200, tick 1204.5 is 4.5 beyond, rounded up to 5, which
    // gives frame 1005 at tick 1205.
    const double beyond = std::ceil(tick - scannedEnd);
    // Compared as doubles before the cast, because converting a double too large for the integer
    // type is undefined.
    if (beyond >= static_cast<double>(known - scanned))
        return known;
    return scanned + static_cast<uint64_t>(beyond);
}

int64_t RecordingIndex::endTick() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_p_timeline)
        return 0;
    const uint64_t known = _map.frameCount();
    const uint64_t scanned = _p_timeline->frames();
    // Returns early, as known - 1 below would wrap around.
    if (known == 0)
        return 0;
    // A file that got shorter ends with its last frame left.
    if (known <= scanned)
        return _p_timeline->tickOf(known - 1) + 1;
    // Counts one tick for each frame not scanned yet, so the result can change when the builder
    // finds a gap there.
    return _p_timeline->endTick() + static_cast<int64_t>(known - scanned);
}

int64_t RecordingIndex::tickOf(uint64_t frame) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _p_timeline ? tickOfLocked(frame) : 0;
}

uint64_t RecordingIndex::frameAtOrAfter(double tick) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _p_timeline ? frameAtOrAfterLocked(tick) : 0;
}

bool RecordingIndex::frameAt(double tick, uint64_t& frame) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Written as a negation so that NaN is refused along with negative ticks.
    if (!_p_timeline || !(tick >= 0.0))
        return false;
    // A frame covers its whole tick, so 12.0 and 12.9 both ask for tick 12.
    const double whole = std::floor(tick);
    const uint64_t found = frameAtOrAfterLocked(whole);
    // In a gap the search returns the frame behind it: with frames at ticks 9 and 20, a query for
    // 12 finds 20, which is not equal, and frame stays untouched.
    if (found >= _map.frameCount() || static_cast<double>(tickOfLocked(found)) != whole)
        return false;
    frame = found;
    return true;
}

std::vector<RecordingTimeline::tBreak> RecordingIndex::breaks() const
{
    // The list is returned by value, so the caller can use it after the lock is released while the
    // builder goes on.
    std::lock_guard<std::mutex> lock(_mutex);
    return _p_timeline ? _p_timeline->breaks() : std::vector<RecordingTimeline::tBreak>();
}

uint64_t RecordingIndex::breakCount() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _p_timeline ? _p_timeline->breakCount() : 0;
}

RawFileCheck RecordingIndex::check() const
{
    RawFileCheck check;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // The timeline's findings cover the frames scanned so far, whereas the frame count and
        // partial bytes set below describe the whole file.
        if (_p_timeline)
            check = _p_timeline->check();
    }
    check.aligned = _map.reader().aligned();
    check.frames = _map.frameCount();
    check.partialBytes = _map.partialFrameBytes();
    uint64_t count = 0;
    // Prefers the count the map can get now and falls back on the one in the header it holds.
    check.headerCount = _map.currentHeaderCount(count) ? count : _map.header().numSamples;
    check.readFailed = false;
    return check;
}

bool RecordingIndex::previewRange(uint64_t first, uint64_t last, SummaryPyramid::tRange* out) const
{
    // The caller holds _mutex. False here means that the builder has not delivered the preview
    // yet, or that the file had no frames then.
    if (_previewPositions.empty())
        return false;
    const uint32_t channels = _map.channelCount();
    // Both searches use the lower bound, which selects the preview frames in the half-open range
    // from first to last.
    auto begin = std::lower_bound(_previewPositions.begin(), _previewPositions.end(), first);
    auto end = std::lower_bound(begin, _previewPositions.end(), last);
    if (begin == end)
    {
        // No preview frame inside: the nearest one before stands in.
        if (begin != _previewPositions.begin())
            --begin;
        // If none lies before, begin stays on the first preview frame. The list is not empty here,
        // so begin points to an element in both cases.
        end = begin + 1;
    }
    const size_t from = static_cast<size_t>(begin - _previewPositions.begin());
    const size_t to = static_cast<size_t>(end - _previewPositions.begin());
    // The first frame sets both minimum and maximum; the loop below widens them with the others.
    for (uint32_t k = 0; k < channels; ++k)
        out[k] = {_previewWords[from * channels + k], _previewWords[from * channels + k]};
    for (size_t i = from + 1; i < to; ++i)
    {
        for (uint32_t k = 0; k < channels; ++k)
        {
            const int32_t word = _previewWords[i * channels + k];
            out[k].min = std::min(out[k].min, word);
            out[k].max = std::max(out[k].max, word);
        }
    }
    return true;
}

void RecordingIndex::columns(const ViewRange& view, tColumns& out) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    columnsLocked(view, out);
}

void RecordingIndex::columnsLocked(const ViewRange& view, tColumns& out) const
{
    const int width = view.width();
    const uint32_t channels = _map.channelCount();
    out.width = width;
    out.channels = channels;
    // Resizing does not clear old values, so the ranges of a column mean something only if its
    // state is not ColumnEmpty.
    out.ranges.resize(static_cast<size_t>(width) * channels);
    out.states.assign(static_cast<size_t>(width), ColumnEmpty);
    if (!_p_pyramid)
        return;

    // Frames past the end of a file that got shorter are not read.
    const uint64_t known = _map.frameCount();
    std::vector<uint64_t> bounds(static_cast<size_t>(width) + 1);
    // Column c covers the frames from bounds[c] up to bounds[c + 1]. Neighbours share a bound, so
    // no frame is lost or counted twice between them.
    for (int c = 0; c <= width; ++c)
        bounds[static_cast<size_t>(c)] = std::min(known, frameAtOrAfterLocked(view.tickAt(c)));

    // A bucket at most half a column wide: a column draws from a few buckets,
    // and the buckets at its edges reach at most that far into the next.
    const int level = _p_pyramid->levelFor(view.ticksPerPixel() / 2.0);
    out.level = level;
    // Limited to the present file, since the summary may cover frames that a shortened file no
    // longer has.
    const uint64_t built = std::min(known, _built.load(std::memory_order_acquire));
    const uint32_t frameWords = _map.frameWords();
    for (int c = 0; c < width; ++c)
    {
        const uint64_t first = bounds[static_cast<size_t>(c)];
        const uint64_t last = bounds[static_cast<size_t>(c) + 1];
        // No frame starts in this column: it lies in a gap, outside the recording, or between two
        // frames when zoomed in far. It stays ColumnEmpty.
        if (last <= first)
            continue;
        SummaryPyramid::tRange* ranges = out.ranges.data() + static_cast<size_t>(c) * channels;
        // Nothing here is summarised yet, so the preview stands in. Without a preview the column
        // stays empty for now.
        if (first >= built)
        {
            if (previewRange(first, last, ranges))
                out.states[static_cast<size_t>(c)] = ColumnProvisional;
            continue;
        }
        // With frames 900 to 1100 and 1000 built, the range comes from the first 100 and the
        // column is marked provisional until the rest is in.
        const uint64_t end = std::min(last, built);
        out.states[static_cast<size_t>(c)] = last > built ? ColumnProvisional : ColumnExact;
        if (level < 0)
        {
            // A negative level means that the view is too fine for the buckets, so the frames
            // themselves are read. The first one sets the range and folding starts at the second,
            // with a count of 0 if there is just one.
            const int32_t* words = _map.frame(first);
            for (uint32_t k = 0; k < channels; ++k)
                ranges[k] = {words[1 + k], words[1 + k]};
            SummaryPyramid::foldFrames(words + frameWords, static_cast<size_t>(end - first - 1), channels,
                                       ranges);
            continue;
        }
        const uint64_t fold = _p_pyramid->fold(level);
        // Rounds outwards to whole buckets. With a fold of 64, frames 100 to 299 need buckets 1 to
        // 4; lastBucket is 5, one past the end.
        const uint64_t firstBucket = first / fold;
        const uint64_t lastBucket = (end - 1) / fold + 1;
        for (uint32_t k = 0; k < channels; ++k)
            ranges[k] = _p_pyramid->range(level, firstBucket, lastBucket, k);
    }
}

void RecordingIndex::points(const ViewRange& view, tPoints& out) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    const uint32_t channels = _map.channelCount();
    out.channels = channels;
    out.ticks.clear();
    out.words.clear();
    out.breakBefore.clear();
    if (!_p_timeline)
        return;
    const uint64_t known = _map.frameCount();
    // A frame's point is in the middle of its tick. The frames whose points
    // are in the view, and one beyond each edge, so that the lines run out of
    // the view.
    uint64_t first = std::min(known, frameAtOrAfterLocked(view.begin() - 0.5));
    // Guarded because first is unsigned and would wrap at 0.
    if (first > 0)
        --first;
    uint64_t last = std::min(known, frameAtOrAfterLocked(view.end() - 0.5));
    if (last < known)
        ++last;
    // Entry i of the result belongs to frame firstFrame + i.
    out.firstFrame = first;
    int64_t previous = 0;
    for (uint64_t f = first; f < last; ++f)
    {
        const int64_t tick = tickOfLocked(f);
        const int32_t* words = _map.frame(f);
        // Stores the start of the tick; the half tick to the middle is not added here.
        out.ticks.push_back(static_cast<double>(tick));
        out.words.insert(out.words.end(), words + 1, words + 1 + channels);
        // True where no line may join a point to the one before: the ticks do not follow each
        // other, or the timeline notes a break there. The first point has no predecessor in the
        // result, so it is never marked.
        out.breakBefore.push_back(f != first && (tick != previous + 1 || _p_timeline->breakBefore(f)));
        previous = tick;
    }
}

size_t RecordingIndex::memoryBytes() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Uses capacities, which count reserved memory too. The timeline and the mapped file are not
    // part of the sum.
    size_t bytes = _p_pyramid ? _p_pyramid->memoryBytes() : 0;
    bytes += _previewPositions.capacity() * sizeof(uint64_t) + _previewWords.capacity() * sizeof(int32_t);
    return bytes;
}

} // namespace kvrl
