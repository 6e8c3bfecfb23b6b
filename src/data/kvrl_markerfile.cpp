/*
 * Stores markers as CSV text in a file beside their recording and reads them back. On the way out,
 * each marker is checked, escaped and quoted into one line, and the finished text replaces the
 * file as a whole. On the way in, the bytes are cut at line ends before any field is looked at,
 * which works because escaping leaves no raw line break inside a text. A line that cannot be read
 * is noted with its number and reason while the remaining lines are still taken. The functions
 * share no state, but the writing and the reading half must change together.
 */
#include "kvrl_markerfile.h"

#include "kvrl_text.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <charconv>
#include <cmath>

namespace kvrl
{

// Skipped on reading only when the first line matches it exactly. After a change here, the header
// of existing files would be listed as an unreadable line.
const char* const MarkerFile::headerRow = "index,time [s],text";

namespace
{

// Must stay lower case: endsWith folds the case of the text, not of the suffix.
const char* const extension = ".zdf";
const char* const sidecarSuffix = ".markers.csv";
// Accepted in front of the header but not written.
const char* const byteOrderMark = "\xEF\xBB\xBF";
const char* const hexDigits = "0123456789ABCDEF";

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool validUtf8(const std::string& text)
{
    // Unsigned, so that bytes from 0x80 on do not turn negative in the comparisons below.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end)
    {
        const unsigned char c = *p;
        if (c < 0x80)
        {
            ++p;
            continue;
        }
        int length = 0;
        uint32_t code = 0;
        // The smallest code point that needs this many bytes; a smaller result is an overlong
        // form. C0 80 decodes to 0, below 0x80, and is refused.
        uint32_t least = 0;
        if ((c & 0xE0) == 0xC0)
        {
            length = 2;
            code = c & 0x1F;
            least = 0x80;
        }
        else if ((c & 0xF0) == 0xE0)
        {
            length = 3;
            code = c & 0x0F;
            least = 0x800;
        }
        else if ((c & 0xF8) == 0xF0)
        {
            length = 4;
            code = c & 0x07;
            least = 0x10000;
        }
        else
            return false;
        // Checked before the loop so that p[i] never reaches past the end of a sequence cut short.
        if (end - p < length)
            return false;
        for (int i = 1; i < length; ++i)
        {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            // Each following byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += length;
    }
    return true;
}

// The value of a hex digit in either case, or -1 for another character; callers must test for that
// before combining digits.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Always two digits, since unescapeText takes exactly two: 0x1B becomes \x1B.
void appendHexEscape(std::string& out, unsigned value)
{
    out += "\\x";
    out += hexDigits[(value >> 4) & 0xF];
    out += hexDigits[value & 0xF];
}

// Code point U+0000 to U+00FF as UTF-8.
void appendLatin1(std::string& out, unsigned code)
{
    if (code < 0x80)
    {
        out += static_cast<char>(code);
        return;
    }
    // 0x85 becomes C2 85, the pair that escapeText had folded into \x85.
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
}

bool endsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::char_traits<char>::length(suffix);
    if (text.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        const char a = text[text.size() - length + i];
        const char lower = a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a;
        if (lower != suffix[i])
            return false;
    }
    return true;
}

} // namespace

std::string MarkerFile::pathFor(const std::string& recordingPath)
{
    // Only a name with something before the extension loses it: "x/.zdf"
    // keeps it, so that its sidecar does not become the hidden "x/.markers.csv".
    const size_t slash = recordingPath.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t extensionSize = std::char_traits<char>::length(extension);
    // For "x/.zdf" the name is 4 characters long, not more than the extension, so the result is
    // "x/.zdf.markers.csv". "x/a.ZDF" gives "x/a.markers.csv".
    if (endsWith(recordingPath, extension) && recordingPath.size() - nameStart > extensionSize)
        return recordingPath.substr(0, recordingPath.size() - extensionSize) + sidecarSuffix;
    return recordingPath + sidecarSuffix;
}

// The conditions a marker must meet before write stores it. The reason is set only when the answer
// is false.
bool MarkerFile::acceptable(const Marker& marker, std::string& reason)
{
    if (!std::isfinite(marker.seconds))
    {
        reason = "the time is not a finite number";
        return false;
    }
    // Counts UTF-8 bytes before escaping, not characters.
    if (marker.text.size() > maxTextBytes)
    {
        reason = "the text is longer than " + std::to_string(maxTextBytes) + " bytes";
        return false;
    }
    if (!validUtf8(marker.text))
    {
        reason = "the text is not valid UTF-8";
        return false;
    }
    return true;
}

std::string MarkerFile::escapeText(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i)
    {
        // With a signed char, every byte of a multi-byte character would count as below 0x20 and
        // be escaped.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The backslash is doubled so that a typed \n comes back as these two characters and not
        // as a line break.
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7F)
            appendHexEscape(out, c);
        else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(text[i + 1]) <= 0x9F)
        {
            // U+0080 to U+009F, the C1 control characters (NEL among them,
            // which some programs take for a line break).
            appendHexEscape(out, static_cast<unsigned char>(text[++i]));
        }
        else
            out += static_cast<char>(c);
    }
    return out;
}

