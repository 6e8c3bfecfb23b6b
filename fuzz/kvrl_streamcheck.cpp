/*
 * Drives a StreamDecoder with generated blocks and verifies each frame it hands out against an
 * independent record of what was sent. A Source appends damaged or plain line bytes to one buffer
 * and the undamaged payload to another; Checker cuts the line bytes into chunks, decodes them,
 * takes frames after each chunk and compares them by position. The position comes from counting
 * delivered and lost frames, so the loss count is tested along with the data. After the given
 * steps, fault-free blocks and the end of the stream follow, and only then are the totals balanced
 * and the losses held against the fault account. The first failure ends the run and is returned as
 * text in the result.
 */
#include "kvrl_streamcheck.h"

#include "kvrl_samplering.h"
#include "kvrl_streamdecoder.h"
#include "virtualdevice/kvrl_streamfaults.h"
#include "virtualdevice/kvrl_virtualstream.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>

namespace kvrl::fuzz
{

namespace
{

// Indexed by channel and used by both sources, so channels 2 and 5 carry gains 2 and 4 whichever
// source makes the blocks.
const uint32_t gains[VirtualStream::channelCount] = {1, 1, 2, 1, 1, 4, 1, 1};

// Little-endian, put together byte by byte so that neither the host's byte order nor the alignment
// of the pointer matters: 01 02 00 00 gives 513.
uint32_t wordAt(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The inverse of wordAt: lowest byte first.
void appendWord(QByteArray& out, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((word >> (8 * i)) & 0xff));
}

// The payload of well-formed blocks, read independently of the decoder.
void appendPayloads(const QByteArray& blocks, std::vector<uint8_t>& out)
{
    // A block is '#', one digit telling how many length digits follow, the length, the payload and
    // a line end. For "#3164", digits is 3 and length 164, so the payload starts 5 bytes in and
    // pos moves on by 169. The header is used unchecked, so only whole, undamaged blocks may be
    // passed.
    int pos = 0;
    while (pos < blocks.size())
    {
        if (blocks.at(pos) != '#')
        {
            // Steps over the line end between blocks. A '#' inside a payload is not mistaken for a
            // header, because pos jumps over payloads by their length.
            ++pos;
            continue;
        }
        const int digits = blocks.at(pos + 1) - '0';
        const int length = blocks.mid(pos + 2, digits).toInt();
        const uint8_t* payload = reinterpret_cast<const uint8_t*>(blocks.constData()) + pos + 2 + digits;
        out.insert(out.end(), payload, payload + length);
        pos += 2 + digits + length;
    }
}

// Where the blocks come from: the line bytes with faults, and the payload as sent.
class Source
{
public:
    // Needed because checkStream deletes the source through a pointer to this base.
    virtual ~Source() = default;
    // Both buffers are appended to, not replaced: line may still hold bytes the decoder has not
    // been given, and sent grows over the whole run.
    virtual void step(uint32_t frames, QByteArray& line, std::vector<uint8_t>& sent) = 0;
    virtual void stopFaults() = 0;
    virtual const StreamFaults::tAccount& account() const = 0;
    // The account names frames by the index their position would have.
    virtual uint32_t position(uint32_t named) const = 0;
};

// The virtual device's own generator, and a twin without faults that tells
// what was sent.
class DeviceSource : public Source
{
public:
    explicit DeviceSource(const tStreamCase& c)
    {
        std::vector<unsigned> channels;
        for (unsigned channel = 0; channel < c.channels; ++channel)
            channels.push_back(channel);
        // Every setting must go to both streams alike. If they differed, the twin's payload would
        // no longer describe what the line carried, and good frames would be reported as wrong.
        for (VirtualStream* stream : {&_line, &_twin})
        {
            stream->setRate(c.rate);
            stream->setChannels(channels);
            for (unsigned channel = 0; channel < VirtualStream::channelCount; ++channel)
                stream->setGain(channel, gains[channel]);
            stream->setBlockBytes(c.blockBytes);
            stream->setRealTime(false);
            stream->setFirstIndex(c.firstIndex);
            stream->setLineEnd(c.crlf ? "\r\n" : "\n");
            stream->start(0);
        }
        // Only the line gets faults; the twin stays undamaged as the reference.
        if (c.faults)
            _line.faults().start(c.faultSeed, c.faultSpacing);
        _first = c.firstIndex;
    }

