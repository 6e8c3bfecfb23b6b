/*
 * Sets up recordings with markers in the live window and reads back what they leave on disk. A
 * test writes a project, opens it through the window's own action, connects the device and starts
 * acquisition before recording; startRecording() runs this whole sequence. Markers are then placed
 * through the text field and the marker action. Afterwards the recording's index words and the
 * stored markers are read separately and compared, so the two files check each other.
 */
#include "kvrl_markerwindow.h"

#include "kvrl_fileio.h"
#include "kvrl_guitestenv.h"
#include "kvrl_markercontrol.h"
#include "kvrl_rawfilereader.h"
#include "kvrl_scopemarkers.h"
#include "kvrl_scopeplot.h"
#include "kvrl_scopewidget.h"

#include <QDir>
#include <QLineEdit>
#include <QtTest>

#include <map>

namespace kvrl
{
namespace test
{

const QString viewedText = QStringLiteral(
    "Marke %1 gesetzt. Sie wird nur angezeigt, nicht gespeichert: es wird nicht aufgezeichnet.");

QString writeProject(const QString& name, uint32_t rate, const QList<unsigned>& active, float timeLine)
{
    SmartPtr<Configuration> configuration(new Configuration());
    configuration->reset();
    configuration->sampleRate = rate;
    configuration->timeLine = timeLine;
    configuration->measurementName = name.toStdString();
    configuration->storageDir = name.toStdString();
    // Every channel is written, not just the listed ones, so that channels active after reset() do
    // not stay on: with active {0, 2}, channel 1 is explicitly switched off.
    for (unsigned n = 0; n < Configuration::maxChannels; ++n)
    {
        Configuration::tChannel channel;
        configuration->getChannel(n, channel);
        channel.active = active.contains(n);
        configuration->setChannel(channel);
    }
    const QString path = GuiTestEnvironment::workPath() + QLatin1Char('/') + name + QStringLiteral(".kvrl");
    // Removes recordings left by an earlier run under the same name, which recordings() would
    // otherwise list along with the new ones.
    QDir(GuiTestEnvironment::workPath() + QLatin1Char('/') + name).removeRecursively();
    return FileIO().write(path, configuration) ? path : QString();
}

QString recordingDirectory(const QString& name)
{
    return GuiTestEnvironment::workPath() + QLatin1Char('/') + name;
}

bool openProject(LiveWindow& live, const QString& path)
{
    live.window().openAnswers.append(path);
    live.trigger("actionOpen");
    return live.window().projectFileName() == path;
}

QStringList recordings(const QString& directory)
{
    QStringList files;
    for (const QString& name : QDir(directory).entryList({QStringLiteral("*.zdf")}, QDir::Files, QDir::Name))
        files.append(directory + QLatin1Char('/') + name);
    return files;
}

std::vector<uint32_t> frameIndices(const QString& path)
{
    std::vector<uint32_t> indices;
    RawFileReader reader;
    if (!reader.open(path.toStdString()) || !reader.seekFrame(0))
        return indices;
    std::vector<int32_t> frame;
    // The first word of a frame is its index, read as signed but meant as unsigned: -1 becomes
    // 4294967295. An unreadable file yields an empty list, the same as a recording without frames.
    while (reader.readFrame(frame))
        indices.push_back(static_cast<uint32_t>(frame[0]));
    return indices;
}

std::vector<Marker> storedMarkers(const QString& recording)
{
    MarkerFile::tContent content;
    std::string error;
    // A failed read or skipped lines only give a warning, so the caller has to check the returned
    // markers for what it expects.
    if (!MarkerFile::read(MarkerFile::pathFor(recording.toStdString()), content, error))
        qWarning("no markers for %s: %s", qPrintable(recording), error.c_str());
    else if (!content.skipped.empty())
        qWarning("%zu lines of the marker file skipped", content.skipped.size());
    return content.markers;
}

QString misplacedMarkers(const QString& recording, uint32_t rate, const std::vector<Marker>& markers)
{
    const std::vector<uint32_t> indices = frameIndices(recording);
    std::map<uint32_t, uint64_t> positions;
    // Maps each index word to its place in the file. emplace() keeps the first entry of a repeated
    // index, which leaves the map smaller than the list, and that is how a repeat is noticed
    // below.
    for (size_t position = 0; position < indices.size(); ++position)
        positions.emplace(indices[position], position);
    if (positions.size() != indices.size())
        return QStringLiteral("the recording repeats an index");
    QStringList faults;
    for (const Marker& marker : markers)
    {
        const auto found = positions.find(marker.sampleIndex);
        if (found == positions.end())
            faults << QStringLiteral("index %1 is no frame of the recording").arg(marker.sampleIndex);
        else if (marker.seconds != static_cast<double>(found->second) / rate)
            faults << QStringLiteral("index %1 at %2 s, its frame at %3 s")
                          .arg(marker.sampleIndex)
                          .arg(marker.seconds, 0, 'g', 17)
                          .arg(static_cast<double>(found->second) / rate, 0, 'g', 17);
    }
    return faults.join(QStringLiteral("; "));
}

MarkerControl* markerControl(LiveWindow& live)
{
    return live.window().findChild<MarkerControl*>(QStringLiteral("markerControl"));
}

QLineEdit* field(LiveWindow& live)
{
    return live.window().findChild<QLineEdit*>(QStringLiteral("markerText"));
}

bool samplesPass(LiveWindow& live, uint64_t count)
{
    const QList<ScopeWidget*> views = live.window().scopeViews();
    if (views.isEmpty())
        return false;
    // The target is relative to the count at the call: with 500 samples stored and a count of 100,
    // the wait ends at 600 or more.
    const uint64_t from = views.first()->plot()->samplesStored();
    return waitUntil([&]() { return views.first()->plot()->samplesStored() >= from + count; }, generousMs);
}

void type(QWidget* widget, const QString& text)
{
    // The character travels as the event's text and needs no key code, so letters such as ä work
    // too. The events go straight to the widget.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void place(LiveWindow& live, const QString& text)
{
    if (!text.isEmpty())
    {
        field(live)->setFocus();
        type(field(live), text);
    }
    live.trigger("actionMarker");
}

int shownInEveryView(LiveWindow& live)
{
    // -1 means that no view has been looked at yet, and it is also the result for no views or
    // differing counts: 3 and 3 give 3, 3 and 2 give -1.
    int count = -1;
    for (ScopeWidget* view : live.window().scopeViews())
    {
        const int shown = view->plot()->markers()->count();
        if (count >= 0 && shown != count)
            return -1;
        count = shown;
    }
    return count;
}

bool startRecording(LiveWindow& live, const QString& name, uint32_t rate, const QList<unsigned>& active,
                    float timeLine)
{
    if (!openProject(live, writeProject(name, rate, active, timeLine)) || !live.connect())
        return false;
    live.trigger("actionAcquisitionStart");
    live.trigger("actionAcquisitionRecord");
    // The samples are counted from here on, so 100 more arrive after recording was switched on,
    // not merely since acquisition began.
    return live.window().isRecording() && samplesPass(live, 100);
}

} // namespace test
} // namespace kvrl
