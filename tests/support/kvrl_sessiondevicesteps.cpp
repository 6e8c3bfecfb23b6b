// The steps of a session on the device: start, stop, record, letting acquisition run, the logger's entries,
// unplugging and plugging, a logger that logs while unplugged, and its button.

#include "kvrl_sessionsteps.h"

#include "kvrl_loggerbench.h"
#include "kvrl_session.h"
#include "kvrl_sessionchecks.h"
#include "kvrl_sessiontexts.h"

#include "kvrl_datastorage.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace kvrl::test
{

namespace
{

namespace text = sessiontext;

// Logging, armed or holding data: in each of these states acquisition is expected not to start,
// and a plugged device is expected to raise a dialog. Callers must ask before they act, because
// the answers given in the dialogs can change the logger's state.
bool loggerBusy(Session& session)
{
    return session.live().device().withDevice(
        [](VirtualDevice& d)
        { return d.logger().isLogging() || d.logger().isArmed() || !d.logger().preamble().isEmpty(); });
}

bool loggerArmed(Session& session)
{
    return session.live().device().withDevice([](VirtualDevice& d) { return d.logger().isArmed(); });
}

bool deviceStreams(Session& session)
{
    return session.live().device().withDevice([](VirtualDevice& d) { return d.stream().isRunning(); });
}

// Either kind of dialog will do, because which one opens depends on the state of the logger.
bool sawLoggerDialog(const QList<tSessionEvent>& events)
{
    for (const tSessionEvent& event : events)
    {
        if (event.kind == tSessionEvent::DeviceData || event.kind == tSessionEvent::LoggingControl)
            return true;
    }
    return false;
}

bool ready(Session& session)
{
    return session.live().window().isDeviceReady();
}

// The directory a recording of the project goes to.
QString recordingDirectory(const SessionModel& model)
{
    // An absolute directory is used as it is. A relative one starts at the folder of the project
    // file, or at the current directory while the project has no file: "rec" in a project
    // /a/b.kvrl gives /a/rec. An empty entry gives the base folder itself. Cleaning the path makes
    // a plain string comparison possible.
    const QString directory = QString::fromStdString(model.project.dir);
    if (!QDir::isRelativePath(directory))
        return QDir::cleanPath(directory);
    const QString base =
        model.projectPath.isEmpty() ? QDir::currentPath() : QFileInfo(model.projectPath).absolutePath();
    return QDir::cleanPath(base + QLatin1Char('/') + directory);
}

int startWeight(Session& session)
{
    return !session.model().acquiring && ready(session) ? 14 : 0;
}

// Covers both outcomes: an idle logger must let acquisition start, a busy one must keep it from
// starting and say why. The logger's state is read before the trigger, since it decides which
// outcome is right.
void runStart(Session& session)
{
    SessionModel& model = session.model();
    TestMainApp& window = session.live().window();
    const bool busy = loggerBusy(session);
    session.live().trigger("actionAcquisitionStart");
    // Looks at the device before settling, and only when the window already shows acquisition
    // running. The stream has to run before the set-ups are compared, so that a device that does
    // not start gives one finding and not two.
    if (!busy && window.acquisitionState() == MainApp::AcquisitionRunning)
    {
        if (!session.waitFor([&]() { return deviceStreams(session); }, 5000))
            session.finding(QStringLiteral("acquisition started, but the device does not stream"));
        else
            checkDeviceFollows(session, QStringLiteral("start"));
    }
    session.settle();
    const QList<tSessionEvent> events = session.takeEvents();
    applyEvents(session, events);
    // Read again after settling, because the state may have changed while dialogs were answered
    // and events handled.
    const bool running = window.acquisitionState() == MainApp::AcquisitionRunning;
    if (busy)
    {
        if (!findBox(events, text::mainApp, text::deviceLogging) &&
            !findBox(events, text::mainApp, text::deviceData))
            session.finding(QStringLiteral("start with a busy logger did not say why it does not start"));
        if (running)
            session.finding(QStringLiteral("acquisition started while the logger logs or holds data"));
    }
    else if (!running)
    {
        session.finding(QStringLiteral("start did not start acquisition"));
    }
    // The model takes the window's state even after a finding, so the weights of the next steps
    // follow what is really running.
    model.acquiring = running;
}

// Shared by stop, record and wait, which all need a running acquisition.
int acquiringWeight(Session& session)
{
    return session.model().acquiring ? 8 : 0;
}

void runStop(Session& session)
{
    stopAcquisition(session);
}

void runRecord(Session& session)
{
    SessionModel& model = session.model();
    TestMainApp& window = session.live().window();
    if (model.recording)
    {
        // Record while recording ends the acquisition, and the recording with it.
        session.choose(QStringLiteral("again"));
        session.live().trigger("actionAcquisitionRecord");
        session.settle();
        applyEvents(session, session.takeEvents());
        model.acquiring = window.acquisitionState() == MainApp::AcquisitionRunning;
        if (model.acquiring)
            session.finding(QStringLiteral("record while recording did not stop acquisition"));
        // Cleared before the file is checked and whatever the window shows, so this recording is
        // not checked a second time by a later step.
        model.recording = false;
        checkRecording(session, model.openRecording);
        return;
    }
    // Kept from before the trigger, because saving gives the project a file and the model's flag
    // would no longer tell how the step began.
    const bool untitled = model.untitled;
    QString path;
    if (untitled)
    {
        // Draws 0 to 14 cancel the save dialog, about 15 in 100. The others choose one of three
        // names by remainder, so later saves can meet a file that exists: a draw of 47 gives
        // aufnahme-2.kvrl.
        const uint32_t draw = session.random().below(100);
        path =
            draw < 15 ? QString() : session.directory() + QStringLiteral("/aufnahme-%1.kvrl").arg(draw % 3);
        session.choose(QStringLiteral("saving as ") +
                       (path.isEmpty() ? QStringLiteral("(cancel)") : QFileInfo(path).fileName()));
    }
    // The answer must be in place before the trigger, because the save dialog is asked for while
    // the action runs. It is cleared after settling, so that an unused answer does not serve a
    // later save.
    window.saveAnswers = QStringList{path};
    session.live().trigger("actionAcquisitionRecord");
    session.settle();
    window.saveAnswers.clear();
    const QList<tSessionEvent> events = session.takeEvents();
    applyEvents(session, events);
    model.acquiring = window.acquisitionState() == MainApp::AcquisitionRunning;
    if (!model.acquiring)
        session.finding(QStringLiteral("record ended the acquisition"));
    if (untitled)
    {
        const tSessionEvent* box = findBox(events, text::mainApp, text::saveFirst);
        if (!box)
            session.finding(QStringLiteral("recording an untitled project did not offer to save it first"));
        // No question, an answer other than Yes, or a cancelled file choice all leave the project
        // unsaved. Then no recording may run, and the step ends here.
        if (!box || box->answer != QMessageBox::Yes || path.isEmpty())
        {
            if (window.isRecording())
                session.finding(QStringLiteral("an unsaved project records"));
            return;
        }
        // The model learns of the save first, because checkSavedProject compares the file with the
        // model's entry for this path.
        model.savedFile(path);
        checkSavedProject(session, path);
    }
    if (!window.isRecording())
    {
        session.finding(QStringLiteral("record did not start a recording"));
        return;
    }
    model.recording = true;
    // Path and set-up are noted while the recorder is at work; checkRecording needs them later,
    // when the window no longer records.
    model.openRecording.path = QString::fromStdString(window.recorder()->filePath());
    model.openRecording.setUp = model.project;
    const QString directory = QFileInfo(model.openRecording.path).absolutePath();
    if (QDir::cleanPath(directory) != recordingDirectory(model))
        session.finding(QStringLiteral("the recording goes to %1, the project's directory is %2")
                            .arg(directory, recordingDirectory(model)));
}

void runWait(Session& session)
{
    const uint32_t ms = session.random().between(200, 1500);
    session.choose(QStringLiteral("%1 ms").arg(ms));
    // The condition is never true, so the wait lasts its full time and acquisition can go on
    // meanwhile.
    session.waitFor([]() { return false; }, static_cast<int>(ms));
}

int loggerWeight(Session& session)
{
    return session.isLogger() && ready(session) && !session.model().acquiring ? 5 : 0;
}

// Common to the menu entry and the button: both must lead to a logger dialog, whatever the
// logger's state.
void logger(Session& session, const char* entry)
{
    session.live().trigger(entry);
    session.settle();
    const QList<tSessionEvent> events = session.takeEvents();
    applyEvents(session, events);
    if (!sawLoggerDialog(events))
        session.finding(QStringLiteral("the logger entry opened no dialog"));
}

void runLoggerMenu(Session& session)
{
    logger(session, "actionLoggingDevice");
}

void runLoggerButton(Session& session)
{
    logger(session, "hardwareLogger");
}

// Unplugging weighs 5 during acquisition and 3 otherwise, so the harder case comes up more
// readily.
int unplugWeight(Session& session)
{
    return session.live().isPlugged() ? (session.model().acquiring ? 5 : 3) : 0;
}

void runUnplug(Session& session)
{
    SessionModel& model = session.model();
    TestMainApp& window = session.live().window();
    session.live().unplug();
    // Both must hold within 12 s: the device is no longer ready and acquisition has ended. One
    // alone would leave the window half aware of the loss.
    if (!session.waitFor(
            [&]()
            { return !window.isDeviceReady() && window.acquisitionState() != MainApp::AcquisitionRunning; },
            12000))
        session.finding(QStringLiteral("the window did not notice the unplug"));
    session.settle();
    applyEvents(session, session.takeEvents());
    model.acquiring = window.acquisitionState() == MainApp::AcquisitionRunning;
    // An unplug that ended the recording also closed its file, so it is checked here; no stop step
    // will follow for it.
    if (model.recording && !window.isRecording())
    {
        model.recording = false;
        checkRecording(session, model.openRecording);
    }
}

int plugWeight(Session& session)
{
    return session.live().isPlugged() ? 0 : 14;
}

void runPlug(Session& session)
{
    TestMainApp& window = session.live().window();
    const bool busy = loggerBusy(session);
    session.live().plug();
    // A modal window ends the wait as well, since a logger that holds data can raise its question
    // before the device counts as ready. Settling then gives the agent time to answer it.
    if (!session.waitFor([&]() { return window.isDeviceReady() || QApplication::activeModalWidget(); },
                         15000))
        session.finding(QStringLiteral("the window did not find the plugged device"));
    session.settle();
    const QList<tSessionEvent> events = session.takeEvents();
    applyEvents(session, events);
    if (busy && !sawLoggerDialog(events))
        session.finding(
            QStringLiteral("the plugged logger logs or holds data, and the window did not ask about it"));
}

int offlineWeight(Session& session)
{
    return session.isLogger() && !session.live().isPlugged() ? 5 : 0;
}

// Unplugged, the logger logs on its own supply: it comes back holding data of some set-up.
void runLogOffline(Session& session)
{
    // The list must not be empty, as the draw is an index below its size. The logged set-up is
    // independent of the open project, so the logger can come back with other channels or another
    // rate.
    const QList<tPreparedProject>& projects = session.projects();
    const tPreparedProject& logged =
        projects.at(static_cast<int>(session.random().below(static_cast<uint32_t>(projects.size()))));
    const uint32_t frames = session.random().between(100, 30000);
    session.choose(QStringLiteral("%1 frames of %2").arg(frames).arg(logged.key));
    storeLoggedData(session.live().device(), logged.setUp.toConfiguration(), frames);
}

int pressWeight(Session& session)
{
    return loggerArmed(session) ? 6 : 0;
}

// Only presses the button; the effect shows in the logger's state, which later steps read through
// loggerBusy and loggerArmed.
void runPress(Session& session)
{
    session.live().device().withDevice([](VirtualDevice& d) { d.pressButton(); });
}

} // namespace

// Each row ties a step's name to the function that weighs it and the one that runs it. A weight of
// 0 marks a state the step is not meant for, and the run functions rely on that instead of testing
// it again.
std::vector<tSessionStep> deviceSteps()
{
    return {
        {"start", startWeight, runStart},
        {"stop", acquiringWeight, runStop},
        {"record", acquiringWeight, runRecord},
        {"wait", acquiringWeight, runWait},
        {"logger-menu", loggerWeight, runLoggerMenu},
        {"logger-button", loggerWeight, runLoggerButton},
        {"unplug", unplugWeight, runUnplug},
        {"plug", plugWeight, runPlug},
        {"log-unplugged", offlineWeight, runLogOffline},
        {"press-button", pressWeight, runPress},
    };
}

} // namespace kvrl::test
