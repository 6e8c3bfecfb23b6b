/*
 * Damages sample blocks at random but repeatable places and keeps account of the frames each fault
 * harmed. Starting seeds the generator, clears the account and draws the distance to the first
 * fault. Blocks then pass through apply in sending order: it copies a block up to the fault point,
 * applies a randomly drawn kind of fault, notes what that did and draws the next distance. The
 * countdown and the account carry over from block to block, and the summary puts the account into
 * one line of text.
 */
#include "kvrl_streamfaults.h"

#include <algorithm>

namespace kvrl
{

uint64_t StreamFaults::tAccount::totalFaults() const
{
    uint64_t total = 0;
    for (uint64_t count : faults)
        total += count;
    return total;
}

const char* StreamFaults::kindName(tKind kind)
{
    switch (kind)
    {
    case KindDrop:
        return "dropped";
    case KindInsert:
        return "inserted";
    case KindFlip:
        return "flipped";
    case KindTruncate:
        return "truncated";
    case kindCount:
        break;
    }
    return "";
}

void StreamFaults::start(uint32_t seed, uint32_t meanSpacing)
{
    _on = true;
    _seed = seed;
    _random.seed(seed);
    // At least 2, so that the half taken in scheduleNext is never 0: after an insertion, which
    // consumes no byte of the block, a distance of 0 would hit the same byte again.
    _meanSpacing = std::max<uint32_t>(meanSpacing, 2);
    _account = tAccount();
    scheduleNext();
}

// After stop this reads "off" although the account is still there; account() gives the figures
// until the next start clears them.
QByteArray StreamFaults::summary() const
{
    if (!_on)
        return "off";
    // A copy is sorted, as the account keeps the order of spoiling. The list itself leaves out
    // only repeats in a row, so unique needs the sort to count each frame once.
    std::vector<uint32_t> spoiled = _account.spoiled;
    std::sort(spoiled.begin(), spoiled.end());
    spoiled.erase(std::unique(spoiled.begin(), spoiled.end()), spoiled.end());
    QByteArray text = "on seed=" + QByteArray::number(_seed) + " spacing=" + QByteArray::number(_meanSpacing) +
                      " bytes=" + QByteArray::number(static_cast<qulonglong>(_account.bytes)) +
                      " faults=" + QByteArray::number(static_cast<qulonglong>(_account.totalFaults()));
    for (int kind = 0; kind < kindCount; ++kind)
        text += " " + QByteArray(kindName(static_cast<tKind>(kind))) + "=" +
                QByteArray::number(static_cast<qulonglong>(_account.faults[kind]));
    text += " framing=" + QByteArray::number(static_cast<qulonglong>(_account.framingFaults)) +
            " spoiled=" + QByteArray::number(static_cast<qulonglong>(spoiled.size())) +
            " at-risk=" + QByteArray::number(static_cast<qulonglong>(_account.atRisk.size())) +
            " flipped-frames=" + QByteArray::number(static_cast<qulonglong>(_account.flipped.size()));
    return text;
}

// Every random choice comes from the one generator, so an added, removed or reordered draw changes
// all later faults of a given seed.
uint32_t StreamFaults::draw(uint32_t low, uint32_t high)
{
    return std::uniform_int_distribution<uint32_t>(low, high)(_random);
}

void StreamFaults::scheduleNext()
{
    // Half to one and a half times the mean: 10000 gives 5000 to 15000, both included.
    _untilNext = draw(_meanSpacing / 2, _meanSpacing + _meanSpacing / 2);
}

QByteArray StreamFaults::apply(const QByteArray& block, int payloadStart, int payloadSize, uint32_t firstIndex,
                               unsigned phase, unsigned frameBytes)
{
    // A block passed through here is neither counted nor taken off the countdown. A frameBytes of
    // 0 would make indexOf and offsetOf divide by zero.
    if (!_on || frameBytes == 0)
        return block;

    const int size = block.size();
    const int payloadEnd = payloadStart + payloadSize;
    const auto inPayload = [&](int p) { return p >= payloadStart && p < payloadEnd; };
    // With firstIndex 100, phase 6 and 16-byte frames, payload byte 10 gives (6 + 10) / 16 = 1, so
    // frame 101, at offset 0.
    const auto indexOf = [&](int p)
    { return firstIndex + static_cast<uint32_t>((phase + static_cast<unsigned>(p - payloadStart)) / frameBytes); };
    const auto offsetOf = [&](int p)
    { return (phase + static_cast<unsigned>(p - payloadStart)) % frameBytes; };
    // Whether the frame before the one of payload byte p ends elsewhere than
    // at the end of the block before.
    const auto endsInBlock = [&](int p) { return p - static_cast<int>(offsetOf(p)) != payloadStart; };
    const auto spoil = [this](uint32_t index)
    {
        if (_account.spoiled.empty() || _account.spoiled.back() != index)
            _account.spoiled.push_back(index);
    };
    const auto risk = [this](uint32_t index)
    {
        if (_account.atRisk.empty() || _account.atRisk.back() != index)
            _account.atRisk.push_back(index);
    };
    // Bytes [from, to) of the block never reach the line.
    const auto lose = [&](int from, int to)
    {
        bool framing = false;
        for (int p = from; p < to; ++p)
        {
            if (!inPayload(p))
            {
                framing = true;
                continue;
            }
            // Without its index word intact, where the frame before ends is
            // unknown, unless it ended with the block before.
            if (offsetOf(p) < 4 && endsInBlock(p))
                risk(indexOf(p) - 1);
            spoil(indexOf(p));
        }
        return framing;
    };

    QByteArray out;
    out.reserve(size + 8);
    int pos = 0;
    // With 2500 to go and blocks of 1000 bytes, two blocks pass whole and the third is hit at byte
    // 500.
    while (_untilNext < static_cast<uint64_t>(size - pos))
    {
        const int p = pos + static_cast<int>(_untilNext);
        out.append(block.constData() + pos, p - pos);
        pos = p;
        const auto kind = static_cast<tKind>(draw(0, kindCount - 1));
        ++_account.faults[kind];
        bool framing = false;
        int inserted = 0;
        switch (kind)
        {
        case KindDrop:
        {
            const int count = std::min<int>(static_cast<int>(draw(1, 4)), size - p);
            // A drop that runs over the end of the payload both spoils the last frame and counts
            // as a framing fault.
            framing = lose(p, p + count);
            pos = p + count;
            break;
        }
        case KindInsert:
        {
            inserted = static_cast<int>(draw(1, 4));
            for (int i = 0; i < inserted; ++i)
                out.append(static_cast<char>(draw(0, 255)));
            // The byte pushed to where the line end belongs: when it is a line
            // end itself, the block looks whole and its last frames cannot be
            // vouched for.
            if (inPayload(p) && p + inserted < payloadEnd)
            {
                // Three bytes inserted before a payloadEnd of 1000 push byte 997 to position 1000,
                // where a receiver going by the header's length looks for the line end.
                const char landed = block.at(payloadEnd - inserted);
                if (landed == '\n' || landed == '\r')
                {
                    risk(indexOf(payloadEnd - inserted));
                    risk(indexOf(payloadEnd - 1));
                }
            }
            // The bytes land after byte p - 1 and belong to its frame.
            if (p > 0 && inPayload(p - 1))
            {
                // Below 3, not 4 as in lose: bytes added after offset 3 follow the whole index
                // word and leave it intact.
                if (offsetOf(p - 1) < 3 && endsInBlock(p - 1))
                    risk(indexOf(p - 1) - 1);
                spoil(indexOf(p - 1));
            }
            else
            {
                framing = true;
            }
            break;
        }
        case KindFlip:
        {
            out.append(static_cast<char>(block.at(p) ^ (1 << draw(0, 7))));
            // The frame keeps its place: no framing can tell it from a sound
            // one, whichever word the bit is in.
            if (!inPayload(p))
                framing = true;
            else if (_account.flipped.empty() || _account.flipped.back() != indexOf(p))
                _account.flipped.push_back(indexOf(p));
            pos = p + 1;
            break;
        }
        case KindTruncate:
        {
            // A block cut short keeps its '#' at least: one that vanished
            // whole is a device that skipped samples, which no receiver can
            // tell from a line fault.
            const int from = std::max(p, 1);
            out.append(block.constData() + p, from - p);
            // lose must come first, since it also marks the spoiled frames. It reports framing for
            // any cut that takes the line end, so only a cut starting outside the payload is
            // counted as such.
            framing = lose(from, size) && !inPayload(from);
            pos = size;
            break;
        }
        case kindCount:
            break;
        }
        {
            tFault fault{kind, 0, -1, 1};
            if (inPayload(p))
            {
                fault.index = indexOf(p);
                fault.offset = static_cast<int>(offsetOf(p));
            }
            else
            {
                // The offset stays -1 here. A header fault takes the block's first frame, a line
                // end fault the index after that of the last payload byte.
                fault.index = p < payloadStart ? indexOf(payloadStart) : indexOf(payloadEnd - 1) + 1;
            }
            fault.count = kind == KindInsert ? inserted : kind == KindFlip ? 1 : pos - p;
            _account.log.push_back(fault);
        }
        if (framing)
        {
            ++_account.framingFaults;
            _account.framing.push_back(p < payloadStart ? indexOf(payloadStart) : indexOf(payloadEnd - 1) + 1);
        }
        scheduleNext();
        if (pos == size)
            break;
    }
    // Cannot wrap below zero: the loop ends only with at least this many bytes to go, or with pos
    // at size.
    _untilNext -= static_cast<uint64_t>(size - pos);
    out.append(block.constData() + pos, size - pos);
    _account.bytes += static_cast<uint64_t>(size);
    return out;
}

} // namespace kvrl
