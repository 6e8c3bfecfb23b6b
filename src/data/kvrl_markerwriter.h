#pragma once

#include "kvrl_markerfile.h"

#include <QtGlobal>

#include <cstdint>
#include <string>

class QFile;

namespace kvrl
{

// Appends the markers of a running recording to its sidecar (MarkerFile),
// one line per marker. Each append hands its whole line to the operating
// system in one write and closes the file again, so a program killed at any
// moment afterwards loses no marker, and a sidecar that was rewritten in
// between (MarkerFile::write) is appended to, not the replaced one. The
// sidecar is created with its header row by the first marker: a recording
// without markers has none. A last line cut short by an earlier kill is
// removed before the next marker goes in (and logged).
//
// Runs on the GUI thread, where the user places the marker. An append is an
// open, one write of about a hundred bytes into the page cache and a close:
// some ten microseconds, not the disk's time, and the acquisition tick does
// not wait for the disk either way. Going through the raw data file's writer
// thread instead would delay the marker by up to that thread's 100 ms poll,
// in which a killed program would lose it, and would tie the two files'
// formats together. No data are shared with another thread.
class MarkerWriter
{
public:
    // The sidecar of the recording at recordingPath (MarkerFile::pathFor).
    explicit MarkerWriter(const std::string& recordingPath);

    MarkerWriter(const MarkerWriter&) = delete;
    MarkerWriter& operator=(const MarkerWriter&) = delete;

    // Appends one marker. False, with errorText() and a log line, when the
    // marker is not acceptable (MarkerFile::acceptable) or the line did not
    // reach the file whole.
    bool append(const Marker& marker);

    const std::string& path() const { return _path; }
    // Markers appended by this writer.
    uint64_t appended() const { return _appended; }
    const std::string& errorText() const { return _errorText; }

private:
    bool dropCutShortLine(QFile& file, qint64& size);
    bool fail(const std::string& text);

    std::string _path;
    uint64_t _appended = 0;
    std::string _errorText;
};

} // namespace kvrl