// Undoes escapeText in one pass from left to right. A backslash that starts no known escape, or
// ends the text, is kept as it stands, so nothing is refused here.
std::string MarkerFile::unescapeText(const std::string& escaped)
{
    std::string out;
    out.reserve(escaped.size());
    for (size_t i = 0; i < escaped.size(); ++i)
    {
        const char c = escaped[i];
        if (c != '\\' || i + 1 >= escaped.size())
        {
            out += c;
            continue;
        }
        const char next = escaped[i + 1];
        if (next == '\\' || next == 'n' || next == 'r' || next == 't')
        {
            out += next == '\\' ? '\\' : next == 'n' ? '\n' : next == 'r' ? '\r' : '\t';
            // Steps over the second character too; otherwise the second backslash of a doubled
            // pair could start another escape.
            ++i;
        }
        else if (next == 'x' && i + 3 < escaped.size() && hexValue(escaped[i + 2]) >= 0 &&
                 hexValue(escaped[i + 3]) >= 0)
        {
            // The two digits name a code point, not a raw byte, so \xE9 yields the two bytes C3
            // A9.
            appendLatin1(out,
                         static_cast<unsigned>(hexValue(escaped[i + 2]) * 16 + hexValue(escaped[i + 3])));
            i += 3;
        }
        else
            out += c;
    }
    return out;
}

