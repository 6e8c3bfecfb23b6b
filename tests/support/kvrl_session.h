#pragma once

#include "kvrl_logcapture.h"
#include "kvrl_sessionagent.h"
#include "kvrl_sessionmodel.h"
#include "kvrl_sessionrandom.h"
#include "kvrl_sessionsetup.h"
#include "kvrl_sessionwindow.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace kvrl::test
{

// A seeded, replayable random user session on the main window: it plays random steps of what a user does
// (projects, settings, acquisition and recording, the logger's dialogs, sensor scaling, language, unplug
// and plug, restarts) against the virtual device, keeps a model of what the window must show, and after
// every step checks the window, the device and every file the session made against it. The seed decides
// every choice; the same seed plays the same steps again.
class Session
{
public:
    struct tResult
    {
        uint64_t seed = 0;
        QStringList choices;  // per step: what was chosen (the same for the same seed)
        QStringList outcomes; // per step: what the dialogs showed and answered
        QStringList findings;
        bool device = true; // the session's device came up
    };

    // The session works in directory, which it empties first.
    Session(uint64_t seed, const QString& directory);
    ~Session();

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Plays up to steps steps, fewer when budgetMs run out first. Each step is printed as it ends.
    tResult play(int steps, qint64 budgetMs);

    // For the steps and the checks.
    SessionRandom& random() { return _random; }
    SessionModel& model() { return _model; }
    SessionWindow& live() { return _live; }
    SessionAgent& agent() { return *_p_agent; }
    const QList<tPreparedProject>& projects() const { return _projects; }
    QString directory() const { return _directory; }
    bool isLogger() const { return _logger; }
    int stepNumber() const { return _step; }

    // Adds to the current step's choice or outcome line.
    void choose(const QString& text);
    void say(const QString& text);
    void finding(const QString& text);
    int findingCount() const { return _result.findings.size(); }

    // Runs the event loop until the condition holds; false after timeoutMs.
    bool waitFor(const std::function<bool()>& condition, int timeoutMs);
    // Runs the event loop until no modal window is open, nothing the agent scheduled is pending and the
    // device object is in no passing state, all for a while; a finding after timeoutMs.
    void settle(int timeoutMs = 60000);
    // The agent's events since the last call, added to the step's outcome.
    QList<tSessionEvent> takeEvents();
    // Log lines written since the last call.
    QStringList newLogLines();
    // Whether any log line of the session so far contains text.
    bool logContains(const QString& text);

    // The translation of one of the program's texts in the current language.
    static QString text(const char* context, const char* source);
    // The window's name for a new project.
    static QString untitledName();

private:
    void begin();
    void end();
    void runStep(int number);
    void pullLog();

    const uint64_t _seed;
    const QString _directory;
    SessionRandom _random;
    LogCapture _log;
    QStringList _logLines; // every line of the session, oldest first
    int _logScanned = 0;
    SessionWindow _live;
    std::unique_ptr<SessionAgent> _p_agent;
    SessionModel _model;
    QList<tPreparedProject> _projects;
    bool _logger = true;
    int _step = 0;
    QString _choice;
    QString _outcome;
    tResult _result;
};

} // namespace kvrl::test
