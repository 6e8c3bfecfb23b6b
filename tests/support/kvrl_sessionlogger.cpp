// The session agent's handlers of the logger's dialogs: logging control, device data and the progress of a
// download.

#include "kvrl_sessionagent.h"
#include "kvrl_sessionwindow.h"

#include "kvrl_core.h"
#include "kvrl_dialogprogress.h"
#include "kvrl_hardware.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>

namespace kvrl::test
{

namespace
{

// What the virtual logger holds now.
tLoggedData loggedData(SessionAgent& agent)
{
    return agent.live().device().withDevice(
        [](VirtualDevice& d)
        {
            tLoggedData logged;
            const VirtualLogger::tLayout& layout = d.logger().layout();
            logged.rate = layout.rate;
            logged.channels = layout.channels;
            for (unsigned channel : layout.channels)
                logged.gains.push_back(layout.gains.at(channel));
            // The device's status line counts at the device's own time; asking the logger directly for
            // another time would move its clock.
            const QByteArray status = d.status();
            const int at = status.indexOf(" logged-frames=");
            logged.frames = status.mid(at + 15).split(' ').value(0).toULongLong();
            return logged;
        });
}

// The logging control dialog: once the device has said whether it logs, stop its logging, start it, arm it
// for the device's button, or leave the dialog as it is.
class LoggingControlHandler : public AgentHandler
{
public:
    using AgentHandler::AgentHandler;

    void poll(QWidget* dialog) override
    {
        QPushButton* start = dialogButton(dialog, "pushButtonStart");
        if (_stage == 0)
        {
            if (!start->isEnabled())
            {
                if (!_waiting.isValid())
                    _waiting.start();
                if (_waiting.elapsed() > 15000)
                {
                    _agent.problem(
                        QStringLiteral("the logging control dialog never offered to start or stop"));
                    _done = QStringLiteral("never ready, cancelled");
                    _stage = 3;
                    _agent.clickLater(dialog, "pushButtonCancel");
                }
                return;
            }
            // What the dialog offers, as a user reads it: its start button stops a device that logs or
            // waits for its button, and only a device that does neither can be armed for the button.
            const bool logging =
                start->text() == QCoreApplication::translate("DlgConfigureLogger", "Aufnahme anhalten");
            QCheckBox* armed = dialog->findChild<QCheckBox*>(QStringLiteral("checkBoxHwTrigger"));
            const uint32_t draw = _agent.random().below(100);
            if (logging && draw < 60)
            {
                _done = QStringLiteral("stopped logging");
                _stage = 3;
                _agent.clickLater(dialog, "pushButtonStart");
            }
            else if (!logging && draw < 45)
            {
                _done = QStringLiteral("started logging");
                _stage = 1;
                _agent.clickLater(dialog, "pushButtonStart");
            }
            else if (!logging && draw < 65 && armed->isEnabled())
            {
                _done = QStringLiteral("armed for the button");
                _stage = 3;
                armed->setChecked(true);
                _agent.clickLater(dialog, "pushButtonOk");
            }
            else
            {
                const bool ok = _agent.random().percent(50);
                _done = ok ? QStringLiteral("left with OK") : QStringLiteral("left with Cancel");
                _stage = 3;
                _agent.clickLater(dialog, ok ? "pushButtonOk" : "pushButtonCancel");
            }
        }
        else if (_stage == 1)
        {
            // Started: the button comes back once the device has answered.
            if (!start->isEnabled())
                return;
            _stage = 3;
            _agent.clickLater(dialog, _agent.random().percent(80) ? "pushButtonOk" : "pushButtonCancel");
        }
    }

    void finish() override
    {
        tSessionEvent event;
        event.kind = tSessionEvent::LoggingControl;
        event.text = _done.isEmpty() ? QStringLiteral("closed by itself") : _done;
        _agent.addEvent(event);
    }

private:
    int _stage = 0;
    QElapsedTimer _waiting;
    QString _done;
};

// The device data dialog: some of download, take-over and erase in a random order, then OK.
class DeviceDataHandler : public AgentHandler
{
public:
    DeviceDataHandler(SessionAgent& agent, QWidget*) : AgentHandler(agent)
    {
        SessionRandom& random = agent.random();
        if (random.percent(45))
            _plan.append(Download);
        if (random.percent(35))
            _plan.insert(static_cast<int>(random.below(static_cast<uint32_t>(_plan.size() + 1))), TakeOver);
        if (random.percent(40))
            _plan.insert(static_cast<int>(random.below(static_cast<uint32_t>(_plan.size() + 1))), Erase);
        tSessionEvent event;
        event.kind = tSessionEvent::DeviceData;
        event.logged = loggedData(agent);
        const SmartPtr<Configuration> offered = Core::instance().hardware()->deviceConfiguration();
        event.offeredValid = offered.valid();
        if (offered.valid())
            event.offered = tSetUp::of(*offered);
        agent.addEvent(event);
    }

