#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace kvrl
{

class VirtualStream;

// The logger side of the virtual device: its internal storage (the preamble
// the host wrote and the frames logged since), the logging itself at the
// configured rate and channels, started at once or by the button, and the
// read-out of the stored frames as '#' blocks.
//
// Logged frames are kept as their layout and count only. Their words are the
// stream's signal function of the sample index (VirtualStream::sampleWord),
// so the read-out makes them again and a host can recompute every word it
// receives; a million stored frames cost no memory. A speed-up factor makes
// the logger log that many times faster than its rate, so that tests collect
// many frames quickly.
//
// The storage can be kept in a file, so that the logger keeps its data across
// runs of the program that serves it. Not thread-safe; the device serialises
// all calls.
class VirtualLogger
{
public:
    enum tTriggerSource
    {
        TriggerImmediate = 0,
        TriggerButton = 2
    };

    // The frame layout the logger recorded with, taken from the converter
    // settings when logging starts.
    struct tLayout
    {
        uint32_t rate = 1000;
        std::vector<unsigned> channels;
        std::array<uint32_t, 8> gains{{1, 1, 1, 1, 1, 1, 1, 1}};
    };

    // Logging stops adding frames when the storage holds this many.
    static constexpr uint64_t defaultCapacity = 100000000;
    // Payload bytes per read-out block; frames run on across blocks.
    static constexpr uint32_t defaultBlockBytes = 8192;
    static constexpr uint32_t firstIndex = 1;

    VirtualLogger() = default;
    ~VirtualLogger();

    VirtualLogger(const VirtualLogger&) = delete;
    VirtualLogger& operator=(const VirtualLogger&) = delete;

    // Keeps the storage in the file at path from now on: loads it when the
    // file exists, otherwise creates it with what the logger holds. False,
    // with error set and no file kept, for a file that cannot be read or
    // written or is not a logger storage file.
    bool setStorageFile(const QString& path, QString* error = nullptr);
    QString storageFile() const { return _storagePath; }

    void setSpeedUp(uint32_t factor) { _speedUp = factor == 0 ? 1 : factor; }
    uint32_t speedUp() const { return _speedUp; }
    void setCapacity(uint64_t frames) { _capacity = frames; }
    void setBlockBytes(uint32_t bytes) { _blockBytes = bytes == 0 ? defaultBlockBytes : bytes; }

    // "digitize:preamble:wr N": the stored preamble is gone; a block of
    // exactly length bytes that follows next becomes the new one.
    void announcePreamble(uint32_t length);
    // Any other command: a preamble that was announced but not sent never
    // comes.
    void cancelAnnouncement() { _announced = false; }
    // A block the host sent. True when it was the announced preamble and has
    // been stored.
    bool receiveBlock(const QByteArray& payload);

    bool setTriggerSource(uint32_t source);
    uint32_t triggerSource() const { return _triggerSource; }
    // "digitize": starts logging with the current converter settings, or arms
    // the logger for the button with trigger source 2.
    void digitize(const VirtualStream& settings, int64_t nowMs);
    void pressButton(int64_t nowMs);
    // "abort": ends logging or disarms.
    void abort(int64_t nowMs);
    // "wav:data:delete": frames and preamble are gone. Ignored while logging.
    void erase();

    bool isLogging() const { return _logging; }
    bool isArmed() const { return _armed; }
    const QByteArray& preamble() const { return _preamble; }
    // Frames stored at nowMs.
    uint64_t frameCount(int64_t nowMs);
    const tLayout& layout() const { return _layout; }
    // Bytes of one stored frame: the index word and one word per channel.
    uint32_t frameBytes() const { return 4 * (1 + static_cast<uint32_t>(_layout.channels.size())); }

    // "wav:data?": sends the frames stored at nowMs, as fast as the line takes.
    void startReadout(int64_t nowMs);
    void stopReadout();
    bool isReadingOut() const { return _readoutActive; }
    // Appends read-out blocks of about budget bytes in all to out.
    void produceReadout(size_t budget, const QByteArray& lineEnd, QByteArray& out);

    // Puts the storage into a known state directly, as if the host had
    // written the preamble and the logger had logged frameCount frames.
    void store(const QByteArray& preamble, const tLayout& layout, uint64_t frameCount);

    // The little-endian bytes of stored frames [first, first + count).
    QByteArray frames(uint64_t first, uint64_t count) const;

    // "key=value ..." for the device's status line.
    QByteArray status(int64_t nowMs);

private:
    void startLogging(int64_t nowMs);
    void advance(int64_t nowMs);
    void appendFrame(uint64_t frame, QByteArray& out) const;
    bool load(QString* error);
    bool save();

    QString _storagePath;
    uint32_t _speedUp = 1;
    uint64_t _capacity = defaultCapacity;
    uint32_t _blockBytes = defaultBlockBytes;

    bool _announced = false;
    uint32_t _announcedLength = 0;
    QByteArray _preamble;

    uint32_t _triggerSource = TriggerImmediate;
    bool _logging = false;
    bool _armed = false;
    tLayout _layout;
    uint64_t _frames = 0; // stored frames, up to date at the last advance
    uint64_t _framesAtStart = 0;
    int64_t _logStartMs = 0;     // device time of the last (re)start of logging
    bool _resumePending = false; // logging loaded from file: restarts at the next advance

    bool _readoutActive = false;
    uint64_t _readoutNext = 0; // next frame to go into the payload
    uint64_t _readoutEnd = 0;
    QByteArray _readoutPayload; // made but not yet sent in a block
};

} // namespace kvrl