    // The same time and byte budget go to both streams to keep them in step.
    void step(uint32_t frames, QByteArray& line, std::vector<uint8_t>& sent) override
    {
        const size_t budget = size_t(frames) * _line.frameBytes();
        _now += VirtualStream::blockPeriodMs;
        _line.produce(_now, budget, line);
        QByteArray clean;
        _twin.produce(_now, budget, clean);
        appendPayloads(clean, sent);
    }
    void stopFaults() override { _line.faults().stop(); }
    const StreamFaults::tAccount& account() const override { return _line.faults().account(); }
    // Unsigned subtraction keeps this right when the index wraps: with first index 0xffffff00,
    // index 5 is position 261.
    uint32_t position(uint32_t named) const override { return named - _first; }

private:
    VirtualStream _line;
    VirtualStream _twin;
    int64_t _now = 0;
    uint32_t _first = 1;
};

// Blocks like the device's, with index words after a pattern and the
// device's channel words.
class PatternSource : public Source
{
public:
    explicit PatternSource(const tStreamCase& c) : _case(c) {}

    void step(uint32_t frames, QByteArray& line, std::vector<uint8_t>& sent) override
    {
        for (uint32_t i = 0; i < frames; ++i, ++_made)
        {
            // The channel words follow the running frame number, not the index word, so they do
            // not depend on an index that repeats or stays zero.
            appendWord(_payload, indexOf(_made));
            for (unsigned channel = 0; channel < _case.channels; ++channel)
                appendWord(_payload, static_cast<uint32_t>(VirtualStream::sampleWord(
                                         static_cast<uint32_t>(_made), channel, _case.rate, gains[channel])));
        }
        // With no fixed size, all the payload at hand forms one block. A step of no frames then
        // gives a size of 0, which the loop condition must reject or it would not end.
        const int blockBytes = _case.blockBytes == 0 ? _payload.size() : static_cast<int>(_case.blockBytes);
        int offset = 0;
        while (blockBytes > 0 && _payload.size() - offset >= blockBytes)
        {
            // Fixed blocks may split frames. With 16-byte frames and 50-byte blocks, 10 frames
            // make three blocks, and the remaining 10 bytes wait in _payload for the next step.
            // They count as sent only once their block goes out.
            const QByteArray payload = _payload.mid(offset, blockBytes);
            const QByteArray length = QByteArray::number(payload.size());
            line += '#' + QByteArray::number(length.size()) + length + payload + (_case.crlf ? "\r\n" : "\n");
            sent.insert(sent.end(), payload.constData(), payload.constData() + payload.size());
            offset += blockBytes;
        }
        _payload.remove(0, offset);
    }
    // This source makes no faults. Its account stays empty, so without an overflow any lost frame
    // is a failure in conclude.
    void stopFaults() override {}
    const StreamFaults::tAccount& account() const override { return _account; }
    uint32_t position(uint32_t named) const override { return named; }

private:
    // With first index 1 and period 16, counting by two gives 1, 3, 5; zero-every gives 1 to 15,
    // 0, 17; restart-every gives 1 to 16 and then 1 again. Sums wrap at 32 bits.
    uint32_t indexOf(uint64_t k) const
    {
        const uint32_t first = _case.firstIndex;
        // A period of 0 would divide by zero below; it is treated as 1.
        const uint32_t period = std::max<uint32_t>(_case.period, 1);
        switch (_case.index)
        {
        case tStreamCase::IndexStepTwo:
            return first + 2 * static_cast<uint32_t>(k);
        case tStreamCase::IndexZeroEvery:
            return k % period == period - 1 ? 0 : first + static_cast<uint32_t>(k);
        case tStreamCase::IndexRestartEvery:
            return first + static_cast<uint32_t>(k % period);
        case tStreamCase::IndexAllZero:
            return 0;
        case tStreamCase::IndexDevice:
            break;
        }
        return first + static_cast<uint32_t>(k);
    }

