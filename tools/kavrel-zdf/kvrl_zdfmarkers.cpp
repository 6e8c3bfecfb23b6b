/*
 * Reads the marker sidecar of a recording, reports what could not be used from it and prepares the
 * marker texts for output. recordingMarkers() comes first, and its present and readable flags
 * decide what printMarkerNotes() says. MarkerColumn is used up while frames are exported: take()
 * hands a text out and removes it, so the entries that remain at the end belong to indices no
 * frame asked for.
 */
#include "kvrl_zdfmarkers.h"

#include "kvrl_zdfcommon.h"

#include <algorithm>

namespace kvrl::zdf
{

tRecordingMarkers recordingMarkers(const std::string& recordingPath)
{
    tRecordingMarkers markers;
    markers.path = MarkerFile::pathFor(recordingPath);
    markers.readable = MarkerFile::read(markers.path, markers.content, markers.errorText);
    // This compares with the exact wording of MarkerFile::read(); any other error counts as a
    // sidecar that exists but cannot be read. Change both together.
    markers.present = markers.readable || markers.errorText != "no such file";
    return markers;
}

void printMarkerNotes(const tRecordingMarkers& markers)
{
    if (!markers.present)
        return;
    if (!markers.readable)
    {
        printError(markers.path + ": " + markers.errorText + "; the markers are left out");
        return;
    }
    for (const MarkerFile::tSkipped& skipped : markers.content.skipped)
        printError(markers.path + ": line " + std::to_string(skipped.line) + " skipped: " + skipped.reason);
}

std::string displayText(const std::string& text, size_t maxCharacters)
{
    std::string escaped = MarkerFile::escapeText(text);
    if (escaped.size() <= maxCharacters)
        return escaped;
    // Back to the start of a UTF-8 character.
    size_t cut = maxCharacters;
    // UTF-8 continuation bytes have the form 10xxxxxx; stepping back over them avoids cutting a
    // character in half.
    while (cut > 0 && (static_cast<unsigned char>(escaped[cut]) & 0xC0) == 0x80)
        --cut;
    // The size given is that of the unescaped text.
    return escaped.substr(0, cut) + "... (" + std::to_string(text.size()) + " bytes)";
}

MarkerColumn::MarkerColumn(const std::vector<Marker>& markers)
{
    std::unordered_map<uint32_t, std::string> texts;
    for (const Marker& marker : markers)
    {
        auto found = texts.find(marker.sampleIndex);
        if (found == texts.end())
            texts.emplace(marker.sampleIndex, marker.text);
        else
            found->second += "\n" + marker.text;
    }
    for (auto& [index, text] : texts)
    {
        const std::string field = csvField(text);
        // A marker without text still shows in its row.
        _fields.emplace(index, field.empty() ? std::string("\"\"") : field);
    }
}

std::string MarkerColumn::take(uint32_t index)
{
    const auto found = _fields.find(index);
    if (found == _fields.end())
        return std::string();
    std::string field = std::move(found->second);
    _fields.erase(found);
    return field;
}

uint32_t MarkerColumn::firstLeft() const
{
    // Also the result when nothing is left, so ask left() first.
    uint32_t first = UINT32_MAX;
    for (const auto& entry : _fields)
        first = std::min(first, entry.first);
    return first;
}

} // namespace kvrl::zdf
