// The invariants a session checks after every step.

#include "kvrl_sessionchecks.h"

#include "kvrl_session.h"

#include "kvrl_core.h"
#include "kvrl_scopeplot.h"
#include "kvrl_scopewidget.h"

#include <QAction>
#include <QApplication>
#include <QDialog>

#include <cmath>

namespace kvrl::test
{

namespace
{

// Compares the open window and the virtual device with what the session's model expects, and
// reports each mismatch as a finding. checkWindow is the entry point and runs the checks in a
// fixed order, since later ones build on earlier ones. After a finding about the project, the
// file, the language or the acquisition, the model takes over what the window shows, so that one
// deviation is not reported again after each later step. The device checks wait for a state to
// arrive, while the window checks look once.
bool deviceStreams(Session& session)
{
    return session.live().device().withDevice([](VirtualDevice& d) { return d.stream().isRunning(); });
}

// One of the three is enough: logging, armed, or a preamble that is not empty. checkDevice then
// leaves out the comparison of the device with the project.
bool loggerBusy(Session& session)
{
    return session.live().device().withDevice(
        [](VirtualDevice& d)
        { return d.logger().isLogging() || d.logger().isArmed() || !d.logger().preamble().isEmpty(); });
}

// In any other state checkDevice goes on waiting, even if the window already shows the device as
// ready.
bool usable(int state)
{
    return state == Hardware::Ready || state == Hardware::Sampling || state == Hardware::Logging;
}

void checkNoWindowLeft(Session& session)
{
    // These windows were already closed by force, so the search below would not find them any
    // more.
    for (const QString& stuck : session.agent().takeStuck())
        session.finding(QStringLiteral("a %1 stayed open and was closed by force").arg(stuck));
    for (QWidget* widget : QApplication::topLevelWidgets())
    {
        // The main window passes as long as it is neither a dialog nor modal.
        if (widget->isVisible() && (qobject_cast<QDialog*>(widget) || widget->isModal()))
        {
            session.finding(QStringLiteral("a %1 is still open")
                                .arg(QString::fromLatin1(widget->metaObject()->className())));
            // Closes the dialog so that it does not disturb the next steps. The result -2 differs
            // from both QDialog::Accepted (1) and QDialog::Rejected (0).
            if (QDialog* dialog = qobject_cast<QDialog*>(widget))
                dialog->done(-2);
        }
    }
}

void checkProject(Session& session)
{
    SessionModel& model = session.model();
    TestMainApp& window = session.live().window();
    const tSetUp shown = tSetUp::of(*window.configuration());
    const QStringList wrong = differences(model.project, shown);
    if (!wrong.isEmpty())
    {
        session.finding(QStringLiteral("the window's project is not the expected one: ") +
                        wrong.join(QStringLiteral("; ")));
        // The whole set-up is adopted, not just the differing parts, so checkViews afterwards
        // compares the views with the project the window really has.
        model.project = shown;
    }
    if (window.isModified() != model.modified)
    {
        session.finding(model.modified ? QStringLiteral("the project is not marked modified")
                                       : QStringLiteral("the project is marked modified"));
        model.modified = window.isModified();
    }
    // File name and untitled flag are compared and adopted together, as they describe the same
    // file.
    if (window.projectFileName() != model.projectPath || window.isUntitled() != model.untitled)
    {
        session.finding(QStringLiteral("the window's file is \"%1\"%2, expected \"%3\"%4")
                            .arg(window.projectFileName(),
                                 window.isUntitled() ? QStringLiteral(" (untitled)") : QString(),
                                 model.projectPath,
                                 model.untitled ? QStringLiteral(" (untitled)") : QString()));
        model.projectPath = window.projectFileName();
        model.untitled = window.isUntitled();
    }
    if (window.recentFiles() != model.recent)
    {
        session.finding(QStringLiteral("recent files are [%1], expected [%2]")
                            .arg(window.recentFiles().join(QStringLiteral(", ")),
                                 model.recent.join(QStringLiteral(", "))));
        model.recent = window.recentFiles();
    }
    // Built from the model after the corrections above, so a wrong path or modified flag does not
    // show up a second time as a wrong title. The star appears only behind a path: a modified
    // project without a file has the bare program name as its title.
    QString title = QStringLiteral("Kavrel");
    if (!model.projectPath.isEmpty())
        title += QStringLiteral(" (") + model.projectPath + QStringLiteral(")") +
                 (model.modified ? QStringLiteral("*") : QString());
    if (window.windowTitle() != title)
        session.finding(
            QStringLiteral("the title is \"%1\", expected \"%2\"").arg(window.windowTitle(), title));
    const bool english = Core::instance().localization() == Core::LocalizationEnglish;
    if (english != model.english)
    {
        session.finding(QStringLiteral("the language is not the one chosen"));
        model.english = english;
    }
}

void checkViews(Session& session)
{
    const tSetUp& project = session.model().project;
    TestMainApp& window = session.live().window();
    // The vectors are compared element by element, so the order of the views counts too: views 2,
    // 0 do not match active channels 0, 2.
    std::vector<unsigned> shown;
    for (ScopeWidget* view : window.scopeViews())
        shown.push_back(static_cast<unsigned>(view->channelId()));
    const std::vector<unsigned> active = project.activeNumbers();
    if (shown != active)
    {
        QStringList a;
        QStringList b;
        for (unsigned n : shown)
            a.append(QString::number(n));
        for (unsigned n : active)
            b.append(QString::number(n));
        session.finding(QStringLiteral("the views show channels [%1], the project's active channels are [%2]")
                            .arg(a.join(QLatin1Char(' ')), b.join(QLatin1Char(' '))));
        // The comparison below looks up the project's channel for each view, which says little
        // once the set of views is wrong.
        return;
    }
    for (ScopeWidget* view : window.scopeViews())
    {
        const Configuration::tChannel& channel = project.channel(static_cast<unsigned>(view->channelId()));
        ScopePlot* plot = view->plot();
        QStringList wrong;
        if (plot->sampleRate() != project.rate)
            wrong.append(QStringLiteral("rate %1").arg(plot->sampleRate()));
        // The time line is a float and gets a small tolerance; the rate above has to match
        // exactly.
        if (std::fabs(plot->timeLine() - project.timeLine) > 1e-4f)
            wrong.append(QStringLiteral("time line %1").arg(static_cast<double>(plot->timeLine())));
        if (view->title() != ScopeWidget::channelTitle(channel))
            wrong.append(QStringLiteral("title \"%1\"").arg(view->title()));
        if (plot->unit() != QString::fromStdString(channel.unit))
            wrong.append(QStringLiteral("unit \"%1\"").arg(plot->unit()));
        // The scaling is compared only if transformation returns true. The slope's tolerance is
        // relative: 50 may be off by 0.005. The offset's has a fixed part as well, so that an
        // offset of 0 still has 0.0001 to spare; at 99 it is 0.01.
        float slope = 1.0f;
        float offset = 0.0f;
        if (channel.transformation(slope, offset) &&
            (std::fabs(plot->slope() - slope) > 1e-4f * std::fabs(slope) ||
             std::fabs(plot->offset() - offset) > 1e-4f * (1.0f + std::fabs(offset))))
            wrong.append(QStringLiteral("scaling %1, %2 for %3, %4")
                             .arg(static_cast<double>(plot->slope()))
                             .arg(static_cast<double>(plot->offset()))
                             .arg(static_cast<double>(slope))
                             .arg(static_cast<double>(offset)));
        if (!wrong.isEmpty())
            session.finding(QStringLiteral("the view of channel %1 shows ").arg(view->channelId()) +
                            wrong.join(QStringLiteral(", ")));
    }
}

void checkAcquisition(Session& session)
{
    SessionModel& model = session.model();
    TestMainApp& window = session.live().window();
    const bool acquiring = window.acquisitionState() == MainApp::AcquisitionRunning;
    // The two differ here, so the window's state alone tells which way: if it acquires, the model
    // did not expect it.
    if (acquiring != model.acquiring)
    {
        session.finding(acquiring ? QStringLiteral("the window acquires, though it was not started")
                                  : QStringLiteral("the window stopped acquiring by itself"));
        model.acquiring = acquiring;
    }
    if (window.isRecording() != model.recording)
    {
        session.finding(window.isRecording()
                            ? QStringLiteral("the window records, though recording was not started")
                            : QStringLiteral("the window stopped recording by itself"));
        model.recording = window.isRecording();
    }
}

// Checks the chain from the plug to the window to the stream. Each link gets time to settle, and a
// finding is made only when the wait runs out.
void checkDevice(Session& session)
{
    TestMainApp& window = session.live().window();
    Hardware& hardware = session.live().hardware();
    const bool plugged = session.live().isPlugged();
    // Both conditions have to hold at the same moment, the window's display and the state of the
    // hardware object.
    if (plugged &&
        !session.waitFor([&]() { return window.isDeviceReady() && usable(hardware.state()); }, 12000))
        session.finding(
            QStringLiteral("the device is plugged in, but the window does not show it ready (state %1)")
                .arg(hardware.state()));
    if (!plugged && !session.waitFor([&]() { return !window.isDeviceReady(); }, 12000))
        session.finding(QStringLiteral("the device is unplugged, but the window shows it ready"));

    // Read after the waits above, as the window's state may change during them. The device then
    // has to reach this state, streaming or not.
    const bool acquiring = window.acquisitionState() == MainApp::AcquisitionRunning;
    if (plugged && !session.waitFor([&]() { return deviceStreams(session) == acquiring; }, 3000))
        session.finding(acquiring ? QStringLiteral("the window acquires, but the device does not stream")
                                  : QStringLiteral("the device streams, though the window does not acquire"));
    // Compared only when idle: a running acquisition or a busy logger is left out, and so is a
    // device the window does not show as ready.
    if (plugged && window.isDeviceReady() && !acquiring && !loggerBusy(session))
        checkDeviceFollows(session, QStringLiteral("idle"));
}

// Derives from acquiring, ready and the device being a logger how the menu entries have to look.
// The texts name the wrong state found, so "start disabled" means that it should be enabled.
void checkEntries(Session& session)
{
    SessionWindow& live = session.live();
    TestMainApp& window = live.window();
    const bool acquiring = window.acquisitionState() == MainApp::AcquisitionRunning;
    const bool ready = window.isDeviceReady();
    QStringList wrong;
    // The same action also stops an acquisition, so it has to stay enabled while one runs, even if
    // the device is no longer ready.
    if (live.action("actionAcquisitionStart")->isEnabled() != (ready || acquiring))
        wrong.append(QStringLiteral("start %1").arg(ready || acquiring ? "disabled" : "enabled"));
    if (live.action("actionAcquisitionRecord")->isEnabled() != acquiring)
        wrong.append(QStringLiteral("record %1").arg(acquiring ? "disabled" : "enabled"));
    // Settings have to be enabled exactly when nothing is acquired, so equal values are the wrong
    // case.
    if (live.action("actionSettings")->isEnabled() == acquiring)
        wrong.append(QStringLiteral("settings %1").arg(acquiring ? "enabled" : "disabled"));
    for (const char* name : {"actionLoggingDevice", "hardwareLogger"})
    {
        QAction* entry = live.action(name);
        // The logger entries are shown only for a logger that is ready. Whether they are enabled
        // matters only while they are visible.
        const bool offered = session.isLogger() && ready;
        if (entry->isVisible() != offered)
            wrong.append(
                QStringLiteral("%1 %2").arg(QString::fromLatin1(name), offered ? "hidden" : "shown"));
        if (entry->isVisible() && entry->isEnabled() == acquiring)
            wrong.append(
                QStringLiteral("%1 %2").arg(QString::fromLatin1(name), acquiring ? "enabled" : "disabled"));
    }
    if (!wrong.isEmpty())
        session.finding(QStringLiteral("entries offered wrongly: ") + wrong.join(QStringLiteral(", ")));
}

void checkLog(Session& session)
{
    for (const QString& line : session.newLogLines())
    {
        // Tested before the error prefix, so an error line with one of these texts becomes a
        // finding. Other error lines are passed to say and do not count as findings.
        if (line.contains(QStringLiteral("inconsistency")) ||
            line.contains(QStringLiteral("no sample arrived")))
            session.finding(QStringLiteral("log: ") + line);
        else if (line.startsWith(QStringLiteral("[error]")))
            session.say(QStringLiteral("log: ") + line.simplified());
    }
}

} // namespace

// Leftover dialogs are handled even if the window is closed; the other checks need it open.
// checkProject comes before checkViews, which relies on the corrected project. checkDevice comes
// before checkEntries, so that a device just plugged in has had time to become ready. checkLog is
// last and so also sees lines written during the waits.
void checkWindow(Session& session)
{
    checkNoWindowLeft(session);
    if (!session.live().isOpen())
        return;
    checkProject(session);
    checkViews(session);
    checkAcquisition(session);
    checkDevice(session);
    checkEntries(session);
    checkFramesFlow(session);
    checkLog(session);
}

} // namespace kvrl::test