std::string MarkerFile::formatLine(const Marker& marker)
{
    // Room for the longest fixed-point double: 309 digits before the point.
    char number[400];
    std::string line(number, std::to_chars(number, number + sizeof number, marker.sampleIndex).ptr);
    line += ',';
    // to_chars ignores the locale: a decimal comma would split the field. Without a precision it
    // writes the shortest digits that read back as the same double.
    line.append(number,
                std::to_chars(number, number + sizeof number, marker.seconds, std::chars_format::fixed).ptr);
    line += ",\"";
    // Quotes pass through escapeText unchanged and are doubled here: say "hi" is stored as "say
    // ""hi""".
    for (char c : escapeText(marker.text))
    {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += "\"\r\n";
    return line;
}

// Expects a line without its line end. The marker is assigned only after all checks have passed,
// so a refused line leaves it untouched.
bool MarkerFile::parseLine(const std::string& line, Marker& marker, std::string& reason)
{
    // Only the first two commas separate fields; later ones belong to the text, quoted or not.
    const size_t first = line.find(',');
    const size_t second = first == std::string::npos ? std::string::npos : line.find(',', first + 1);
    if (second == std::string::npos)
    {
        reason = "fewer than three fields";
        return false;
    }

    uint32_t index = 0;
    const char* begin = line.data();
    auto parsedIndex = std::from_chars(begin, begin + first, index);
    // The number must fill the field up to the comma: "12x" stops early, and "-1" or a leading
    // blank does not parse at all.
    if (first == 0 || parsedIndex.ec != std::errc() || parsedIndex.ptr != begin + first)
    {
        reason = "the index is not a number from 0 to 4294967295";
        return false;
    }

    double seconds = 0.0;
    const char* timeBegin = begin + first + 1;
    const char* timeEnd = begin + second;
    auto parsedTime = std::from_chars(timeBegin, timeEnd, seconds);
    // from_chars also accepts "inf" and "nan", hence the separate test for a finite value.
    if (timeBegin == timeEnd || parsedTime.ec != std::errc() || parsedTime.ptr != timeEnd ||
        !std::isfinite(seconds))
    {
        reason = "the time is not a finite number";
        return false;
    }

    std::string field;
    const size_t textStart = second + 1;
    if (textStart < line.size() && line[textStart] == '"')
    {
        size_t i = textStart + 1;
        bool closed = false;
        while (i < line.size())
        {
            if (line[i] != '"')
            {
                field += line[i++];
                continue;
            }
            // A doubled quote stands for one quote; a single one ends the field.
            if (i + 1 < line.size() && line[i + 1] == '"')
            {
                field += '"';
                i += 2;
                continue;
            }
            closed = true;
            ++i;
            break;
        }
        if (!closed)
        {
            reason = "the quoted text has no closing quote";
            return false;
        }
        if (i != line.size())
        {
            reason = "characters after the quoted text";
            return false;
        }
    }
    else
    {
        // RFC 4180 quotes a field with a quote in it; without them the line
        // was split wrongly, as a decimal comma in the time does.
        field = line.substr(textStart);
        // With a decimal comma, 7,1,5,"a" would give the time 1 and the text 5,"a"; the quote
        // gives it away.
        if (field.find('"') != std::string::npos)
        {
            reason = "a quote in unquoted text";
            return false;
        }
    }

    // Quotes are resolved first and escapes second, the reverse of formatLine, so an escape that
    // yields a quote cannot end the field.
    std::string text = unescapeText(field);
    if (!validUtf8(text))
    {
        reason = "the text is not valid UTF-8";
        return false;
    }
    marker.sampleIndex = index;
    marker.seconds = seconds;
    marker.text = std::move(text);
    return true;
}

MarkerFile::tContent MarkerFile::parse(const std::string& bytes)
{
    tContent content;
    size_t begin = bytes.compare(0, 3, byteOrderMark) == 0 ? 3 : 0;
    // Counts every line from 1, header and empty lines included, so that reported numbers match a
    // text editor.
    uint64_t number = 0;
    while (begin < bytes.size())
    {
        ++number;
        const size_t end = bytes.find('\n', begin);
        if (end == std::string::npos)
        {
            // Every line is written with its line end in one go: one without
            // it was cut short, even if what is there happens to parse.
            content.tornLastLine = true;
            content.skipped.push_back({number, "the last line has no line end: writing it was cut short (" +
                                                   std::to_string(bytes.size() - begin) + " bytes)"});
            break;
        }
        std::string line = bytes.substr(begin, end - begin);
        begin = end + 1;
        // Lines ending in a bare '\n' are accepted as well.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || (number == 1 && line == headerRow))
            continue;
        Marker marker;
        std::string reason;
        if (parseLine(line, marker, reason))
            content.markers.push_back(std::move(marker));
        else
            content.skipped.push_back({number, reason});
    }
    return content;
}

// True means the file was loaded, even if lines were skipped; those are found in content. On
// failure content is empty.
bool MarkerFile::read(const std::string& path, tContent& content, std::string& errorText)
{
    content = tContent();
    QFile file(fromUtf8(path));
    if (!file.exists())
    {
        errorText = "no such file";
        return false;
    }
    if (!file.open(QIODevice::ReadOnly))
    {
        errorText = "cannot be opened for reading: " + file.errorString().toStdString();
        return false;
    }
    // Tested before readAll, so that a huge file is not loaded into memory.
    if (static_cast<uint64_t>(file.size()) > maxFileBytes)
    {
        errorText = "larger than " + std::to_string(maxFileBytes) + " bytes: not a marker file";
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even after an error, so the error has to be asked for.
    if (file.error() != QFileDevice::NoError)
    {
        errorText = "reading failed: " + file.errorString().toStdString();
        return false;
    }
    content = parse(toStd(bytes));
    return true;
}

bool MarkerFile::write(const std::string& path, const std::vector<Marker>& markers, std::string& errorText)
{
    std::string text = std::string(headerRow) + "\r\n";
    // All markers are formatted before the file is opened: one that is refused leaves the existing
    // file alone.
    for (size_t i = 0; i < markers.size(); ++i)
    {
        std::string reason;
        if (!acceptable(markers[i], reason))
        {
            errorText = "marker " + std::to_string(i + 1) + " cannot be stored: " + reason;
            return false;
        }
        text += formatLine(markers[i]);
    }
    QSaveFile file(fromUtf8(path));
    // Not opened as text: on Windows that would turn the "\r\n" already present into "\r\r\n".
    if (!file.open(QIODevice::WriteOnly))
    {
        errorText = "cannot write " + path + ": " + file.errorString().toStdString();
        return false;
    }
    const qint64 size = static_cast<qint64>(text.size());
    // After a short write commit is not reached, and the temporary file is discarded with the
    // object.
    if (file.write(text.data(), size) != size || !file.commit())
    {
        errorText = "saving " + path + " failed: " + file.errorString().toStdString();
        return false;
    }
    return true;
}

} // namespace kvrl
