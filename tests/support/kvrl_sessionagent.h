#pragma once

#include "kvrl_sessionmodel.h"
#include "kvrl_sessionrandom.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QPushButton;
class QWidget;

namespace kvrl::test
{

class SessionAgent;
class SessionWindow;

// What the agent does with one modal window while it is the active one.
class AgentHandler
{
public:
    explicit AgentHandler(SessionAgent& agent) : _agent(agent) {}
    virtual ~AgentHandler() = default;

    // Called while its window is the active modal window and nothing the agent scheduled is pending. Does
    // at most one thing; anything that may run a modal loop of its own goes through SessionAgent::later.
    virtual void poll(QWidget* window) = 0;
    // The window has closed or gone.
    virtual void finish() {}

protected:
    SessionAgent& _agent;
};

// Answers every modal window that opens while a session runs, as a user would: message boxes, the settings,
// sensor scaling, logging control, device data and progress dialogs, and file choosers. What it does in each
// comes from the random generator of the step that runs, drawn when the window opens; what happened is kept
// as events for the step to read. A window it does not know, or one that does not close, is closed and
// reported, so that a session never waits on a modal loop.
class SessionAgent : public QObject
{
public:
    explicit SessionAgent(SessionWindow& live);
    ~SessionAgent() override;

    void setRandom(SessionRandom* random) { _p_random = random; }
    SessionRandom& random() { return *_p_random; }
    SessionWindow& live() { return _live; }
    // Downloads go here, each to a file of its own.
    void setDownloadDirectory(const QString& directory) { _downloadDirectory = directory; }
    QString nextDownloadPath();
    // The path the next file chooser is answered with; empty to cancel it.
    void answerNextChooser(const QString& path) { _chooserAnswer = path; }
    // Every question is answered with Yes: a user who ends the session and means it.
    void setAgreeToAll(bool agree) { _agreeToAll = agree; }
    bool agreesToAll() const { return _agreeToAll; }
    // Whether the agent may unplug the device while a device operation runs.
    void setMayUnplug(bool may) { _mayUnplug = may; }
    bool mayUnplug() const { return _mayUnplug; }
    // Called while a sensor measurement runs, so that the session can look at the device meanwhile.
    void setWhileMeasuring(std::function<void()> check) { _whileMeasuring = std::move(check); }
    void whileMeasuring()
    {
        if (_whileMeasuring)
            _whileMeasuring();
    }

    void addEvent(const tSessionEvent& event) { _events.append(event); }
    QList<tSessionEvent> takeEvents();
    const QList<tSessionEvent>& events() const { return _events; }
    // No modal window is open and nothing is scheduled.
    bool idle() const;
    // Windows that had to be closed because they stayed open, with their class; taken by the caller.
    QStringList takeStuck();

    // The channel whose sensor scaling dialog the step opens.
    void setSensorChannel(unsigned channel) { _sensorChannel = channel; }
    unsigned sensorChannel() const { return _sensorChannel; }

    // Clicks the dialog's button from an event of its own.
    void clickLater(QWidget* dialog, const char* name);
    // Reports something wrong seen in a dialog.
    void problem(const QString& text);

    // Runs action from an event of its own: a click may open a modal window, whose loop must not hold up
    // the agent's own timer.
    void later(std::function<void()> action);

    QString chooserAnswer() const { return _chooserAnswer; }
    void chooserAnswered() { _chooserAnswer.clear(); }

private:
    struct tEntry
    {
        QPointer<QWidget> window;
        std::unique_ptr<AgentHandler> handler;
        QElapsedTimer active; // since the handler last acted
    };

    void poll();
    std::unique_ptr<AgentHandler> handlerFor(QWidget* window);

    SessionWindow& _live;
    SessionRandom* _p_random = nullptr;
    QTimer _timer;
    QList<tEntry*> _entries;
    QList<tSessionEvent> _events;
    QStringList _stuck;
    int _pending = 0;
    QString _downloadDirectory;
    int _downloads = 0;
    QString _chooserAnswer;
    bool _mayUnplug = false;
    bool _agreeToAll = false;
    unsigned _sensorChannel = 0;
    std::function<void()> _whileMeasuring;
};

// Handlers of the program's own dialogs, in kvrl_sessiondialogs.cpp.
std::unique_ptr<AgentHandler> settingsHandler(SessionAgent& agent, QWidget* dialog);
std::unique_ptr<AgentHandler> sensorHandler(SessionAgent& agent, QWidget* dialog);
std::unique_ptr<AgentHandler> loggingControlHandler(SessionAgent& agent, QWidget* dialog);
std::unique_ptr<AgentHandler> deviceDataHandler(SessionAgent& agent, QWidget* dialog);
std::unique_ptr<AgentHandler> progressHandler(SessionAgent& agent, QWidget* dialog);

// A push button of a dialog by object name; null, with a warning, when there is none.
QPushButton* dialogButton(QWidget* dialog, const char* name);

} // namespace kvrl::test
