#include "kvrl_rawfilereader.h"

#include "kvrl_log.h"

#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace kvrl
{

namespace
{

const std::string terminatorText(" .data\n");
const size_t trailerSize = 8; // " .data\n" and the zero byte
const size_t headerReadChunk = 64 * 1024;
const char* const countKey = "numSamples=";
const size_t countKeySize = 11;
const long maxHeaderChannels = 256;

// The header parser reports what it finds on standard output. A reader's
// caller owns standard output, so those lines are held back while it runs.
class SilencedStandardOutput
{
public:
    SilencedStandardOutput() : _p_saved(std::cout.rdbuf(nullptr)) {}
    // Restoring the buffer also clears the error state the writes left.
    ~SilencedStandardOutput() { std::cout.rdbuf(_p_saved); }

    SilencedStandardOutput(const SilencedStandardOutput&) = delete;
    SilencedStandardOutput& operator=(const SilencedStandardOutput&) = delete;

private:
    std::streambuf* _p_saved;
};

bool startsWith(const std::string& text, size_t pos, const char* prefix)
{
    return text.compare(pos, std::strlen(prefix), prefix) == 0;
}

// Header text is printable 8-bit text (UTF-8 in names) in lines, and names
// the format or declares its channels. Anything else is some other file.
bool looksLikeHeader(const std::string& bytes, size_t end)
{
    for (size_t i = 0; i < end; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7f)
            return false;
    }
    const std::string text = bytes.substr(0, end);
    return startsWith(text, 0, "!zdf") || startsWith(text, 0, "numChannels") ||
           text.find("\nnumChannels") != std::string::npos;
}

// Calls f(lineStart, lineEnd) for every line of the text; lineEnd is the
// offset of the line feed or the end of the text.
template <typename F> void forEachLine(const std::string& text, F f)
{
    size_t begin = 0;
    while (begin < text.size())
    {
        const size_t end = std::min(text.find('\n', begin), text.size());
        f(begin, end);
        begin = end + 1;
    }
}

} // namespace

bool RawFileReader::open(const std::string& path)
{
    close();
    _path = path;

    namespace fs = std::filesystem;
    const fs::path file = fs::u8path(path);
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (error || !fs::exists(status))
        return fail(CannotOpen, "no such file");
    if (!fs::is_regular_file(status))
        return fail(CannotOpen, "not a regular file");
    _fileSize = fs::file_size(file, error);
    if (error)
        return fail(CannotOpen, "cannot read the file size: " + error.message());

    errno = 0;
    _stream.open(file, std::ios::in | std::ios::binary);
    if (!_stream.is_open())
        return fail(CannotOpen, std::string("cannot be opened for reading: ") +
                                    (errno != 0 ? std::strerror(errno) : "unknown error"));
    if (_fileSize == 0)
        return fail(NotRawFile, "not a raw data file: the file is empty");

    if (!readHeaderText() || !parseHeader())
        return false;
    readCommentLines();
    locateCountField();
    _status = Ready;
    return seekFrame(0);
}

void RawFileReader::close()
{
    if (_stream.is_open())
        _stream.close();
    _stream.clear();
    _status = Closed;
    _errorText.clear();
    _path.clear();
    _fileSize = 0;
    _headerText.clear();
    _header = RawHeader();
    _creator.clear();
    _identification.clear();
    _countField = tCountField();
    _nextFrame = 0;
    _readFailed = false;
}

bool RawFileReader::fail(tStatus status, const std::string& text)
{
    _status = status;
    _errorText = text;
    _headerText.clear();
    _header = RawHeader();
    if (_stream.is_open())
        _stream.close();
    appLog.select(Log::Warning) << "cannot read raw data file " << _path << ": " << text << std::endl;
    return false;
}

bool RawFileReader::readHeaderText()
{
    // The header ends at its zero byte; read in chunks until it shows up.
    std::string bytes;
    size_t zero = std::string::npos;
    while (zero == std::string::npos && bytes.size() < maxHeaderBytes && bytes.size() < _fileSize)
    {
        const size_t old = bytes.size();
        const size_t want = std::min<uint64_t>({headerReadChunk, maxHeaderBytes - old, _fileSize - old});
        bytes.resize(old + want);
        _stream.read(&bytes[old], static_cast<std::streamsize>(want));
        bytes.resize(old + static_cast<size_t>(_stream.gcount()));
        if (bytes.size() == old)
            break;
        zero = bytes.find('\0', old);
    }
    if (_stream.bad())
        return fail(CannotOpen, "reading the header failed");

    const size_t textEnd = zero == std::string::npos ? bytes.size() : zero;
    if (!looksLikeHeader(bytes, textEnd))
        return fail(NotRawFile, "not a raw data file: it does not start with a raw data header");
    if (zero == std::string::npos && bytes.size() >= _fileSize)
    {
        std::ostringstream text;
        text << "truncated header: the file ends after " << bytes.size()
             << " bytes of header text, before the \" .data\" terminator";
        return fail(TruncatedHeader, text.str());
    }
    if (zero == std::string::npos)
    {
        std::ostringstream text;
        text << "missing terminator: no \" .data\" line with its zero byte in the first " << maxHeaderBytes
             << " bytes";
        return fail(MissingTerminator, text.str());
    }
    if (zero + 1 < trailerSize ||
        bytes.compare(zero + 1 - trailerSize, terminatorText.size(), terminatorText) != 0)
    {
        std::ostringstream text;
        text << "missing terminator: the header text ends with a zero byte at offset " << zero
             << " that does not follow \" .data\"";
        return fail(MissingTerminator, text.str());
    }
    bytes.resize(zero + 1);
    _headerText = std::move(bytes);
    return true;
}

