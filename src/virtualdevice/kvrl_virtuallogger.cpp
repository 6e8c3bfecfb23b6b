/*
 * Simulates a data logger whose frames exist only as a count worked out from elapsed time.
 * digitize fixes the frame layout and either starts logging or arms for the button; from then on
 * advance turns the caller's clock into a frame count whenever one is needed. A read-out takes the
 * count at its start and makes the words anew, block by block, as the line has room. Changes made
 * by commands are written to the storage file, if one is set, and load restores them, including
 * logging that was under way.
 */
#include "kvrl_virtuallogger.h"

#include "kvrl_virtualstream.h"

#include <QFile>
#include <QList>
#include <QSaveFile>

#include <algorithm>

namespace kvrl
{

namespace
{

// load compares the first line with this exactly, so changing the text makes existing storage
// files unreadable.
const QByteArray storageMagic = "kavrel virtual logger storage 1";

QByteArray yesNo(bool value)
{
    return value ? "yes" : "no";
}

// An empty list gives empty text, which parseNumbers turns back into an empty list.
QByteArray joinNumbers(const std::vector<unsigned>& numbers)
{
    QByteArray text;
    for (unsigned n : numbers)
        text += (text.isEmpty() ? "" : ",") + QByteArray::number(n);
    return text;
}

bool parseNumbers(const QByteArray& text, std::vector<unsigned>& numbers)
{
    numbers.clear();
    if (text.isEmpty())
        return true;
    for (const QByteArray& item : text.split(','))
    {
        bool ok = false;
        // An empty item fails to convert, so "0,,2" is refused. On failure the list keeps what was
        // parsed so far, and the caller must discard it.
        numbers.push_back(item.toUInt(&ok));
        if (!ok)
            return false;
    }
    return true;
}

// Writes the low byte first whatever the byte order of the machine, 0x01020304 as 04 03 02 01, and
// moves the caller's pointer on by four. The caller provides the room.
void appendWord(char*& p, uint32_t word)
{
    *p++ = static_cast<char>(word & 0xff);
    *p++ = static_cast<char>((word >> 8) & 0xff);
    *p++ = static_cast<char>((word >> 16) & 0xff);
    *p++ = static_cast<char>((word >> 24) & 0xff);
}

} // namespace

VirtualLogger::~VirtualLogger()
{
    // Frames logged since the last change are counted only now.
    if (!_storagePath.isEmpty() && _logging)
        save();
}

bool VirtualLogger::setStorageFile(const QString& path, QString* error)
{
    // Set before the outcome is known because load and save both work on _storagePath; on failure
    // it is emptied again, which turns later saves into no-ops.
    _storagePath = path;
    if (QFile::exists(path))
        return load(error);
    if (save())
        return true;
    if (error)
        *error = QStringLiteral("cannot write the logger storage: ") + path;
    _storagePath.clear();
    return false;
}

void VirtualLogger::announcePreamble(uint32_t length)
{
    // The old preamble goes with the announcement, not with the block, so it stays gone even if
    // the block never comes.
    _preamble.clear();
    _announced = true;
    _announcedLength = length;
    save();
}

bool VirtualLogger::receiveBlock(const QByteArray& payload)
{
    if (!_announced)
        return false;
    // The first block uses up the announcement, whether it fits or not. After an announcement of
    // 100 bytes, a block of 99 is refused, and so is a correct one sent after it without a new
    // announcement. An announced length of 0 accepts no block and merely deletes the preamble.
    _announced = false;
    if (static_cast<uint32_t>(payload.size()) != _announcedLength || payload.isEmpty())
        return false;
    _preamble = payload;
    save();
    return true;
}

bool VirtualLogger::setTriggerSource(uint32_t source)
{
    if (source != TriggerImmediate && source != TriggerButton)
        return false;
    // Looked at only by the next digitize; a logger that is already armed stays armed.
    _triggerSource = source;
    save();
    return true;
}

void VirtualLogger::digitize(const VirtualStream& settings, int64_t nowMs)
{
    // The layout describes the frames being recorded, so it must not change under a running or
    // armed recording; the host has to abort first.
    if (_logging || _armed)
        return;
    // Copied rather than referred to, so later changes of the converter settings do not alter what
    // the stored frames read back as. An armed logger, too, records with the settings from the
    // time of arming.
    _layout.rate = settings.rate();
    _layout.channels = settings.channels();
    for (unsigned channel = 0; channel < VirtualStream::channelCount; ++channel)
        _layout.gains[channel] = settings.gain(channel);
    // A new recording replaces the frames of the last one.
    _frames = 0;
    if (_triggerSource == TriggerButton)
    {
        _armed = true;
        save();
        return;
    }
    startLogging(nowMs);
}

void VirtualLogger::pressButton(int64_t nowMs)
{
    if (!_armed)
        return;
    _armed = false;
    startLogging(nowMs);
}

void VirtualLogger::startLogging(int64_t nowMs)
{
    _logging = true;
    _frames = 0;
    _framesAtStart = 0;
    // advance counts from this moment with _framesAtStart as its base, so both are set together.
    _logStartMs = nowMs;
    _resumePending = false;
    save();
}

void VirtualLogger::abort(int64_t nowMs)
{
    if (!_logging && !_armed)
        return;
    // Has to come before _logging is cleared, because advance does nothing once logging is off and
    // the frames since the last call would be lost.
    advance(nowMs);
    _logging = false;
    _armed = false;
    save();
}

void VirtualLogger::erase()
{
    if (_logging)
        return;
    // Also disarms and ends a running read-out, whose frames no longer exist. Layout and trigger
    // source are kept.
    _armed = false;
    _frames = 0;
    _preamble.clear();
    _announced = false;
    stopReadout();
    save();
}

uint64_t VirtualLogger::frameCount(int64_t nowMs)
{
    advance(nowMs);
    return _frames;
}

void VirtualLogger::advance(int64_t nowMs)
{
    if (!_logging)
        return;
    // Start times of an earlier run mean nothing on this run's clock, so logging restored from the
    // file restarts at the first time it is given. The time in between adds no frames.
    if (_resumePending)
    {
        _resumePending = false;
        _framesAtStart = _frames;
        _logStartMs = nowMs;
    }
    // A time before the start counts as zero; cast to unsigned, a negative one would become a huge
    // count.
    const int64_t elapsed = std::max<int64_t>(0, nowMs - _logStartMs);
    // Worked out from the start each time instead of adding to the last count, so rounding losses
    // do not pile up. At rate 1000 and speed-up 10, 250 ms give 250 * 1000 * 10 / 1000 = 2500
    // frames on top of the base.
    const uint64_t due = _framesAtStart + static_cast<uint64_t>(elapsed) * _layout.rate * _speedUp / 1000;
    // A full storage only holds the count; _logging stays set until abort or store.
    _frames = std::min(due, _capacity);
}

void VirtualLogger::startReadout(int64_t nowMs)
{
    advance(nowMs);
    _readoutActive = true;
    _readoutNext = 0;
    // Fixed here, so a read-out during logging ends with the frames stored now and leaves out
    // those logged while it runs.
    _readoutEnd = _frames;
    _readoutPayload.clear();
}

void VirtualLogger::stopReadout()
{
    _readoutActive = false;
    _readoutPayload.clear();
}

void VirtualLogger::appendFrame(uint64_t frame, QByteArray& out) const
{
    const int size = out.size();
    // Grown before the pointer is taken, since resizing may move the data. With two channels a
    // frame takes 4 * (1 + 2) = 12 bytes.
    out.resize(size + static_cast<int>(frameBytes()));
    char* p = out.data() + size;
    // Frame 0 carries index 1, and the same index goes into sampleWord, so a frame's words depend
    // only on its position and the layout.
    const uint32_t index = static_cast<uint32_t>(firstIndex + frame);
    appendWord(p, index);
    for (unsigned channel : _layout.channels)
    {
        const uint32_t gain = channel < _layout.gains.size() ? _layout.gains[channel] : 1;
        appendWord(p, static_cast<uint32_t>(VirtualStream::sampleWord(index, channel, _layout.rate, gain)));
    }
}

QByteArray VirtualLogger::frames(uint64_t first, uint64_t count) const
{
    QByteArray out;
    out.reserve(static_cast<int>(count * frameBytes()));
    // The range is not checked against the stored count; the caller has to keep within it.
    for (uint64_t frame = first; frame < first + count; ++frame)
        appendFrame(frame, out);
    return out;
}

void VirtualLogger::produceReadout(size_t budget, const QByteArray& lineEnd, QByteArray& out)
{
    if (!_readoutActive)
        return;
    const int blockBytes = static_cast<int>(_blockBytes);
    size_t made = 0;
    // Tested before each block, so the last block may overshoot the budget, while a budget of 0
    // makes none.
    while (made < budget)
    {
        // Fills up to at least one block. With 12-byte frames and 8192-byte blocks, 683 frames
        // make 8196 bytes, and the 4 left over open the next block.
        while (_readoutPayload.size() < blockBytes && _readoutNext < _readoutEnd)
            appendFrame(_readoutNext++, _readoutPayload);
        if (_readoutPayload.isEmpty())
            break;
        // Blocks have a fixed size and cut frames anywhere; the last one
        // carries what is left.
        const int payload = std::min(_readoutPayload.size(), blockBytes);
        const QByteArray length = QByteArray::number(payload);
        out.append('#');
        // The digit tells how many digits the length has: a payload of 8192 bytes starts with
        // "#48192".
        out.append(static_cast<char>('0' + length.size()));
        out.append(length);
        out.append(_readoutPayload.constData(), payload);
        out.append(lineEnd);
        _readoutPayload.remove(0, payload);
        made += static_cast<size_t>(payload + 2 + length.size() + lineEnd.size());
    }
    // Ends the read-out in the same call that makes its last block. With no stored frames it ends
    // here without having sent anything.
    if (_readoutPayload.isEmpty() && _readoutNext >= _readoutEnd)
        _readoutActive = false;
}

void VirtualLogger::store(const QByteArray& preamble, const tLayout& layout, uint64_t frameCount)
{
    _preamble = preamble;
    _announced = false;
    _layout = layout;
    // Ends any recording, since an advance while logging would replace the given count with one
    // derived from the clock.
    _logging = false;
    _armed = false;
    _frames = std::min(frameCount, _capacity);
    save();
}

QByteArray VirtualLogger::status(int64_t nowMs)
{
    QByteArray gains;
    for (uint32_t gain : _layout.gains)
        gains += (gains.isEmpty() ? "" : ",") + QByteArray::number(gain);
    QByteArray text = "logging=" + yesNo(_logging) + " armed=" + yesNo(_armed);
    text += " trigger=" + QByteArray::number(_triggerSource);
    text += " preamble-bytes=" + QByteArray::number(_preamble.size());
    // frameCount advances first, so the figure is current at nowMs even if nothing has asked for
    // it lately.
    text += " logged-frames=" + QByteArray::number(static_cast<qulonglong>(frameCount(nowMs)));
    text += " logged-rate=" + QByteArray::number(_layout.rate);
    text += " logged-channels=" + joinNumbers(_layout.channels);
    text += " log-speed=" + QByteArray::number(_speedUp);
    text += " storage=" + (_storagePath.isEmpty() ? QByteArray("-") : _storagePath.toUtf8());
    return text;
}

// The storage file is text, one "key=value" a line after the first; the
// preamble, which holds line feeds and ends in a zero byte, is kept in
// base64. Frames are kept as their count.
bool VirtualLogger::save()
{
    // Without a file there is nothing to do; the commands ignore the result, and only
    // setStorageFile acts on it.
    if (_storagePath.isEmpty())
        return false;
    QByteArray gains;
    for (uint32_t gain : _layout.gains)
        gains += (gains.isEmpty() ? "" : ",") + QByteArray::number(gain);
    QByteArray text = storageMagic + '\n';
    text += "rate=" + QByteArray::number(_layout.rate) + '\n';
    text += "channels=" + joinNumbers(_layout.channels) + '\n';
    text += "gains=" + gains + '\n';
    // The count as of the last advance; save is given no time and cannot bring it up to date.
    text += "frames=" + QByteArray::number(static_cast<qulonglong>(_frames)) + '\n';
    text += "trigger=" + QByteArray::number(_triggerSource) + '\n';
    text += "logging=" + QByteArray(_logging ? "1" : "0") + '\n';
    text += "armed=" + QByteArray(_armed ? "1" : "0") + '\n';
    text += "preamble=" + _preamble.toBase64() + '\n';

    QSaveFile file(_storagePath);
    // QSaveFile replaces the old file only on commit, so a failed or short write leaves the
    // earlier storage intact.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

bool VirtualLogger::load(QString* error)
{
    auto fail = [&](const QString& text)
    {
        if (error)
            *error = text + QStringLiteral(": ") + _storagePath;
        // A file that is not understood is left as it is.
        _storagePath.clear();
        return false;
    };
    QFile file(_storagePath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the logger storage"));
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.first() != storageMagic)
        return fail(QStringLiteral("not a logger storage file"));

    // Everything is parsed into locals first, so a bad line leaves the logger's state as it was. A
    // key missing from the file keeps the default given here.
    tLayout layout;
    uint64_t frames = 0;
    uint32_t trigger = TriggerImmediate;
    bool logging = false;
    bool armed = false;
    QByteArray preamble;
    for (int i = 1; i < lines.size(); ++i)
    {
        const QByteArray& line = lines.at(i);
        const int equals = line.indexOf('=');
        // Skips, among others, the empty piece after the final line feed. Unknown keys pass
        // without an error as well.
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals);
        // Split at the first equals sign only, so the padding at the end of the base64 preamble
        // stays in the value.
        const QByteArray value = line.mid(equals + 1);
        bool ok = true;
        std::vector<unsigned> numbers;
        if (key == "rate")
            layout.rate = value.toUInt(&ok);
        else if (key == "channels")
            ok = parseNumbers(value, layout.channels) &&
                 layout.channels.size() <= VirtualStream::channelCount &&
                 std::all_of(layout.channels.begin(), layout.channels.end(),
                             [](unsigned c) { return c < VirtualStream::channelCount; });
        else if (key == "gains")
        {
            // There must be exactly one gain for each entry of the array; a gain of 0 is read as
            // 1.
            ok = parseNumbers(value, numbers) && numbers.size() == layout.gains.size();
            for (size_t c = 0; ok && c < numbers.size(); ++c)
                layout.gains[c] = numbers[c] == 0 ? 1 : numbers[c];
        }
        else if (key == "frames")
            frames = value.toULongLong(&ok);
        else if (key == "trigger")
            trigger = value.toUInt(&ok);
        else if (key == "logging")
            logging = value == "1";
        else if (key == "armed")
            armed = value == "1";
        else if (key == "preamble")
            preamble = QByteArray::fromBase64(value);
        if (!ok || (key == "rate" && !VirtualStream::isValidRate(layout.rate)))
            return fail(QStringLiteral("invalid line ") + QString::number(i + 1) +
                        QStringLiteral(" in the logger storage"));
    }

    _layout = layout;
    // The present capacity applies, even if the file was written with a larger one.
    _frames = std::min(frames, _capacity);
    // A number other than the button's falls back to immediate instead of failing the load.
    _triggerSource = trigger == TriggerButton ? TriggerButton : TriggerImmediate;
    _logging = logging;
    // Logging and armed exclude each other; if the file claims both, logging wins.
    _armed = armed && !logging;
    _preamble = preamble;
    _announced = false;
    // A logger that was logging when the last run ended goes on from the
    // frames it had then.
    _resumePending = _logging;
    return true;
}

} // namespace kvrl
