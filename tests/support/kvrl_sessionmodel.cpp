/*
 * Turns what a user did in the dialogs into the state the main window must show afterwards, and
 * words each event for the step log. The two edit types write themselves into a set-up with
 * applyTo, reading typed numbers through one helper that takes a comma for a decimal point.
 * SessionModel holds the expected project, its path and flags, and the set-up behind each known
 * file. Opening copies a set-up from that map into the project and saving copies it back, and both
 * move the path to the front of the recent files.
 */
#include "kvrl_sessionmodel.h"

#include <QLocale>

#include <algorithm>

namespace kvrl::test
{

namespace
{

// A number as the dialogs read it: a decimal point, the comma a German keyboard types taken for one.
float fieldNumber(QString text)
{
    // The text is a copy, so the edit keeps what was typed. "1,5" reads as 1.5, while "1,234.5"
    // becomes "1.234.5" and fails to parse.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    // Empty or unreadable text counts as 0, which the time line ignores but a sensor reference
    // stores.
    return ok ? static_cast<float>(value) : 0.0f;
}

std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace

void tSettingsEdit::applyTo(tSetUp& setUp) const
{
    if (rate != 0)
        setUp.rate = rate;
    for (const tChannelEdit& edit : channels)
    {
        Configuration::tChannel& channel = setUp.channel(edit.number);
        if (edit.active >= 0)
            channel.active = edit.active != 0;
        if (edit.gain > 0)
            channel.gain = edit.gain;
        if (!edit.name.isEmpty())
            channel.name = utf8(edit.name);
    }
    if (!timeLine.isEmpty())
    {
        const float value = fieldNumber(timeLine);
        // A typed "80" is stored as 50; "0", "-3" or "abc" leaves the old time line standing.
        if (value > 0.0f)
            setUp.timeLine = std::min(value, 50.0f);
    }
}

bool tSettingsEdit::leavesNoChannel(const tSetUp& setUp) const
{
    // Tried on a copy, so asking changes nothing. With only channel 2 active, an edit that
    // switches it off gives true.
    tSetUp after = setUp;
    applyTo(after);
    return after.activeNumbers().empty();
}

QString tSettingsEdit::describe() const
{
    QStringList parts;
    if (rate != 0)
        parts.append(QString::number(rate) + QStringLiteral(" Hz"));
    for (const tChannelEdit& edit : channels)
    {
        QString part = QStringLiteral("ch%1").arg(edit.number);
        if (edit.active >= 0)
            part += edit.active ? QStringLiteral(" on") : QStringLiteral(" off");
        if (edit.gain > 0)
            part += QStringLiteral(" x") + QString::number(static_cast<double>(edit.gain));
        if (!edit.name.isEmpty())
            part += QStringLiteral(" \"") + edit.name + QLatin1Char('"');
        parts.append(part);
    }
    if (!timeLine.isEmpty())
        parts.append(QStringLiteral("time line ") + timeLine);
    return parts.isEmpty() ? QStringLiteral("no change") : parts.join(QStringLiteral(", "));
}

void tSensorEdit::applyTo(tSetUp& setUp) const
{
    // Unlike the settings edit, an empty field is no "unchanged" here: it overwrites the name or
    // unit, or sets the number to 0.
    Configuration::tChannel& target = setUp.channel(channel);
    target.name = utf8(name);
    target.unit = utf8(unit);
    target.ref1 = fieldNumber(ref1);
    target.ref2 = fieldNumber(ref2);
    target.ref1Value = fieldNumber(value1);
    target.ref2Value = fieldNumber(value2);
}

QString tSessionEvent::describe() const
{
    switch (kind)
    {
    case Box:
        // The answer is written in hexadecimal, so QMessageBox::Yes appears as 4000.
        return QStringLiteral("box \"") + text.left(60).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
               QStringLiteral("\"") + (answer != 0 ? QStringLiteral(" -> %1").arg(answer, 0, 16) : QString());
    case Settings:
        // One arg call with all three texts fills the places in a single pass, so a "%1" within a
        // channel name stays as typed.
        return QStringLiteral("%1settings %2 (%3)")
            .arg(takeOver ? QStringLiteral("take-over ") : QString(),
                 accepted ? QStringLiteral("OK") : QStringLiteral("Cancel"), settings.describe());
    case Sensor:
        return QStringLiteral("sensor ch%1 %2 (%3)")
            .arg(sensor.channel)
            .arg(accepted ? QStringLiteral("OK") : QStringLiteral("Cancel"),
                 sensor.actions.join(QLatin1Char(' ')));
    case LoggingControl:
        return QStringLiteral("logging control: ") + text;
    case DeviceData:
        return accepted ? QStringLiteral("device data closed") : QStringLiteral("device data dialog");
    case FileChosen:
        // Keeps what follows the last slash: "/tmp/a.kvrl" gives "a.kvrl".
        return QStringLiteral("chose ") + text.section(QLatin1Char('/'), -1);
    case DownloadEnded:
        return QStringLiteral("progress closed%1: ").arg(aborted ? QStringLiteral(" (aborted)") : QString()) +
               text.left(50);
    case Unplugged:
        return QStringLiteral("unplugged during ") + text;
    case Unexpected:
        return QStringLiteral("unexpected window ") + text;
    case Problem:
        return QStringLiteral("problem: ") + text;
    case DeviceChecked:
        return QString();
    }
    return QString();
}

void SessionModel::addRecent(const QString& path)
{
    // Removing first keeps each path unique: adding b to a, b, c gives b, a, c.
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > 10)
        recent.removeLast();
}

void SessionModel::openedFile(const QString& path)
{
    // The path should be a key of files; for an unknown one value() yields a default-constructed
    // set-up.
    project = files.value(path);
    projectPath = path;
    untitled = false;
    modified = false;
    addRecent(path);
}

void SessionModel::savedFile(const QString& path)
{
    files[path] = project;
    projectPath = path;
    untitled = false;
    modified = false;
    addRecent(path);
}

void SessionModel::newProject(const QString& untitledName)
{
    project = tSetUp::defaults();
    // An untitled project has a non-empty path too, so the path alone doesn't tell whether a file
    // exists.
    projectPath = untitledName;
    untitled = true;
    modified = false;
}

void SessionModel::closedProject()
{
    project = tSetUp::defaults();
    projectPath.clear();
    untitled = false;
    modified = false;
}

} // namespace kvrl::test
