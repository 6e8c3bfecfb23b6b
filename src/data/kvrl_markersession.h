#pragma once

#include "kvrl_markerfile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kvrl
{

class MarkerWriter;

// The markers the user places while acquisition runs. A marker belongs to the frame that acquisition
// handed out last: its index is that frame's index word, and in a recording its time is the number of
// frames recorded before it divided by the sample rate, so it is the frame's true place in the file
// whatever the device's numbering (a first index of 0 or 1, gaps after lost frames).
//
// Markers placed while recording are stored: each is appended to the recording's sidecar
// (MarkerWriter) the moment it has its frame. Markers placed while only viewing are kept for the
// views and never stored. Each stretch of acquisition, the recording and the viewing before and after
// it, numbers its markers from 1.
//
// A marker placed before its stretch has handed out a frame (just after a start) waits for the first
// one and gets it with the next batch. The text may be given later: a stored marker's sidecar is then
// rewritten atomically (MarkerFile::write). The last stretch stays known after the next has begun, so
// that the text of its last marker can still be given after a stop.
//
// Pure bookkeeping on the caller's thread (the GUI thread); the caller reports each batch of frames
// once, so acquisition pays nothing per frame.
class MarkerSession
{
public:
    struct tEntry
    {
        uint64_t serial = 0; // unique in this session, for finding the marker again
        unsigned number = 0; // from 1 within its stretch
        bool stored = false; // placed while recording: belongs to the recording's sidecar
        bool bound = false;  // has its frame (false while it waits for the first one)
        Marker marker;
    };

    // A waiting marker that got its frame: the frame lies framesBack frames before the batch's last.
    struct tBound
    {
        uint64_t serial = 0;
        uint64_t framesBack = 0;
        // Stored, but the sidecar did not take it (errorText() says why).
        bool storeFailed = false;
    };

    enum tOutcome
    {
        NotRunning = 0, // nothing placed: acquisition does not run
        Placed = 1,     // on the frame handed out last; stored ones are in the sidecar
        Waiting = 2,    // gets the next frame handed out
        StoreFailed = 3 // placed and kept, but the sidecar did not take it
    };

    MarkerSession();
    ~MarkerSession();

    MarkerSession(const MarkerSession&) = delete;
    MarkerSession& operator=(const MarkerSession&) = delete;

    // Acquisition started at sampleRate (more than 0): markers are shown only.
    void start(uint32_t sampleRate);
    // A recording into recordingPath started while acquisition runs; its frames are those handed out
    // from the next batch on.
    void startRecording(const std::string& recordingPath);
    // The recording ended; acquisition goes on, viewing only. Returns the markers that still waited for
    // a frame (the recording got none after them): they are dropped.
    std::vector<tEntry> stopRecording();
    // Acquisition ended (a recording with it). Returns the dropped waiting markers, as above.
    std::vector<tEntry> stop();

    bool running() const { return _running; }
    bool recording() const { return _running && _current.recording; }

    // After each batch of frames acquisition handed out (to the recorder while recording): the first
    // and the last frame's index word and the number of frames. Returns the markers that waited and
    // now lie on the batch's first frame.
    std::vector<tBound> framesHandedOut(uint32_t firstIndex, uint32_t lastIndex, uint64_t frames);

    // Places a marker with the text (UTF-8, may be empty) on the frame handed out last. entry receives
    // it (untouched with NotRunning).
    tOutcome place(const std::string& text, tEntry& entry);

    // Gives the marker its text; a stored one's sidecar is rewritten. False when the marker is no
    // longer known (two stretches back) or, for a stored marker, when the sidecar could not be
    // written (errorText() says why; the marker keeps the text for the next attempt).
    bool setText(uint64_t serial, const std::string& text);

    // The marker, while it is known; nullptr otherwise.
    const tEntry* find(uint64_t serial) const;
    // The markers of the current stretch, in the order they were placed.
    const std::vector<tEntry>& markers() const { return _current.entries; }
    // The sidecar of the current recording (empty while viewing).
    const std::string& sidecarPath() const { return _current.sidecarPath; }
    const std::string& errorText() const { return _errorText; }

private:
    // One stretch of acquisition: a recording, or viewing.
    struct tStretch
    {
        bool recording = false;
        std::string sidecarPath;
        std::unique_ptr<MarkerWriter> writer;
        // Frames handed out in this stretch (recorded, in a recording).
        uint64_t frames = 0;
        unsigned nextNumber = 1;
        std::vector<tEntry> entries;
    };

    void beginStretch(bool recording, const std::string& recordingPath);
    std::vector<tEntry> dropWaiting();
    tEntry* lookUp(uint64_t serial, tStretch*& stretch);
    bool append(tEntry& entry);
    bool rewrite(const tStretch& stretch);
    double secondsAt(uint64_t framesBefore) const;

    bool _running = false;
    uint32_t _sampleRate = 1;
    uint32_t _lastIndex = 0;
    uint64_t _nextSerial = 1;
    tStretch _current;
    tStretch _previous;
    std::string _errorText;
};

} // namespace kvrl