    tStreamCase _case;
    uint64_t _made = 0;
    QByteArray _payload;
    StreamFaults::tAccount _account;
};

// Judges one run. _nextPosition is the place, counted from the first frame sent, of the next frame
// if no more are lost; comparison, loss bookkeeping and fault matching all use such positions.
class Checker
{
public:
    // Setting the lowest bit makes the chunk state odd, so seeds 2 and 3 give the same chunk
    // sizes.
    Checker(const tStreamCase& c, Source& source, StreamDecoder& decoder)
        : _case(c), _source(source), _decoder(decoder), _chunkState(c.chunkSeed | 1)
    {
        // The decoder is shared between runs, so state left by the previous stream has to go
        // before the frame size is set.
        _decoder.reset();
        _decoder.setWordsPerFrame(c.channels + 1);
        _frameBytes = 4 * (c.channels + 1);
    }

    void run(const std::vector<tStreamStep>& steps)
    {
        for (const tStreamStep& step : steps)
        {
            if (!_result.failure.empty())
                return;
            _source.step(step.frames, _pending, _sent);
            feed(step.take, false);
        }
        // Clean blocks to the end, each taken at once.
        _source.stopFaults();
        // Enough frames for at least three blocks: with 1000-byte blocks and 36-byte frames, 3000
        // / 36 + 3 = 86. Small or unfixed blocks get 40.
        const uint32_t tail = std::max<uint32_t>(40, 3 * _case.blockBytes / _frameBytes + 3);
        for (int i = 0; i < 4 && _result.failure.empty(); ++i)
        {
            _source.step(tail, _pending, _sent);
            feed(tStreamStep::takeAll, false);
        }
        // The order matters: first the short last chunk goes in, then the decoder is told the
        // stream has ended, then the frames it still holds are taken. Balancing the totals earlier
        // would miss those frames.
        feed(tStreamStep::takeAll, true);
        _decoder.finish();
        take(tStreamStep::takeAll);
        conclude();
    }

    const tStreamResult& result() const { return _result; }

private:
    // A linear congruential generator; its low bits repeat quickly, so the shift drops them. The
    // result lies in 1 to maxChunk, and a maxChunk of 0 counts as 1.
    uint32_t nextChunk()
    {
        _chunkState = _chunkState * 1664525u + 1013904223u;
        return 1 + (_chunkState >> 8) % std::max<uint32_t>(_case.maxChunk, 1);
    }

    // Cuts what is pending into chunks; the last one, shorter, waits for more
    // unless this is the end.
    void feed(uint32_t takeCount, bool all)
    {
        size_t pos = 0;
        const size_t size = static_cast<size_t>(_pending.size());
        while (_result.failure.empty())
        {
            // A drawn size is kept until enough bytes arrive, even across calls, so chunk borders
            // do not depend on how the steps divide the stream. If 10 is drawn with 6 bytes
            // pending, the chunk waits for 4 more.
            if (_chunk == 0)
                _chunk = nextChunk();
            if (size - pos < _chunk && !(all && pos < size))
                break;
            const size_t count = std::min<size_t>(_chunk, size - pos);
            // Has to be tested before decoding, which changes the ring's fill. Frames lost through
            // a full ring are no decoder error, so conclude relaxes its checks once this count is
            // above zero.
            if (_decoder.bytesInRing() + count > SampleRing::capacity - StreamDecoder::ringReserve)
                ++_result.overflows;
            _decoder.decode(_pending.constData() + pos, count);
            pos += count;
            _chunk = 0;
            take(takeCount);
        }
        _pending.remove(0, static_cast<int>(pos));
    }

