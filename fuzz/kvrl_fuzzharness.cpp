/*
 * Feeds one byte string to a reader of outside data and stops the program with KVRL_ASSERT if the
 * outcome breaks a rule. The stream harnesses spend the first bytes on settings such as frame size
 * and chunk sizes and treat the rest as traffic, while the file harnesses write the bytes to a
 * temporary file and open it by path. Rejected input is a normal result, so the checks mostly
 * concern what a reader accepted. Every choice comes from the input, which makes a failure
 * repeatable. File names and one decoder are reused from call to call, so calls within a process
 * must not overlap.
 */
#include "kvrl_fuzzharness.h"

#include "kvrl_assert.h"
#include "kvrl_configuration.h"
#include "kvrl_fileio.h"
#include "kvrl_hardware.h"
#include "kvrl_markerfile.h"
#include "kvrl_rawfilereader.h"
#include "kvrl_rawheader.h"
#include "kvrl_serialcomworker.h"
#include "kvrl_streamcheck.h"
#include "kvrl_streamdecoder.h"
#include "kvrl_zdfcommon.h"
#include "kvrl_zdfedf.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace kvrl::fuzz
{

namespace
{

// Chunk sizes and other choices from a seed byte: a small linear
// congruential generator, so that one input always runs the same way.
class Choices
{
public:
    // The multiplier is odd, so the 256 seed bytes give 256 different starting states.
    explicit Choices(uint8_t seed) : _state(0x9e3779b9u ^ (uint32_t(seed) * 0x01000193u)) {}

    uint32_t next()
    {
        _state = _state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly, the lowest one simply alternating.
        // Callers reduce the result modulo small powers of two, so the low eight bits are dropped
        // first.
        return _state >> 8;
    }

private:
    uint32_t _state;
};

// A file of this process for the readers that take a path; the name stays
// the same from input to input.
std::string writeInputFile(const char* name, const uint8_t* data, size_t size)
{
    namespace fs = std::filesystem;
    // The process number keeps fuzzing processes that run side by side from overwriting each
    // other's files.
    static const fs::path directory =
        fs::temp_directory_path() / ("kvrl-fuzz-" + std::to_string(static_cast<long>(::getpid())));
    std::error_code error;
    // The error is not looked at here: without the directory the stream does not open, and the
    // assertion below stops the program.
    fs::create_directories(directory, error);
    const fs::path path = directory / name;
    // Truncation matters because the name is reused: a shorter input must not keep the tail of a
    // longer one before it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so a write that fails only then still shows in good().
    out.close();
    KVRL_ASSERT(out.good(), "cannot write the input file");
    return path.string();
}

} // namespace

bool rawHeader(const uint8_t* data, size_t size)
{
    // The parser takes a 32-bit length; a larger size would be cut by the cast and describe
    // another input.
    if (size > UINT32_MAX)
        return false;
    RawHeader header;
    const bool parsed = parseRawHeader(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), header);
    if (parsed)
        KVRL_ASSERT(!header.channels.empty() && header.channels.size() <= 256, "channel count out of range");
    return parsed;
}

