#pragma once

#include "kvrl_markerfile.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The markers of a recording for the kavrel-zdf commands: read from its
// sidecar, listed by info, a column of the CSV export.
namespace kvrl::zdf
{

struct tRecordingMarkers
{
    std::string path;     // the sidecar's path
    bool present = false; // the sidecar exists
    bool readable = false;
    std::string errorText; // why it could not be read
    MarkerFile::tContent content;
};

tRecordingMarkers recordingMarkers(const std::string& recordingPath);

// Tells on standard error which lines of the sidecar were skipped, or why it
// could not be read.
void printMarkerNotes(const tRecordingMarkers& markers);

// A marker's text for a line of text output: escaped as in the sidecar
// (line breaks as "\n"), cut after maxCharacters bytes with "...".
std::string displayText(const std::string& text, size_t maxCharacters = 200);

// The CSV export's marker column: each marker's text at the first frame
// with its sample index; several markers on one frame joined by a line feed.
class MarkerColumn
{
public:
    explicit MarkerColumn(const std::vector<Marker>& markers);

    // The column's field for the frame with this index (a CSV field, quoted
    // where needed), once; empty for a frame without markers.
    std::string take(uint32_t index);
    // Markers whose sample index no frame had, and the first of those indices.
    size_t left() const { return _fields.size(); }
    uint32_t firstLeft() const;

private:
    std::unordered_map<uint32_t, std::string> _fields;
};

} // namespace kvrl::zdf
