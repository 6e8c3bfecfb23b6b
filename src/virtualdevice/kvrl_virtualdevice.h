#pragma once

#include "kvrl_virtuallogger.h"
#include "kvrl_virtualstream.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <functional>
#include <vector>

namespace kvrl
{

// A stand-in for the acquisition device: its command set, answers, sample
// stream and the faults a serial line shows. It knows nothing of how bytes
// reach it: an adapter hands it what the host sent (receive) and sends on what
// it has to say (takeOutput), passing the time in milliseconds on a clock of
// its own choice. Not thread-safe; the adapter serialises all calls.
//
// Commands are lines ended by LF (a CR before it is dropped). A command header
// matches its pattern in the SCPI way: each node in its short form (the upper
// case part of the pattern) or its long form, in any case. Unknown commands
// get no answer. A '#' at the start of a line begins a definite-length block,
// which goes to the block handler.
class VirtualDevice
{
public:
    enum tIdentity
    {
        IdentityBasic,
        IdentityLogger,
        IdentityMulti,
        IdentityOldBasic,
        IdentityOldLogger,
        IdentityWrong,
        IdentityMute,
        IdentityCustom
    };

    using tCommandHandler = std::function<void(const QByteArray& argument)>;
    using tBlockHandler = std::function<void(const QByteArray& payload)>;

    static QByteArray identityName(tIdentity identity);
    static bool identityFromName(const QByteArray& name, tIdentity& identity);
    static QByteArray identityText(tIdentity identity);

    VirtualDevice();

    // Bytes from the host, in the order they arrived.
    void receive(const QByteArray& bytes, int64_t nowMs);
    // Everything the device sends at nowMs: answers, due stream blocks and
    // delayed raw bytes, after the line faults. In fast streaming about
    // budget bytes of frames are made per call.
    QByteArray takeOutput(int64_t nowMs, size_t budget = 16384);

    // Adds or replaces a command. The pattern is written in SCPI notation,
    // for example "CONFigure:SCAn:RATe" or "*IDN?".
    void addCommand(const QByteArray& pattern, tCommandHandler handler);
    void setBlockHandler(tBlockHandler handler) { _blockHandler = std::move(handler); }
    // One answer line with the current line end.
    void answer(const QByteArray& text);
    // Bytes exactly as given, after delayMs.
    void sendRaw(const QByteArray& bytes, int64_t delayMs = 0);

    void setIdentity(tIdentity identity);
    void setIdentityText(const QByteArray& text);
    tIdentity identity() const { return _identity; }
    QByteArray identification() const { return _identification; }
    void setCrLf(bool crlf);
    bool isCrLf() const { return _lineEnd == "\r\n"; }
    void setMute(bool mute) { _mute = mute; }
    bool isMute() const { return _mute; }

    VirtualStream& stream() { return _stream; }
    const VirtualStream& stream() const { return _stream; }
    VirtualLogger& logger() { return _logger; }
    const VirtualLogger& logger() const { return _logger; }

    // Line faults, applied to what the device sends next.
    void sendJunk(int count);
    // Drops count bytes after letting the next `after` bytes through.
    void dropNext(int count, int after = 0);
    void corruptNextBlockHeader() { _stream.corruptNextHeader(); }

    void pressButton();
    // Unplugging cuts the power: streaming stops, the converter settings and
    // pending output are lost. Identity and storage survive, and a logger
    // that logs goes on logging on its own supply.
    void powerCycle();

    // What the host sent: complete command lines without line end and the
    // payloads of received blocks, the latest few hundred of each.
    QList<QByteArray> receivedCommands() const { return _receivedCommands; }
    QList<QByteArray> receivedBlocks() const { return _receivedBlocks; }
    // Every byte the host sent, the latest 64 KiB.
    QByteArray receivedBytes() const { return _receivedBytes; }
    void clearReceived();

    // One line "key=value ..." describing the device.
    QByteArray status();

private:
    struct tCommand
    {
        std::vector<QByteArray> shortNodes;
        std::vector<QByteArray> longNodes;
        bool query = false;
        tCommandHandler handler;
    };
    struct tDelayed
    {
        int64_t dueMs;
        QByteArray bytes;
    };

    void addStandardCommands();
    void addLoggerCommands();
    void execute(const QByteArray& line);
    bool matches(const tCommand& command, const QByteArray& header) const;
    void receiveByte(char c);
    void receiveBlockByte(char c);
    void emitBytes(const QByteArray& bytes);
    static void keepLatest(QList<QByteArray>& list, const QByteArray& entry);

    tIdentity _identity = IdentityBasic;
    QByteArray _identification;
    QByteArray _lineEnd = "\n";
    bool _mute = false;
    VirtualStream _stream;
    VirtualLogger _logger;
    std::vector<tCommand> _commands;
    tBlockHandler _blockHandler;

    int64_t _nowMs = 0;
    QByteArray _line;
    // Definite-length block being received: header digits, then payload.
    bool _inBlock = false;
    QByteArray _blockHeader;
    int64_t _blockRemaining = -1;
    QByteArray _blockPayload;

    QByteArray _output;
    std::vector<tDelayed> _delayed;
    int64_t _dropCount = 0;
    int64_t _dropAfter = 0;
    uint32_t _junkSeed = 0x2545f491u;

    QList<QByteArray> _receivedCommands;
    QList<QByteArray> _receivedBlocks;
    QByteArray _receivedBytes;
};

} // namespace kvrl