uint64_t streamDecoder(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint32_t words = data[0] % (StreamDecoder::maxWordsPerFrame + 2);
    Choices choices(data[1]);
    // A power of two from 1 to 4096: byte 25 gives 25 % 13 = 12 and so 4096.
    const size_t maxChunk = size_t(1) << (data[2] % 13);
    const char* stream = reinterpret_cast<const char*>(data + 3);
    const size_t length = size - 3;

    // One decoder for all inputs, reset as the device code resets it when
    // sampling starts: its buffers take megabytes, which are not allocated
    // again for every input.
    static StreamDecoder decoder;
    // Frames or bytes left from the previous input would break the counts checked at the end,
    // which relate to this stream alone.
    decoder.reset();
    decoder.setWordsPerFrame(words);
    // One word more than the largest valid frame, so the buffer also has room for the invalid size
    // that the first byte can select.
    uint32_t frame[StreamDecoder::maxWordsPerFrame + 1];
    uint64_t taken = 0;
    size_t pos = 0;
    while (pos < length)
    {
        // At least one byte, so the loop always advances, and at most what is left of the stream.
        const size_t chunk = std::min<size_t>(1 + choices.next() % maxChunk, length - pos);
        decoder.decode(stream + pos, chunk);
        pos += chunk;
        // The consumer takes everything, a few frames or nothing before the
        // next chunk arrives.
        const uint32_t pace = choices.next() % 4;
        // Pace 0 takes nothing, 1 and 2 take at most that many frames, and 3 takes frames until
        // the decoder has none.
        for (uint32_t n = 0; (pace == 3 || n < pace) && decoder.takeFrame(frame); ++n)
            ++taken;
    }
    // The stream has ended.
    decoder.finish();
    while (decoder.takeFrame(frame))
        ++taken;

    const bool valid = words >= 1 && words <= StreamDecoder::maxWordsPerFrame;
    KVRL_ASSERT(valid || taken == 0, "frames handed out at an invalid frame size");
    // With 9 words a frame is 36 bytes, so 100 bytes received allow at most 2 frames.
    KVRL_ASSERT(taken * words * 4 <= length, "more frames handed out than bytes received");
    KVRL_ASSERT(decoder.bytesInRing() <= length, "more bytes in the ring than received");
    return taken;
}

uint64_t decodedStream(const uint8_t* data, size_t size)
{
    const size_t header = 16;
    if (size < header + 1)
        return 0;
    const auto word = [data](size_t at)
    {
        // Least significant byte first; the bytes 01 02 00 00 give 513. Each byte is widened
        // before the shift so that a high top byte does not reach the sign bit of an int.
        return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
               uint32_t(data[at + 3]) << 24;
    };
    tStreamCase streamCase;
    streamCase.channels = data[0] % 9;
    // Bit 0 is CR LF, bit 1 fixed blocks, bit 2 faults, bits 3 and 4 the take mode, bits 5 to 7
    // the index pattern. For example 0x2D sets CR LF and faults, selects take mode 1 (256) and
    // pattern 1.
    const uint8_t flags = data[1];
    streamCase.crlf = (flags & 1) != 0;
    streamCase.faults = (flags & 4) != 0;
    const uint32_t takeModes[4] = {0, 256, 1 + data[11] % 16u, 7};
    streamCase.takeRun = takeModes[(flags >> 3) & 3];
    const uint32_t pattern = flags >> 5;
    // Three bits reach 7 but only 0 to 4 are cast; 5 to 7 fall back to IndexDevice.
    streamCase.index = pattern < 5 ? static_cast<tStreamCase::tIndex>(pattern) : tStreamCase::IndexDevice;
    streamCase.faultSeed = word(2);
    // Faults further apart than two blocks: the framing sees each of them.
    streamCase.faultSpacing = 5000 + 200 * uint32_t(data[6]);
    streamCase.firstIndex = word(7);
    streamCase.chunkSeed = data[11];
    streamCase.maxChunk = 1u << (data[12] % 13);
    // From 1 to 2041 bytes; 0 when the flag for fixed blocks is not set.
    streamCase.blockBytes = (flags & 2) != 0 ? 1 + 8 * uint32_t(data[13]) : 0;
    streamCase.period = 2 + data[14];
    const uint32_t rates[4] = {500, 1000, 2000, 4000};
    streamCase.rate = rates[data[15] % 4];

    std::vector<tStreamStep> steps;
    const uint32_t takes[4] = {0, 1, 3, tStreamStep::takeAll};
    for (size_t at = header; at < size; ++at)
    {
        tStreamStep step;
        // Byte 0xC5 makes 1 + 5 = 6 frames and takes all; byte 0 makes 2000 and takes none,
        // because its top two bits are 0 as well.
        step.frames = data[at] == 0 ? 2000 : 1 + (data[at] & 0x3f);
        step.take = takes[data[at] >> 6];
        steps.push_back(step);
    }
    // Two faults in one block may cancel out, a byte lost and one added, and
    // leave a block that no framing can tell from a sound one: the faults
    // stay further apart than twice the longest block.
    uint32_t longest = streamCase.blockBytes;
    // A frame is one word per channel plus one more, 4 bytes each. A stall with 8 channels makes
    // 2000 * 4 * 9 = 72000 bytes, which raises the spacing below to 2 * 72016 = 144032.
    for (const tStreamStep& step : steps)
        longest = std::max(longest, step.frames * 4 * (streamCase.channels + 1));
    streamCase.faultSpacing = std::max(streamCase.faultSpacing, 2 * (longest + 16));
    const tStreamResult result = checkStream(streamCase, steps);
    KVRL_ASSERT(result.failure.empty(), result.failure.c_str());
    return result.delivered;
}

