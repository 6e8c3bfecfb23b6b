// The texts of an EDF+/BDF+ file: numbers in 8-character header fields,
// header fields in printable ASCII, annotation texts within EDFlib's limit.

#include "kvrl_zdfedf.h"

#include <QString>
#include <QVector>

#include <charconv>
#include <cmath>

namespace kvrl::zdf
{

namespace
{

const size_t numberFieldSize = 8;
const char* const shortenedEnd = "...";

// ASCII for the characters a German-speaking user types in channel names
// and units; empty for those without one.
std::string asciiFor(uint32_t c)
{
    switch (c)
    {
    case 0x00C4:
        return "Ae";
    case 0x00D6:
        return "Oe";
    case 0x00DC:
        return "Ue";
    case 0x00E4:
        return "ae";
    case 0x00F6:
        return "oe";
    case 0x00FC:
        return "ue";
    case 0x00DF:
        return "ss";
    case 0x1E9E:
        return "SS";
    case 0x00B0:
        return "deg";
    case 0x00B5: // micro sign
    case 0x03BC: // Greek mu
        return "u";
    case 0x03A9: // Greek Omega
    case 0x2126: // Ohm sign
        return "Ohm";
    case 0x00B2:
        return "2";
    case 0x00B3:
        return "3";
    case 0x00B1:
        return "+-";
    case 0x00C6:
        return "AE";
    case 0x00E6:
        return "ae";
    case 0x0152:
        return "OE";
    case 0x0153:
        return "oe";
    case 0x00D8:
        return "O";
    case 0x00F8:
        return "o";
    case 0x00D0:
        return "D";
    case 0x00F0:
        return "d";
    case 0x00DE:
        return "Th";
    case 0x00FE:
        return "th";
    default:
        break;
    }
    // The other Latin-1 letters with a mark: the letter without it.
    static const char latin1[] = "AAAAAA_CEEEEIIII_NOOOOO__UUUUY__"
                                 "aaaaaa_ceeeeiiii_nooooo__uuuuy_y";
    if (c >= 0xC0 && c <= 0xFF && latin1[c - 0xC0] != '_')
        return std::string(1, latin1[c - 0xC0]);
    return std::string();
}

std::string trimmed(const std::string& text)
{
    const size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

// Bytes of the UTF-8 character that starts with this byte.
size_t characterBytes(unsigned char first)
{
    if (first >= 0xF0)
        return 4;
    if (first >= 0xE0)
        return 3;
    if (first >= 0xC0)
        return 2;
    return 1;
}

} // namespace

bool edfNumberText(double value, std::string& text)
{
    if (!std::isfinite(value))
        return false;
    // The most decimals that fit: a number rounded to fewer decimals is
    // never closer.
    for (int decimals = 7; decimals >= 0; --decimals)
    {
        char buffer[400];
        const std::to_chars_result result =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
        if (result.ec != std::errc())
            return false;
        std::string candidate(buffer, result.ptr);
        if (decimals > 0)
        {
            candidate.erase(candidate.find_last_not_of('0') + 1);
            if (candidate.back() == '.')
                candidate.pop_back();
        }
        if (candidate == "-0")
            candidate = "0";
        if (candidate.size() <= numberFieldSize)
        {
            text = candidate;
            return true;
        }
    }
    return false;
}

std::string edfAscii(const std::string& utf8, size_t size)
{
    std::string out;
    const QVector<uint> characters = QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())).toUcs4();
    for (uint c : characters)
    {
        if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
        else if (const std::string ascii = asciiFor(c); !ascii.empty())
            out += ascii;
        else
            out += '_';
    }
    return trimmed(trimmed(out).substr(0, size));
}

std::string edfAnnotationText(const std::string& utf8)
{
    // C0 and C1 control characters and DEL become spaces: EDF+ builds its
    // annotation records from some of them.
    std::string text;
    text.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x20 || c == 0x7F)
            text += ' ';
        else if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F)
        {
            text += ' ';
            ++i;
        }
        else
            text += static_cast<char>(c);
    }
    if (text.size() <= edfMaxAnnotationBytes)
        return text;
    // Whole characters up to the room left for the end mark.
    const size_t room = edfMaxAnnotationBytes - std::char_traits<char>::length(shortenedEnd);
    size_t cut = 0;
    while (cut < text.size())
    {
        const size_t next = cut + characterBytes(static_cast<unsigned char>(text[cut]));
        if (next > room)
            break;
        cut = next;
    }
    return text.substr(0, cut) + shortenedEnd;
}

} // namespace kvrl::zdf
