/*
 * Supplies marker texts that break careless readers and writers: a fixed, named set with one
 * difficulty per entry, and a generator that cycles through five difficult shapes for long runs of
 * markers. The texts are raw bytes in std::string, so they may hold NUL and must be handled by
 * length, not as C strings.
 */
#include "kvrl_markertexts.h"

namespace kvrl::test
{

std::vector<tHostileText> hostileMarkerTexts()
{
    std::string controls;
    // NUL is left out here, since it has an entry of its own; DEL lies outside the range and is
    // added after the loop.
    for (char c = 1; c < 0x20; ++c)
        controls += c;
    controls += '\x7f';
    // Code points with three and four UTF-8 bytes, repeated far past any
    // buffer a reader might use for one line.
    std::string longText;
    while (longText.size() < 300000)
        longText += "Ventil \xE2\x82\xAC \xF0\x9D\x84\x9E \xC3\xA4\xC3\xB6\xC3\xBC, \"x\"\n";
    // Some literals are split after a hex escape, because the escape would take in following hex
    // digits: the "ff" of "ffnet" would become part of \xB6. The NUL entry passes its length, 8,
    // as the text would otherwise end after "nul".
    return {
        {"empty", ""},
        {"plain", "stimulus on"},
        {"commas", "a,b,,c,"},
        {"quotes", "\"\"quoted\" \"\""},
        {"quote comma quote", "\",\""},
        {"line feed", "first line\nsecond line"},
        {"carriage return", "cr\ronly"},
        {"CR LF and a blank line", "one\r\n\r\nthree\r\n"},
        {"tab", "col1\tcol2"},
        {"NUL byte", std::string("nul\0byte", 8)},
        {"every C0 control and DEL", controls},
        {"C1 controls (NEL)", "next\xC2\x85line \xC2\x80\xC2\x9F"},
        {"backslashes", "C:\\temp\\new\\"},
        {"escape look-alikes", "\\n \\r \\t \\x41 \\\\ \\q \\x4"},
        {"umlauts and sharp s", "Ventil \xC3\xB6"
                                "ffnet, Temperatur Au\xC3\x9F"
                                "en"},
        {"four-byte characters", "\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E"},
        {"right to left", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"},
        {"line and paragraph separators", "a\xE2\x80\xA8"
                                          "b\xE2\x80\xA9"
                                          "c"},
        {"byte order mark first", "\xEF\xBB\xBF"
                                  "bom"},
        {"the header row", "index,time [s],text"},
        {"spaces around", "  padded  "},
        {"very long", longText},
    };
}

std::string markerRunText(uint64_t n)
{
    const std::string number = std::to_string(n);
    // The remainder picks the shape and the number makes the text unique: 7 gives the control
    // characters, 8 the long text.
    switch (n % 5)
    {
    case 0:
        return "marker " + number + ", \"on\"";
    case 1:
        return "line " + number + "\nnext\r\n\ttabbed";
    case 2:
        return std::string("\x01\x1b[31m") + number + "\x7f\xC2\x85";
    case 3:
    {
        std::string text = number + ": ";
        // Adds whole characters, 11 bytes a round, so the text never ends inside a UTF-8 sequence;
        // for 8 it stops at 3006 bytes.
        while (text.size() < 3000)
            text += "\xC3\xA4\xE2\x82\xAC\xF0\x9D\x84\x9E,\"";
        return text;
    }
    default:
        return "C:\\path\\" + number + "\\";
    }
}

} // namespace kvrl::test
