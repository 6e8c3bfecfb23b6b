/*
 * Answers the modal windows that come up during a session, driven by a 10 ms timer that also fires
 * inside a dialog's own event loop. poll keeps one entry per modal window, with a handler chosen
 * by the window's class, and lets the handler of the active one act. Handlers report what they met
 * as events, which Session collects, and pass clicks and closing to later, which holds back
 * further handler calls until the action starts. When a window closes, its handler is finished and
 * its entry dropped; idle tells Session when nothing is left.
 */
#include "kvrl_sessionagent.h"

#include "kvrl_sessionwindow.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace kvrl::test
{

namespace
{

// A window the handler has not acted on for this long is taken to be stuck. The longest wait is a
// download of the largest logger storage a session makes on a loaded machine.
const qint64 stuckMs = 90000;

// Answers a message box: OK where that is all it offers, otherwise a random answer among those offered.
class BoxHandler : public AgentHandler
{
public:
    using AgentHandler::AgentHandler;

    void poll(QWidget* window) override
    {
        if (_answered)
            return;
        // poll comes round again while the box is still open, so the flag keeps it to one answer
        // and one event.
        _answered = true;
        auto* box = qobject_cast<QMessageBox*>(window);
        const QMessageBox::StandardButtons buttons = box->standardButtons();
        QMessageBox::StandardButton answer = QMessageBox::Ok;
        // Comes before the random branch, so a session that agrees to everything takes no draw
        // here.
        if (buttons.testFlag(QMessageBox::Yes) && _agent.agreesToAll())
        {
            answer = QMessageBox::Yes;
        }
        else if (buttons.testFlag(QMessageBox::Yes) && buttons.testFlag(QMessageBox::No))
        {
            // A draw of 60 means No in a box with Cancel but Yes in one without; a draw of 85
            // means Cancel in the first and No in the second.
            const uint32_t draw = _agent.random().below(100);
            if (buttons.testFlag(QMessageBox::Cancel))
                answer = draw < 50 ? QMessageBox::Yes : draw < 80 ? QMessageBox::No : QMessageBox::Cancel;
            else
                answer = draw < 65 ? QMessageBox::Yes : QMessageBox::No;
        }
        else if (!buttons.testFlag(QMessageBox::Ok) && !box->buttons().isEmpty())
        {
            // Neither Ok nor a Yes and No pair is offered, so the first button in the box's list
            // is taken.
            answer = box->standardButton(box->buttons().first());
        }
        tSessionEvent event;
        event.kind = tSessionEvent::Box;
        event.text = box->text();
        event.answer = answer;
        _agent.addEvent(event);
        // The box may be gone by the time the action runs, so it is held by a guarded pointer.
        QPointer<QMessageBox> target(box);
        _agent.later(
            [target, answer]()
            {
                if (!target)
                    return;
                if (QAbstractButton* button = target->button(answer))
                    button->click();
                else
                    target->done(-2);
            });
    }

private:
    bool _answered = false;
};

// Chooses path in a file chooser as a user does: its folder, and its name in the name field. The chooser
// leaves the name field as it stands while the field has the focus (it takes it when its window becomes
// active), so the name is typed into the field then.
void choosePath(QFileDialog* chooser, const QString& path)
{
    chooser->selectFile(path);
    QLineEdit* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name)
        qWarning("session: the file chooser has no name field");
    else if (name->hasFocus())
        name->setText(QFileInfo(path).fileName());
}

// A file chooser: the answer the session gave beforehand, or cancel. The chooser lists its folder in the
// background and may put its proposal back meanwhile, so the answer is checked before it is accepted.
class ChooserHandler : public AgentHandler
{
public:
    using AgentHandler::AgentHandler;

    void poll(QWidget* window) override
    {
        auto* chooser = qobject_cast<QFileDialog*>(window);
        if (_stage == 0)
        {
            _stage = 1;
            _path = _agent.chooserAnswer();
            _agent.chooserAnswered();
            tSessionEvent event;
            event.kind = tSessionEvent::FileChosen;
            event.text = _path;
            _agent.addEvent(event);
            if (_path.isEmpty())
            {
                _stage = 3;
                QPointer<QFileDialog> target(chooser);
                _agent.later(
                    [target]()
                    {
                        if (target)
                            target->reject();
                    });
                return;
            }
            _since.start();
            choosePath(chooser, _path);
            return;
        }
        if (_stage != 1 || _since.elapsed() < 100)
            return;
        // Nothing here limits the retries. A chooser that keeps losing the path is closed by the
        // time limit in SessionAgent::poll.
        if (chooser->selectedFiles().value(0) != _path)
        {
            choosePath(chooser, _path);
            _since.restart();
            return;
        }
        _stage = 2;
        QPointer<QFileDialog> target(chooser);
        _agent.later(
            [target]()
            {
                // accept is protected in QFileDialog, so it is called by name through the meta
                // object.
                if (target)
                    QMetaObject::invokeMethod(target, "accept");
            });
    }

private:
    // 0 is untouched, 1 has the path entered and waits for its check, 2 has accept scheduled and 3
    // has the cancel scheduled. Nothing more happens in 2 and 3.
    int _stage = 0;
    QString _path;
    QElapsedTimer _since;
};

// Any other window: reported and closed.
class UnknownHandler : public AgentHandler
{
public:
    using AgentHandler::AgentHandler;

    void poll(QWidget* window) override
    {
        if (_closed)
            return;
        _closed = true;
        tSessionEvent event;
        event.kind = tSessionEvent::Unexpected;
        event.text = QString::fromLatin1(window->metaObject()->className()) + QStringLiteral(" \"") +
                     window->windowTitle() + QLatin1Char('"');
        _agent.addEvent(event);
        QPointer<QWidget> target(window);
        _agent.later(
            [target]()
            {
                // The cast of a null pointer gives null, so a window that is already gone passes
                // both branches. The code -2 differs from Accepted and Rejected.
                if (QDialog* dialog = qobject_cast<QDialog*>(target.data()))
                    dialog->done(-2);
                else if (target)
                    target->close();
            });
    }

private:
    bool _closed = false;
};

} // namespace

