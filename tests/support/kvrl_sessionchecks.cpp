/*
 * Holds a session's window, virtual device and written files against what they should contain, and
 * reports differences through session.finding instead of stopping the run. The live checks poll
 * with a time limit, because window and device change while the session's events run. The file
 * checks go from coarse to fine: the file exists, the external tool accepts it, the reader opens
 * it, its header fits, and then its frames equal the signal computed from
 * VirtualStream::sampleWord. A header that does not fit ends a check early, since the frame
 * comparison takes its layout from the expected set-up.
 */
#include "kvrl_sessionchecks.h"

#include "kvrl_recording.h"
#include "kvrl_session.h"

#include "kvrl_core.h"
#include "kvrl_datastorage.h"
#include "kvrl_fileio.h"
#include "kvrl_rawfilereader.h"
#include "kvrl_scopeplot.h"
#include "kvrl_scopewidget.h"
#include "virtualdevice/kvrl_virtualstream.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace kvrl::test
{

namespace
{

// The common form into which both the device's state and a project are brought, so that the two
// can be compared and described alike. gains[i] belongs to channels[i], so both vectors must be
// filled together.
struct tConverter
{
    uint32_t rate = 0;
    std::vector<unsigned> channels;
    std::vector<uint32_t> gains;

    // The vectors compare element by element, so order counts: channels 1 2 and channels 2 1 are
    // different set-ups even with the same gains.
    bool operator==(const tConverter& other) const
    {
        return rate == other.rate && channels == other.channels && gains == other.gains;
    }
    QString describe() const
    {
        QStringList numbers;
        QStringList factors;
        for (size_t i = 0; i < channels.size(); ++i)
        {
            numbers.append(QString::number(channels[i]));
            factors.append(QString::number(gains[i]));
        }
        return QStringLiteral("%1 Hz, channels %2, gains %3")
            .arg(rate)
            .arg(numbers.join(QLatin1Char(' ')), factors.join(QLatin1Char(' ')));
    }
};

// Copies the values out within one withDevice call, so that the caller compares and prints plain
// values without going back to the device. Gains are looked up by channel number in the order of
// the channel list, which keeps the two vectors paired.
tConverter deviceConverter(Session& session)
{
    return session.live().device().withDevice(
        [](VirtualDevice& d)
        {
            tConverter converter;
            converter.rate = d.stream().rate();
            converter.channels = d.stream().channels();
            for (unsigned channel : converter.channels)
                converter.gains.push_back(d.stream().gain(channel));
            return converter;
        });
}

// Inactive channels are left out, because the device's list is compared with the active ones
// alone. The cast drops any fraction of a gain, so 2.5 would be expected as 2.
tConverter projectConverter(const tSetUp& setUp)
{
    tConverter converter;
    converter.rate = setUp.rate;
    for (const Configuration::tChannel& channel : setUp.channels)
    {
        if (!channel.active)
            continue;
        converter.channels.push_back(channel.number);
        converter.gains.push_back(static_cast<uint32_t>(channel.gain));
    }
    return converter;
}

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Every frame of an open reader is the virtual device's signal for its index with the given layout, and
// the indices follow each other. Returns a description of what is wrong, empty when nothing is.
QString checkFrames(RawFileReader& reader, uint32_t rate, const std::vector<unsigned>& channels,
                    const std::vector<uint32_t>& gains, uint64_t& frames, uint64_t& gaps,
                    uint32_t& firstIndex)
{
    // Rewinds first, so that the counts cover the whole file wherever the reader stood.
    reader.seekFrame(0);
    std::vector<int32_t> frame;
    uint64_t wrong = 0;
    uint64_t firstWrong = 0;
    uint32_t previous = 0;
    frames = 0;
    gaps = 0;
    for (; reader.readFrame(frame); ++frames)
    {
        // Word 0 of a frame is its index; the value of channels[k] stands in word k + 1.
        const uint32_t index = static_cast<uint32_t>(frame.at(0));
        // Without any frame firstIndex keeps the caller's value. A gap counts one break, not the
        // frames lost in it: indices 1, 2, 5, 6 give one gap. The sum is unsigned, so the step
        // from the highest index to 0 is no break.
        if (frames == 0)
            firstIndex = index;
        else if (index != previous + 1)
            ++gaps;
        previous = index;
        // The length is tested first, and the loop runs only while same holds, so a short frame is
        // counted as wrong without reading past its end.
        bool same = frame.size() == channels.size() + 1;
        for (size_t k = 0; same && k < channels.size(); ++k)
            same = frame[k + 1] == VirtualStream::sampleWord(index, channels[k], rate, gains[k]);
        // The counter is raised only for a wrong frame, and its old value is 0 just once, which
        // fixes firstWrong at the first one. If frames 3 and 7 differ, wrong ends at 2 and
        // firstWrong at 3.
        if (!same && wrong++ == 0)
            firstWrong = frames;
    }
    // Gaps do not enter the text: they come back separately, because recordings and downloads
    // judge them by different rules.
    if (wrong == 0)
        return QString();
    return QStringLiteral("%1 of %2 frames are not the device's, the first at frame %3")
        .arg(wrong)
        .arg(frames)
        .arg(firstWrong);
}

// Returns an empty string when the tool exits with 0. Otherwise its standard output and then its
// error output are joined, with white space collapsed and the result cut to 300 characters, so
// that a finding stays one readable line.
QString verifyWithTool(const QString& path)
{
    const tToolRun run = runZdf({QStringLiteral("verify"), path});
    if (run.exitCode == 0)
        return QString();
    return QStringLiteral("kavrel-zdf verify exits %1: %2")
        .arg(run.exitCode)
        .arg(QString::fromUtf8(run.out + run.err).simplified().left(300));
}

} // namespace

bool checkDeviceFollows(Session& session, const QString& when)
{
    // The expectation is taken once, before waiting, so the device has up to 3 s to reach the
    // project as it stood on entry. A change of the project during the wait is not followed.
    const tSetUp project = tSetUp::of(*session.live().window().configuration());
    const tConverter expected = projectConverter(project);
    if (session.waitFor([&]() { return deviceConverter(session) == expected; }, 3000))
        return true;
    session.finding(when + QStringLiteral(": the device runs ") + deviceConverter(session).describe() +
                    QStringLiteral(", the window's project ") + expected.describe());
    return false;
}

void checkFramesFlow(Session& session)
{
    TestMainApp& window = session.live().window();
    if (window.acquisitionState() != MainApp::AcquisitionRunning)
        return;
    if (window.scopeViews().isEmpty())
    {
        session.finding(QStringLiteral("the window acquires without a view"));
        return;
    }
    // A snapshot of progress: history length, newest raw value and recorded samples, with 0
    // samples when nothing records. The newest value is needed beside the length, which stops
    // changing once a history no longer grows.
    auto progress = [&window]()
    {
        ScopePlot* plot = window.scopeViews().first()->plot();
        const QVector<float> history = plot->rawHistory();
        return std::make_tuple(plot->historySize(), history.isEmpty() ? 0.0f : history.last(),
                               window.isRecording() ? window.recorder()->samples() : 0u);
    };
    const auto before = progress();
    const bool recording = window.isRecording();
    const bool grew = session.waitFor(
        [&]()
        {
            // Acquisition may end or the views may close during the wait. That counts as success
            // here, and leaving early also keeps progress() from asking an empty list for its
            // first view.
            if (window.acquisitionState() != MainApp::AcquisitionRunning || window.scopeViews().isEmpty())
                return true;
            const auto now = progress();
            const bool views =
                std::get<0>(now) != std::get<0>(before) || std::get<1>(now) != std::get<1>(before);
            // Any change in the first view will do, but the recorder's count must really rise. If
            // recording was on at the start, moving views alone do not satisfy the check.
            return views && (!recording || std::get<2>(now) > std::get<2>(before));
        },
        5000);
    if (!grew)
        session.finding(
            QStringLiteral("the window shows acquisition running, but for 5 s no frame reached %1")
                .arg(recording ? QStringLiteral("the views and the recorder") : QStringLiteral("the views")));
}

// Must run after the recording was closed. A missing or unreadable file ends the check, while a
// complaint from the tool does not, so header and frames are still looked at and may show the
// cause.
void checkRecording(Session& session, const tExpectedRecording& recording)
{
    if (!QFileInfo::exists(recording.path))
    {
        session.finding(QStringLiteral("the recording %1 is missing").arg(recording.path));
        return;
    }
    const QString tool = verifyWithTool(recording.path);
    if (!tool.isEmpty())
        session.finding(QStringLiteral("recording %1: ").arg(QFileInfo(recording.path).fileName()) + tool);

    RawFileReader reader;
    if (!reader.open(recording.path.toStdString()))
    {
        session.finding(QStringLiteral("recording %1 does not open: %2")
                            .arg(recording.path, fromUtf8(reader.errorText())));
        return;
    }
    const RawHeader& header = reader.header();
    const tSetUp& setUp = recording.setUp;
    QStringList wrong;
    if (header.sampleRate != setUp.rate)
        wrong.append(QStringLiteral("rate %1 for %2").arg(header.sampleRate).arg(setUp.rate));
    if (header.name != setUp.name)
        wrong.append(
            QStringLiteral("name \"%1\" for \"%2\"").arg(fromUtf8(header.name), fromUtf8(setUp.name)));
    // Lists the active channels in project order, which is the order expected of the header's
    // lines and of the words in each frame.
    std::vector<unsigned> channels;
    std::vector<uint32_t> gains;
    for (const Configuration::tChannel& channel : setUp.channels)
    {
        if (!channel.active)
            continue;
        channels.push_back(channel.number);
        gains.push_back(static_cast<uint32_t>(channel.gain));
    }
    // The counts must agree before the lines are compared, since the loop uses one index for both
    // lists.
    if (header.channels.size() != channels.size())
    {
        wrong.append(QStringLiteral("%1 channels for %2").arg(header.channels.size()).arg(channels.size()));
    }
    else
    {
        for (size_t k = 0; k < channels.size(); ++k)
        {
            const RawHeader::tChannel& line = header.channels[k];
            const Configuration::tChannel& channel = setUp.channel(channels[k]);
            if (line.physicalChannel != channels[k] || line.gain != channel.gain ||
                line.name != channel.name || line.unit != channel.unit)
                wrong.append(QStringLiteral("channel line %1 says %2 x%3 \"%4\" [%5] for %6 x%7 \"%8\" [%9]")
                                 .arg(k)
                                 .arg(line.physicalChannel)
                                 .arg(static_cast<double>(line.gain))
                                 .arg(fromUtf8(line.name), fromUtf8(line.unit))
                                 .arg(channels[k])
                                 .arg(static_cast<double>(channel.gain))
                                 .arg(fromUtf8(channel.name), fromUtf8(channel.unit)));
        }
    }
    // With a wrong header the frames are not compared: they would be computed for another layout
    // and repeat the same fault.
    if (!wrong.isEmpty())
    {
        session.finding(QStringLiteral("recording %1 header: ").arg(QFileInfo(recording.path).fileName()) +
                        wrong.join(QStringLiteral("; ")));
        return;
    }
    uint64_t frames = 0;
    uint64_t gaps = 0;
    uint32_t first = 0;
    const QString words = checkFrames(reader, setUp.rate, channels, gains, frames, gaps, first);
    if (!words.isEmpty())
        session.finding(QStringLiteral("recording %1: ").arg(QFileInfo(recording.path).fileName()) + words);
    // Frames the stream lost are logged with the recording's name; any other break is a fault.
    if (gaps > 0 && !session.logContains(recording.path + QStringLiteral(" misses ")))
        session.finding(QStringLiteral("recording %1 has %2 breaks in its indices, and no loss was reported")
                            .arg(QFileInfo(recording.path).fileName())
                            .arg(gaps));
    session.say(QStringLiteral("recording of %1 frames checked").arg(frames));
}

// The closing text of the dialog, kept in the event, decides how strictly the file is judged:
// completed, aborted or failed. The text must match exactly; with any other wording both flags
// stay false, and an existing file is only noted as failed.
void checkDownload(Session& session, const QString& path, const tSessionEvent& ended)
{
    const bool completed =
        ended.text == Session::text("DlgOptionsLogger", "Die Daten wurden erfolgreich gesichert.");
    const bool aborted =
        ended.text == Session::text("DlgOptionsLogger", "Die Datensicherung wurde abgebrochen.");
    const QString name = QFileInfo(path).fileName();
    if (!QFileInfo::exists(path))
    {
        // An abort before the first frame leaves no file.
        if (completed)
            session.finding(
                QStringLiteral("download %1 said \"%2\", but there is no file (the folder holds %3)")
                    .arg(name, ended.text,
                         QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files).join(QLatin1Char(' '))));
        return;
    }
    if (!completed && !aborted)
    {
        session.say(QStringLiteral("download %1 failed: %2").arg(name, ended.text.simplified()));
        return;
    }
    const QString tool = verifyWithTool(path);
    if (!tool.isEmpty())
        session.finding(QStringLiteral("download %1: ").arg(name) + tool);
    RawFileReader reader;
    if (!reader.open(path.toStdString()))
    {
        session.finding(
            QStringLiteral("download %1 does not open: %2").arg(name, fromUtf8(reader.errorText())));
        return;
    }
    const RawHeader& header = reader.header();
    const tLoggedData& logged = ended.logged;
    // Comparing the sizes first keeps the loop within both lists. The header's gain is cast
    // because the logger's gains are whole numbers.
    bool layout = header.sampleRate == logged.rate && header.channels.size() == logged.channels.size();
    for (size_t k = 0; layout && k < logged.channels.size(); ++k)
        layout = header.channels[k].physicalChannel == logged.channels[k] &&
                 static_cast<uint32_t>(header.channels[k].gain) == logged.gains[k];
    if (!layout)
    {
        session.finding(
            QStringLiteral("download %1: the header's layout (%2 Hz, %3 channels) is not the logger's")
                .arg(name)
                .arg(header.sampleRate)
                .arg(header.channels.size()));
        return;
    }
    uint64_t frames = 0;
    uint64_t gaps = 0;
    uint32_t first = 0;
    const QString words =
        checkFrames(reader, logged.rate, logged.channels, logged.gains, frames, gaps, first);
    if (!words.isEmpty())
        session.finding(QStringLiteral("download %1: ").arg(name) + words);
    // A download must start at index 1 and run without a break. An empty file leaves first at 0,
    // which is why the start is tested only when there are frames.
    if (gaps > 0 || (frames > 0 && first != 1))
        session.finding(
            QStringLiteral("download %1: indices from %2 with %3 breaks").arg(name).arg(first).arg(gaps));
    // A completed download needs exactly the logger's count, an aborted one may hold less. With
    // 1000 logged frames, 400 pass after an abort but not after completion, and 1001 fail in both
    // cases.
    if (completed ? frames != logged.frames : frames > logged.frames)
        session.finding(QStringLiteral("download %1 holds %2 frames, the logger %3")
                            .arg(name)
                            .arg(frames)
                            .arg(logged.frames));
    session.say(QStringLiteral("download of %1 frames checked").arg(frames));
}

// The model must already hold its entry for this path, since that is what the file is compared
// with. The entry is then replaced by what was read, so a later opening is measured against the
// file's own numbers.
void checkSavedProject(Session& session, const QString& path)
{
    SmartPtr<Configuration> read(new Configuration());
    if (!FileIO().read(path, read))
    {
        session.finding(QStringLiteral("the saved project %1 cannot be read").arg(path));
        return;
    }
    const tSetUp readBack = tSetUp::of(*read);
    const QStringList wrong = differences(session.model().files.value(path), readBack, true);
    if (!wrong.isEmpty())
        session.finding(
            QStringLiteral("the saved project %1 reads back differently: ").arg(QFileInfo(path).fileName()) +
            wrong.join(QStringLiteral("; ")));
    // The file holds its numbers with six significant digits: opening it gives them as they stand there.
    session.model().files[path] = readBack;
    // Searches the raw bytes, so a comma anywhere in the file counts, for instance a decimal comma
    // written under a German locale.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.readAll().contains(','))
        session.finding(QStringLiteral("the saved project %1 holds a comma").arg(QFileInfo(path).fileName()));
}

} // namespace kvrl::test