    void poll(QWidget* dialog) override
    {
        _agent.answerNextChooser(QString());
        while (!_plan.isEmpty())
        {
            const tOperation operation = _plan.takeFirst();
            const char* name = operation == Download   ? "pushButtonSave"
                               : operation == TakeOver ? "pushButtonConfig"
                                                       : "pushButtonErase";
            QPushButton* button = dialogButton(dialog, name);
            if (!button->isEnabled())
                continue;
            // Erasing may ask to store first.
            if (operation != TakeOver)
                _agent.answerNextChooser(_agent.nextDownloadPath());
            _agent.clickLater(dialog, name);
            return;
        }
        if (!_closing)
        {
            _closing = true;
            _agent.clickLater(dialog, "pushButtonOk");
        }
    }

    void finish() override
    {
        _agent.answerNextChooser(QString());
        tSessionEvent event;
        event.kind = tSessionEvent::DeviceData;
        event.accepted = true;
        _agent.addEvent(event);
    }

private:
    enum tOperation
    {
        Download,
        TakeOver,
        Erase
    };
    QList<tOperation> _plan;
    bool _closing = false;
};

// The progress window of a download: waits for its end, maybe aborts it first, maybe unplugs the device
// in the middle of it; then closes it.
class ProgressHandler : public AgentHandler
{
public:
    ProgressHandler(SessionAgent& agent, QWidget*) : AgentHandler(agent)
    {
        SessionRandom& random = agent.random();
        _abort = random.percent(20);
        _abortAfterMs = random.below(400);
        _unplug = agent.mayUnplug() && random.percent(10);
        _unplugAfterMs = random.below(600);
        _since.start();
        _logged = loggedData(agent);
    }

    void poll(QWidget* dialog) override
    {
        auto* progress = qobject_cast<DialogProgress*>(dialog);
        if (!progress || _closing)
            return;
        if (progress->buttonText() == QCoreApplication::translate("DlgOptionsLogger", "OK"))
        {
            _closing = true;
            _text = progress->text();
            _agent.clickLater(dialog, "pushButtonOk");
            return;
        }
        if (_unplug && _since.elapsed() >= _unplugAfterMs)
        {
            _unplug = false;
            _agent.live().unplug();
            tSessionEvent event;
            event.kind = tSessionEvent::Unplugged;
            event.text = QStringLiteral("a download");
            _agent.addEvent(event);
            return;
        }
        if (_abort && !_aborted && _since.elapsed() >= _abortAfterMs)
        {
            _aborted = true;
            _agent.clickLater(dialog, "pushButtonOk");
        }
    }

    void finish() override
    {
        tSessionEvent event;
        event.kind = tSessionEvent::DownloadEnded;
        event.text = _text;
        event.aborted = _aborted;
        event.logged = _logged;
        _agent.addEvent(event);
    }

private:
    bool _abort = false;
    uint32_t _abortAfterMs = 0;
    bool _aborted = false;
    bool _unplug = false;
    uint32_t _unplugAfterMs = 0;
    bool _closing = false;
    QElapsedTimer _since;
    QString _text;
    tLoggedData _logged;
};

} // namespace

std::unique_ptr<AgentHandler> loggingControlHandler(SessionAgent& agent, QWidget*)
{
    return std::make_unique<LoggingControlHandler>(agent);
}

std::unique_ptr<AgentHandler> deviceDataHandler(SessionAgent& agent, QWidget* dialog)
{
    return std::make_unique<DeviceDataHandler>(agent, dialog);
}

std::unique_ptr<AgentHandler> progressHandler(SessionAgent& agent, QWidget* dialog)
{
    return std::make_unique<ProgressHandler>(agent, dialog);
}

} // namespace kvrl::test
