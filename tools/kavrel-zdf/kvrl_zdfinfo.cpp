// The info command: what a recording holds and how its body is laid out.

#include "kvrl_zdfcommon.h"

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

QString text(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
}

// Header floats hold six significant digits; the shortest text of the float
// keeps JSON readers from seeing 2.4000000953674316.
double jsonFloat(float value)
{
    const std::string shortest = floatText(value);
    double widened = static_cast<double>(value);
    std::from_chars(shortest.data(), shortest.data() + shortest.size(), widened);
    return widened;
}

double durationSeconds(const RawFileReader& reader)
{
    const uint32_t rate = reader.header().sampleRate;
    return rate == 0 ? 0.0 : static_cast<double>(reader.frameCount()) / rate;
}

void printJson(const RawFileReader& reader)
{
    const RawHeader& header = reader.header();
    QJsonObject info;
    info[QStringLiteral("file")] = text(reader.path());
    info[QStringLiteral("fileSize")] = static_cast<double>(reader.fileSize());
    info[QStringLiteral("sampleRate")] = static_cast<double>(header.sampleRate);
    info[QStringLiteral("nAverage")] = static_cast<double>(header.nAverage);
    info[QStringLiteral("timestamp")] = text(header.timestamp);
    int64_t seconds = 0;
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
        channel[QStringLiteral("index")] = index++;
        channel[QStringLiteral("deviceNumber")] = static_cast<double>(c.deviceNumber);
        channel[QStringLiteral("physicalChannel")] = static_cast<double>(c.physicalChannel);
        channel[QStringLiteral("name")] = text(c.name);
        channel[QStringLiteral("unit")] = text(c.unit);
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

    const QByteArray json = QJsonDocument(info).toJson(QJsonDocument::Indented);
    std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
}

void printText(const RawFileReader& reader)
{
    const RawHeader& header = reader.header();
    std::ostringstream out;
    out.imbue(std::locale::classic());
    auto line = [&out](const char* label) -> std::ostream&
    {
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
    line("frames in body") << reader.frameCount();
    if (reader.partialFrameBytes() != 0)
        out << ", and a partial last frame of " << reader.partialFrameBytes() << " bytes";
    out << "\n";
    if (header.sampleRate != 0)
        line("duration") << durationSeconds(reader) << " s\n";
    else
        line("duration") << "unknown (no sample rate)\n";
    std::cout << out.str() << std::flush;
}

} // namespace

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
