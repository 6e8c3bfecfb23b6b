// The info command: what a recording holds and how its body is laid out.

#include "kvrl_zdfcommon.h"
#include "kvrl_zdfmarkers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace kvrl::zdf
{

namespace
{

// Decodes the UTF-8 bytes of the reader, the header and the markers for printJson().
QString text(const std::string& utf8)
{
    // QString::fromUtf8 drops a byte order mark at the start; a name or a
    // marker text keeps it.
    const bool mark = utf8.compare(0, 3, "\xEF\xBB\xBF") == 0;
    // The mark is three bytes in UTF-8 but one QChar, so the mark followed by "ab" is five bytes
    // and comes back as three characters. The compare above matches only when all three bytes are
    // there, so size() - skip cannot wrap below zero.
    const size_t skip = mark ? 3 : 0;
    // The length is passed along, so a null byte inside the text does not end it early.
    const QString rest = QString::fromUtf8(utf8.data() + skip, static_cast<int>(utf8.size() - skip));
    return mark ? QChar(0xFEFF) + rest : rest;
}

// Header floats hold six significant digits; the shortest text of the float
// keeps JSON readers from seeing 2.4000000953674316.
double jsonFloat(float value)
{
    // The float goes to text and back: 2.4f becomes "2.4" and is then parsed as the double nearest
    // to 2.4, which JSON writes as 2.4 again.
    const std::string shortest = floatText(value);
    // from_chars leaves its target alone when it cannot parse the text, so the plainly widened
    // float is the fallback.
    double widened = static_cast<double>(value);
    // from_chars ignores the locale; a parser that follows it could stop at the point where a
    // decimal comma is expected.
    std::from_chars(shortest.data(), shortest.data() + shortest.size(), widened);
    return widened;
}

// Counts the frames in the body and does not look at their index words, so time lost in an index
// gap is not included: 90000 frames at 1000 Hz give 90 s.
double durationSeconds(const RawFileReader& reader)
{
    // A header without a sample rate gives 0 instead of a division by zero, whose infinity JSON
    // could not hold. printText() tests the rate itself and writes "unknown".
    const uint32_t rate = reader.header().sampleRate;
    return rate == 0 ? 0.0 : static_cast<double>(reader.frameCount()) / rate;
}

// Fills one object and writes it in a single piece at the end. QJsonObject sorts its keys, so the
// order of the assignments here does not show in the output.
void printJson(const RawFileReader& reader)
{
    const RawHeader& header = reader.header();
    QJsonObject info;
    info[QStringLiteral("file")] = text(reader.path());
    // Sizes and counts are stored as doubles, which hold whole numbers exactly up to 2^53, about 9
    // * 10^15.
    info[QStringLiteral("fileSize")] = static_cast<double>(reader.fileSize());
    info[QStringLiteral("sampleRate")] = static_cast<double>(header.sampleRate);
    info[QStringLiteral("nAverage")] = static_cast<double>(header.nAverage);
    info[QStringLiteral("timestamp")] = text(header.timestamp);
    int64_t seconds = 0;
    // null marks a timestamp that startSeconds() could not turn into a time; the header's own text
    // stays readable under "timestamp".
    info[QStringLiteral("startTime")] =
        startSeconds(header, seconds) ? QJsonValue(text(isoTime(seconds))) : QJsonValue(QJsonValue::Null);
    info[QStringLiteral("creator")] = text(reader.creator());
    info[QStringLiteral("identification")] = text(reader.identification());
    info[QStringLiteral("name")] = text(header.name);
    info[QStringLiteral("comment")] = text(header.comment);

    QJsonArray channels;
    int index = 0;
    for (const RawHeader::tChannel& c : header.channels)
    {
        QJsonObject channel;
        // Counts from 0 in header order, the same numbering that printText() uses for its channel
        // lines.
        channel[QStringLiteral("index")] = index++;
        channel[QStringLiteral("deviceNumber")] = static_cast<double>(c.deviceNumber);
        channel[QStringLiteral("physicalChannel")] = static_cast<double>(c.physicalChannel);
        channel[QStringLiteral("name")] = text(c.name);
        channel[QStringLiteral("unit")] = text(c.unit);
        // The seven float fields go through jsonFloat(); a plain cast would bring the widened
        // digits back.
        channel[QStringLiteral("gain")] = jsonFloat(c.gain);
        channel[QStringLiteral("yMin")] = jsonFloat(c.yMin);
        channel[QStringLiteral("yMax")] = jsonFloat(c.yMax);
        channel[QStringLiteral("scal")] = jsonFloat(c.scal);
        channel[QStringLiteral("intercept")] = jsonFloat(c.intercept);
        channel[QStringLiteral("ref1")] = jsonFloat(c.ref1);
        channel[QStringLiteral("ref2")] = jsonFloat(c.ref2);
        channel[QStringLiteral("comment")] = text(c.comment);
        channels.append(channel);
    }
    info[QStringLiteral("channels")] = channels;

    info[QStringLiteral("bodyOffset")] = static_cast<double>(reader.bodyOffset());
    info[QStringLiteral("aligned")] = reader.aligned();
    info[QStringLiteral("frameWords")] = static_cast<double>(reader.frameWords());
    info[QStringLiteral("frameBytes")] = static_cast<double>(reader.frameBytes());
    info[QStringLiteral("headerSamples")] = static_cast<double>(header.numSamples);
    info[QStringLiteral("frames")] = static_cast<double>(reader.frameCount());
    info[QStringLiteral("partialFrameBytes")] = static_cast<double>(reader.partialFrameBytes());
    info[QStringLiteral("durationSeconds")] = durationSeconds(reader);

    const tRecordingMarkers markers = recordingMarkers(reader.path());
    // null tells a reader that there is no sidecar. The "markers" and "markerLinesSkipped" arrays
    // below are written in either case, so their keys can be relied on.
    info[QStringLiteral("markerFile")] =
        markers.present ? QJsonValue(text(markers.path)) : QJsonValue(QJsonValue::Null);
    QJsonArray markerList;
    for (const Marker& marker : markers.content.markers)
    {
        QJsonObject entry;
        entry[QStringLiteral("index")] = static_cast<double>(marker.sampleIndex);
        entry[QStringLiteral("time")] = marker.seconds;
        entry[QStringLiteral("text")] = text(marker.text);
        markerList.append(entry);
    }
    info[QStringLiteral("markers")] = markerList;
    QJsonArray skipped;
    for (const MarkerFile::tSkipped& line : markers.content.skipped)
        skipped.append(QJsonObject{{QStringLiteral("line"), static_cast<double>(line.line)},
                                   {QStringLiteral("reason"), text(line.reason)}});
    if (markers.present && !markers.readable)
        skipped.append(
            QJsonObject{{QStringLiteral("line"), 0}, {QStringLiteral("reason"), text(markers.errorText)}});
    info[QStringLiteral("markerLinesSkipped")] = skipped;

    const QByteArray json = QJsonDocument(info).toJson(QJsonDocument::Indented);
    // Written by length and not as a format string: printf would take a percent sign in a channel
    // name for a conversion.
    std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
}

// Collects the report in a string stream and sends it to standard output in one go at the end. The
// float fields keep the stream's default of six significant digits, so 2.4f reads 2.4 without
// floatText().
void printText(const RawFileReader& reader)
{
    const RawHeader& header = reader.header();
    std::ostringstream out;
    // A new stream takes over the global locale; the classic one keeps digit grouping and decimal
    // commas out of the numbers.
    out.imbue(std::locale::classic());
    auto line = [&out](const char* label) -> std::ostream&
    {
        // The width holds for the next insertion alone, so the label is padded and the value after
        // it is not: "file" gets 14 spaces behind it.
        out.width(18);
        out << std::left << label;
        return out;
    };

    line("file") << reader.path() << " (" << reader.fileSize() << " bytes)\n";
    line("sample rate") << header.sampleRate << " Hz\n";
    line("averaging") << header.nAverage << "\n";
    int64_t seconds = 0;
    if (startSeconds(header, seconds))
        line("start time") << isoTime(seconds) << " (timestamp=" << header.timestamp << ")\n";
    else
        line("start time") << "unknown (timestamp=" << header.timestamp << ")\n";
    line("creator") << reader.creator() << "\n";
    line("identification") << reader.identification() << "\n";
    line("name") << header.name << "\n";
    if (!header.comment.empty())
        line("comment") << header.comment << "\n";
    line("channels") << header.channels.size() << "\n";
    unsigned index = 0;
    for (const RawHeader::tChannel& c : header.channels)
    {
        out << "  channel " << index++ << ": physical " << c.physicalChannel << ", name \"" << c.name
            << "\", unit \"" << c.unit << "\", gain " << c.gain << ", range " << c.yMin << " .. " << c.yMax
            << " V, scaling " << c.scal << " * V + " << c.intercept << ", references " << c.ref1 << " / "
            << c.ref2 << " V";
        if (!c.comment.empty())
            out << ", comment \"" << c.comment << "\"";
        out << "\n";
    }
    line("body offset") << reader.bodyOffset() << " bytes"
                        << (reader.aligned() ? "" : " (not a multiple of 8: the header is damaged)") << "\n";
    line("frame") << reader.frameWords() << " words = " << reader.frameBytes()
                  << " bytes: index, then one sample per channel; little-endian int32\n";
    line("numSamples") << header.numSamples << " (header)\n";
    // The line is left open here, because the note on a partial frame may follow; the line feed
    // comes after it.
    line("frames in body") << reader.frameCount();
    if (reader.partialFrameBytes() != 0)
        out << ", and a partial last frame of " << reader.partialFrameBytes() << " bytes";
    out << "\n";
    // Without a rate durationSeconds() returns 0, which would read like an empty recording.
    if (header.sampleRate != 0)
        line("duration") << durationSeconds(reader) << " s\n";
    else
        line("duration") << "unknown (no sample rate)\n";

    // The markers, when the recording has a marker file.
    const tRecordingMarkers markers = recordingMarkers(reader.path());
    // Three cases: a sidecar that cannot be read gives its error, a readable one gives its list,
    // and a missing one prints nothing.
    if (markers.present && !markers.readable)
        line("markers") << markers.path << " cannot be read: " << markers.errorText << "\n";
    else if (markers.present)
    {
        line("markers") << markers.content.markers.size() << " in " << markers.path << "\n";
        for (const Marker& marker : markers.content.markers)
        {
            char seconds[64];
            // The fixed format keeps exponents out, so a marker at 0.00001 s does not read 1e-05.
            // to_chars writes no terminating null, which is why the string below is built from the
            // start and end pointers.
            const char* end =
                std::to_chars(seconds, seconds + sizeof seconds, marker.seconds, std::chars_format::fixed)
                    .ptr;
            // displayText() escapes line breaks and shortens long texts, so a marker keeps to its
            // own line.
            out << "  index " << marker.sampleIndex << " at "
                << std::string(static_cast<const char*>(seconds), end) << " s: \"" << displayText(marker.text)
                << "\"\n";
        }
        for (const MarkerFile::tSkipped& skipped : markers.content.skipped)
            out << "  line " << skipped.line << " skipped: " << skipped.reason << "\n";
    }
    std::cout << out.str() << std::flush;
}

} // namespace

// Once the input is open the result is ExitOk: a misaligned body, a partial last frame or an
// unreadable sidecar is described in the output and does not change the exit code.
int runInfo(const tArguments& arguments)
{
    RawFileReader reader;
    if (!openInput(reader, arguments.file))
        return ExitUnreadable;
    if (arguments.has("--json"))
        printJson(reader);
    else
        printText(reader);
    return ExitOk;
}

} // namespace kvrl::zdf
