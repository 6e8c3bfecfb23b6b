/*
 * Plays the device's end of the line in both directions. Incoming bytes pass one at a time through
 * a small state machine that collects either a text line, run against the command table, or a
 * definite-length block, handed to the logger and the block handler. Answers, raw bytes, junk,
 * stream blocks and read-out data leave through emitBytes(), which applies mute and drops before
 * they reach the buffer that takeOutput() empties. No clock is read here: handlers and delays use
 * the time last passed to receive() or takeOutput(), so both need times from the same clock.
 */
#include "kvrl_virtualdevice.h"

#include <algorithm>

namespace kvrl
{

namespace
{

// Limits for the record of what the host sent: entries in each list, and raw bytes.
const int keptRecords = 500;
const int keptBytes = 65536;

// Ties an identity to its console name and its *IDN? text. IdentityCustom has no row, so the
// lookups below fall back for it: the name becomes custom and the text empty.
struct tIdentityEntry
{
    VirtualDevice::tIdentity identity;
    const char* name;
    const char* text;
};

const tIdentityEntry identities[] = {
    {VirtualDevice::IdentityBasic, "basic", "zelquarin, kx520-8-basic, 20510042, 2.3.1"},
    {VirtualDevice::IdentityLogger, "logger", "zelquarin, kx520-8-logger, 20510043, 2.3.1"},
    {VirtualDevice::IdentityMulti, "multi", "zelquarin, kx520-multi, 20510044, 2.3.1"},
    {VirtualDevice::IdentityOldBasic, "kx410-basic", "VDX, kx410-8-basic, 10410007, 1.4.0"},
    {VirtualDevice::IdentityOldLogger, "kx410-logger", "VDX, kx410-8-logger, 10410008, 1.4.0"},
    {VirtualDevice::IdentityWrong, "wrong", "Meridian Instruments, MX-200 DMM, 4711, 1.0"},
    {VirtualDevice::IdentityMute, "mute", "zelquarin, kx520-8-basic, 20510045, 2.3.1"},
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

QByteArray yesNo(bool value)
{
    return value ? "yes" : "no";
}

// "CONFigure" gives the short form "CONF" and the long form "CONFIGURE".
void splitNode(const QByteArray& node, QByteArray& shortForm, QByteArray& longForm)
{
    shortForm.clear();
    // The first lower-case letter ends the short form. A node without one, such as *IDN, gets *idn
    // as both forms.
    for (char c : node)
    {
        if (c >= 'a' && c <= 'z')
            break;
        shortForm.append(c);
    }
    shortForm = shortForm.toLower();
    longForm = node.toLower();
}

// Blanks around the number are allowed. Empty, negative or non-numeric text fails and leaves value
// as it was.
bool parseUnsigned(const QByteArray& text, uint32_t& value)
{
    bool ok = false;
    const uint32_t parsed = text.trimmed().toUInt(&ok);
    if (ok)
        value = parsed;
    return ok;
}

} // namespace

QByteArray VirtualDevice::identityName(tIdentity identity)
{
    for (const tIdentityEntry& entry : identities)
    {
        if (entry.identity == identity)
            return entry.name;
    }
    return "custom";
}

bool VirtualDevice::identityFromName(const QByteArray& name, tIdentity& identity)
{
    for (const tIdentityEntry& entry : identities)
    {
        if (name == entry.name)
        {
            identity = entry.identity;
            return true;
        }
    }
    return false;
}

QByteArray VirtualDevice::identityText(tIdentity identity)
{
    for (const tIdentityEntry& entry : identities)
    {
        if (entry.identity == identity)
            return entry.text;
    }
    return QByteArray();
}

VirtualDevice::VirtualDevice()
{
    setIdentity(IdentityBasic);
    addStandardCommands();
}

void VirtualDevice::addStandardCommands()
{
    addCommand("*IDN?",
               [this](const QByteArray&)
               {
                   // This identity leaves only *IDN? unanswered; the separate mute switch, tested
                   // in emitBytes(), silences all output.
                   if (_identity != IdentityMute)
                       answer(_identification);
               });
    addCommand("*RST",
               [this](const QByteArray&)
               {
                   _stream.stop();
                   _logger.stopReadout();
               });
    addCommand("*OPC?", [this](const QByteArray&) { answer("1"); });
    addCommand("*CLS", [](const QByteArray&) {});
    addCommand("CONFigure:SCAn:RATe",
               [this](const QByteArray& argument)
               {
                   uint32_t rate = 0;
                   if (parseUnsigned(argument, rate))
                       _stream.setRate(rate);
               });
    addCommand("CONFigure:SCAn:LISt",
               [this](const QByteArray& argument)
               {
                   std::vector<unsigned> channels;
                   const QByteArray list = argument.trimmed();
                   if (!list.isEmpty())
                   {
                       // One bad item abandons the whole list, so 0,1,x leaves the previous
                       // channels set. An empty argument skips this loop and sets an empty list.
                       for (const QByteArray& item : list.split(','))
                       {
                           uint32_t channel = 0;
                           if (!parseUnsigned(item, channel))
                               return;
                           channels.push_back(channel);
                       }
                   }
                   _stream.setChannels(channels);
               });
    addCommand("CONFigure:SCAn:GAIn",
               [this](const QByteArray& argument)
               {
                   const QList<QByteArray> items = argument.split(',');
                   uint32_t channel = 0;
                   uint32_t gain = 0;
                   // Both numbers must parse before anything is set: 3,10 asks for gain 10 on
                   // channel 3, while 3 alone or 3,10,1 is ignored.
                   if (items.size() == 2 && parseUnsigned(items.at(0), channel) &&
                       parseUnsigned(items.at(1), gain))
                       _stream.setGain(channel, gain);
               });
    addCommand("INITiate", [this](const QByteArray&) { _stream.start(_nowMs); });
    addCommand("ABORt",
               [this](const QByteArray&)
               {
                   _stream.stop();
                   _logger.abort(_nowMs);
                   _logger.stopReadout();
               });
    addLoggerCommands();
}

// Turns a trailing question mark into the query flag and stores the nodes in lower case, which is
// why matches() lowers the header too. shortNodes and longNodes are filled together and stay equal
// in length.
void VirtualDevice::addCommand(const QByteArray& pattern, tCommandHandler handler)
{
    tCommand command;
    QByteArray text = pattern;
    command.query = text.endsWith('?');
    if (command.query)
        text.chop(1);
    for (const QByteArray& node : text.split(':'))
    {
        QByteArray shortForm;
        QByteArray longForm;
        splitNode(node, shortForm, longForm);
        command.shortNodes.push_back(shortForm);
        command.longNodes.push_back(longForm);
    }
    command.handler = std::move(handler);

    // The long forms and the query flag together identify a command. Adding the same pair again
    // replaces the entry in place, so a standard command can be overridden.
    for (tCommand& existing : _commands)
    {
        if (existing.longNodes == command.longNodes && existing.query == command.query)
        {
            existing = command;
            return;
        }
    }
    _commands.push_back(command);
}

// Each node is compared by itself, so forms may be mixed: conf:scan:rat fits CONFigure:SCAn:RATe,
// but confi:scan:rat does not, since a node must be exactly one of its two forms.
bool VirtualDevice::matches(const tCommand& command, const QByteArray& header) const
{
    QByteArray text = header.toLower();
    const bool query = text.endsWith('?');
    if (query != command.query)
        return false;
    if (query)
        text.chop(1);
    const QList<QByteArray> nodes = text.split(':');
    // Equal counts keep the indexing below in range. A leading colon adds an empty node and so
    // prevents a match.
    if (static_cast<size_t>(nodes.size()) != command.longNodes.size())
        return false;
    for (int i = 0; i < nodes.size(); ++i)
    {
        const size_t n = static_cast<size_t>(i);
        if (nodes.at(i) != command.shortNodes[n] && nodes.at(i) != command.longNodes[n])
            return false;
    }
    return true;
}

void VirtualDevice::receive(const QByteArray& bytes, int64_t nowMs)
{
    // Must be set before the bytes are processed, because the handlers they trigger pass this time
    // on to the stream and the logger.
    _nowMs = nowMs;
    _receivedBytes.append(bytes);
    // The oldest bytes go first: with 70000 held, the first 4464 are removed.
    if (_receivedBytes.size() > keptBytes)
        _receivedBytes.remove(0, _receivedBytes.size() - keptBytes);
    for (char c : bytes)
        receiveByte(c);
}

void VirtualDevice::receiveByte(char c)
{
    if (_inBlock)
    {
        receiveBlockByte(c);
        return;
    }
    // Only the first character of a line can open a block; a '#' further on is ordinary text. The
    // remaining count of -1 marks that the length is not known yet.
    if (c == '#' && _line.isEmpty())
    {
        _inBlock = true;
        _blockHeader.clear();
        _blockPayload.clear();
        _blockRemaining = -1;
        return;
    }
    if (c != '\n')
    {
        _line.append(c);
        return;
    }
    if (_line.endsWith('\r'))
        _line.chop(1);
    const QByteArray line = _line;
    _line.clear();
    // Empty lines are skipped, which also swallows a line end sent after a block.
    if (!line.isEmpty())
        execute(line);
}

// Collects the length first, then the payload. For #15hello the digit count is 1, so the header is
// complete as 15, five bytes remain, and the final o delivers hello.
void VirtualDevice::receiveBlockByte(char c)
{
    if (_blockRemaining < 0)
    {
        // Header: the digit count, then that many length digits.
        if (!isDigit(c))
        {
            // Not a block after all; the bytes become an ordinary line.
            _inBlock = false;
            // The '#' was not stored when the block began, so it is put back in front. With
            // _inBlock already cleared, receiveByte() treats c as line text or as the line end.
            _line = '#' + _blockHeader;
            receiveByte(c);
            return;
        }
        _blockHeader.append(c);
        const int digits = _blockHeader.at(0) - '0';
        if (_blockHeader.size() < digits + 1)
            return;
        // A digit count of 0 has no length digits: #0 is complete at once and delivers an empty
        // payload.
        _blockRemaining = digits == 0 ? 0 : _blockHeader.mid(1).toLongLong();
    }
    else
    {
        _blockPayload.append(c);
        --_blockRemaining;
    }
    if (_blockRemaining > 0)
        return;

    // Leaves block mode before the payload is handed on, so the next byte starts a fresh line. The
    // logger gets the payload first, then the optional handler.
    _inBlock = false;
    keepLatest(_receivedBlocks, _blockPayload);
    _logger.receiveBlock(_blockPayload);
    if (_blockHandler)
        _blockHandler(_blockPayload);
}

void VirtualDevice::execute(const QByteArray& line)
{
    keepLatest(_receivedCommands, line);
    // An announced preamble is meant for the block that directly follows. Cancelling before the
    // handler runs lets DIGitize:PREamble:WR make a new announcement, while another command line
    // sent in between withdraws it. Blocks do not come through here.
    _logger.cancelAnnouncement();
    const int blank = line.indexOf(' ');
    const QByteArray header = blank < 0 ? line : line.left(blank);
    const QByteArray argument = blank < 0 ? QByteArray() : line.mid(blank + 1);
    // The first match wins and ends the search; a line without a match has no effect beyond its
    // record and the cancelled announcement.
    for (const tCommand& command : _commands)
    {
        if (matches(command, header))
        {
            command.handler(argument);
            return;
        }
    }
}

void VirtualDevice::answer(const QByteArray& text)
{
    emitBytes(text + _lineEnd);
}

void VirtualDevice::sendRaw(const QByteArray& bytes, int64_t delayMs)
{
    if (delayMs <= 0)
    {
        emitBytes(bytes);
        return;
    }
    // The delay counts from the last time the device was given. At 1000 with a delay of 50, the
    // bytes wait for the first takeOutput() at 1050 or later.
    _delayed.push_back({_nowMs + delayMs, bytes});
}

void VirtualDevice::emitBytes(const QByteArray& bytes)
{
    // Muted bytes are discarded, not held back, and do not use up a pending drop.
    if (_mute)
        return;
    if (_dropCount == 0)
    {
        _output.append(bytes);
        return;
    }
    // With _dropAfter 3 and _dropCount 4, ten bytes lose bytes 3 to 6. If only five arrive, three
    // pass and two are lost, and the remaining two are taken from the start of the next output.
    const int64_t passed = std::min<int64_t>(_dropAfter, bytes.size());
    _dropAfter -= passed;
    const int64_t dropped = std::min<int64_t>(_dropCount, bytes.size() - passed);
    _dropCount -= dropped;
    _output.append(bytes.left(static_cast<int>(passed)));
    _output.append(bytes.mid(static_cast<int>(passed + dropped)));
}

void VirtualDevice::dropNext(int count, int after)
{
    if (count <= 0)
        return;
    // A drop still waiting keeps its place; this one follows it.
    if (_dropCount == 0)
        _dropAfter = after > 0 ? after : 0;
    _dropCount += count;
}

// Hands over immediate output first, then delayed bytes now due, then new stream and read-out
// data. Calling it moves the device's time forward and empties the buffer.
QByteArray VirtualDevice::takeOutput(int64_t nowMs, size_t budget)
{
    _nowMs = nowMs;
    // Delayed bytes in the order they fall due; equal times keep their order.
    std::stable_sort(_delayed.begin(), _delayed.end(),
                     [](const tDelayed& a, const tDelayed& b) { return a.dueMs < b.dueMs; });
    size_t due = 0;
    while (due < _delayed.size() && _delayed[due].dueMs <= nowMs)
        emitBytes(_delayed[due++].bytes);
    // Entries that fell due are removed even when mute swallowed their bytes.
    _delayed.erase(_delayed.begin(), _delayed.begin() + static_cast<std::ptrdiff_t>(due));

    QByteArray blocks;
    _stream.produce(nowMs, budget, blocks);
    _logger.produceReadout(budget, _lineEnd, blocks);
    // Sent through emitBytes() like the rest, so a pending drop can cut into the middle of a
    // block.
    if (!blocks.isEmpty())
        emitBytes(blocks);

    QByteArray output;
    output.swap(_output);
    return output;
}

void VirtualDevice::setIdentity(tIdentity identity)
{
    _identity = identity;
    // IdentityCustom has no text of its own and keeps the one already set.
    if (identity != IdentityCustom)
        _identification = identityText(identity);
}

void VirtualDevice::setIdentityText(const QByteArray& text)
{
    _identity = IdentityCustom;
    _identification = text;
}

void VirtualDevice::setCrLf(bool crlf)
{
    _lineEnd = crlf ? "\r\n" : "\n";
    // The stream writes its own line ends into its blocks and must be told, or answers and blocks
    // would end differently.
    _stream.setLineEnd(_lineEnd);
}

// Junk never contains '#', so that it cannot be taken for the start of a block.
void VirtualDevice::sendJunk(int count)
{
    QByteArray junk;
    while (junk.size() < count)
    {
        // The seed carries over between calls, so repeated calls continue one repeatable sequence.
        // A skipped '#' is not counted, and the result still has exactly count bytes.
        _junkSeed = _junkSeed * 1664525u + 1013904223u;
        const char c = static_cast<char>(_junkSeed >> 24);
        if (c != '#')
            junk.append(c);
    }
    emitBytes(junk);
}

void VirtualDevice::pressButton()
{
    _logger.pressButton(_nowMs);
}

// Also forgets a half-received line or block, so the next byte starts a new line, and any pending
// drop. Mute, line end, commands and the record of received data stay.
void VirtualDevice::powerCycle()
{
    _stream.resetSettings();
    _line.clear();
    _inBlock = false;
    _output.clear();
    _delayed.clear();
    _dropCount = 0;
    _dropAfter = 0;
    _logger.stopReadout();
}

void VirtualDevice::clearReceived()
{
    _receivedCommands.clear();
    _receivedBlocks.clear();
    _receivedBytes.clear();
}

void VirtualDevice::keepLatest(QList<QByteArray>& list, const QByteArray& entry)
{
    list.append(entry);
    while (list.size() > keptRecords)
        list.removeFirst();
}

// The logger's part is as of the last time given to the device. Gains are listed for every
// channel, scanned or not.
QByteArray VirtualDevice::status()
{
    QByteArray channels;
    for (unsigned channel : _stream.channels())
        channels += (channels.isEmpty() ? "" : ",") + QByteArray::number(channel);
    QByteArray gains;
    for (unsigned channel = 0; channel < VirtualStream::channelCount; ++channel)
        gains += (channel == 0 ? "" : ",") + QByteArray::number(_stream.gain(channel));

    QByteArray text = "identity=" + identityName(_identity) + " idn=\"" + _identification + "\"";
    text += " mute=" + yesNo(_mute) + " crlf=" + yesNo(isCrLf());
    text += " streaming=" + yesNo(_stream.isRunning()) + " rate=" + QByteArray::number(_stream.rate());
    text += " channels=" + channels + " gains=" + gains;
    text += " blocks=" + QByteArray::number(_stream.blockBytes());
    text += QByteArray(" pace=") + (_stream.isRealTime() ? "real" : "fast");
    text += QByteArray(" signal=") + (_stream.signal() == VirtualStream::SignalHashes ? "hashes" : "sine");
    text += " next-index=" + QByteArray::number(_stream.nextIndex());
    text += " " + _logger.status(_nowMs);
    return text;
}

} // namespace kvrl