    void take(uint32_t count)
    {
        const uint32_t words = _case.channels + 1;
        std::vector<uint32_t> frames(std::max<uint32_t>(_case.takeRun, 1) * words);
        uint32_t taken = 0;
        while (taken < count && _result.failure.empty())
        {
            const uint64_t lostBefore = _decoder.framesLost();
            size_t got = 0;
            if (_case.takeRun == 0)
                got = _decoder.takeFrame(frames.data()) ? 1 : 0;
            else
                got = _decoder.takeFrames(frames.data(),
                                          std::min<size_t>(_case.takeRun, size_t(count) - taken));
            if (got == 0)
                return;
            const uint64_t lostNow = _decoder.framesLost();
            if (lostNow < lostBefore)
                return fail("the loss count went down");
            // A rise in the loss count during the call places the lost frames ahead of those
            // returned: at position 10 with 3 more lost, 10 to 12 are missing and the first frame
            // is 13. A run must therefore have no gap inside, or its later frames would be
            // compared at wrong positions.
            for (uint64_t missing = _nextPosition; missing < _nextPosition + (lostNow - lostBefore); ++missing)
                _missing.push_back(missing);
            uint64_t position = _nextPosition + (lostNow - lostBefore);
            for (size_t f = 0; f < got; ++f, ++position)
                check(position, frames.data() + f * words);
            _nextPosition = position;
            taken += static_cast<uint32_t>(got);
            _result.delivered += got;
        }
    }

    void check(uint64_t position, const uint32_t* words)
    {
        // Later frames of the same run must not overwrite the first failure.
        if (!_result.failure.empty())
            return;
        // Also keeps the comparison within _sent: with 360 bytes sent and 36-byte frames, position
        // 9 is the last allowed.
        if ((position + 1) * _frameBytes > _sent.size())
            return fail("frame handed out beyond the frames sent", position, words);
        const uint8_t* expected = _sent.data() + position * _frameBytes;
        // Counts differing bits over the index and all channel words. One wrong bit is accepted if
        // the account lists a flip at this position; two or more fail even there.
        int bits = 0;
        for (unsigned i = 0; i <= _case.channels; ++i)
            bits += __builtin_popcount(words[i] ^ wordAt(expected + 4 * i));
        if (bits == 0)
            return;
        if (bits == 1 && flipped().count(position) > 0)
        {
            ++_result.flipped;
            return;
        }
        fail("frame handed out that is not the one sent at its position", position, words);
    }

    // Turns the account's flipped frames into positions, adding just the entries new since the
    // last call. This relies on the account's list only growing at its end.
    const std::set<uint64_t>& flipped()
    {
        const StreamFaults::tAccount& account = _source.account();
        if (_flippedSeen != account.flipped.size())
        {
            for (size_t i = _flippedSeen; i < account.flipped.size(); ++i)
                _flipped.insert(_source.position(account.flipped[i]));
            _flippedSeen = account.flipped.size();
        }
        return _flipped;
    }

    void conclude()
    {
        if (!_result.failure.empty())
            return;
        // Integer division leaves out a frame whose last bytes were still waiting for their block.
        _result.sent = _sent.size() / _frameBytes;
        _result.lost = _decoder.framesLost();
        _result.losses = _decoder.lossCount();
        _result.faults = _source.account().totalFaults();
        _result.jumps = _decoder.indexJumps();
        if (_result.delivered + _result.lost != _result.sent)
            return fail("frames handed out and lost do not add up to the frames sent");
        const bool clean = _result.faults == 0 && _result.overflows == 0;
        if (clean && (_result.lost != 0 || _result.losses != 0))
            return fail("a clean stream lost frames");
        // The account knows line faults, not overflows, so after an overflow unexplained stays 0
        // without having been judged.
        if (_result.overflows == 0)
            explain();
    }

