#include "kvrl_fileio.h"

#include "kvrl_assert.h"
#include "kvrl_log.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <cerrno>
#include <cmath>
#include <limits>
#include <map>

namespace kvrl
{

namespace
{

const char* const magicTag = "@KVRL@";
const char* const formatVersionTag = "@FormatVersion@";
const char* const measurementNameTag = "@MeasurementName@";
const char* const storageDirTag = "@StorageDir@";
const char* const sampleRateTag = "@SampleRate@";
const char* const timeLineTag = "@TimeLine@";
const char* const channelTag = "@Channel@";
const int formatVersion = 1;

// The text from one character after the tag to the end of the line.
QString valueAfter(const QString& line, const QString& tag)
{
    return line.mid(line.indexOf(tag) + tag.size() + 1);
}

Configuration::tChannel defaultChannel(uint32_t number)
{
    Configuration::tChannel channel;
    channel.number = number;
    return channel;
}

} // namespace

float FileIO::parseFloat(const QString& text)
{
    // Files saved on German desktops by earlier versions carry a decimal
    // comma; a number field never holds a comma otherwise.
    QString number = text.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok && !std::isinf(value))
        return 0.0f;
    if (value > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

QString FileIO::formatFloat(double value)
{
    // Not the C library's printf: its decimal separator follows the
    // desktop's locale, and a file must read the same everywhere.
    return QString::number(value, 'g', 6);
}

bool FileIO::write(const QString& path, SmartPtr<Configuration> configuration, QString* error)
{
    // Written beside the file and renamed over it once complete: a failure
    // anywhere leaves the previous file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
    {
        if (error)
            *error = file.errorString();
        return false;
    }

    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << magicTag << '\n';
    out << formatVersionTag << ' ' << formatVersion << '\n';
    if (configuration.valid())
    {
        out << measurementNameTag << ' ' << QString::fromStdString(configuration->measurementName) << '\n';
        out << storageDirTag << ' ' << QString::fromStdString(configuration->storageDir) << '\n';
        out << sampleRateTag << ' ' << configuration->sampleRate << '\n';
        out << timeLineTag << ' ' << formatFloat(configuration->timeLine) << '\n';
        for (const Configuration::tChannel& c : configuration->channels())
        {
            const QStringList fields{QString::number(c.number),
                                     c.active ? QStringLiteral("Yes") : QStringLiteral("No"),
                                     QString::fromStdString(c.name),
                                     QString::fromStdString(c.unit),
                                     formatFloat(c.gain),
                                     formatFloat(c.ref1),
                                     formatFloat(c.ref2),
                                     formatFloat(c.ref1Value),
                                     formatFloat(c.ref2Value)};
            out << channelTag << ' ' << fields.join(QLatin1Char(';')) << '\n';
        }
    }
    errno = 0;
    out.flush();
    // The commit does not notice when the file's own buffer cannot be
    // written (a full disk): that is flushed and checked here. The reason is
    // the system's; the file reports an unknown error for a write cut short.
    if (out.status() != QTextStream::Ok || !file.flush() || file.error() != QFileDevice::NoError)
    {
        const int code = errno;
        if (error)
            *error = code != 0 ? qt_error_string(code) : file.errorString();
        // Not committed, the temporary file goes with the object.
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
    {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool FileIO::read(const QString& path, SmartPtr<Configuration> configuration)
{
    KVRL_ASSERT(configuration.valid(), "invalid configuration object!");

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;

    QTextStream in(&file);
    in.setCodec("UTF-8");
    const QString first = in.readLine();
    if (!first.startsWith(QLatin1String(magicTag)))
    {
        appLog.select(Log::Verbose) << "invalid file format: " << path.toStdString() << std::endl;
        return false;
    }

    configuration->clear();
    std::map<uint32_t, Configuration::tChannel> channels;
    for (uint32_t n = 0; n < Configuration::maxChannels; ++n)
        channels[n] = defaultChannel(n);

    while (!in.atEnd())
    {
        QString line = in.readLine();
        // A file written on Windows and read here still carries the '\r'.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('*')))
            continue;

        if (line.contains(QLatin1String(formatVersionTag)))
        {
            const int version = valueAfter(line, QLatin1String(formatVersionTag)).trimmed().toInt();
            if (version != formatVersion)
                appLog.select(Log::Info) << "reading file (format version " << version << ")" << std::endl;
        }

        if (line.contains(QLatin1String(measurementNameTag)))
        {
            configuration->measurementName =
                valueAfter(line, QLatin1String(measurementNameTag)).toStdString();
        }
        else if (line.contains(QLatin1String(storageDirTag)))
        {
            configuration->storageDir = valueAfter(line, QLatin1String(storageDirTag)).toStdString();
        }
        else if (line.contains(QLatin1String(sampleRateTag)))
        {
            uint32_t rate = valueAfter(line, QLatin1String(sampleRateTag)).trimmed().toUInt();
            if (rate == 0)
                rate = 1;
            else if (rate > 4000)
                rate = 4000;
            configuration->sampleRate = rate;
        }
        else if (line.contains(QLatin1String(timeLineTag)))
        {
            const QString text = valueAfter(line, QLatin1String(timeLineTag));
            float timeLine = parseFloat(text);
            // nan would pass the limits below, and a view with it never
            // trims its history.
            if (!std::isfinite(timeLine))
            {
                timeLine = Configuration().timeLine;
                appLog.select(Log::Warning)
                    << path.toStdString() << ": time line " << text.trimmed().toStdString()
                    << " is unusable, " << timeLine << " is used" << std::endl;
            }
            else if (timeLine < 1.0f)
                timeLine = 1.0f;
            else if (timeLine > 50.0f)
                timeLine = 50.0f;
            configuration->timeLine = timeLine;
        }
        else if (line.contains(QLatin1String(channelTag)))
        {
            const QStringList fields = valueAfter(line, QLatin1String(channelTag)).split(QLatin1Char(';'));
            const int number = fields.at(0).trimmed().toInt();
            if (number < 0)
                continue;
            Configuration::tChannel channel = defaultChannel(static_cast<uint32_t>(number));
            if (fields.size() >= 2)
                channel.active = fields.at(1) == QLatin1String("Yes");
            // The dialogs refuse separators while typing; a file edited by
            // hand may hold them all the same.
            if (fields.size() >= 3)
                channel.name = Configuration::withoutFieldSeparators(fields.at(2).toStdString());
            if (fields.size() >= 4)
                channel.unit = Configuration::withoutFieldSeparators(fields.at(3).toStdString());
            if (fields.size() >= 5)
                channel.gain = parseFloat(fields.at(4));
            if (fields.size() >= 7)
            {
                channel.ref1 = parseFloat(fields.at(5));
                channel.ref2 = parseFloat(fields.at(6));
            }
            if (fields.size() >= 9)
            {
                channel.ref1Value = parseFloat(fields.at(7));
                channel.ref2Value = parseFloat(fields.at(8));
            }
            // A gain of 0 or nan would put -inf, inf or nan into raw data
            // headers; the defaults take the place of such numbers.
            for (const std::string& replaced : channel.replaceUnusableNumbers())
                appLog.select(Log::Warning)
                    << path.toStdString() << ": channel " << channel.number << ": " << replaced << std::endl;
            // Numbers from 8 on are kept aside and never reach the configuration.
            channels[channel.number] = channel;
        }
    }

    for (uint32_t n = 0; n < Configuration::maxChannels; ++n)
        configuration->addChannel(channels[n]);
    return true;
}

} // namespace kvrl
