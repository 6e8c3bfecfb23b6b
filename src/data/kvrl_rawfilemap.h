#pragma once

#include "kvrl_rawfilereader.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvrl
{

// A raw data file (".zdf") mapped into memory for reading: the header is read
// and checked by RawFileReader, the body is reached through a read-only
// shared mapping of the file, so that a recording far larger than memory is
// never loaded whole; its pages stay the operating system's page cache.
//
// A file that is still being written grows: refresh() takes in the frames
// that have reached the file since. The mapping is then made anew and larger;
// the old mappings stay until close(), so that a pointer handed out before
// stays valid for the frames it was handed out for.
//
// Threads: open(), refresh() and close() run in one thread (the owner's);
// frameCount() and frame() may be called from any thread meanwhile. Both read
// the published mapping and frame count, which only refresh() changes
// (atomics, written by the owner's thread).
class RawFileMap
{
public:
    RawFileMap() = default;
    ~RawFileMap();

    RawFileMap(const RawFileMap&) = delete;
    RawFileMap& operator=(const RawFileMap&) = delete;

    // Opens and maps the file; false with status() and errorText() from the
    // header check, or CannotOpen when the file cannot be mapped.
    bool open(const std::string& path);
    void close();

    bool isOpen() const { return _reader.isReady(); }
    RawFileReader::tStatus status() const { return _status; }
    const std::string& errorText() const { return _errorText; }
    const std::string& path() const { return _path; }

    // The header as read at open(); creator, identification and the count
    // field's place come from the reader.
    const RawFileReader& reader() const { return _reader; }
    const RawHeader& header() const { return _reader.header(); }
    uint32_t channelCount() const { return _reader.channelCount(); }
    uint32_t frameWords() const { return _reader.frameWords(); }
    uint32_t frameBytes() const { return _reader.frameBytes(); }
    uint64_t bodyOffset() const { return _reader.bodyOffset(); }

    // File size and whole frames as of the last open() or refresh().
    uint64_t fileSize() const { return _fileSize.load(std::memory_order_acquire); }
    uint64_t frameCount() const { return _frames.load(std::memory_order_acquire); }
    uint32_t partialFrameBytes() const;

    // The words of a whole frame below frameCount(), in host byte order on
    // this little-endian host: the index, then one word per channel.
    const int32_t* frame(uint64_t frame) const
    {
        const char* data = _p_data.load(std::memory_order_acquire);
        return reinterpret_cast<const int32_t*>(data + bodyOffset() + frame * frameBytes());
    }

    // The header's count as the file holds it now: the recorder writes it
    // when a recording ends. False when the header has no count field or its
    // text is no number.
    bool currentHeaderCount(uint64_t& count) const;

    // Looks at the file's size again and maps the frames added since. Returns
    // the number of new whole frames; 0 when nothing was added. A file that
    // got shorter is not followed (shrunk() tells): its frame count drops to
    // what is left, so that nothing past the new end is read, and the file is
    // not looked at again. Neither is one whose mapping cannot be extended.
    uint64_t refresh();
    bool shrunk() const { return _shrunk; }

    // Lets the operating system drop the mapping's pages of these frames from
    // this process (they stay in the page cache); the next access maps them
    // again. Keeps the resident set small after a pass over the whole file.
    void release(uint64_t firstFrame, uint64_t frames) const;
    // Asks the operating system to read these frames ahead.
    void willNeed(uint64_t firstFrame, uint64_t frames) const;

private:
    struct tMapping
    {
        void* address = nullptr;
        size_t length = 0;
    };

    bool fail(RawFileReader::tStatus status, const std::string& text);
    bool mapAtLeast(uint64_t size);
    void advise(uint64_t firstFrame, uint64_t frames, int advice) const;

    RawFileReader _reader;
    RawFileReader::tStatus _status = RawFileReader::Closed;
    std::string _errorText;
    std::string _path;
    int _fd = -1;
    // Written by the owner's thread only; read anywhere.
    std::atomic<const char*> _p_data{nullptr};
    std::atomic<uint64_t> _fileSize{0};
    std::atomic<uint64_t> _frames{0};
    size_t _mappedLength = 0;
    // The current mapping is the last; the others are kept until close().
    std::vector<tMapping> _mappings;
    bool _shrunk = false;
};

} // namespace kvrl
