// The session agent's handlers of the settings and sensor scaling dialogs: what a user changes in them.

#include "kvrl_sessionagent.h"
#include "kvrl_sessionwindow.h"

#include "kvrl_core.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace kvrl::test
{

namespace
{

// Plays a user in the settings dialog and the sensor scaling dialog. A handler draws its changes
// from the agent's random source, and poll takes it through its stages: make the changes, have OK
// or Cancel clicked, and cancel if poll still runs after OK. What was changed is collected in
// _edit along the way, and finish hands it to the agent as one session event, with flags for
// accepted and refused. The classes are local to this file, so other code gets them through the
// two factory functions at the end.
const QStringList channelNames{QStringLiteral("Druck 2"),  QStringLiteral("Kraft"),
                               QStringLiteral("Weg"),      QStringLiteral("Strom"),
                               QStringLiteral("Spannung"), QStringLiteral("Temperatur außen"),
                               QStringLiteral("Öl")};
const QStringList unitNames{QStringLiteral("bar"), QStringLiteral("N"), QStringLiteral("mm"),
                            QStringLiteral("°C"), QStringLiteral("kPa")};
const float gains[] = {1.0f, 2.0f, 4.0f, 8.0f, 12.0f};

// Types text into the field as a keyboard does, so that its validator sees every key. A user cannot type
// into a disabled field (its keys would go to the parent: a space toggles a checkable group box).
void typeInto(QLineEdit* field, const QString& text)
{
    if (!field->isEnabled())
        return;
    // Emptying the field first makes the typed text replace the old one instead of being inserted
    // at the cursor.
    field->selectAll();
    field->del();
    QTest::keyClicks(field, text);
}

// A number as a user types one into a reference field: a sign, a few digits, maybe a fraction with a point
// or a German comma, maybe an exponent.
QString randomNumber(SessionRandom& random)
{
    QString text = random.percent(30) ? QStringLiteral("-") : QString();
    // Half of the numbers are just 0, 1 or 2, which makes two equal references in one dialog far
    // more frequent than a range of 200 would.
    text += QString::number(random.below(random.percent(50) ? 3 : 200));
    const uint32_t decimals = random.below(4);
    if (decimals > 0)
    {
        // A sign, 12, a comma and two decimals give "-12,05". SensorHandler::run expects the field
        // to show the comma as a point.
        text += random.percent(50) ? QLatin1Char(',') : QLatin1Char('.');
        for (uint32_t i = 0; i < decimals; ++i)
            text += QChar(QLatin1Char('0' + static_cast<char>(random.below(10))));
    }
    // The exponent is negative, so it only makes a number smaller: "150e-2" is 1.5.
    if (random.percent(10))
        text += QStringLiteral("e-") + QString::number(random.between(1, 3));
    return text;
}

// The settings dialog, opened from the window or from the device data dialog for a take-over: a few
// random changes, then OK or Cancel. OK with no channel left is refused with a box; then Cancel.
class SettingsHandler : public AgentHandler
{
public:
    SettingsHandler(SessionAgent& agent, QWidget* dialog) : AgentHandler(agent)
    {
        // A take-over is recognised by the class name of the dialog's parent. A dialog without a
        // parent counts as the window's own settings.
        _takeOver = dialog->parentWidget() && dialog->parentWidget()->inherits("kvrl::DialogOptLogger");
        // The set-up a take-over edits: the one the device object holds now (a download in the same device
        // data dialog reads it anew).
        if (_takeOver)
        {
            // Read here, before poll edits anything, so that the event carries the set-up as it
            // was offered. applyEvents applies the edit to it by itself, which would go wrong with
            // a set-up that already contains the changes.
            const SmartPtr<Configuration> held = Core::instance().hardware()->deviceConfiguration();
            _heldValid = held.valid();
            if (_heldValid)
                _held = tSetUp::of(*held);
        }
    }

    void poll(QWidget* dialog) override
    {
        // The changes are made in one go, and the button is clicked later, outside this call.
        // After Cancel, or after the second click, further polls do nothing.
        if (_stage == 0)
        {
            edit(dialog);
            _ok = _agent.random().percent(70);
            _stage = 1;
            _agent.clickLater(dialog, _ok ? "pushButtonOk" : "pushButtonCancel");
        }
        else if (_stage == 1 && _ok)
        {
            // Still open after OK: the dialog refused.
            _refused = true;
            _stage = 2;
            _agent.clickLater(dialog, "pushButtonCancel");
        }
    }

    void finish() override
    {
        tSessionEvent event;
        event.kind = tSessionEvent::Settings;
        // A plain Cancel leaves both accepted and aborted false; a refused OK sets aborted. The
        // edit is reported in each case, so a reader has to look at accepted before applying it.
        event.accepted = _ok && !_refused;
        event.takeOver = _takeOver;
        event.settings = _edit;
        event.aborted = _refused;
        event.offered = _held;
        event.offeredValid = _heldValid;
        _agent.addEvent(event);
    }

private:
    // Makes the changes in the dialog and notes them in _edit in the same order. The order matters
    // when one channel is drawn more than once.
    void edit(QWidget* dialog)
    {
        SessionRandom& random = _agent.random();
        if (random.percent(40))
        {
            auto* rate = dialog->findChild<QComboBox*>(QStringLiteral("comboBoxSampleRate"));
            const int index = static_cast<int>(random.below(static_cast<uint32_t>(rate->count())));
            rate->setCurrentIndex(index);
            // The rate is read back from the entry chosen, so the entries have to be plain
            // numbers: toUInt gives 0 for other text.
            _edit.rate = rate->currentText().toUInt();
        }
        // findChildren returns the boxes in the order of the object tree. Sorting them by channel
        // number ties a drawn index to a channel, whatever the layout of the dialog.
        QList<QGroupBox*> channels = dialog->findChildren<QGroupBox*>(QStringLiteral("groupBoxChannel"));
        std::sort(channels.begin(), channels.end(),
                  [](QGroupBox* a, QGroupBox* b)
                  { return a->property("id").toUInt() < b->property("id").toUInt(); });
        if (channels.isEmpty())
            return;
        const uint32_t toggles = random.below(3);
        for (uint32_t i = 0; i < toggles; ++i)
        {
            QGroupBox* box =
                channels.at(static_cast<int>(random.below(static_cast<uint32_t>(channels.size()))));
            // With two toggles the same channel can be drawn twice: on, off, on. Both changes are
            // noted, each with the state read back after its toggle, so applying them in turn ends
            // at what the dialog shows.
            box->setChecked(!box->isChecked());
            tSettingsEdit::tChannelEdit change;
            change.number = box->property("id").toUInt();
            change.active = box->isChecked() ? 1 : 0;
            _edit.channels.push_back(change);
        }
        const uint32_t gainChanges = random.below(3);
        for (uint32_t i = 0; i < gainChanges; ++i)
        {
            QGroupBox* box =
                channels.at(static_cast<int>(random.below(static_cast<uint32_t>(channels.size()))));
            tSettingsEdit::tChannelEdit change;
            change.number = box->property("id").toUInt();
            change.gain = gains[random.below(5)];
            // Setting the text in code also works on a disabled combo box, so a channel that is
            // off can get a gain too. If the box is not editable, a text missing from its list
            // changes nothing, so each value in gains needs an entry there.
            box->findChild<QComboBox*>(QStringLiteral("comboBoxGain"))
                ->setCurrentText(QString::number(static_cast<int>(change.gain)));
            _edit.channels.push_back(change);
        }
        if (random.percent(15))
        {
            QGroupBox* box =
                channels.at(static_cast<int>(random.below(static_cast<uint32_t>(channels.size()))));
            tSettingsEdit::tChannelEdit change;
            change.number = box->property("id").toUInt();
            change.name =
                channelNames.at(static_cast<int>(random.below(static_cast<uint32_t>(channelNames.size()))));
            // The name field of a channel that is off is disabled: nothing to type into.
            if (box->isChecked())
            {
                typeInto(box->findChild<QLineEdit*>(QStringLiteral("lineEditName")), change.name);
                _edit.channels.push_back(change);
            }
        }
        // A take-over keeps the project's own time line, as applyEvents shows, so the field is
        // left alone there.
        if (!_takeOver && random.percent(15))
        {
            _edit.timeLine = QString::number(random.between(1, 50));
            typeInto(dialog->findChild<QLineEdit*>(QStringLiteral("lineEditTimeLine")), _edit.timeLine);
        }
    }

    bool _takeOver = false;
    // Holds the device's set-up only if _heldValid is set; otherwise it is a default object.
    tSetUp _held;
    bool _heldValid = false;
    // 0: nothing edited yet; 1: OK or Cancel chosen; 2: OK was refused and Cancel chosen.
    int _stage = 0;
    bool _ok = false;
    bool _refused = false;
    tSettingsEdit _edit;
};

// The sensor scaling dialog: each reference measured, typed or left, maybe a new name or unit, then OK or
// Cancel. OK with coinciding references is refused with a box; then Cancel.
class SensorHandler : public AgentHandler
{
public:
    // Draws the whole plan in advance. How many polls a measurement takes therefore has no
    // influence on the handler's own draws.
    explicit SensorHandler(SessionAgent& agent) : AgentHandler(agent)
    {
        SessionRandom& random = agent.random();
        for (int reference = 1; reference <= 2; ++reference)
        {
            // Of 100 draws, 0 to 34 measure the reference, 35 to 69 type it, and 70 to 99 leave it
            // as it is.
            const uint32_t draw = random.below(100);
            if (draw < 35)
                _plan.append({Measure, reference, QString()});
            else if (draw < 70)
                _plan.append({TypeReference, reference, randomNumber(random)});
            if (random.percent(50))
                _plan.append({TypeValue, reference, randomNumber(random)});
        }
        // Name and unit belong to no reference, hence the 0. run must not use it as an index,
        // since it looks up fields with reference - 1.
        if (random.percent(20))
            _plan.append({TypeName, 0,
                          channelNames.at(
                              static_cast<int>(random.below(static_cast<uint32_t>(channelNames.size()))))});
        if (random.percent(20))
            _plan.append(
                {TypeUnit, 0,
                 unitNames.at(static_cast<int>(random.below(static_cast<uint32_t>(unitNames.size()))))});
        _ok = random.percent(70);
        _edit.channel = agent.sensorChannel();
    }

    // Runs one planned action per call, so that a measurement can end before the next action
    // touches the dialog. The button is chosen once the plan is empty.
    void poll(QWidget* dialog) override
    {
        if (_measuring > 0)
        {
            _agent.whileMeasuring();
            // An enabled OK button is taken as the sign that the measurement is over. Until then
            // the plan waits.
            if (!dialogButton(dialog, "pushButtonOk")->isEnabled())
                return;
            // Has to come before _measuring is cleared, because the check uses it to pick the
            // field.
            checkMeasured(dialog);
            _measuring = 0;
        }
        if (!_plan.isEmpty())
        {
            const tAction action = _plan.takeFirst();
            run(dialog, action);
            return;
        }
        if (_stage == 0)
        {
            // The texts are read after the last action and before the click, as finish gets no
            // dialog to read them from. They are what the fields show, which can differ from what
            // was typed.
            _edit.name = field(dialog, "lineEditChannelName")->text();
            _edit.unit = field(dialog, "lineEditUnit")->text();
            _edit.ref1 = field(dialog, "lineEditRef1")->text();
            _edit.ref2 = field(dialog, "lineEditRef2")->text();
            _edit.value1 = field(dialog, "lineEditTr1")->text();
            _edit.value2 = field(dialog, "lineEditTr2")->text();
            _stage = 1;
            _agent.clickLater(dialog, _ok ? "pushButtonOk" : "pushButtonCancel");
        }
        else if (_stage == 1 && _ok)
        {
            _refused = true;
            _stage = 2;
            _edit.actions.append(QStringLiteral("refused"));
            _agent.clickLater(dialog, "pushButtonCancel");
        }
    }

    void finish() override
    {
        tSessionEvent event;
        event.kind = tSessionEvent::Sensor;
        event.accepted = _ok && !_refused;
        event.aborted = _refused;
        event.sensor = _edit;
        _agent.addEvent(event);
    }

private:
    enum tKind
    {
        Measure,
        TypeReference,
        TypeValue,
        TypeName,
        TypeUnit
    };
    // One planned step. reference is 1 or 2 for measuring and for typing a reference or value;
    // text stays empty for a measurement.
    struct tAction
    {
        tKind kind;
        int reference;
        QString text;
    };

    // The name has to be the field's object name in the dialog: findChild gives null for an
    // unknown one.
    static QLineEdit* field(QWidget* dialog, const char* name)
    {
        return dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
    }

    void run(QWidget* dialog, const tAction& action)
    {
        const char* const references[] = {"lineEditRef1", "lineEditRef2"};
        const char* const values[] = {"lineEditTr1", "lineEditTr2"};
        switch (action.kind)
        {
        case Measure:
        {
            QPushButton* button = dialogButton(dialog, action.reference == 1 ? "pushButtonMeasureRef1"
                                                                             : "pushButtonMeasureRef2");
            // With its button disabled the measurement is only noted. _measuring stays 0, so the
            // next poll goes on with the plan.
            if (!button->isEnabled())
            {
                _edit.actions.append(QStringLiteral("measure%1 unavailable").arg(action.reference));
                return;
            }
            _edit.actions.append(QStringLiteral("measure%1").arg(action.reference));
            // Set before the click is requested, so that the next poll already waits for this
            // measurement.
            _measuring = action.reference;
            _agent.clickLater(dialog,
                              action.reference == 1 ? "pushButtonMeasureRef1" : "pushButtonMeasureRef2");
            return;
        }
        case TypeReference:
        case TypeValue:
        {
            const char* name = (action.kind == TypeReference ? references : values)[action.reference - 1];
            QLineEdit* target = field(dialog, name);
            typeInto(target, action.text);
            // Adding 8 skips "lineEdit", so typing 5 into "lineEditRef1" is noted as "Ref1=5".
            _edit.actions.append(QStringLiteral("%1=%2").arg(QString::fromLatin1(name + 8), action.text));
            QString expected = action.text;
            // Typing "-12,5" has to show "-12.5". The texts are compared, not the numbers, so a
            // key the validator drops is reported even if the value stays the same.
            expected.replace(QLatin1Char(','), QLatin1Char('.'));
            if (target->text() != expected)
                _agent.problem(QStringLiteral("typed \"%1\" into %2, which shows \"%3\"")
                                   .arg(action.text, QString::fromLatin1(name), target->text()));
            return;
        }
        case TypeName:
        case TypeUnit:
            typeInto(field(dialog, action.kind == TypeName ? "lineEditChannelName" : "lineEditUnit"),
                     action.text);
            _edit.actions.append(
                (action.kind == TypeName ? QStringLiteral("name=") : QStringLiteral("unit=")) + action.text);
            return;
        }
    }

    // The mean of one second of the channel's sine is well inside its amplitude, (channel + 1) * 0.1 V.
    void checkMeasured(QWidget* dialog)
    {
        const QString text = field(dialog, _measuring == 1 ? "lineEditRef1" : "lineEditRef2")->text();
        bool ok = false;
        // The field is read with a point as decimal separator. An empty or unreadable text leaves
        // ok false and is reported as well.
        const double volts = QLocale::c().toDouble(text, &ok);
        // Channels count from 0 here: channel 0 has 0.1 V and channel 3 has 0.4 V, where the
        // margin lets up to 0.4004 V pass.
        const double amplitude = 0.1 * (_edit.channel + 1);
        if (!ok || std::fabs(volts) > amplitude * 1.001)
            _agent.problem(
                QStringLiteral("measured reference %1 of channel %2 reads \"%3\", beyond the signal's "
                               "amplitude %4 V")
                    .arg(_measuring)
                    .arg(_edit.channel)
                    .arg(text)
                    .arg(amplitude));
    }

    QList<tAction> _plan;
    // The reference being measured, 1 or 2, or 0 if no measurement is awaited.
    int _measuring = 0;
    int _stage = 0;
    bool _ok = false;
    bool _refused = false;
    tSensorEdit _edit;
};

} // namespace

// The dialog is needed at once, since the constructor reads its parent.
std::unique_ptr<AgentHandler> settingsHandler(SessionAgent& agent, QWidget* dialog)
{
    return std::make_unique<SettingsHandler>(agent, dialog);
}

// The dialog is not needed yet: the constructor takes the channel from the agent, and poll is
// given the dialog.
std::unique_ptr<AgentHandler> sensorHandler(SessionAgent& agent, QWidget*)
{
    return std::make_unique<SensorHandler>(agent);
}

} // namespace kvrl::test
