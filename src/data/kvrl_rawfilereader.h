#pragma once

#include "kvrl_rawheader.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace kvrl
{

// Reads a raw data file (".zdf") from disk: finds the header and its
// terminator, decodes the header with the same parser the device code uses,
// works out the frame layout of the body and hands out the frames in chunks,
// so that a recording of any size is read in constant memory. Never writes.
//
// A reader is used from one thread. While it parses the header it holds back
// the parser's diagnostic lines on standard output, which belongs to the
// caller (a tool may write CSV there).
class RawFileReader
{
public:
    enum tStatus
    {
        Closed,
        Ready,
        CannotOpen,        // missing, not a regular file, or not readable
        NotRawFile,        // empty, binary, or text without header keys
        TruncatedHeader,   // header text that the file ends in
        MissingTerminator, // header text without " .data" and its zero byte
        InvalidHeader      // terminated header that the header parser rejects
    };

    // The value of the header's "numSamples=" line, which the recorder
    // patches with the frame count when a recording is stopped.
    struct tCountField
    {
        bool present = false;
        uint64_t offset = 0;   // file offset right after "numSamples="
        uint32_t capacity = 0; // bytes from offset that may hold the count and its line feed
        std::string text;      // the value as it stands, up to the first blank
    };

    // No header that the program writes comes near this; it bounds the
    // memory spent on a file that is not a recording.
    static constexpr uint32_t maxHeaderBytes = 4 * 1024 * 1024;

    RawFileReader() = default;
    ~RawFileReader() = default;

    RawFileReader(const RawFileReader&) = delete;
    RawFileReader& operator=(const RawFileReader&) = delete;

    // Opens the file and reads its header; true when the body can be read.
    // Otherwise status() tells why and errorText() says it in a sentence.
    bool open(const std::string& path);
    void close();

    tStatus status() const { return _status; }
    bool isReady() const { return _status == Ready; }
    const std::string& errorText() const { return _errorText; }
    const std::string& path() const { return _path; }

    const RawHeader& header() const { return _header; }
    // The header bytes, terminator and zero byte included.
    const std::string& headerText() const { return _headerText; }
    // The "! creator: " comment line, and the device's identification from
    // the "! *IDN?: " (recorder) or "! device: " (device preamble) line.
    const std::string& creator() const { return _creator; }
    const std::string& identification() const { return _identification; }
    const tCountField& countField() const { return _countField; }

    uint64_t fileSize() const { return _fileSize; }
    // Offset of the first frame: the byte after the header's zero byte.
    uint64_t bodyOffset() const { return _headerText.size(); }
    // The format puts the body at a multiple of 8.
    bool aligned() const { return bodyOffset() % 8 == 0; }
    uint64_t bodyBytes() const { return _fileSize - bodyOffset(); }
    uint32_t channelCount() const { return static_cast<uint32_t>(_header.channels.size()); }
    // A frame is the index word and one word per channel line.
    uint32_t frameWords() const { return channelCount() + 1; }
    uint32_t frameBytes() const { return frameWords() * 4; }
    // Whole frames in the body.
    uint64_t frameCount() const { return _status == Ready ? bodyBytes() / frameBytes() : 0; }
    // Bytes of an incomplete last frame.
    uint32_t partialFrameBytes() const
    {
        return _status == Ready ? static_cast<uint32_t>(bodyBytes() % frameBytes()) : 0;
    }

    // Positions the reader before the given whole frame.
    bool seekFrame(uint64_t frame);
    // Number of the frame the next read returns.
    uint64_t nextFrame() const { return _nextFrame; }
    // Reads up to maxFrames whole frames, frameWords() words each in host
    // byte order. Returns the frames read: 0 at the end of the body or on a
    // read error (see readFailed()).
    size_t readFrames(int32_t* words, size_t maxFrames);
    // One frame into frame (resized); false at the end.
    bool readFrame(std::vector<int32_t>& frame);
    bool readFailed() const { return _readFailed; }

private:
    bool fail(tStatus status, const std::string& text);
    bool readHeaderText();
    bool parseHeader();
    std::string diagnoseHeader() const;
    void readCommentLines();
    void locateCountField();

    tStatus _status = Closed;
    std::string _errorText;
    std::string _path;
    std::ifstream _stream;
    uint64_t _fileSize = 0;
    std::string _headerText;
    RawHeader _header;
    std::string _creator;
    std::string _identification;
    tCountField _countField;
    uint64_t _nextFrame = 0;
    bool _readFailed = false;
};

} // namespace kvrl