    // Counts the frames lost that the fault account does not explain.
    void explain()
    {
        // Unexplained losses are only counted in the result, not turned into a failure; the caller
        // decides what they mean.
        const StreamFaults::tAccount& account = _source.account();
        std::set<uint64_t> known;
        for (const uint32_t index : account.spoiled)
            known.insert(_source.position(index));
        for (const uint32_t index : account.atRisk)
            known.insert(_source.position(index));
        const uint64_t blockFrames =
            _case.blockBytes == 0 ? 40 : _case.blockBytes / _frameBytes + 1;
        // At least 80 frames. Blocks of 1000 bytes with 36-byte frames hold up to 28, which is
        // below 40, so the reach stays 80.
        const uint64_t reach = 2 * std::max<uint64_t>(blockFrames, 40);
        std::vector<uint64_t> framing;
        std::vector<uint64_t> lengths;
        for (const uint32_t index : account.framing)
            framing.push_back(_source.position(index));
        for (const StreamFaults::tFault& fault : account.log)
            if (fault.kind != StreamFaults::KindFlip)
                lengths.push_back(_source.position(fault.index));
        for (const uint64_t missing : _missing)
        {
            if (known.count(missing) > 0)
                continue;
            bool near = false;
            // A framing fault explains losses on both sides, any other fault but a flip only from
            // its own position on. At position 100 with reach 80 that is 20 to 180 against 100 to
            // 180. Adding on both sides avoids an unsigned difference below zero.
            for (const uint64_t at : framing)
                near = near || (at + reach >= missing && at <= missing + reach);
            for (const uint64_t at : lengths)
                near = near || (at <= missing && missing <= at + reach);
            if (near)
                continue;
            ++_result.unexplained;
            _result.firstUnexplained = std::min(_result.firstUnexplained, missing);
        }
    }

    // Setting the failure text stops the loops in run, feed and take. UINT64_MAX stands for no
    // position and leaves out the frame's words and the nearby faults. The totals are put in the
    // text because conclude does not fill them in after an earlier failure.
    void fail(const char* what, uint64_t position = UINT64_MAX, const uint32_t* words = nullptr)
    {
        std::ostringstream text;
        text << what << ": sent " << _sent.size() / _frameBytes << ", delivered " << _result.delivered
             << ", lost " << _decoder.framesLost() << " in " << _decoder.lossCount() << " losses";
        if (position != UINT64_MAX)
        {
            text << "; position " << position << ", words";
            for (unsigned i = 0; words && i <= _case.channels; ++i)
                text << ' ' << std::hex << words[i] << std::dec;
            // A frame beyond those sent has no reference words to print.
            if ((position + 1) * _frameBytes <= _sent.size())
            {
                text << ", sent";
                for (unsigned i = 0; i <= _case.channels; ++i)
                    text << ' ' << std::hex << wordAt(_sent.data() + position * _frameBytes + 4 * i)
                         << std::dec;
            }
            for (const StreamFaults::tFault& fault : _source.account().log)
            {
                // Lists only faults within 45 frames of the failure, to keep the text short and to
                // the point.
                const uint64_t at = _source.position(fault.index);
                if (at + 45 >= position && at <= position + 45)
                    text << "; " << StreamFaults::kindName(fault.kind) << " at " << at << " byte "
                         << fault.offset << " count " << fault.count;
            }
        }
        _result.failure = text.str();
    }

    tStreamCase _case;
    Source& _source;
    StreamDecoder& _decoder;
    uint32_t _frameBytes = 4;
    uint32_t _chunkState;
    // Size of the chunk being waited for; 0 means a new one is to be drawn.
    size_t _chunk = 0;
    QByteArray _pending;
    std::vector<uint8_t> _sent;
    uint64_t _nextPosition = 0;
    std::vector<uint64_t> _missing; // positions of the frames lost
    std::set<uint64_t> _flipped;
    // How many entries of the account's flipped list are already in _flipped.
    size_t _flippedSeen = 0;
    tStreamResult _result;
};

} // namespace

tStreamResult checkStream(const tStreamCase& streamCase, const std::vector<tStreamStep>& steps)
{
    // Only the device's own count can carry line faults; for the other index patterns the case's
    // fault settings have no effect.
    std::unique_ptr<Source> source;
    if (streamCase.index == tStreamCase::IndexDevice)
        source = std::make_unique<DeviceSource>(streamCase);
    else
        source = std::make_unique<PatternSource>(streamCase);
    // One decoder for every stream: its buffers take megabytes.
    static StreamDecoder decoder;
    // Since the decoder is static, calls must not overlap: a second Checker would reset it in the
    // middle of the first run.
    Checker checker(streamCase, *source, decoder);
    checker.run(steps);
    return checker.result();
}

} // namespace kvrl::fuzz
