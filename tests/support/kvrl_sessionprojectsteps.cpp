// The steps of a session on projects: new, open, open recent, close, save, save as, the settings dialog,
// sensor scaling, the language and restarts of the window.

#include "kvrl_sessionsteps.h"

#include "kvrl_session.h"
#include "kvrl_sessionchecks.h"
#include "kvrl_sessiontexts.h"

#include "kvrl_core.h"
#include "kvrl_scopewidget.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QMenu>

#include <cmath>

namespace kvrl::test
{

namespace
{

namespace text = sessiontext;

QString fileName(const QString& path)
{
    // An empty path stands for a cancelled chooser throughout these steps.
    return path.isEmpty() ? QStringLiteral("(cancel)") : QFileInfo(path).fileName();
}

// Project operations are refused while acquisition runs; a user tries now and then.
int unlessAcquiring(Session& session, int weight)
{
    // The weight drops to 1 rather than 0, so the refusal still gets tried.
    return session.model().acquiring ? 1 : weight;
}

// True when the step may go on: not refused because acquisition runs, and changes not kept by a No.
bool mayDiscard(Session& session, const QList<tSessionEvent>& events, bool wasAcquiring, bool wasModified,
                const char* question)
{
    // Acquisition is looked at first because its refusal comes before any question about changes.
    // The caller must pass both flags as they were before it triggered the action.
    if (wasAcquiring)
    {
        if (!findBox(events, text::mainApp, text::busy))
            session.finding(QStringLiteral("refused while acquiring without saying so"));
        return false;
    }
    if (!wasModified)
        return true;
    const tSessionEvent* box = findBox(events, text::mainApp, question);
    if (!box)
    {
        session.finding(QStringLiteral("changes were discarded without a question"));
        // Still true after the finding: the changes are gone, so the model has to follow the
        // window.
        return true;
    }
    // Any answer but Yes keeps the project, and the caller then leaves the model alone.
    return box->answer == QMessageBox::Yes;
}

// Where a save puts the project: a new file, one without an extension, one of the session's files, or
// nowhere (the chooser cancelled).
QString chooseSavePath(Session& session)
{
    // One draw from 0 to 99 picks the case: below 12 cancels, 12 to 49 gives a name with
    // extension, 50 to 64 one without, and 65 to 99 a file the session already knows.
    SessionRandom& random = session.random();
    const uint32_t draw = random.below(100);
    if (draw < 12)
        return QString();
    // The few possible numbers make later saves meet the same names again and overwrite earlier
    // files.
    const QString base = session.directory() + QStringLiteral("/sitzung-%1").arg(random.between(1, 3));
    if (draw < 50)
        return base + QStringLiteral(".kvrl");
    if (draw < 65)
        return base;
    const QStringList known = session.model().files.keys();
    // Needs at least one entry in files, since an empty list has no index to pick.
    return known.at(static_cast<int>(random.below(static_cast<uint32_t>(known.size()))));
}

QString withExtension(const QString& path)
{
    // Only the file name is searched for a dot, so one in a directory doesn't count:
    // "/tmp/a.b/sitzung-2" becomes "/tmp/a.b/sitzung-2.kvrl".
    return QFileInfo(path).fileName().contains(QLatin1Char('.')) ? path : path + QStringLiteral(".kvrl");
}

void runNew(Session& session)
{
    SessionModel& model = session.model();
    // Both flags are copied before the trigger, so the outcome is judged by the state in which the
    // user acted, whatever the events change in the model.
    const bool acquiring = model.acquiring;
    const bool modified = model.modified;
    session.live().trigger("actionNew");
    session.settle();
    const QList<tSessionEvent> events = session.takeEvents();
    applyEvents(session, events);
    if (mayDiscard(session, events, acquiring, modified, text::discardNew))
        model.newProject(Session::untitledName());
}

void runClose(Session& session)
{
    SessionModel& model = session.model();
    const bool acquiring = model.acquiring;
    const bool modified = model.modified;
    session.live().trigger("actionClose");
    session.settle();
    const QList<tSessionEvent> events = session.takeEvents();
    applyEvents(session, events);
    // Closing asks with another text than a new project does, so the expected question differs
    // from runNew's.
    if (mayDiscard(session, events, acquiring, modified, text::discard))
        model.closedProject();
}

void runOpen(Session& session)
{
    SessionModel& model = session.model();
    const QStringList known = model.files.keys();
    // One open in ten is cancelled, by answering the chooser with an empty path. The other picks
    // need files to be non-empty.
    const QString path =
        session.random().percent(10)
            ? QString()
            : known.at(static_cast<int>(session.random().below(static_cast<uint32_t>(known.size()))));
    session.choose(fileName(path));
    TestMainApp& window = session.live().window();
    const bool acquiring = model.acquiring;
    const bool modified = model.modified;
    // The window's list of captions grows when a chooser opens, so comparing its size before and
    // after shows whether one did.
    const int asked = window.openCaptions.size();
    window.openAnswers = QStringList{path};
    session.live().trigger("actionOpen");
    session.settle();
    const bool chooser = window.openCaptions.size() > asked;
    // An answer that was not used must not be left for a chooser of a later step.
    window.openAnswers.clear();
    const QList<tSessionEvent> events = session.takeEvents();
    applyEvents(session, events);
    // A refused open must stop before the chooser. An allowed one must reach it even when the user
    // then cancels, and a cancelled chooser leaves the project as it was.
    if (!mayDiscard(session, events, acquiring, modified, text::discard))
    {
        if (chooser)
            session.finding(QStringLiteral("the file chooser opened although the open was refused"));
        return;
    }
    if (!chooser)
        session.finding(QStringLiteral("the file chooser did not open"));
    if (!path.isEmpty())
        model.openedFile(path);
}

int recentWeight(Session& session)
{
    // Weight 0 for an empty list keeps runRecent from picking an entry out of nothing.
    return session.model().recent.isEmpty() ? 0 : unlessAcquiring(session, 7);
}

void runRecent(Session& session)
{
    SessionModel& model = session.model();
    // A copy, not a reference into the list: openedFile removes and prepends this very path in
    // recent.
    const QString path =
        model.recent.at(static_cast<int>(session.random().below(static_cast<uint32_t>(model.recent.size()))));
    session.choose(fileName(path));
    QAction* entry = nullptr;
    for (QAction* action :
         session.live().window().findChild<QMenu*>(QStringLiteral("menuRecentFiles"))->actions())
    {
        // Entries are matched by the path in their data, so the wording of the menu doesn't
        // matter.
        if (action->data().toString() == path)
            entry = action;
    }
    if (!entry)
    {
        session.finding(QStringLiteral("the recent files menu has no entry for ") + path);
        return;
    }
    const bool acquiring = model.acquiring;
    const bool modified = model.modified;
    entry->trigger();
    session.settle();
    const QList<tSessionEvent> events = session.takeEvents();
    applyEvents(session, events);
    if (mayDiscard(session, events, acquiring, modified, text::discard))
        model.openedFile(path);
}

void save(Session& session, bool asNew)
{
    SessionModel& model = session.model();
    TestMainApp& window = session.live().window();
    // Both tests are needed: a new project has a name as its path but is untitled, while a closed
    // one isn't untitled but has an empty path.
    const bool chooses = asNew || model.untitled || model.projectPath.isEmpty();
    const QString chosen = chooses ? chooseSavePath(session) : QString();
    session.choose(chooses ? fileName(chosen) : fileName(model.projectPath));
    const bool acquiring = model.acquiring;
    const int asked = window.saveCaptions.size();
    // When no chooser is expected this queues an empty answer, so one that opens anyway is
    // cancelled and shows up in the count below.
    window.saveAnswers = QStringList{chosen};
    session.live().trigger(asNew ? "actionSaveAs" : "actionSave");
    session.settle();
    const bool chooser = window.saveCaptions.size() > asked;
    window.saveAnswers.clear();
    const QList<tSessionEvent> events = session.takeEvents();
    applyEvents(session, events);
    // While acquiring only the refusal is checked; the model stays as it is and nothing is
    // expected on disk.
    if (acquiring)
    {
        if (!findBox(events, text::mainApp, text::busy))
            session.finding(QStringLiteral("saving was refused while acquiring without saying so"));
        return;
    }
    // Catches both directions: a chooser nobody expected and an expected one that stayed away.
    if (chooser != chooses)
        session.finding(chooser ? QStringLiteral("the save asked for a file name")
                                : QStringLiteral("the save did not ask for a file name"));
    const QString path = chooses ? chosen : model.projectPath;
    if (path.isEmpty())
        return;
    // The window is expected to complete a bare name, so choosing "sitzung-2" must give
    // "sitzung-2.kvrl", in the model as well as on disk.
    model.savedFile(withExtension(path));
    checkSavedProject(session, withExtension(path));
}

void runSave(Session& session)
{
    save(session, false);
}

void runSaveAs(Session& session)
{
    save(session, true);
}

int settingsWeight(Session& session)
{
    // Unlike the project operations this step isn't tried at all during acquisition.
    return session.model().acquiring ? 0 : 9;
}

void runSettings(Session& session)
{
    SessionModel& model = session.model();
    session.live().trigger("actionSettings");
    session.settle();
    const QList<tSessionEvent> events = session.takeEvents();
    applyEvents(session, events);
    const tSessionEvent* left = nullptr;
    for (const tSessionEvent& event : events)
    {
        // The last matching event wins. The pointer refers into events, so that list has to
        // outlive it.
        if (event.kind == tSessionEvent::Settings && !event.takeOver)
            left = &event;
    }
    if (!left)
    {
        session.finding(QStringLiteral("the settings dialog did not open"));
        return;
    }
    // Worked out before the edit is applied, because it must judge the project as the dialog found
    // it.
    const bool none = left->settings.leavesNoChannel(model.project);
    // For this event, aborted means that the dialog refused an OK. That is right only if the edit
    // leaves no active channel and the message box said so; if either is missing, it is a finding.
    if (left->aborted && (!none || !findBox(events, text::settings, text::noChannel)))
        session.finding(
            QStringLiteral("the settings dialog refused OK for %1").arg(left->settings.describe()));
    if (!left->accepted)
        return;
    // The edit is applied even after this finding, so that the model keeps matching what the
    // dialog accepted.
    if (none)
        session.finding(QStringLiteral("the settings dialog took a project without an active channel"));
    left->settings.applyTo(model.project);
    model.modified = true;
}

void runLanguage(Session& session)
{
    SessionModel& model = session.model();
    session.choose(model.english ? QStringLiteral("German") : QStringLiteral("English"));
    session.live().trigger(model.english ? "actionGerman" : "actionEnglish");
    // Flipped last, since both lines above choose the target language from the old value.
    model.english = !model.english;
}

int sensorWeight(Session& session)
{
    // Without a view there is no channel to pick, and runSensor would index an empty list.
    return session.live().window().scopeViews().isEmpty() ? 0 : 7;
}

bool measuringAvailable(Session& session)
{
    Hardware& hardware = session.live().hardware();
    // A logger counts as busy while it logs and also while its preamble is non-empty, even if it
    // isn't logging.
    const bool busy = session.live().device().withDevice(
        [](VirtualDevice& d) { return d.logger().isLogging() || !d.logger().preamble().isEmpty(); });
    // The device must be ready or sampling, its logger not busy, and no logged data may be
    // waiting.
    return (hardware.state() == Hardware::Ready || hardware.state() == Hardware::Sampling) && !busy &&
           !hardware.hasLoggedData();
}

void runSensor(Session& session)
{
    SessionModel& model = session.model();
    const QList<ScopeWidget*> views = session.live().window().scopeViews();
    ScopeWidget* view =
        views.at(static_cast<int>(session.random().below(static_cast<uint32_t>(views.size()))));
    const unsigned channel = static_cast<unsigned>(view->channelId());
    session.choose(QStringLiteral("ch%1").arg(channel));
    // The agent has to know the channel before the click that opens the dialog. The availability
    // is likewise read beforehand, so that it describes the device the dialog meets.
    session.agent().setSensorChannel(channel);
    const bool available = measuringAvailable(session);
    view->findChild<QCheckBox*>(QStringLiteral("checkBoxSensorAdjust"))->click();
    session.settle();
    const QList<tSessionEvent> events = session.takeEvents();
    applyEvents(session, events);
    const tSessionEvent* left = nullptr;
    for (const tSessionEvent& event : events)
    {
        if (event.kind == tSessionEvent::Sensor)
            left = &event;
    }
    if (!left)
    {
        session.finding(QStringLiteral("the sensor scaling dialog did not open"));
        return;
    }
    for (const QString& action : left->sensor.actions)
    {
        // Equal truth values are the contradiction: "unavailable" reported though the device can
        // measure, or a measurement made though it cannot. Actions that don't start with "measure"
        // are passed over.
        if (action.startsWith(QStringLiteral("measure")) &&
            action.endsWith(QStringLiteral("unavailable")) == available)
            session.finding(
                QStringLiteral("measuring is %1 while the device %2")
                    .arg(available ? QStringLiteral("not offered") : QStringLiteral("offered"),
                         available ? QStringLiteral("can measure") : QStringLiteral("cannot measure")));
    }
    // The fields go into a copy first, because the check needs the numbers as stored while a
    // cancelled dialog must leave the project untouched.
    tSetUp after = model.project;
    left->sensor.applyTo(after);
    const Configuration::tChannel& scaled = after.channel(channel);
    // The parsed numbers are compared, not the texts: "1,0" and "1.0" coincide, and so do two
    // unreadable fields, which both become 0.
    const bool coincide = std::fabs(scaled.ref2 - scaled.ref1) < 1e-7f;
    // A refused OK is justified only by coinciding references together with the box that says so.
    if (left->aborted && !(coincide && findBox(events, text::sensor, text::referencesTooClose)))
        session.finding(QStringLiteral("the sensor scaling dialog refused references %1 and %2")
                            .arg(left->sensor.ref1, left->sensor.ref2));
    if (!left->accepted)
        return;
    if (coincide)
        session.finding(QStringLiteral("the sensor scaling dialog took coinciding references"));
    model.project = after;
    model.modified = true;
}

// The window opened again, as the program starts: with the last project of the recent files.
void reopen(Session& session)
{
    SessionModel& model = session.model();
    session.live().open();
    // The model is brought to the start state before the events are applied below, so these meet
    // the reopened project and not the old one.
    model.acquiring = false;
    model.modified = false;
    if (!model.recent.isEmpty())
    {
        // Changes that were never saved are lost here: the set-up comes from files, as last saved
        // or read, and not from the old project.
        model.project = model.files.value(model.recent.first());
        model.projectPath = model.recent.first();
        model.untitled = false;
    }
    else
    {
        model.project = tSetUp::defaults();
        model.projectPath.clear();
        // With no recent file the project counts as untitled, so the next save must ask for a
        // name.
        model.untitled = true;
    }
    session.settle();
    applyEvents(session, session.takeEvents());
}

void runRestart(Session& session)
{
    SessionModel& model = session.model();
    const bool quit = session.random().percent(40);
    session.choose(quit ? QStringLiteral("by Beenden") : QStringLiteral("by closing the window"));
    const bool modified = model.modified;
    if (quit)
    {
        // Beenden ends the program's event loop; the program then deletes the window, a running recording
        // with it.
        const int result = runEventLoop(
            [&session]()
            {
                // Quitting is triggered inside a running event loop, since an exit request has no
                // effect without one.
                session.live().trigger("actionQuit");
                // The agent's events are only looked at here; takeEvents collects them after the
                // loop.
                const tSessionEvent* box =
                    findBox(session.agent().events(), text::mainApp, text::discardAndQuit);
                // When the user declines to discard, the program goes on and nothing ends the
                // loop. Exiting with -1 does so at once instead of waiting for the time limit, and
                // marks the window as staying open.
                if (box && box->answer != QMessageBox::Yes)
                    QCoreApplication::exit(-1);
            },
            30000);
        const QList<tSessionEvent> events = session.takeEvents();
        applyEvents(session, events);
        if (modified && !findBox(events, text::mainApp, text::discardAndQuit))
            session.finding(QStringLiteral("Beenden discarded changes without a question"));
        // Anything but 0 means that the program didn't quit, so window and model stay as they are.
        if (result != 0)
            return;
        // Remembered before the flag is cleared. The recording is checked only after the window is
        // destroyed, as that is what ends it.
        const bool recording = model.recording;
        session.live().destroyWindow();
        model.recording = false;
        if (recording)
            checkRecording(session, model.openRecording);
        reopen(session);
        return;
    }

    // The first close is expected to fail during acquisition. If the window closes all the same,
    // it is reopened to give later steps a window; otherwise acquisition is stopped and the close
    // below tries again.
    if (model.acquiring)
    {
        if (session.live().close())
            session.finding(QStringLiteral("the window closed while acquiring"));
        session.settle();
        // The result is only tested for null: it points into a temporary list that is gone after
        // this statement.
        if (!findBox(session.takeEvents(), text::mainApp, text::busy))
            session.finding(QStringLiteral("closing was refused while acquiring without saying so"));
        if (!session.live().isOpen())
        {
            reopen(session);
            return;
        }
        stopAcquisition(session);
    }
    const bool closed = session.live().close();
    session.settle();
    const QList<tSessionEvent> events = session.takeEvents();
    applyEvents(session, events);
    if (model.modified && !findBox(events, text::mainApp, text::discardAndQuit))
        session.finding(QStringLiteral("closing discarded changes without a question"));
    // If the window stayed open, for instance after a No to the question, the project and its
    // changes remain expected.
    if (closed)
        reopen(session);
}

int always(Session&)
{
    // The same weight during acquisition, as switching the language isn't refused then.
    return 4;
}

int newWeight(Session& session)
{
    return unlessAcquiring(session, 4);
}

int openWeight(Session& session)
{
    return unlessAcquiring(session, 8);
}

int closeWeight(Session& session)
{
    return unlessAcquiring(session, 2);
}

int saveWeight(Session& session)
{
    return unlessAcquiring(session, 5);
}

int restartWeight(Session&)
{
    // Not lowered during acquisition, because runRestart checks the refusal itself and then goes
    // on to close.
    return 3;
}

} // namespace

std::vector<tSessionStep> projectSteps()
{
    // Each entry pairs a name with its weight and its action. An action that needs something to
    // pick from relies on its weight being 0 when there is nothing, as with "recent" and "sensor",
    // so a new step must guard its preconditions the same way.
    return {
        {"new", newWeight, runNew},
        {"open", openWeight, runOpen},
        {"recent", recentWeight, runRecent},
        {"close", closeWeight, runClose},
        {"save", saveWeight, runSave},
        {"save-as", saveWeight, runSaveAs},
        {"settings", settingsWeight, runSettings},
        {"language", always, runLanguage},
        {"sensor", sensorWeight, runSensor},
        {"restart", restartWeight, runRestart},
    };
}

} // namespace kvrl::test
