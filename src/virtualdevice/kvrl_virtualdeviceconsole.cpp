/*
 * Turns one line of text into an action on the virtual device or its port and returns a reply that
 * starts with ok or error. The line is split into words and tested against a chain of conditions,
 * each checking the command word and, where it takes arguments, their form. A branch that fits
 * acts and returns; a line that fits none reaches the error at the end. Device state is reached
 * through the port's withDevice(), while plugging and unplugging are asked of the port itself.
 */
#include "kvrl_virtualdeviceconsole.h"

#include "kvrl_virtualdeviceport.h"

#include <QList>

namespace kvrl
{

namespace
{

// Accepts exactly a command word and one number from 0 up. count is written even when the number
// is refused: abc leaves 0 and -5 leaves -5, so use it only after a true result.
bool parseCount(const QList<QByteArray>& words, int& count)
{
    if (words.size() != 2)
        return false;
    bool ok = false;
    count = words.at(1).toInt(&ok);
    return ok && count >= 0;
}

// Accepts only lower-case on or off, and leaves value untouched otherwise.
bool parseSwitch(const QList<QByteArray>& words, bool& value)
{
    if (words.size() != 2 || (words.at(1) != "on" && words.at(1) != "off"))
        return false;
    value = words.at(1) == "on";
    return true;
}

} // namespace

VirtualDeviceConsole::VirtualDeviceConsole(VirtualDevicePort& port) : _port(port) {}

// This text is written by hand and not derived from execute(), so a branch added or changed there
// needs the same change here.
QByteArray VirtualDeviceConsole::help()
{
    return "commands: unplug | plug | button | junk N | drop N [after M] | corrupt | skip N | mute | speak | "
           "identity basic|logger|multi|kx410-basic|kx410-logger|wrong|mute | idn TEXT | crlf on|off | "
           "blocks N | pace real|fast | faults SEED [SPACING] | faults off | faults | first-index 0|1 | signal sine|hashes | log-speed N | storage PATH | "
           "status | help | quit";
}

QByteArray VirtualDeviceConsole::execute(const QByteArray& line)
{
    const QByteArray text = line.trimmed();
    // Runs of blanks count as one separator for the words, while text keeps its inner spacing for
    // arguments taken whole. An empty line yields an empty command, answered near the end.
    const QList<QByteArray> words = text.simplified().split(' ');
    const QByteArray command = words.value(0);
    int count = 0;
    bool on = false;

    // This command, like unplug, plug, button and help, ignores further words.
    if (command == "status")
    {
        const QByteArray device = _port.withDevice([](VirtualDevice& d) { return d.status(); });
        // A dash stands in for the name while unplugged, so the port key still has a value.
        const QByteArray port = _port.isPlugged() ? _port.portName().toUtf8() : QByteArray("-");
        return "ok port=" + port + " host=" + (_port.isHostConnected() ? "open" : "closed") + " " + device;
    }
    if (command == "unplug")
        return _port.unplug() ? "ok unplugged" : "error: " + _port.errorString().toUtf8();
    if (command == "plug")
        return _port.plug() ? "ok plugged " + _port.portName().toUtf8()
                            : "error: " + _port.errorString().toUtf8();
    if (command == "button")
    {
        _port.withDevice([](VirtualDevice& d) { d.pressButton(); });
        return "ok button pressed";
    }
    if (command == "junk" && parseCount(words, count))
    {
        _port.withDevice([count](VirtualDevice& d) { d.sendJunk(count); });
        return "ok " + QByteArray::number(count) + " junk bytes";
    }
    if (command == "drop" && parseCount(words, count))
    {
        _port.withDevice([count](VirtualDevice& d) { d.dropNext(count); });
        return "ok dropping the next " + QByteArray::number(count) + " bytes";
    }
    int after = 0;
    // The four words are checked as two pairs: drop 4 after 10 parses as drop 4 and as after 10.
    // The plain form above has already refused this line for its word count.
    if (command == "drop" && words.size() == 4 && words.at(2) == "after" &&
        parseCount(words.mid(0, 2), count) && parseCount(words.mid(2, 2), after))
    {
        _port.withDevice([count, after](VirtualDevice& d) { d.dropNext(count, after); });
        return "ok dropping " + QByteArray::number(count) + " bytes after the next " +
               QByteArray::number(after);
    }
    if (command == "skip" && parseCount(words, count))
    {
        _port.withDevice([count](VirtualDevice& d) { d.stream().skipIndices(static_cast<uint32_t>(count)); });
        return "ok skipping " + QByteArray::number(count) + " sample indices";
    }
    if (command == "signal" && words.size() == 2 && (words.at(1) == "sine" || words.at(1) == "hashes"))
    {
        const VirtualStream::tSignal signal =
            words.at(1) == "sine" ? VirtualStream::SignalSine : VirtualStream::SignalHashes;
        _port.withDevice([signal](VirtualDevice& d) { d.stream().setSignal(signal); });
        return "ok signal " + words.at(1);
    }
    // The three uses of faults are told apart by word count and by the word off: alone it reports,
    // with off it stops, and with a number it starts.
    if (command == "faults" && words.size() == 1)
        return "ok faults " + _port.withDevice([](VirtualDevice& d) { return d.stream().faults().summary(); });
    if (command == "faults" && words.size() == 2 && words.at(1) == "off")
    {
        _port.withDevice([](VirtualDevice& d) { d.stream().faults().stop(); });
        return "ok faults off";
    }
    int spacing = 10000;
    // The overlapping pairs reuse parseCount(): faults 7 500 is read as faults 7 for the seed and
    // 7 500 for the spacing. With two words the spacing is never parsed and stays at 10000. A
    // spacing below 2 is refused.
    if (command == "faults" && (words.size() == 2 || words.size() == 3) && parseCount(words.mid(0, 2), count) &&
        (words.size() == 2 || (parseCount(words.mid(1, 2), spacing) && spacing >= 2)))
    {
        _port.withDevice([count, spacing](VirtualDevice& d)
                         { d.stream().faults().start(static_cast<uint32_t>(count), static_cast<uint32_t>(spacing)); });
        return "ok faults seed " + QByteArray::number(count) + " spacing " + QByteArray::number(spacing);
    }
    if (command == "corrupt" && words.size() == 1)
    {
        _port.withDevice([](VirtualDevice& d) { d.corruptNextBlockHeader(); });
        return "ok next block header corrupted";
    }
    if ((command == "mute" || command == "speak") && words.size() == 1)
    {
        const bool mute = command == "mute";
        _port.withDevice([mute](VirtualDevice& d) { d.setMute(mute); });
        return mute ? "ok mute" : "ok speaking";
    }
    if (command == "identity" && words.size() == 2)
    {
        VirtualDevice::tIdentity identity = VirtualDevice::IdentityBasic;
        // Reports its own error instead of falling through. The name custom is refused here as
        // well, since it has no table entry; idn is the way to set a text of one's own.
        if (!VirtualDevice::identityFromName(words.at(1), identity))
            return "error: unknown identity " + words.at(1);
        _port.withDevice([identity](VirtualDevice& d) { d.setIdentity(identity); });
        return "ok identity " + words.at(1);
    }
    if (command == "idn" && words.size() > 1)
    {
        // Taken from text and not from words, so that several blanks within the identification
        // survive.
        const QByteArray idn = text.mid(text.indexOf(' ') + 1).trimmed();
        _port.withDevice([&idn](VirtualDevice& d) { d.setIdentityText(idn); });
        return "ok idn " + idn;
    }
    if (command == "crlf" && parseSwitch(words, on))
    {
        _port.withDevice([on](VirtualDevice& d) { d.setCrLf(on); });
        return on ? "ok crlf on" : "ok crlf off";
    }
    // Zero passes this check and is handed to the stream as it is.
    if (command == "blocks" && parseCount(words, count))
    {
        _port.withDevice([count](VirtualDevice& d)
                         { d.stream().setBlockBytes(static_cast<uint32_t>(count)); });
        return "ok blocks " + QByteArray::number(count);
    }
    if (command == "pace" && words.size() == 2 && (words.at(1) == "real" || words.at(1) == "fast"))
    {
        const bool realTime = words.at(1) == "real";
        _port.withDevice([realTime](VirtualDevice& d) { d.stream().setRealTime(realTime); });
        return "ok pace " + words.at(1);
    }
    // Only 0 and 1 are accepted; a higher number falls through to the error at the end.
    if (command == "first-index" && parseCount(words, count) && count <= 1)
    {
        _port.withDevice([count](VirtualDevice& d)
                         { d.stream().setFirstIndex(static_cast<uint32_t>(count)); });
        return "ok first-index " + QByteArray::number(count);
    }
    // A speed of zero is refused here, before it can reach the logger.
    if (command == "log-speed" && parseCount(words, count) && count > 0)
    {
        _port.withDevice([count](VirtualDevice& d) { d.logger().setSpeedUp(static_cast<uint32_t>(count)); });
        return "ok log-speed " + QByteArray::number(count);
    }
    if (command == "storage" && words.size() > 1)
    {
        // The whole rest of the line is the path, so it may contain blanks and needs no quotes.
        const QByteArray path = text.mid(text.indexOf(' ') + 1).trimmed();
        QString error;
        // The lambda fills error through the captured reference, and its result comes back through
        // withDevice(), so both can be used for the reply.
        const bool ok = _port.withDevice(
            [&](VirtualDevice& d) { return d.logger().setStorageFile(QString::fromUtf8(path), &error); });
        return ok ? "ok storage " + path : "error: " + error.toUtf8();
    }
    if (command == "help")
        return "ok " + help();
    if (command.isEmpty())
        return "error: empty command";
    // Known commands with missing or unfit arguments end here too: junk -1 is answered as an
    // unknown command with the full text quoted.
    return "error: unknown command '" + text + "', try help";
}

} // namespace kvrl
