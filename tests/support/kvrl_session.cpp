/*
 * Plays one random user session: begin prepares projects, device and window, runStep draws and
 * runs one weighted step at a time, and end closes the window. After a step, settle runs the event
 * loop until dialogs and device are quiet; then the agent's events go to applyEvents and
 * checkWindow looks at the result. The random stream is made anew from the seed and the step
 * number, so a step's stream does not depend on how many draws earlier steps took.
 */
#include "kvrl_session.h"

#include "kvrl_loggerbench.h"
#include "kvrl_sessionchecks.h"
#include "kvrl_sessionsteps.h"

#include "kvrl_core.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace kvrl::test
{

namespace
{

// The logger logs this much faster than its rate and stores at most this many frames, so that a
// session's downloads take seconds, not minutes.
const uint32_t loggerSpeedUp = 4;
const uint64_t loggerCapacity = 60000;

// A session stops reporting after this many findings: the first ones tell the story.
const int maxFindings = 12;

// The device states that settle waits out. A state not listed counts as settled, so a new
// transitional state has to be added here.
bool passing(int state)
{
    switch (state)
    {
    case Hardware::Opening:
    case Hardware::Identifying:
    case Hardware::CheckingDevice:
    case Hardware::StartingLogging:
    case Hardware::QueryingLogging:
    case Hardware::Storing:
    case Hardware::AbortingStore:
        return true;
    default:
        return false;
    }
}

} // namespace

Session::Session(uint64_t seed, const QString& directory) : _seed(seed), _directory(directory)
{
    _result.seed = seed;
}

Session::~Session()
{
    // Ends the agent before any member is destroyed, since it holds a reference to _live and was
    // given the address of _random.
    _p_agent.reset();
}

QString Session::text(const char* context, const char* source)
{
    return QCoreApplication::translate(context, source);
}

QString Session::untitledName()
{
    return text("MainApp", "unbekannt") + QStringLiteral(".kvrl");
}

void Session::choose(const QString& text)
{
    _choice += (_choice.isEmpty() ? QString() : QStringLiteral(" ")) + text;
}

void Session::say(const QString& text)
{
    _outcome += (_outcome.isEmpty() ? QString() : QStringLiteral("; ")) + text;
}

void Session::finding(const QString& text)
{
    // Past the limit a finding is neither stored nor printed, so findingCount stays at twelve.
    if (_result.findings.size() >= maxFindings)
        return;
    const QString line = QStringLiteral("seed %1 step %2 (%3): %4").arg(_seed).arg(_step).arg(_choice, text);
    _result.findings.append(line);
    std::fprintf(stderr, "session finding: %s\n", line.toUtf8().constData());
    // What the program logged just before, to tell what happened.
    pullLog();
    for (const QString& logged : _logLines.mid(std::max(0, _logLines.size() - 30)))
        std::fprintf(stderr, "    log: %s\n", logged.toUtf8().constData());
}

bool Session::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of zero.
    while (!condition())
    {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

void Session::settle(int timeoutMs)
{
    QElapsedTimer total;
    total.start();
    QElapsedTimer quiet;
    quiet.start();
    // The 300 ms must pass in one stretch: each sign of activity below starts them again, which
    // covers short pauses between one dialog closing and the next opening.
    while (quiet.elapsed() < 300)
    {
        // A wait that ran a modal window's loop (a window the device's answer opened) is no quiet time.
        QElapsedTimer wait;
        wait.start();
        QTest::qWait(20);
        if (wait.elapsed() > 100)
            quiet.restart();
        const bool deviceBusy =
            _live.isOpen() && (passing(_live.hardware().state()) || _live.hardware().isOpening());
        if (!_p_agent->idle() || deviceBusy)
            quiet.restart();
        // Running out of time only records a finding; the caller carries on with its checks.
        if (total.elapsed() > timeoutMs)
        {
            finding(QStringLiteral("the window did not settle within %1 s (device state %2)")
                        .arg(timeoutMs / 1000)
                        .arg(_live.isOpen() ? _live.hardware().state() : -1));
            return;
        }
    }
}

QList<tSessionEvent> Session::takeEvents()
{
    const QList<tSessionEvent> events = _p_agent->takeEvents();
    for (const tSessionEvent& event : events)
    {
        if (!event.describe().isEmpty())
            say(event.describe());
    }
    return events;
}

void Session::pullLog()
{
    _logLines += _log.lines();
    _log.clear();
}

QStringList Session::newLogLines()
{
    pullLog();
    // _logScanned is an index into _logLines, so that list may only grow. Lines that finding or
    // logContains pulled in meanwhile still count as new: with 50 lines held and 42 scanned, the
    // last 8 are returned.
    const QStringList lines = _logLines.mid(_logScanned);
    _logScanned = _logLines.size();
    return lines;
}

bool Session::logContains(const QString& text)
{
    pullLog();
    for (const QString& line : qAsConst(_logLines))
    {
        if (line.contains(text))
            return true;
    }
    return false;
}

void Session::begin()
{
    QDir(_directory).removeRecursively();
    QDir().mkpath(_directory + QStringLiteral("/Downloads"));
    // Settings saved by an earlier session would carry over into this one, so they are cleared
    // before the window opens.
    QSettings settings;
    settings.clear();
    settings.sync();

    // Part 0 is the start, steps use their own number from 1, and end uses 999999, so the streams
    // stay distinct as long as a session has fewer steps than that.
    _random = SessionRandom::forPart(_seed, 0);
    _logger = _random.percent(75);
    _projects = writePreparedProjects(_directory);
    if (_projects.isEmpty())
    {
        finding(QStringLiteral("the session's projects could not be written"));
        // Makes play skip the steps and end, which would use the agent that does not exist yet at
        // this point.
        _result.device = false;
        return;
    }
    for (const tPreparedProject& project : qAsConst(_projects))
        _model.files[project.path] = project.setUp;

    _p_agent = std::make_unique<SessionAgent>(_live);
    // The agent gets the address, not a copy: runStep assigns a new stream to the same object, so
    // the agent's answers draw from the current step's stream.
    _p_agent->setRandom(&_random);
    _p_agent->setDownloadDirectory(_directory + QStringLiteral("/Downloads"));
    _live.device().withDevice(
        [](VirtualDevice& d)
        {
            d.logger().setSpeedUp(loggerSpeedUp);
            d.logger().setCapacity(loggerCapacity);
        });
    QString start = _logger ? QStringLiteral("logger") : QStringLiteral("basic device");
    // Draws are taken in a fixed order, and a basic device skips this one. Adding or moving a draw
    // changes what existing seeds play.
    if (_logger && _random.percent(30))
    {
        const tPreparedProject& logged =
            _projects.at(static_cast<int>(_random.below(static_cast<uint32_t>(_projects.size()))));
        const uint32_t frames = _random.between(100, 20000);
        // Stored before the device starts, so the logger already holds the frames when the window
        // first meets it.
        storeLoggedData(_live.device(), logged.setUp.toConfiguration(), frames);
        start += QStringLiteral(" holding %1 frames of %2").arg(frames).arg(logged.key);
    }
    choose(QStringLiteral("start: ") + start);
    if (!_live.startDevice(_logger ? VirtualDevice::IdentityLogger : VirtualDevice::IdentityBasic))
    {
        finding(QStringLiteral("the virtual device did not start: ") + _live.device().port().errorString());
        _result.device = false;
        return;
    }
    // In the order of the dialogs' events: a take-over edits the set-up the device object holds until it
    // reads it anew.
    _live.setOnDeviceChecked(
        [this]()
        {
            tSessionEvent checked;
            checked.kind = tSessionEvent::DeviceChecked;
            _p_agent->addEvent(checked);
        });
    _live.open();
    settle();
    applyEvents(*this, takeEvents());
    checkWindow(*this);
}

void Session::end()
{
    _random = SessionRandom::forPart(_seed, 999999);
    _step += 1;
    _choice = QStringLiteral("end");
    _outcome.clear();
    stopAcquisition(*this);
    // The random steps answer the question before quitting either way; here the user quits.
    _p_agent->setAgreeToAll(true);
    // One attempt may not be enough, as closing can bring up questions. settle gives the agent
    // time to answer them before the next try.
    for (int attempt = 0; attempt < 4 && _live.isOpen(); ++attempt)
    {
        _live.close();
        settle();
        takeEvents();
    }
    if (_live.isOpen())
        finding(QStringLiteral("the window could not be closed"));
    _result.choices.append(_choice);
    _result.outcomes.append(_outcome);
}

void Session::runStep(int number)
{
    _step = number;
    _random = SessionRandom::forPart(_seed, static_cast<uint64_t>(number));
    _choice.clear();
    _outcome.clear();

    // Built once and shared by all sessions of the process. The draw below walks this list in
    // order, so reordering it changes what a seed plays.
    static const std::vector<tSessionStep> steps = []()
    {
        std::vector<tSessionStep> all = projectSteps();
        const std::vector<tSessionStep> device = deviceSteps();
        all.insert(all.end(), device.begin(), device.end());
        return all;
    }();
    std::vector<int> weights;
    int total = 0;
    for (const tSessionStep& step : steps)
    {
        // A weight of zero or less rules the step out for now. At least one step must have a
        // positive weight, as the draw is taken below the total.
        weights.push_back(std::max(0, step.weight(*this)));
        total += weights.back();
    }
    uint32_t draw = _random.below(static_cast<uint32_t>(total));
    size_t chosen = 0;
    // Takes weights off the draw until it falls inside one. With weights 3, 0 and 5, draws 0 to 2
    // pick the first step; a draw of 3 becomes 0, passes the zero weight and picks the third.
    while (chosen + 1 < steps.size() && draw >= static_cast<uint32_t>(weights[chosen]))
    {
        draw -= static_cast<uint32_t>(weights[chosen]);
        ++chosen;
    }
    choose(QString::fromLatin1(steps[chosen].name));
    steps[chosen].run(*this);
    settle();
    applyEvents(*this, takeEvents());
    checkWindow(*this);
}

Session::tResult Session::play(int steps, qint64 budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    std::fprintf(stderr, "session seed %llu (KVRL_SESSION_SEED=%llu replays it)\n",
                 static_cast<unsigned long long>(_seed), static_cast<unsigned long long>(_seed));
    begin();
    _result.choices.append(_choice);
    _result.outcomes.append(_outcome);
    std::fprintf(stderr, "  #0 %s | %s\n", _choice.toUtf8().constData(), _outcome.toUtf8().constData());
    // The budget is looked at only between steps, so a running step always finishes and the
    // session can last longer. A short budget cuts the number of steps, not what each one draws.
    for (int number = 1; _result.device && number <= steps && clock.elapsed() < budgetMs; ++number)
    {
        runStep(number);
        _result.choices.append(_choice);
        _result.outcomes.append(_outcome);
        std::fprintf(stderr, "  #%d %s | %s\n", number, _choice.toUtf8().constData(),
                     _outcome.toUtf8().constData());
    }
    if (_result.device)
    {
        end();
        std::fprintf(stderr, "  end | %s\n", _outcome.toUtf8().constData());
    }
    std::fprintf(stderr, "session seed %llu: %d steps in %.1f s, %d findings\n",
                 static_cast<unsigned long long>(_seed), _result.choices.size() - 2,
                 static_cast<double>(clock.elapsed()) / 1000.0, _result.findings.size());
    return _result;
}

} // namespace kvrl::test
