/*
 * Moves markers through two stretches of acquisition, the current one and the one before it.
 * place() puts a marker on the last frame or leaves it waiting, framesHandedOut() gives the
 * waiting ones their frame, and append() or rewrite() brings the recorded ones to the sidecar.
 * start() must come before a recording or a marker, and the batches must be reported in order,
 * because times are taken from their running count. Serials run on across stretches, while frame
 * counts and marker numbers begin anew in each.
 */
#include "kvrl_markersession.h"

#include "kvrl_assert.h"
#include "kvrl_log.h"
#include "kvrl_markerwriter.h"

#include <utility>

namespace kvrl
{

// Constructor and destructor are defined here because the header only declares MarkerWriter, and
// destroying the unique_ptr in a stretch needs the complete type.
MarkerSession::MarkerSession() = default;

MarkerSession::~MarkerSession() = default;

void MarkerSession::start(uint32_t sampleRate)
{
    KVRL_ASSERT(sampleRate > 0, "a sample rate of 0");
    _running = true;
    _sampleRate = sampleRate;
    beginStretch(false, std::string());
}

void MarkerSession::startRecording(const std::string& recordingPath)
{
    KVRL_ASSERT(_running, "a recording outside acquisition");
    // What still waits belongs to the viewing before the recording, which got no frame after it.
    dropWaiting();
    beginStretch(true, recordingPath);
}

std::vector<MarkerSession::tEntry> MarkerSession::stopRecording()
{
    if (!recording())
        return {};
    // Must come before beginStretch(): dropWaiting() looks at _current only, and in _previous a
    // waiting marker would never get a frame.
    std::vector<tEntry> dropped = dropWaiting();
    beginStretch(false, std::string());
    return dropped;
}

std::vector<MarkerSession::tEntry> MarkerSession::stop()
{
    if (!_running)
        return {};
    std::vector<tEntry> dropped = dropWaiting();
    // No new stretch begins here. The ended one stays in _current, so its markers can still be
    // given a text, and the next start() moves it to _previous.
    _running = false;
    return dropped;
}

void MarkerSession::beginStretch(bool recording, const std::string& recordingPath)
{
    // The stretch that was in _previous is destroyed here with its entries and writer, so its
    // serials are no longer found.
    _previous = std::move(_current);
    _current = tStretch();
    _current.recording = recording;
    if (recording)
    {
        _current.writer = std::make_unique<MarkerWriter>(recordingPath);
        _current.sidecarPath = _current.writer->path();
    }
}

std::vector<MarkerSession::tEntry> MarkerSession::dropWaiting()
{
    std::vector<tEntry> dropped;
    std::vector<tEntry>& entries = _current.entries;
    for (auto it = entries.begin(); it != entries.end();)
    {
        if (it->bound)
        {
            ++it;
            continue;
        }
        appLog.select(Log::Warning) << "marker " << it->number << " dropped: no frame came after it"
                                    << std::endl;
        dropped.push_back(std::move(*it));
        it = entries.erase(it);
    }
    return dropped;
}

double MarkerSession::secondsAt(uint64_t framesBefore) const
{
    return static_cast<double>(framesBefore) / static_cast<double>(_sampleRate);
}

std::vector<MarkerSession::tBound> MarkerSession::framesHandedOut(uint32_t firstIndex, uint32_t lastIndex,
                                                                  uint64_t frames)
{
    std::vector<tBound> bound;
    if (!_running || frames == 0)
        return bound;
    // Only the first batch of a stretch that is not empty finds waiting entries, since place()
    // binds at once when there are frames.
    for (tEntry& entry : _current.entries)
    {
        if (entry.bound)
            continue;
        // The batch's first frame is the one closest to the moment the marker was placed.
        entry.bound = true;
        entry.marker.sampleIndex = firstIndex;
        // _current.frames does not include this batch yet, so it is the number of frames before
        // the batch's first one.
        entry.marker.seconds = secondsAt(_current.frames);
        tBound placed;
        placed.serial = entry.serial;
        // In a batch of 80 frames the first one lies 79 before the last.
        placed.framesBack = frames - 1;
        // A viewing marker must not reach append(): its stretch has no writer.
        placed.storeFailed = entry.stored && !append(entry);
        bound.push_back(placed);
    }
    _current.frames += frames;
    _lastIndex = lastIndex;
    return bound;
}

MarkerSession::tOutcome MarkerSession::place(const std::string& text, tEntry& entry)
{
    if (!_running)
        return NotRunning;
    tEntry placed;
    placed.serial = _nextSerial++;
    placed.number = _current.nextNumber++;
    placed.stored = _current.recording;
    placed.marker.text = text;
    tOutcome outcome = Waiting;
    if (_current.frames > 0)
    {
        placed.bound = true;
        // _lastIndex is not reset between stretches, but frames > 0 means that a batch of this
        // stretch has set it.
        placed.marker.sampleIndex = _lastIndex;
        // The last frame does not count as before itself: after 4001 frames at 4000 per second,
        // 4000 lie before it, which gives 1 s.
        placed.marker.seconds = secondsAt(_current.frames - 1);
        outcome = placed.stored && !append(placed) ? StoreFailed : Placed;
    }
    // Kept even when the sidecar did not take it, so that a later rewrite() can still store it.
    _current.entries.push_back(placed);
    entry = placed;
    return outcome;
}

bool MarkerSession::append(tEntry& entry)
{
    KVRL_ASSERT(_current.writer, "a stored marker outside a recording");
    if (_current.writer->append(entry.marker))
        return true;
    _errorText = _current.writer->errorText();
    return false;
}

bool MarkerSession::setText(uint64_t serial, const std::string& text)
{
    tStretch* stretch = nullptr;
    tEntry* entry = lookUp(serial, stretch);
    if (!entry)
    {
        _errorText = "marker " + std::to_string(serial) + " is no longer known";
        return false;
    }
    entry->marker.text = text;
    // A waiting marker goes into the sidecar with its text once it has its frame.
    if (!entry->stored || !entry->bound)
        return true;
    return rewrite(*stretch);
}

bool MarkerSession::rewrite(const tStretch& stretch)
{
    // The whole stretch is collected, not just the changed marker, because the write replaces the
    // entire sidecar.
    std::vector<Marker> markers;
    markers.reserve(stretch.entries.size());
    for (const tEntry& entry : stretch.entries)
        if (entry.bound)
            markers.push_back(entry.marker);
    std::string error;
    if (MarkerFile::write(stretch.sidecarPath, markers, error))
        return true;
    _errorText = error;
    appLog.select(Log::Warning) << "marker file " << stretch.sidecarPath << " not rewritten: " << error
                                << std::endl;
    return false;
}

// The pointer leads into a stretch's vector, so it must not be kept across a call that adds or
// drops entries.
MarkerSession::tEntry* MarkerSession::lookUp(uint64_t serial, tStretch*& stretch)
{
    for (tStretch* candidate : {&_current, &_previous})
    {
        for (tEntry& entry : candidate->entries)
        {
            if (entry.serial == serial)
            {
                stretch = candidate;
                return &entry;
            }
        }
    }
    return nullptr;
}

const MarkerSession::tEntry* MarkerSession::find(uint64_t serial) const
{
    for (const tStretch* stretch : {&_current, &_previous})
        for (const tEntry& entry : stretch->entries)
            if (entry.serial == serial)
                return &entry;
    return nullptr;
}

} // namespace kvrl
