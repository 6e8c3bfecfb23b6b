/*
 * Maps a raw data file into memory and follows it while it grows. open() lets the reader check the
 * header, then maps the file and publishes its size and number of whole frames; refresh() repeats
 * the last two steps when the file has become longer. The mapping is always published before the
 * counts that rely on it. Replaced mappings stay in place until close(), so pointers into them
 * keep working after a refresh, but not after a close.
 */
#include "kvrl_rawfilemap.h"

#include "kvrl_log.h"

#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// frame() hands out the body's words as they lie in the file.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the mapped body is read as little-endian words");

namespace kvrl
{

namespace
{

// A growing file is mapped with room to grow into, so that it is mapped anew
// only now and then: a quarter more than its size, and at least this much.
constexpr uint64_t minGrowthRoom = 64ull << 20;

// The system is asked once; later calls return the stored value.
uint64_t pageSize()
{
    static const uint64_t size = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

RawFileMap::~RawFileMap()
{
    close();
}

bool RawFileMap::open(const std::string& path)
{
    close();
    _path = path;
    if (!_reader.open(path))
    {
        _status = _reader.status();
        _errorText = _reader.errorText();
        return false;
    }
    // The error text is built from errno before fail() runs, because the system calls in close()
    // could change it.
    errno = 0;
    _fd = ::open(std::filesystem::u8path(path).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info = {};
    if (_fd < 0 || ::fstat(_fd, &info) != 0)
        return fail(RawFileReader::CannotOpen,
                    std::string("cannot be opened for reading: ") + std::strerror(errno));
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    // Shortened between the header check and now.
    if (size < _reader.bodyOffset())
        return fail(RawFileReader::TruncatedHeader, "the file got shorter while it was being opened");
    if (!mapAtLeast(size))
        return fail(RawFileReader::CannotOpen, _errorText);
    _fileSize.store(size, std::memory_order_release);
    // The division leaves out an incomplete last frame. The subtraction cannot wrap, as a size
    // below bodyOffset() was refused above.
    _frames.store((size - bodyOffset()) / frameBytes(), std::memory_order_release);
    _status = RawFileReader::Ready;
    return true;
}

bool RawFileMap::fail(RawFileReader::tStatus status, const std::string& text)
{
    // close() clears the path and sets the status to Closed, so the path is copied first and the
    // status set afterwards.
    const std::string path = _path;
    close();
    _path = path;
    _status = status;
    _errorText = text;
    return false;
}

void RawFileMap::close()
{
    // The pointer and the counts are withdrawn before the memory is unmapped, so that a later look
    // at them finds nothing to read.
    _p_data.store(nullptr, std::memory_order_release);
    _frames.store(0, std::memory_order_release);
    _fileSize.store(0, std::memory_order_release);
    for (const tMapping& mapping : _mappings)
        ::munmap(mapping.address, mapping.length);
    _mappings.clear();
    _mappedLength = 0;
    if (_fd >= 0)
        ::close(_fd);
    _fd = -1;
    _reader.close();
    _status = RawFileReader::Closed;
    _errorText.clear();
    _path.clear();
    _shrunk = false;
}

bool RawFileMap::mapAtLeast(uint64_t size)
{
    // Growth within the room of the current mapping needs no new one.
    if (size <= _mappedLength && _p_data.load(std::memory_order_relaxed) != nullptr)
        return true;
    // Pages past the end of the file are never touched: only whole frames
    // below the file size are read.
    uint64_t length = size + std::max<uint64_t>(size / 4, minGrowthRoom);
    length = (length + pageSize() - 1) / pageSize() * pageSize();
    // MAP_SHARED lets the mapping show what another process writes to the file later, which a
    // growing recording needs.
    void* address = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, _fd, 0);
    if (address == MAP_FAILED)
    {
        _errorText = std::string("cannot be mapped into memory: ") + std::strerror(errno);
        appLog.select(Log::Warning) << "cannot map raw data file " << _path << ": " << std::strerror(errno)
                                    << std::endl;
        return false;
    }
    // Earlier mappings are kept in the list, not unmapped, because callers may still hold pointers
    // into them.
    _mappings.push_back({address, static_cast<size_t>(length)});
    _mappedLength = static_cast<size_t>(length);
    _p_data.store(static_cast<const char*>(address), std::memory_order_release);
    return true;
}

uint32_t RawFileMap::partialFrameBytes() const
{
    if (!isOpen())
        return 0;
    return static_cast<uint32_t>((fileSize() - bodyOffset()) % frameBytes());
}

// Reads the count from the mapped header at the time of the call, not from the value parsed at
// opening. Spaces before the digits are skipped and the first other character ends the number, so
// "  1200 " gives 1200. Without a digit the result is false and count stays untouched.
bool RawFileMap::currentHeaderCount(uint64_t& count) const
{
    const RawFileReader::tCountField& field = _reader.countField();
    const char* data = _p_data.load(std::memory_order_acquire);
    if (!field.present || data == nullptr || field.capacity == 0)
        return false;
    const char* p = data + field.offset;
    const char* end = p + field.capacity;
    while (p < end && *p == ' ')
        ++p;
    if (p == end || *p < '0' || *p > '9')
        return false;
    uint64_t value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + static_cast<uint64_t>(*p - '0');
    count = value;
    return true;
}

uint64_t RawFileMap::refresh()
{
    if (!isOpen() || _shrunk || _fd < 0)
        return 0;
    struct stat info = {};
    if (::fstat(_fd, &info) != 0)
        return 0;
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    const uint64_t known = fileSize();
    if (size < known)
    {
        // The frames past the new end are gone: nothing reads them from now
        // on, and the file is no longer followed.
        _shrunk = true;
        // A file cut off inside its header has no frames left; the comparison keeps the
        // subtraction from wrapping.
        const uint64_t frames = size > bodyOffset() ? (size - bodyOffset()) / frameBytes() : 0;
        _frames.store(std::min(frames, frameCount()), std::memory_order_release);
        _fileSize.store(size, std::memory_order_release);
        appLog.select(Log::Warning) << "raw data file " << _path << " got shorter (" << known << " -> "
                                    << size << " bytes); no longer followed" << std::endl;
        return 0;
    }
    if (size == known)
        return 0;
    // On failure the known size stays as it was, so the next refresh() sees the growth again and
    // tries once more.
    if (!mapAtLeast(size))
        return 0;
    const uint64_t before = frameCount();
    const uint64_t frames = (size - bodyOffset()) / frameBytes();
    // Stored only after mapAtLeast() has published the mapping: a thread that acquires the new
    // frame count then also finds memory that covers those frames.
    _fileSize.store(size, std::memory_order_release);
    _frames.store(frames, std::memory_order_release);
    // Counts only frames that became whole: with 40-byte frames, a body growing from 100 to 130
    // bytes gives 3 - 2 = 1, and one growing from 100 to 110 gives 0.
    return frames - before;
}

void RawFileMap::advise(uint64_t firstFrame, uint64_t frames, int advice) const
{
    const char* data = _p_data.load(std::memory_order_acquire);
    if (data == nullptr || frames == 0)
        return;
    const uint64_t begin = bodyOffset() + firstFrame * frameBytes();
    const uint64_t end = begin + frames * frameBytes();
    // Whole pages inside the range only.
    const uint64_t first = (begin + pageSize() - 1) / pageSize() * pageSize();
    const uint64_t last = end / pageSize() * pageSize();
    if (last > first)
        ::madvise(const_cast<char*>(data) + first, static_cast<size_t>(last - first), advice);
}

void RawFileMap::release(uint64_t firstFrame, uint64_t frames) const
{
    // The pages leave this process's memory but no data are lost: the mapping is backed by the
    // file, and a later access loads them again.
    advise(firstFrame, frames, MADV_DONTNEED);
}

void RawFileMap::willNeed(uint64_t firstFrame, uint64_t frames) const
{
    // Only a hint to read ahead; frames that are not loaded yet are still read on first access.
    advise(firstFrame, frames, MADV_WILLNEED);
}

} // namespace kvrl