bool deviceConfiguration(const uint8_t* data, size_t size)
{
    if (size > INT32_MAX)
        return false;
    // The device code puts the line end back before it decodes the answer.
    const QByteArray answer =
        QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)) + QByteArray("\r\n");
    // The outputs start with values that a failed decoding must clear; if they started empty, the
    // check for leftovers would pass without proving anything.
    QByteArray preamble("x");
    SmartPtr<Configuration> config(new Configuration());
    uint32_t channelLines = 99;
    const bool decoded = Hardware::decodePreamble(answer, preamble, config, channelLines);
    if (decoded)
    {
        KVRL_ASSERT(config.valid() && config->channelCount() == Configuration::maxChannels,
                    "decoded configuration without its eight channels");
        KVRL_ASSERT(channelLines >= 1 && channelLines <= 256, "channel line count out of range");
        KVRL_ASSERT(!preamble.isEmpty() && preamble.size() <= answer.size(), "preamble out of the answer");
        RawHeader header;
        // The preamble is kept for later use as a header, so it has to satisfy the header parser
        // by itself.
        KVRL_ASSERT(parseRawHeader(preamble.constData(), static_cast<uint32_t>(preamble.size()), header),
                    "kept preamble does not parse again");
    }
    else
    {
        KVRL_ASSERT(!config.valid() && channelLines == 0 && preamble.isEmpty(), "failed decoding left results");
    }
    return decoded;
}

bool projectFile(const uint8_t* data, size_t size)
{
    const std::string path = writeInputFile("project.kvrl", data, size);
    SmartPtr<Configuration> config(new Configuration());
    FileIO io;
    const bool read = io.read(QString::fromStdString(path), config);
    if (read)
    {
        KVRL_ASSERT(config->channelCount() == Configuration::maxChannels, "project without its eight channels");
        KVRL_ASSERT(config->sampleRate >= 1 && config->sampleRate <= 4000, "sample rate not clamped");
        KVRL_ASSERT(config->timeLine >= 1.0f && config->timeLine <= 50.0f, "time line not clamped");
    }
    return read;
}

uint32_t transportResponses(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Choices choices(data[0]);
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    QByteArray response;
    uint32_t complete = 0;
    size_t pos = 0;
    while (pos < length)
    {
        const size_t chunk = std::min<size_t>(1 + choices.next() % 64, length - pos);
        response.append(bytes + pos, static_cast<int>(chunk));
        pos += chunk;
        // Taken before the call, because completeResponse shortens the array in place.
        const int collected = response.size();
        if (SerialComWorker::completeResponse(response))
        {
            // One or two bytes may go: 12 collected bytes must leave 10 or 11.
            KVRL_ASSERT(response.size() >= collected - 2 && response.size() < collected,
                        "an answer lost more than its line end");
            ++complete;
            response.clear();
        }
        else
        {
            KVRL_ASSERT(response.size() == collected, "an unfinished answer was changed");
        }
    }
    return complete;
}