// Gives null, with a warning, when the dialog or the button is missing, so callers have to check
// the result.
QPushButton* dialogButton(QWidget* dialog, const char* name)
{
    QPushButton* button = dialog ? dialog->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
    if (!button)
        qWarning("session: no button %s", name);
    return button;
}

// The window object is kept by reference and must outlive the agent.
SessionAgent::SessionAgent(SessionWindow& live) : _live(live)
{
    _timer.setInterval(10);
    connect(&_timer, &QTimer::timeout, this, &SessionAgent::poll);
    _timer.start();
}

SessionAgent::~SessionAgent()
{
    qDeleteAll(_entries);
}

QString SessionAgent::nextDownloadPath()
{
    // Each call uses up a number, so asking twice for the same download gives two different paths.
    return QDir(_downloadDirectory).filePath(QStringLiteral("download-%1.zdf").arg(++_downloads));
}

QList<tSessionEvent> SessionAgent::takeEvents()
{
    QList<tSessionEvent> events = _events;
    _events.clear();
    return events;
}

QStringList SessionAgent::takeStuck()
{
    QStringList stuck = _stuck;
    _stuck.clear();
    return stuck;
}

bool SessionAgent::idle() const
{
    // A window that has closed is done with once its handler has finished.
    for (const tEntry* entry : _entries)
    {
        // A closed window still counts until poll has removed its entry, so whatever its handler
        // does in finish comes before the session moves on.
        if (!entry->window || !entry->window->isVisible())
            return false;
    }
    const QWidget* modal = QApplication::activeModalWidget();
    return _pending == 0 && !(modal && modal->isVisible());
}

void SessionAgent::clickLater(QWidget* dialog, const char* name)
{
    // Looked up now but clicked later; if the button is missing or deleted by then, the action
    // does nothing.
    QPointer<QPushButton> button(dialogButton(dialog, name));
    later(
        [button]()
        {
            if (button)
                button->click();
        });
}

void SessionAgent::problem(const QString& text)
{
    tSessionEvent event;
    event.kind = tSessionEvent::Problem;
    event.text = text;
    addEvent(event);
}

void SessionAgent::later(std::function<void()> action)
{
    // While this count is above zero poll calls no handler, so a handler is not asked again before
    // its action has begun.
    ++_pending;
    for (tEntry* entry : qAsConst(_entries))
    {
        // A handler that still schedules actions is making progress, so its window's stuck time
        // starts again.
        if (entry->window == QApplication::activeModalWidget())
            entry->active.restart();
    }
    // Runs from the event loop once poll has returned, so a modal loop the action starts is not
    // nested inside poll.
    QTimer::singleShot(0, this,
                       [this, action]()
                       {
                           // Counted down before the action: a click may open another modal window
                           // and return only when that one closes. With the count still up, poll
                           // would leave the new window unanswered and the click would never
                           // return.
                           --_pending;
                           action();
                       });
}

std::unique_ptr<AgentHandler> SessionAgent::handlerFor(QWidget* window)
{
    if (qobject_cast<QMessageBox*>(window))
        return std::make_unique<BoxHandler>(*this);
    if (qobject_cast<QFileDialog*>(window))
        return std::make_unique<ChooserHandler>(*this);
    // The program's own dialogs are matched by class name, which also accepts derived classes. A
    // dialog without a branch here ends up reported as unexpected and closed.
    if (window->inherits("kvrl::DialogSettings"))
        return settingsHandler(*this, window);
    if (window->inherits("kvrl::DialogSensorAdjust"))
        return sensorHandler(*this, window);
    if (window->inherits("kvrl::DialogConfigLogger"))
        return loggingControlHandler(*this, window);
    if (window->inherits("kvrl::DialogOptLogger"))
        return deviceDataHandler(*this, window);
    if (window->inherits("kvrl::DialogProgress"))
        return progressHandler(*this, window);
    return std::make_unique<UnknownHandler>(*this);
}

void SessionAgent::poll()
{
    // Windows that have closed end their handler.
    for (int i = _entries.size() - 1; i >= 0; --i)
    {
        tEntry* entry = _entries[i];
        if (entry->window && entry->window->isVisible())
            continue;
        // Walking backwards keeps the remaining indices valid. The entry leaves the list before
        // finish runs.
        _entries.removeAt(i);
        entry->handler->finish();
        delete entry;
    }
    if (_pending > 0 || !_p_random)
        return;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;

    // Entries of windows beneath the active one stay in the list, so a dialog that comes to the
    // front again continues with its old handler and that handler's state.
    tEntry* current = nullptr;
    for (tEntry* entry : qAsConst(_entries))
    {
        if (entry->window == modal)
            current = entry;
    }
    if (!current)
    {
        current = new tEntry;
        current->window = modal;
        current->active.start();
        _entries.append(current);
        current->handler = handlerFor(modal);
    }
    if (current->active.elapsed() > stuckMs)
    {
        _stuck.append(QString::fromLatin1(modal->metaObject()->className()));
        // If the window does not close, it gets the full time again before it is reported and
        // closed once more, instead of on every tick.
        current->active.restart();
        if (QDialog* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(-2);
        else
            modal->close();
        return;
    }
    current->handler->poll(modal);
}

} // namespace kvrl::test
