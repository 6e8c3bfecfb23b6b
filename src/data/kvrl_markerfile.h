#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvrl
{

// A moment the user marked in a recording: the sample index of the frame it
// belongs to, its time in seconds from the recording's first sample, and a
// free text (UTF-8, may be empty).
struct Marker
{
    uint32_t sampleIndex = 0;
    double seconds = 0.0;
    std::string text;

    bool operator==(const Marker& other) const
    {
        return sampleIndex == other.sampleIndex && seconds == other.seconds && text == other.text;
    }
    bool operator!=(const Marker& other) const { return !(*this == other); }
};

// The marker sidecar of a recording: "rec.markers.csv" next to "rec.zdf", so
// that the raw data file format stays as it is. UTF-8 CSV with the header row
// "index,time [s],text" and one marker per line, ended by "\r\n":
//
//   4000,1,"stimulus on"
//   6123,1.53075,"valve ""V2""\nopened"
//
// - index: the sample index, unsigned decimal;
// - time [s]: seconds from the first sample, the shortest fixed-point text
//   that reads back as the same double, with "." as the point whatever the
//   locale;
// - text: always in double quotes, a quote doubled (RFC 4180). Control
//   characters are escaped so that every marker stays on one line: "\\" for
//   a backslash, "\n", "\r", "\t", and "\xHH" (two hex digits) for the other
//   C0 and C1 control characters and DEL (code point U+00HH). Everything
//   else, any Unicode text, is written as it is.
//
// One line per marker makes a write that was cut short (a program killed in
// the middle of it) show as a last line without its line end, which the
// reader skips and reports; every line before it is whole.
//
// Pure code on plain inputs; reading and the atomic rewrite use Qt Core's
// files only.
class MarkerFile
{
public:
    // A line that holds no marker, with its number (from 1) and why.
    struct tSkipped
    {
        uint64_t line = 0;
        std::string reason;
    };

    struct tContent
    {
        std::vector<Marker> markers; // in file order
        std::vector<tSkipped> skipped;
        // The last line lacks its line end: a write cut short. It is among
        // the skipped lines.
        bool tornLastLine = false;
    };

    // The header row, without its line end.
    static const char* const headerRow;
    // Longest marker text, in UTF-8 bytes; a longer one is refused, never cut.
    static constexpr size_t maxTextBytes = 1024 * 1024;
    // Largest sidecar the reader takes in.
    static constexpr uint64_t maxFileBytes = 256ull * 1024 * 1024;

    // "<dir>/rec.markers.csv" for "<dir>/rec.zdf" (the extension in any case);
    // a recording without that extension gets ".markers.csv" appended to its
    // whole name.
    static std::string pathFor(const std::string& recordingPath);

    // Whether the marker can be stored: valid UTF-8 text of at most
    // maxTextBytes and a finite time. Otherwise false and why.
    static bool acceptable(const Marker& marker, std::string& reason);

    // The marker's line, "\r\n" included. The marker must be acceptable().
    static std::string formatLine(const Marker& marker);
    // Decodes one line (without its line end); false and why when it holds
    // no marker.
    static bool parseLine(const std::string& line, Marker& marker, std::string& reason);

    // The text field's escaping (without the CSV quotes).
    static std::string escapeText(const std::string& text);
    // The inverse; an unknown escape such as "\q" stays as it stands.
    static std::string unescapeText(const std::string& escaped);

    // Decodes a whole sidecar: header row (optional, a UTF-8 byte order mark
    // before it allowed), marker lines ended by "\r\n" or "\n", blank lines.
    static tContent parse(const std::string& bytes);

    // Reads a sidecar. False with errorText when it does not exist, cannot be
    // read or is larger than maxFileBytes.
    static bool read(const std::string& path, tContent& content, std::string& errorText);

    // Replaces the sidecar with exactly these markers (the header row and
    // one line each), atomically: a reader, or a program killed meanwhile,
    // finds the old file or the new one, never a mix. For renaming and
    // deleting markers once the recording has ended. False with errorText
    // when a marker is not acceptable or the file cannot be saved; the old
    // file then stays.
    static bool write(const std::string& path, const std::vector<Marker>& markers, std::string& errorText);
};

} // namespace kvrl