int zdfFile(const uint8_t* data, size_t size)
{
    const std::string path = writeInputFile("input.zdf", data, size);

    RawFileReader reader;
    if (reader.open(path))
    {
        KVRL_ASSERT(reader.bodyOffset() <= reader.fileSize(), "body before the header's end");
        std::vector<int32_t> words(64 * size_t(reader.frameWords()));
        uint64_t frames = 0;
        // Zero ends the loop at the end of the file and on a read error alike, so the check below
        // asks readFailed before it compares counts.
        for (size_t n; (n = reader.readFrames(words.data(), 64)) != 0;)
            frames += n;
        KVRL_ASSERT(reader.readFailed() || frames == reader.frameCount(), "frames read differ from the count");
    }

    using namespace kvrl::zdf;
    const std::string csv = writeInputFile("output.csv", nullptr, 0);
    // The commands run even if the reader refused the file, since they must cope with it too. Only
    // the exit status of verify is checked; the others just have to return.
    tArguments info{"info", {}, path};
    runInfo(info);
    info.options["--json"] = std::string();
    runInfo(info);
    runExport(tArguments{"export", {{"--output", csv}, {"--values", "physical"}}, path});
    runRepair(tArguments{"repair", {}, path});
    const int verdict = runVerify(tArguments{"verify", {}, path});
    KVRL_ASSERT(verdict == ExitOk || verdict == ExitNotWhole || verdict == ExitUnreadable, "verify exit status");

    return verdict;
}

int zdfExport(const uint8_t* data, size_t size)
{
    const std::string path = writeInputFile("input.zdf", data, size);
    RawFileReader reader;
    if (!reader.open(path))
        return 0;
    using namespace kvrl::zdf;
    const std::string edf = writeInputFile("output.edf", nullptr, 0);
    int written = 0;
    for (const bool bdf : {true, false})
    {
        // The conditions run in order: plan, size limit, write. A plan of 3600 records with 250
        // samples for 8 channels is 7200000 samples, above the limit of 1048576, and is passed
        // over without counting as a failure.
        tEdfPlan plan;
        std::string error;
        // A few damaged indices may ask for an hour of fill: not at every
        // input.
        if (planEdf(reader, Physical, bdf, {}, nullptr, plan, error) &&
            plan.records * plan.samplesPerRecord * plan.channels.size() <= (1u << 20) &&
            writeEdf(reader, plan, edf, nullptr, error))
        {
            // Checked before the next format, which writes to the same path.
            KVRL_ASSERT(verifyEdf(reader, plan, edf, nullptr, error),
                        "an export does not read back as written");
            ++written;
        }
    }
    return written;
}

uint32_t markerFile(const uint8_t* data, size_t size)
{
    const MarkerFile::tContent content =
        MarkerFile::parse(std::string(reinterpret_cast<const char*>(data), size));
    KVRL_ASSERT(content.skipped.size() <= size, "more lines skipped than bytes");
    std::string file = std::string(MarkerFile::headerRow) + "\r\n";
    for (const Marker& marker : content.markers)
    {
        std::string reason;
        KVRL_ASSERT(MarkerFile::acceptable(marker, reason), "a marker read that cannot be written");
        const std::string line = MarkerFile::formatLine(marker);
        // The first line feed must be the last character, so text inside a marker cannot start a
        // new line.
        KVRL_ASSERT(line.find('\n') == line.size() - 1, "a marker on more than one line");
        Marker again;
        // The two characters cut off are the line end, which parseLine gets no part of.
        KVRL_ASSERT(MarkerFile::parseLine(line.substr(0, line.size() - 2), again, reason) && again == marker,
                    "a marker that does not read back as written");
        const std::string annotation = zdf::edfAnnotationText(marker.text);
        KVRL_ASSERT(annotation.size() <= zdf::edfMaxAnnotationBytes &&
                        MarkerFile::acceptable(Marker{0, 0.0, annotation}, reason),
                    "an annotation text that EDFlib would cut");
        file += line;
    }
    // Reading the lines together also proves that number and order of the markers survive, which
    // the single-line check cannot show.
    const MarkerFile::tContent again = MarkerFile::parse(file);
    KVRL_ASSERT(again.markers == content.markers && again.skipped.empty(),
                "a marker file that does not read back");
    return static_cast<uint32_t>(content.markers.size());
}

} // namespace kvrl::fuzz