bool RawFileReader::parseHeader()
{
    // The parser wants a length that is a multiple of 4. Line feeds in front
    // add only empty lines, which it skips, so a header whose body is out of
    // alignment can still be read and the misalignment reported on its own.
    std::string block((4 - _headerText.size() % 4) % 4, '\n');
    block += _headerText;
    bool parsed = false;
    {
        SilencedStandardOutput silence;
        parsed = parseRawHeader(block.data(), static_cast<uint32_t>(block.size()), _header);
    }
    if (!parsed)
        return fail(InvalidHeader, "invalid header: " + diagnoseHeader());
    return true;
}

// The parser tells only that it rejected a header; this says why, for the
// rejections that it makes.
std::string RawFileReader::diagnoseHeader() const
{
    bool declared = false;
    long channels = 0;
    std::vector<long> lines;
    forEachLine(_headerText,
                [&](size_t begin, size_t end)
                {
                    const std::string line = _headerText.substr(begin, end - begin);
                    if (line.size() > 11 && startsWith(line, 0, "numChannels"))
                    {
                        declared = true;
                        channels = std::strtol(line.c_str() + 12, nullptr, 10);
                        lines.assign(static_cast<size_t>(std::clamp(channels, 0L, maxHeaderChannels)), 0);
                    }
                    else if (line.size() > 3 && startsWith(line, 0, "ch"))
                    {
                        const char* p = line.c_str() + 3;
                        if (*p == ',')
                            ++p;
                        const long index = std::strtol(p, nullptr, 10);
                        if (index >= 0 && static_cast<size_t>(index) < lines.size())
                            ++lines[static_cast<size_t>(index)];
                    }
                });

    std::ostringstream text;
    if (!declared)
        text << "no \"numChannels=\" line";
    else if (channels < 0)
        text << "a negative channel count";
    else if (channels == 0)
        text << "no channels (\"numChannels=0\")";
    else if (channels > maxHeaderChannels)
        text << "\"numChannels=" << channels << "\" is above " << maxHeaderChannels;
    else
    {
        for (size_t k = 0; k < lines.size(); ++k)
        {
            if (lines[k] == 1)
                continue;
            text << "channel " << k << " has " << lines[k] << " channel lines (expected one)";
            return text.str();
        }
        text << "the header parser rejects it";
    }
    return text.str();
}

void RawFileReader::readCommentLines()
{
    bool creatorFound = false;
    bool identificationFound = false;
    forEachLine(_headerText,
                [&](size_t begin, size_t end)
                {
                    const std::string line = _headerText.substr(begin, end - begin);
                    for (const char* key : {"! creator: "})
                    {
                        if (!creatorFound && startsWith(line, 0, key))
                        {
                            _creator = line.substr(std::strlen(key));
                            creatorFound = true;
                        }
                    }
                    for (const char* key : {"! *IDN?: ", "! device: "})
                    {
                        if (!identificationFound && startsWith(line, 0, key))
                        {
                            _identification = line.substr(std::strlen(key));
                            identificationFound = true;
                        }
                    }
                });
}

void RawFileReader::locateCountField()
{
    // The parser takes the last "numSamples" line, so that is the one that
    // holds the count.
    const size_t terminatorStart = _headerText.size() - trailerSize;
    forEachLine(_headerText,
                [&](size_t begin, size_t end)
                {
                    if (!startsWith(_headerText, begin, countKey) || begin + countKeySize > terminatorStart)
                        return;
                    const size_t offset = begin + countKeySize;
                    // The recorder's count line runs into the terminator line, which must
                    // stay; a line of its own may give up its line feed to the new count.
                    const size_t limit = end >= terminatorStart ? terminatorStart : end + 1;
                    _countField.present = true;
                    _countField.offset = offset;
                    _countField.capacity = static_cast<uint32_t>(limit - offset);
                    const size_t valueEnd = std::min(_headerText.find_first_of(" \t\r\n", offset), limit);
                    _countField.text = _headerText.substr(offset, valueEnd - offset);
                });
}

bool RawFileReader::seekFrame(uint64_t frame)
{
    if (_status != Ready || frame > frameCount())
        return false;
    _stream.clear();
    _stream.seekg(static_cast<std::streamoff>(bodyOffset() + frame * frameBytes()));
    _nextFrame = frame;
    if (_stream.fail())
    {
        _readFailed = true;
        return false;
    }
    return true;
}

size_t RawFileReader::readFrames(int32_t* words, size_t maxFrames)
{
    if (_status != Ready || _readFailed)
        return 0;
    const size_t frames = static_cast<size_t>(std::min<uint64_t>(maxFrames, frameCount() - _nextFrame));
    if (frames == 0)
        return 0;
    const size_t bytes = frames * frameBytes();
    _stream.read(reinterpret_cast<char*>(words), static_cast<std::streamsize>(bytes));
    const size_t got = static_cast<size_t>(_stream.gcount()) / frameBytes();
    // The file shrank under the reader, or the disk failed.
    if (got != frames)
        _readFailed = true;
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
    {
        for (size_t i = 0; i < got * frameWords(); ++i)
            words[i] = qFromLittleEndian(words[i]);
    }
    _nextFrame += got;
    return got;
}

bool RawFileReader::readFrame(std::vector<int32_t>& frame)
{
    frame.resize(frameWords());
    if (readFrames(frame.data(), 1) == 1)
        return true;
    frame.clear();
    return false;
}

} // namespace kvrl
