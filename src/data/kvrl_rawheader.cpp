/*
 * Writes and reads the text header of a raw data file. One writer returns a finished header in a
 * single call; the recorder's header comes in two parts, a text that stops after "numSamples=" and
 * a tail that depends on the offset reached. The writers share the channel line format, and the
 * parser reads the fields back in the same order. Parsing cuts the block into lines, matches keys
 * and counts the channel lines, so "numChannels" has to come before them. The functions keep no
 * state between calls; what they need arrives in the arguments.
 */
#include "kvrl_rawheader.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <limits>
#include <locale>
#include <sstream>

namespace kvrl
{

namespace
{

// The comment block that opens every header, as the recorder writes it.
const char* const commentBlock[] = {
    "!zdf zelquarin data file",
    "!data are arranged 32 bit wise little endian per samplepoint:",
    "!   int32_t [index, value(1), value(2), . . . value(numChannels)",
    "!   output of ADC is assumend to be q31 format",
    "!   datastart is immedeatly after the seven bytes .data + the terminating zero byte",
    "!",
    "!  format for channel configuration is csv:",
    "!  beginning of each line line is 'ch' + ' ' followed by comma separated values:",
    "!  channelnumber , devicenumber, physical channel,gain, yMin,yMax,scal, "
    "intercept,ref1,ref2,unit,comment",
    "!",
    "!  comment is the last field in a channel configuration line and may contain commas",
    "!  gain, yMin,yMax are the ad converter characteristics",
    "!  gain is used only for protocol, ymin ymax contains the complete information",
    "!  scal, intercept the scaling coefficients to get the physical unit from voltage",
    "!  formula to use: Value = scal * Voltage + intercept;",
    "!  ref 1,ref2 are the reference voltages used in the calibration process, default[-1,1]",
    "!  timestamp is a 32 bit Value determined at start of streaming or logging process from host",
    "!  timestamp = (seconds since Jan 01 1970. (UTC)) , this is the unix time stamp",
    "!",
};

// The preamble kept in the device has always carried a slightly different
// block: line 5 split in two and "pysical" in line 14. Tools that compare
// preambles expect it unchanged.
const char* const preambleCommentBlock[] = {
    "!zdf zelquarin data file",
    "!data are arranged 32 bit wise little endian per samplepoint:",
    "!   int32_t [index, value(1), value(2), . . . value(numChannels)",
    "!   output of ADC is assumend to be q31 format",
    "!   datastart is immedeatly after the seven bytes .data +",
    " + the terminating zero byte",
    "!",
    "!  format for channel configuration is csv:",
    "!  beginning of each line line is 'ch' + ' ' followed by comma separated values:",
    "!  channelnumber , devicenumber, physical channel,gain, yMin,yMax,scal, "
    "intercept,ref1,ref2,unit,comment",
    "!",
    "!  comment is the last field in a channel configuration line and may contain commas",
    "!  gain, yMin,yMax are the ad converter characteristics",
    "!  gain is used only for protocol, ymin ymax contains the complete information",
    "!  scal, intercept the scaling coefficients to get the pysical unit from voltage",
    "!  formula to use: Value = scal * Voltage + intercept;",
    "!  ref 1,ref2 are the reference voltages used in the calibration process, default[-1,1]",
    "!  timestamp is a 32 bit Value determined at start of streaming or logging process from host",
    "!  timestamp = (seconds since Jan 01 1970. (UTC)) , this is the unix time stamp",
    "!",
};

// Being a C string, this stops before its zero byte when appended, so the writers add that byte
// themselves.
const char* const terminator = " .data\n";
// The last eight bytes of every header: the terminator and its zero byte.
const std::string trailer(" .data\n\0", 8);
// The limit is inclusive: the parser accepts 256 channels and refuses 257. It also bounds the
// allocation that a count in the block can cause.
const uint32_t maxHeaderChannels = 256;
// Longer names and comments are cut to this many bytes, not refused.
const size_t maxNameLength = 256;
const size_t maxTimestampLength = 16;

// A stream that writes numbers the same way whatever locale the program runs
// in: the header is a file format, not a user text.
class HeaderStream : public std::ostringstream
{
public:
    // With another locale, 48000 could come out as "48,000" and 2.4 as "2,4", and a comma inside a
    // number would split a field of a channel line.
    HeaderStream() { imbue(std::locale::classic()); }
};

// Taking the array by reference lets the compiler deduce N, so the two comment blocks can differ
// in length without a count to maintain.
template <size_t N> void writeLines(std::ostream& out, const char* const (&lines)[N])
{
    for (const char* line : lines)
        out << line << '\n';
}

// Text that comes from the device must not add lines to a header: a line feed
// in an identification string could otherwise plant keys such as
// "numChannels=".
std::string withoutControlCharacters(std::string text)
{
    // The text was passed by value, so the change stays in this copy. Control characters become
    // blanks, which keeps the length as it was.
    for (char& c : text)
    {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test below
        // 0x20, so accented letters would turn into blanks without this cast.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            c = ' ';
    }
    return text;
}

// Floats are widened to double and written with the stream's default
// format: six significant digits, no trailing zeros.
void writeChannelLine(std::ostream& out, unsigned index, const RawHeader::tChannel& c)
{
    // This order is the one parseChannelLine() reads and differs from the member order of
    // tChannel. The comment goes last because it may contain commas. Six digits hide the widening
    // error: 2.4f becomes about 2.4000000954 as a double and is written as 2.4.
    out << "ch " << index << ',' << c.deviceNumber << ',' << c.physicalChannel << ','
        << static_cast<double>(c.gain) << ',' << static_cast<double>(c.yMin) << ','
        << static_cast<double>(c.yMax) << ',' << static_cast<double>(c.scal) << ','
        << static_cast<double>(c.intercept) << ',' << static_cast<double>(c.ref1) << ','
        << static_cast<double>(c.ref2) << ',' << c.unit << ',' << c.name << ',' << c.comment << '\n';
}

// ---- parsing ---------------------------------------------------------------

bool isBlank(char c)
{
    // Spelled out instead of calling isspace(), whose answer depends on the locale and which is
    // undefined for negative char values.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads a decimal integer at pos (leading blanks and a sign allowed) and
// leaves pos after its digits. Without digits the result is 0 and pos stays.
// Values beyond the 32-bit range saturate.
int32_t readInteger(const std::string& text, size_t& pos)
{
    // Works on a copy, so that a failed read leaves pos where it was, even after blanks and a sign
    // have been passed.
    size_t p = pos;
    while (p < text.size() && isBlank(text[p]))
        ++p;
    bool negative = false;
    // Both signs are consumed here; a plus merely leaves negative false.
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        negative = text[p++] == '-';
    if (p >= text.size() || !isDigit(text[p]))
        return 0;
    int64_t value = 0;
    // Capping at 2^32 after each digit keeps value * 10 + 9 far inside 64 bits, however long the
    // number is. All its digits are still consumed, so pos ends behind the whole number.
    for (; p < text.size() && isDigit(text[p]); ++p)
        value = std::min<int64_t>(value * 10 + (text[p] - '0'), int64_t(1) << 32);
    pos = p;
    value = negative ? -value : value;
    // The cap of 2^32 lies beyond both limits, so a capped value always saturates: "99999999999"
    // gives 2147483647 and "-99999999999" gives -2147483648.
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Reads a number of the form [blanks][sign]digits[.digits][e[blanks][sign]digits]
// (lower-case exponent only), then skips every following character among
// " +-.0123456789e". A missing number reads 0.
float readFloat(const std::string& text, size_t& pos)
{
    // Collects a cleaned copy of the number, without the blanks that are allowed around it and
    // inside the exponent.
    std::string number;
    size_t p = pos;
    while (p < text.size() && isBlank(text[p]))
        ++p;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        number += text[p++];
    // Becomes true for a digit on either side of the point, so ".5" and "5." are numbers while "-"
    // and "." are not.
    bool digits = false;
    for (; p < text.size() && isDigit(text[p]); ++p, digits = true)
        number += text[p];
    if (p < text.size() && text[p] == '.')
    {
        number += text[p++];
        for (; p < text.size() && isDigit(text[p]); ++p, digits = true)
            number += text[p];
    }
    // An exponent counts only behind a mantissa with digits. "1.5e 3" is collected as "1.5e3" and
    // gives 1500.
    if (digits && p < text.size() && text[p] == 'e')
    {
        // Looks ahead with q, so that an "e" without digits behind it adds nothing to the number:
        // "2e" reads 2, and the skip below passes the "e".
        size_t q = p + 1;
        while (q < text.size() && isBlank(text[q]))
            ++q;
        std::string exponent = "e";
        if (q < text.size() && (text[q] == '+' || text[q] == '-'))
            exponent += text[q++];
        if (q < text.size() && isDigit(text[q]))
        {
            for (; q < text.size() && isDigit(text[q]); ++q)
                exponent += text[q];
            number += exponent;
            p = q;
        }
    }
    // Passes leftovers such as the "-2" in "1.5-2,", which reads 1.5 and stops at the comma.
    // strchr() also finds the zero byte that ends its set, hence the extra test.
    while (p < text.size() && std::strchr(" +-.0123456789e", text[p]) != nullptr && text[p] != '\0')
        ++p;
    pos = p;
    // pos has already moved past the skipped characters, unlike in readInteger(), which stays put
    // when it finds no digits.
    if (!digits)
        return 0.0f;

    std::istringstream in(number);
    // The decimal point must be a point here too, whatever the global locale says.
    in.imbue(std::locale::classic());
    double value = 0.0;
    in >> value;
    if (in.fail())
    {
        // Out of range: the stream gives the largest finite value for an
        // overflow and 0 for an underflow.
        if (value == std::numeric_limits<double>::max() || value == -std::numeric_limits<double>::max())
            return value > 0 ? std::numeric_limits<float>::infinity()
                             : -std::numeric_limits<float>::infinity();
        return 0.0f;
    }
    // A value such as 1e39 fits a double but not a float, and converting it directly would be
    // undefined behaviour.
    if (value > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// The comma is optional: without one pos stays, and the next field is read from the same place.
void skipComma(const std::string& text, size_t& pos)
{
    if (pos < text.size() && text[pos] == ',')
        ++pos;
}

// The characters from pos up to the next comma or the end of the line; pos
// stops at that comma.
std::string readField(const std::string& text, size_t& pos)
{
    // Without a further comma find() gives npos, which min() turns into the end of the line. pos
    // must not exceed the line's size, or substr() throws; at the end the field is empty.
    const size_t end = std::min(text.find(',', pos), text.size());
    std::string field = text.substr(pos, end - pos);
    pos = end;
    return field;
}

// Whether the line starts with the key followed by any one character; value
// is the rest of the line.
bool matchKey(const std::string& line, const char* key, std::string& value)
{
    // The separator may be any character, but it has to be there: "name=" matches with an empty
    // value, a bare "name" does not. None of the parser's keys is the beginning of another, so a
    // line matches at most one of them.
    const size_t length = std::strlen(key);
    if (line.size() < length + 1 || line.compare(0, length, key) != 0)
        return false;
    value = line.substr(length + 1);
    return true;
}

// A text value ends at a carriage return, line feed or zero byte, and is cut
// to the given length.
std::string textValue(const std::string& value, size_t maxLength)
{
    // The length 3 is given because a string built from the bare literal would end before the zero
    // byte.
    const size_t end = std::min(value.find_first_of(std::string("\r\n\0", 3)), value.size());
    return value.substr(0, std::min(end, maxLength));
}

// One "ch" line; counters holds how often each channel has been parsed.
void parseChannelLine(const std::string& line, RawHeader& header, std::vector<uint32_t>& counters)
{
    // Starts behind "ch" and its separator. matchKey() has made sure that the line has at least
    // these three characters, so pos is within it.
    size_t pos = 3;
    skipComma(line, pos);
    const int32_t index = readInteger(line, pos);
    // Passes blanks between the index and its comma, as in "ch 0 ,1".
    while (pos < line.size() && (isDigit(line[pos]) || line[pos] == ' '))
        ++pos;
    // An index outside the list is dropped without being counted. The sign is tested before the
    // cast, which would turn -1 into a huge index.
    if (header.channels.empty() || index < 0 || static_cast<size_t>(index) >= header.channels.size())
        return;

    RawHeader::tChannel& c = header.channels[static_cast<size_t>(index)];
    skipComma(line, pos);
    c.deviceNumber = static_cast<uint32_t>(readInteger(line, pos));
    skipComma(line, pos);
    c.physicalChannel = static_cast<uint32_t>(readInteger(line, pos));
    // The order of the pointers is the order of the fields in the line. A missing number stores 0
    // in its field.
    for (float* value : {&c.gain, &c.yMin, &c.yMax, &c.scal, &c.intercept, &c.ref1, &c.ref2})
    {
        skipComma(line, pos);
        *value = readFloat(line, pos);
    }
    skipComma(line, pos);
    // Unit and name end at the next comma and so cannot contain one; the comment takes the rest of
    // the line, commas included.
    c.unit = readField(line, pos);
    skipComma(line, pos);
    c.name = readField(line, pos);
    // A line that ends after the name leaves the comment as it was.
    if (pos < line.size() && line[pos] == ',')
        c.comment = line.substr(pos + 1);

    // A repeated line overwrites the channel and raises its count to 2, which makes
    // parseRawHeader() refuse the block at the end.
    ++counters[static_cast<size_t>(index)];
    std::cout << "found logical channel: " << index << " [" << c.deviceNumber << " , " << c.physicalChannel
              << "] unit(" << c.unit << ") "
              << "name(" << c.name << ") " << c.comment << "gain (" << c.gain << ") "
              << "ymin (" << c.yMin << ") "
              << "ymax (" << c.yMax << ") "
              << " skal(" << c.scal << ") "
              << " offset(" << c.intercept << ") "
              << "ref1 (" << c.ref1 << ") "
              << "ref2 (" << c.ref2 << ") " << std::endl;
}

} // namespace

std::string rawHeaderCreator()
{
    return std::string("Kavrel.exe") + " Version " + "1.3.10";
}

RawHeader::tChannel rawHeaderChannel(const Configuration::tChannel& channel)
{
    RawHeader::tChannel c;
    c.deviceNumber = 0;
    c.physicalChannel = channel.number;
    c.gain = channel.gain;
    // The input range shrinks as the gain grows: gain 2 gives -1.2 to 1.2, gain 1 gives -2.4 to
    // 2.4.
    c.yMin = -2.4f / channel.gain;
    c.yMax = 2.4f / channel.gain;
    // Starts from the identity, Value = 1 * Voltage + 0, before transformation() is handed both
    // variables.
    c.scal = 1.0f;
    c.intercept = 0.0f;
    channel.transformation(c.scal, c.intercept);
    c.ref1 = channel.ref1;
    c.ref2 = channel.ref2;
    c.name = channel.name;
    c.unit = channel.unit;
    return c;
}

// Timestamp and average count are taken from the arguments; the members of the same names in
// header are not looked at. The previous content of text is replaced.
bool buildRawHeader(const RawHeader& header, std::string& text, const std::string& timestamp,
                    const std::string& creator, const std::string& device, int nAverage)
{
    HeaderStream out;
    writeLines(out, preambleCommentBlock);
    // The creator and device lines start with '!', so parseRawHeader() skips them as comments.
    if (!creator.empty())
        out << "! creator: " << creator << '\n';
    if (!device.empty())
        out << "! device: " << withoutControlCharacters(device) << '\n';
    if (!timestamp.empty())
        out << "timestamp=" << timestamp << '\n';
    out << "sampleRate=" << header.sampleRate << '\n';
    out << "nAverage=" << nAverage << '\n';
    // Has to precede the "ch" lines, because the parser sizes its channel list here and drops
    // lines that do not fit the list.
    out << "numChannels=" << header.channels.size() << '\n';
    if (!header.name.empty())
        out << "name=" << header.name << '\n';
    if (!header.comment.empty())
        out << "comment=" << header.comment << '\n';
    // Lines are numbered from 0 in list order, so the indexes run without gaps up to the count
    // minus one, as the parser requires.
    unsigned index = 0;
    for (const RawHeader::tChannel& channel : header.channels)
        writeChannelLine(out, index++, channel);
    // The blanks do not disturb reading, since readInteger() stops at the first character that is
    // not a digit.
    out << "numSamples=" << header.numSamples << std::string(16, ' ') << '\n';

    text = out.str();
    text.append(15, ' ');
    // Fills up to a multiple of 8, and the eight bytes of terminator and zero byte keep it so. A
    // text of 1000 bytes grows to 1015, gets one blank more and ends at 1024. The outer remainder
    // makes the filler 0 instead of 8 when the length already fits.
    text.append((8 - text.size() % 8) % 8, ' ');
    text += terminator;
    text.push_back('\0');
    return true;
}

std::string rawHeaderRecorderText(const std::list<Configuration::tChannel>& channels, uint32_t sampleRate,
                                  const std::string& measurementName, const std::string& timestamp,
                                  const std::string& identification)
{
    // Counted in a pass of its own, because the number has to stand before the channel lines.
    unsigned active = 0;
    for (const Configuration::tChannel& channel : channels)
        active += channel.active ? 1 : 0;

    HeaderStream out;
    writeLines(out, commentBlock);
    out << "sampleRate=" << sampleRate << '\n';
    out << "nAverage=" << 1 << '\n';
    out << "numChannels=" << active << '\n';
    // Written even when the timestamp is empty, unlike in buildRawHeader().
    out << "timestamp=" << timestamp << '\n';
    out << "!"
        << " creator: " << rawHeaderCreator() << '\n';
    out << "!"
        << " *IDN?: " << withoutControlCharacters(identification) << '\n';
    if (!measurementName.empty())
        out << "name=" << measurementName << '\n';
    // Advances for active channels alone. If the second and fourth of four are active, they become
    // "ch 0" and "ch 1", and the physical channel field still carries their own numbers.
    unsigned index = 0;
    for (const Configuration::tChannel& channel : channels)
    {
        if (!channel.active)
            continue;
        RawHeader::tChannel line = rawHeaderChannel(channel);
        line.comment = "NoComment";
        writeChannelLine(out, index++, line);
    }
    // No line feed follows, because the tail continues this line with the count.
    out << "numSamples=";
    return out.str();
}

std::string rawHeaderRecorderTail(uint64_t position)
{
    // The count and its room take 16 bytes together, so a final count of up to 16 digits fits in
    // place.
    std::string tail = "0" + std::string(15, ' ');
    position += tail.size();
    // From offset 1003 the 16 bytes lead to 1019, five blanks to 1024, and the terminator with its
    // zero byte to 1032.
    tail.append(static_cast<size_t>((8 - position % 8) % 8), ' ');
    tail += terminator;
    tail.push_back('\0');
    return tail;
}

bool parseRawHeader(const char* data, uint32_t length, RawHeader& header)
{
    // The null and length tests come first, so that data[length - 1] is a valid access.
    if (data == nullptr || length == 0 || data[length - 1] != '\0' || length % 4 != 0)
        return false;

    // Kept exactly as the device protocol's log expects it.
    qDebug("Headerchecking");
    std::cout << "checkheader" << std::endl;

    // The text keys below are taken while their member is empty, so old values would block new
    // ones. numSamples and channels are not reset and keep the caller's values if their lines are
    // absent.
    header.name.clear();
    header.comment.clear();
    header.timestamp.clear();
    // These defaults hold for blocks without the two lines.
    header.sampleRate = 1000;
    header.nAverage = 1;

    const std::string block(data, length);
    // Matches the list the caller passed in; a "numChannels" line replaces both together, so one
    // index is valid for both.
    std::vector<uint32_t> counters(header.channels.size(), 0);
    size_t begin = 0;
    while (begin < block.size())
    {
        // The last line has no line feed and ends with the block; begin then lies past the end and
        // the loop stops.
        const size_t end = std::min(block.find('\n', begin), block.size());
        const std::string line = block.substr(begin, end - begin);
        begin = end + 1;
        if (line.empty() || line[0] == '!' || line[0] == '#' || line[0] == ';')
            continue;

        std::string value;
        // For name, comment and timestamp the first value that is not empty wins. For the numeric
        // keys below the last line wins.
        if (matchKey(line, "name", value) && header.name.empty())
            header.name = textValue(value, maxNameLength);
        if (matchKey(line, "comment", value) && header.comment.empty())
            header.comment = textValue(value, maxNameLength);
        if (matchKey(line, "timestamp", value) && header.timestamp.empty())
            header.timestamp = textValue(value, maxTimestampLength);
        size_t pos = 0;
        if (matchKey(line, "numSamples", value))
            header.numSamples = static_cast<uint32_t>(readInteger(value, pos = 0));
        if (matchKey(line, "sampleRate", value))
            header.sampleRate = static_cast<uint32_t>(readInteger(value, pos = 0));
        if (matchKey(line, "nAverage", value))
            header.nAverage = static_cast<uint32_t>(readInteger(value, pos = 0));
        if (matchKey(line, "numChannels", value))
        {
            // A negative count is as impossible as one above 256; either
            // would make the channel list unusable.
            const int32_t count = readInteger(value, pos = 0);
            if (count < 0 || static_cast<uint32_t>(count) > maxHeaderChannels)
                return false;
            // Replaces the whole list, so channels read before this line are lost and have to
            // appear again after it.
            header.channels.assign(static_cast<size_t>(count), RawHeader::tChannel());
            counters.assign(static_cast<size_t>(count), 0);
        }
        // Passes the whole line instead of value, since parseChannelLine() counts its positions
        // from the "ch".
        if (matchKey(line, "ch", value))
            parseChannelLine(line, header, counters);
    }

    // The length is tested first: for a block of 4 bytes the subtraction would wrap and compare()
    // would throw. A header without channels is refused as well, so "numChannels=0" fails.
    if (length < trailer.size() || block.compare(length - trailer.size(), trailer.size(), trailer) != 0 ||
        header.channels.empty())
        return false;

    for (size_t channel = 0; channel < counters.size(); ++channel)
    {
        // A count of 0 means a missing line, or one whose index was out of range; 2 or more means
        // a duplicate.
        if (counters[channel] != 1)
        {
            qDebug("Error Parsing header: channel %d is %d parsed", static_cast<int>(channel),
                   static_cast<int>(counters[channel]));
            return false;
        }
    }
    return true;
}

} // namespace kvrl
