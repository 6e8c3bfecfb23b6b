/*
 * Converts a measurement set-up between a plain value and a Configuration, reports where two
 * set-ups disagree, and writes the project files a session starts with. Each prepared project is a
 * changed copy of one default set-up, and that copy is handed back beside the path as the expected
 * result of reading the file. Four files go through FileIO; the fifth is put together as bytes, so
 * its number format does not depend on the writer. A failed write turns the whole result into an
 * empty list.
 */
#include "kvrl_sessionsetup.h"

#include "kvrl_fileio.h"

#include <QDir>
#include <QFile>

namespace kvrl::test
{

namespace
{

QString text(const std::string& value)
{
    // The length is passed along, so a zero byte inside the value does not cut the text short.
    return QString::fromUtf8(value.data(), static_cast<int>(value.size()));
}

QString number(float value, bool asSaved)
{
    // Nine significant digits tell any two different finite floats apart, so 0.1f reads
    // 0.100000001; the other branch uses the project file's own formatting.
    return asSaved ? FileIO::formatFloat(value) : QString::number(static_cast<double>(value), 'g', 9);
}

void compareNumber(QStringList& out, const QString& field, float expected, float actual, bool asSaved)
{
    const QString e = number(expected, asSaved);
    const QString a = number(actual, asSaved);
    // The texts decide, not the floats: at six significant digits 12.34567 and 12.34568 both read
    // 12.3457 and agree, while with nine digits they differ.
    if (e != a)
        out.append(field + QStringLiteral(": expected ") + e + QStringLiteral(", is ") + a);
}

void compareText(QStringList& out, const QString& field, const std::string& expected,
                 const std::string& actual)
{
    // The raw bytes are compared; decoding to QString serves the message alone.
    if (expected != actual)
        out.append(field + QStringLiteral(": expected \"") + text(expected) + QStringLiteral("\", is \"") +
                   text(actual) + QStringLiteral("\""));
}

Configuration::tChannel makeChannel(unsigned number, bool active, const char* name, const char* unit,
                                    float gain)
{
    // Fields without a parameter, such as the references, keep the defaults of tChannel, so a
    // caller sets them afterwards.
    Configuration::tChannel channel;
    channel.number = number;
    channel.active = active;
    channel.name = name;
    channel.unit = unit;
    channel.gain = gain;
    return channel;
}

// Works on its own copy, so the caller's set-up stays as it was. An entry whose number matches no
// channel has no effect.
tSetUp withActive(tSetUp setUp, const std::vector<std::pair<unsigned, float>>& active)
{
    for (Configuration::tChannel& channel : setUp.channels)
    {
        // Switched off first, so that a channel active in the base but not listed ends up
        // inactive; its gain is left alone.
        channel.active = false;
        for (const auto& entry : active)
        {
            if (entry.first == channel.number)
            {
                channel.active = true;
                channel.gain = entry.second;
            }
        }
    }
    return setUp;
}

bool writeSetUp(const QString& path, const tSetUp& setUp)
{
    return FileIO().write(path, setUp.toConfiguration());
}

} // namespace

tSetUp tSetUp::defaults()
{
    Configuration configuration;
    // The default values come from reset(), so this set-up follows the program's defaults without
    // repeating them.
    configuration.reset();
    return of(configuration);
}

tSetUp tSetUp::of(const Configuration& configuration)
{
    tSetUp setUp;
    setUp.name = configuration.measurementName;
    setUp.dir = configuration.storageDir;
    setUp.rate = configuration.sampleRate;
    setUp.timeLine = configuration.timeLine;
    setUp.channels.assign(configuration.channels().begin(), configuration.channels().end());
    return setUp;
}

SmartPtr<Configuration> tSetUp::toConfiguration() const
{
    SmartPtr<Configuration> configuration(new Configuration());
    // Cleared before the channels are added, so that the configuration holds this set-up's
    // channels and no others.
    configuration->clear();
    configuration->measurementName = name;
    configuration->storageDir = dir;
    configuration->sampleRate = rate;
    configuration->timeLine = timeLine;
    for (const Configuration::tChannel& channel : channels)
        configuration->addChannel(channel);
    return configuration;
}

// The numbers come in the order of the channels vector; the result is empty when no channel is
// active.
std::vector<unsigned> tSetUp::activeNumbers() const
{
    std::vector<unsigned> numbers;
    for (const Configuration::tChannel& channel : channels)
    {
        if (channel.active)
            numbers.push_back(channel.number);
    }
    return numbers;
}

QString tSetUp::describe() const
{
    // Both lists grow in the same pass, so the first gain belongs to the first number, and so on.
    QStringList numbers;
    QStringList gains;
    for (const Configuration::tChannel& channel : channels)
    {
        if (!channel.active)
            continue;
        numbers.append(QString::number(channel.number));
        gains.append(QString::number(static_cast<double>(channel.gain)));
    }
    return QString::number(rate) + QStringLiteral(" Hz, channels ") + numbers.join(QLatin1Char(' ')) +
           QStringLiteral(", gains ") + gains.join(QLatin1Char(' '));
}

QStringList differences(const tSetUp& expected, const tSetUp& actual, bool asSaved)
{
    QStringList out;
    compareText(out, QStringLiteral("name"), expected.name, actual.name);
    compareText(out, QStringLiteral("directory"), expected.dir, actual.dir);
    if (expected.rate != actual.rate)
        out.append(QStringLiteral("rate: expected %1, is %2").arg(expected.rate).arg(actual.rate));
    compareNumber(out, QStringLiteral("time line"), expected.timeLine, actual.timeLine, asSaved);
    if (expected.channels.size() != actual.channels.size())
    {
        // Different counts end the comparison here: the loop below pairs channels by index and
        // would read past the end of a shorter actual list.
        out.append(QStringLiteral("channels: expected %1, are %2")
                       .arg(expected.channels.size())
                       .arg(actual.channels.size()));
        return out;
    }
    for (size_t n = 0; n < expected.channels.size(); ++n)
    {
        const Configuration::tChannel& e = expected.channels[n];
        const Configuration::tChannel& a = actual.channels[n];
        // The prefix names the position in the list, not the channel's number, so a wrong number
        // is reported as a difference of its own.
        const QString prefix = QStringLiteral("channel %1 ").arg(n);
        if (e.number != a.number)
            out.append(prefix + QStringLiteral("number: expected %1, is %2").arg(e.number).arg(a.number));
        if (e.active != a.active)
            out.append(prefix + QStringLiteral("active: expected %1").arg(e.active ? "yes" : "no"));
        compareText(out, prefix + QStringLiteral("name"), e.name, a.name);
        compareText(out, prefix + QStringLiteral("unit"), e.unit, a.unit);
        compareNumber(out, prefix + QStringLiteral("gain"), e.gain, a.gain, asSaved);
        compareNumber(out, prefix + QStringLiteral("ref1"), e.ref1, a.ref1, asSaved);
        compareNumber(out, prefix + QStringLiteral("ref2"), e.ref2, a.ref2, asSaved);
        compareNumber(out, prefix + QStringLiteral("value1"), e.ref1Value, a.ref1Value, asSaved);
        compareNumber(out, prefix + QStringLiteral("value2"), e.ref2Value, a.ref2Value, asSaved);
    }
    return out;
}

QList<tPreparedProject> writePreparedProjects(const QString& directory)
{
    QList<tPreparedProject> projects;
    // Each project below starts from a copy of this. channel(n) indexes by position, so the edits
    // rely on the defaults listing channels 0 to 7 in order.
    const tSetUp base = tSetUp::defaults();

    tSetUp single = withActive(base, {{2, 4.0f}});
    single.name = "Einkanal";
    single.dir = "Aufnahmen-1";
    single.rate = 500;
    single.timeLine = 5.0f;
    // Replaces the whole entry, including its references, so the calibration has to be set after
    // this line.
    single.channel(2) = makeChannel(2, true, "Temperatur", "°C", 4.0f);
    single.channel(2).ref1 = 0.2f;
    single.channel(2).ref2 = -0.2f;
    single.channel(2).ref1Value = 100.0f;
    single.channel(2).ref2Value = -40.0f;
    projects.append({QStringLiteral("einkanal"), directory + QStringLiteral("/einkanal.kvrl"), single});

    // Name and directory are all that change here; rate, time line and channels stay at the
    // defaults.
    tSetUp standard = base;
    standard.name = "Standard";
    standard.dir = "Aufnahmen-2";
    projects.append({QStringLiteral("standard"), directory + QStringLiteral("/standard.kvrl"), standard});

    // The active numbers leave gaps, so position among the active channels and channel number
    // differ: channel 4 is the second active one.
    tSetUp scattered = withActive(base, {{1, 12.0f}, {4, 1.0f}, {6, 2.0f}});
    scattered.name = "Verteilt über drei Kanäle";
    scattered.dir = "Aufnahmen-3";
    scattered.rate = 2000;
    scattered.timeLine = 2.0f;
    scattered.channel(1).name = "Druck";
    scattered.channel(1).unit = "bar";
    scattered.channel(4).name = "Kraft";
    scattered.channel(4).unit = "N";
    scattered.channel(4).ref1 = 0.5f;
    scattered.channel(4).ref2 = 0.0f;
    scattered.channel(4).ref1Value = 250.0f;
    scattered.channel(4).ref2Value = 0.0f;
    scattered.channel(6).name = "Weg";
    scattered.channel(6).unit = "mm";
    projects.append({QStringLiteral("verteilt"), directory + QStringLiteral("/verteilt.kvrl"), scattered});

    tSetUp full = withActive(
        base, {{0, 1.0f}, {1, 2.0f}, {2, 4.0f}, {3, 8.0f}, {4, 12.0f}, {5, 1.0f}, {6, 2.0f}, {7, 4.0f}});
    full.name = "Volllast";
    // The path is built from directory, so it is absolute only when directory is. The folder
    // itself is not created here.
    full.dir = QDir(directory).filePath(QStringLiteral("Absolut")).toStdString();
    full.rate = 4000;
    full.timeLine = 1.0f;
    projects.append({QStringLiteral("voll"), directory + QStringLiteral("/voll.kvrl"), full});

    for (const tPreparedProject& project : projects)
    {
        // Stops at the first failure; files written before it stay on disk although the caller
        // gets an empty list.
        if (!writeSetUp(project.path, project.setUp))
            return {};
    }

    // Saved by an earlier version on a German desktop: the C library's %g wrote decimal commas.
    tSetUp comma = withActive(base, {{0, 2.0f}, {7, 8.0f}});
    // The fields set here and the bytes further down describe the same project twice, so a change
    // to one needs the same change in the other.
    comma.name = "Komma";
    comma.dir = "Aufnahmen-5";
    comma.rate = 1000;
    comma.timeLine = 12.5f;
    comma.channel(0).name = "Dehnung";
    comma.channel(0).unit = "µm";
    comma.channel(0).ref1 = 0.5f;
    comma.channel(0).ref2 = 1.5f;
    comma.channel(0).ref1Value = 10.25f;
    comma.channel(0).ref2Value = 30.75f;
    comma.channel(7).ref1 = 0.125f;
    comma.channel(7).ref2 = -0.125f;
    comma.channel(7).ref1Value = 2.5f;
    comma.channel(7).ref2Value = -2.5f;
    // A channel line holds number, active, name, unit, gain, ref1, ref2 and the two reference
    // values, split by semicolons, which leaves the comma free for decimals: 10,25 stands for the
    // ref1Value of 10.25f above. The escaped bytes are the micro sign in UTF-8.
    QByteArray file = "@KVRL@\n@FormatVersion@ 1\n@MeasurementName@ Komma\n@StorageDir@ Aufnahmen-5\n"
                      "@SampleRate@ 1000\n@TimeLine@ 12,5\n"
                      "@Channel@ 0;Yes;Dehnung;\xc2\xb5m;2;0,5;1,5;10,25;30,75\n";
    for (unsigned n = 1; n < 7; ++n)
    {
        const Configuration::tChannel& channel = comma.channel(n);
        // Name and unit are taken from the set-up, but gain and references are literals, so file
        // and expectation agree only while the defaults are gain 1, references 1 and -1, and
        // values 1 and -1.
        file += "@Channel@ " + QByteArray::number(n) + ";No;" + QByteArray(channel.name.c_str()) + ";" +
                QByteArray(channel.unit.c_str()) + ";1;1;-1;1;-1\n";
    }
    // Here name and unit are literals too, and have to match the defaults that comma keeps for
    // channel 7.
    file += "@Channel@ 7;Yes;ch 7;Volt;8;0,125;-0,125;2,5;-2,5\n";
    const QString commaPath = directory + QStringLiteral("/komma.kvrl");
    QFile out(commaPath);
    // A short write counts as a failure as well, since write() returns the number of bytes taken,
    // or -1.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file) != file.size())
        return {};
    out.close();
    projects.append({QStringLiteral("komma"), commaPath, comma});
    return projects;
}

} // namespace kvrl::test
