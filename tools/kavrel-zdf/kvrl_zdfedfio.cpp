// Writing an EDF+/BDF+ file with EDFlib, and reading it back to compare it
// with the recording.

#include "kvrl_zdfedfframes.h"

#include <edflib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>

namespace kvrl::zdf
{

namespace
{

// Frames held in memory at once: with 33 words per frame the chunk takes 16384 * 33 * 4 bytes,
// about 2 MB, for any length of recording.
const size_t framesPerRead = 16384;
// Records per progress report and per read-back request.
const uint64_t recordsPerStep = 64;
// EDFlib gives times in units of 100 ns; the plan holds 100 us and 10 us.
const int64_t edfTimeUnitsPer100us = 1000;
const int64_t edfTimeUnitsPer10us = 100;

// Takes the negative codes of EDFlib's open and write calls, and also the filetype field of a
// header whose opening failed, where EDFlib leaves the reason.
std::string edflibError(int code)
{
    switch (code)
    {
    case EDFLIB_MALLOC_ERROR:
        return "out of memory";
    case EDFLIB_NO_SUCH_FILE_OR_DIRECTORY:
        return "no such file or directory";
    case EDFLIB_FILE_CONTAINS_FORMAT_ERRORS:
        return "the file contains format errors";
    case EDFLIB_MAXFILES_REACHED:
        return "too many open files";
    case EDFLIB_FILE_READ_ERROR:
        return "read error";
    case EDFLIB_FILE_ALREADY_OPENED:
        return "the file is already open";
    case EDFLIB_FILETYPE_ERROR:
        return "not an EDF or BDF file";
    case EDFLIB_FILE_WRITE_ERROR:
        return "write error";
    case EDFLIB_NUMBER_OF_SIGNALS_INVALID:
        return "invalid number of signals";
    case EDFLIB_FILE_IS_DISCONTINUOUS:
        return "the file is discontinuous";
    case EDFLIB_NO_SIGNALS:
        return "no signals";
    case EDFLIB_TOO_MANY_SIGNALS:
        return "too many signals";
    case EDFLIB_NO_SAMPLES_IN_RECORD:
        return "no samples in a record";
    case EDFLIB_DIGMIN_IS_DIGMAX:
        return "digital minimum equals maximum";
    case EDFLIB_DIGMAX_LOWER_THAN_DIGMIN:
        return "digital maximum below minimum";
    case EDFLIB_PHYSMIN_IS_PHYSMAX:
        return "physical minimum equals maximum";
    case EDFLIB_DATARECORD_SIZE_TOO_BIG:
        return "data record too large";
    default:
        return "error " + std::to_string(code);
    }
}

// EDFlib writes a physical minimum or maximum by cutting its digits after the
// eighth character, so 2.4, stored as 2.39999999999999991, would become
// "2.399999". A nudge away from zero far below the last digit that fits
// makes the cut give the planned text.
double cutProof(double value)
{
    // The nudge grows with the value: 2.4 becomes 2.4000000024 and 99999999 becomes about
    // 99999999.1, and both are cut to the planned text. For a negative value copysign moves it
    // further down, so the cut works on its magnitude in the same way.
    return value + std::copysign(1e-9 * std::max(1.0, std::fabs(value)), value);
}

std::string trimmedField(const char* field)
{
    std::string text(field);
    // For a field of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole text is erased and equals an empty planned one.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The tolerance is far below one step of the last digit in an 8-character field: 99999999 and
// 99999998 differ by about 1e-8 of their size, against 1e-12 allowed. A wrong digit is therefore
// still found.
bool sameNumber(double a, double b)
{
    // EDFlib reads the header's text with its own parser, which may differ
    // from the nearest double by a unit in the last place.
    return std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b));
}

// Owns an EDFlib read handle, so that each early return of verifyEdf closes the file. It cannot be
// copied, as two owners would close the same handle twice.
class EdfReadHandle
{
public:
    // The header structure has room for the parameters of as many signals as EDFlib supports,
    // which is a lot for the stack, so it is kept on the heap.
    explicit EdfReadHandle(const std::string& path) : _header(std::make_unique<edf_hdr_struct>())
    {
        // All annotations are requested at opening because compareAnnotations fetches them by
        // index afterwards. On failure the header's filetype field carries the error code, so
        // header() is still of use then.
        _opened = edfopen_file_readonly(path.c_str(), _header.get(), EDFLIB_READ_ALL_ANNOTATIONS) == 0;
    }
    ~EdfReadHandle()
    {
        // Only a successful open has filled in a handle that may be closed.
        if (_opened)
            edfclose_file(_header->handle);
    }
    EdfReadHandle(const EdfReadHandle&) = delete;
    EdfReadHandle& operator=(const EdfReadHandle&) = delete;

    bool opened() const { return _opened; }
    const edf_hdr_struct& header() const { return *_header; }

private:
    std::unique_ptr<edf_hdr_struct> _header;
    bool _opened = false;
};

// Stops at the first difference. The number of signals is compared before the loop, so the loop
// only looks at signal entries the file really has.
bool compareHeader(const edf_hdr_struct& header, const tEdfPlan& plan, std::string& error)
{
    // Fills in the message and returns false, so that each check can return its result directly.
    const auto differs =
        [&error](const std::string& what, const std::string& found, const std::string& planned)
    {
        error = what + " reads " + found + ", written as " + planned;
        return false;
    };
    const int type = plan.bdf ? EDFLIB_FILETYPE_BDFPLUS : EDFLIB_FILETYPE_EDFPLUS;
    if (header.filetype != type)
        return differs("the file type", std::to_string(header.filetype), std::to_string(type));
    if (header.edfsignals != static_cast<int>(plan.channels.size()))
        return differs("the number of signals", std::to_string(header.edfsignals),
                       std::to_string(plan.channels.size()));
    if (header.datarecords_in_file != static_cast<long long>(plan.records))
        return differs("the number of records", std::to_string(header.datarecords_in_file),
                       std::to_string(plan.records));
    // Converted to the reader's unit: a planned 100000 (one second in 10 us) must read as 10000000
    // in 100 ns.
    if (header.datarecord_duration != plan.recordDuration * edfTimeUnitsPer10us)
        return differs("the record duration", std::to_string(header.datarecord_duration),
                       std::to_string(plan.recordDuration * edfTimeUnitsPer10us));
    const auto found =
        std::make_tuple(header.startdate_year, header.startdate_month, header.startdate_day,
                        header.starttime_hour, header.starttime_minute, header.starttime_second);
    if (found != std::make_tuple(plan.year, plan.month, plan.day, plan.hour, plan.minute, plan.second))
        return differs("the start", "another time", "the recording's");
    for (size_t k = 0; k < plan.channels.size(); ++k)
    {
        const edf_param_struct& read = header.signalparam[k];
        const tEdfSignal& signal = plan.channels[k];
        const std::string name = "signal " + std::to_string(k) + ": ";
        if (trimmedField(read.label) != signal.label)
            return differs(name + "the label", "\"" + trimmedField(read.label) + "\"",
                           "\"" + signal.label + "\"");
        if (trimmedField(read.physdimension) != signal.dimension)
            return differs(name + "the physical dimension", "\"" + trimmedField(read.physdimension) + "\"",
                           "\"" + signal.dimension + "\"");
        // Digital limits are integers and must match exactly; the physical ones below went through
        // text and are compared with a tolerance.
        if (read.dig_min != signal.digitalMin || read.dig_max != signal.digitalMax)
            return differs(name + "the digital range",
                           std::to_string(read.dig_min) + " .. " + std::to_string(read.dig_max),
                           std::to_string(signal.digitalMin) + " .. " + std::to_string(signal.digitalMax));
        if (!sameNumber(read.phys_min, signal.physicalMin) || !sameNumber(read.phys_max, signal.physicalMax))
            return differs(name + "the physical range",
                           std::to_string(read.phys_min) + " .. " + std::to_string(read.phys_max),
                           signal.physicalMinText + " .. " + signal.physicalMaxText);
        if (read.smp_in_datarecord != static_cast<int>(plan.samplesPerRecord))
            return differs(name + "the samples per record", std::to_string(read.smp_in_datarecord),
                           std::to_string(plan.samplesPerRecord));
    }
    return true;
}

// Both lists are brought to the same units and sorted before they are compared, so the order in
// which EDFlib returns the annotations does not matter, and identical annotations pair up one to
// one.
bool compareAnnotations(const edf_hdr_struct& header, const tEdfPlan& plan, std::string& error)
{
    using tEntry = std::tuple<long long, long long, std::string>;
    // Equal counts are needed further down, where one index runs through both lists.
    if (header.annotations_in_file != static_cast<long long>(plan.annotations.size()))
    {
        error = "the file holds " + std::to_string(header.annotations_in_file) +
                " annotations, written were " + std::to_string(plan.annotations.size());
        return false;
    }
    std::vector<tEntry> found;
    std::vector<tEntry> planned;
    for (long long i = 0; i < header.annotations_in_file; ++i)
    {
        edf_annotation_struct annotation = {};
        if (edf_get_annotation(header.handle, static_cast<int>(i), &annotation) != 0)
        {
            error = "annotation " + std::to_string(i) + " cannot be read";
            return false;
        }
        found.emplace_back(annotation.onset, annotation.duration_l, annotation.annotation);
    }
    // An onset of 15000 (1.5 s in 100 us) becomes 15000000. A missing duration has its own value
    // on the reading side, -10000000; scaling the plan's -1 would give -1000 and never match.
    for (const tEdfAnnotation& annotation : plan.annotations)
        planned.emplace_back(annotation.onset * edfTimeUnitsPer100us,
                             annotation.duration < 0 ? -10000000LL
                                                     : annotation.duration * edfTimeUnitsPer100us,
                             annotation.text);
    // The tuples sort by onset, then duration, then text, so annotations that share an onset also
    // get the same order on both sides.
    std::sort(found.begin(), found.end());
    std::sort(planned.begin(), planned.end());
    for (size_t i = 0; i < planned.size(); ++i)
    {
        if (found[i] == planned[i])
            continue;
        error = "annotation \"" + std::get<2>(planned[i]) + "\" at " +
                std::to_string(std::get<0>(planned[i])) + " (100 ns) reads \"" + std::get<2>(found[i]) +
                "\" at " + std::to_string(std::get<0>(found[i])) + ", duration " +
                std::to_string(std::get<1>(found[i])) + " for " + std::to_string(std::get<1>(planned[i]));
        return false;
    }
    return true;
}

} // namespace

// _chunk and _last are sized from _frameWords, which must therefore stay declared before them. The
// reader and the plan are held by reference and have to outlive the stream.
EdfFrameStream::EdfFrameStream(RawFileReader& reader, const tEdfPlan& plan)
    : _reader(reader), _plan(plan), _frameWords(reader.frameWords()), _chunk(framesPerRead * _frameWords),
      _paddingLeft(plan.padding), _last(_frameWords, 0)
{
    // An earlier pass leaves the reader somewhere in the body. Nothing else may move it while the
    // stream is in use, since next() relies on reading straight on.
    _reader.seekFrame(0);
}

// A running fill comes first, then the body, then the padding. With a fill of 3 samples at frame
// 5, the calls return frames 0 to 4, frame 4 three more times, and then frame 5.
const int32_t* EdfFrameStream::next()
{
    if (_fillLeft > 0)
        return repeatLast();
    if (_frame < _plan.frames)
    {
        // Looks only at the next entry, so the fills must be in body order; one that lies behind
        // _frame would hold up all later ones.
        if (_nextFill < _plan.fills.size() && _plan.fills[_nextFill].frame == _frame)
        {
            // Moving on to the next entry here keeps the same break from being filled again when
            // _frame is still unchanged after the last repeat.
            _fillLeft = _plan.fills[_nextFill++].samples;
            return repeatLast();
        }
        // Refills once the chunk is used up. No frames at this point means the body ended before
        // the planned count or reading failed, and the caller gets nullptr for both.
        if (_inChunk == _chunkFrames)
        {
            _chunkFrames = _reader.readFrames(_chunk.data(), framesPerRead);
            _inChunk = 0;
            if (_chunkFrames == 0)
                return nullptr;
        }
        const int32_t* frame = _chunk.data() + _inChunk * _frameWords;
        // A copy is needed because the fill or padding may follow after the chunk has been
        // overwritten by the next read.
        std::memcpy(_last.data(), frame, _frameWords * sizeof(int32_t));
        ++_inChunk;
        ++_frame;
        return frame;
    }
    if (_paddingLeft > 0)
    {
        --_paddingLeft;
        return _last.data();
    }
    return nullptr;
}

// The count must be above zero, as it is unsigned and would wrap. A planned fill therefore has at
// least one sample.
const int32_t* EdfFrameStream::repeatLast()
{
    --_fillLeft;
    return _last.data();
}

// EDFlib accepts header settings only before the first samples, so the whole header is set up
// before the loop over the records. Each failure path closes the handle; removing the incomplete
// file is left to the caller.
bool writeEdf(RawFileReader& reader, const tEdfPlan& plan, const std::string& path, const tProgress& progress,
              std::string& error)
{
    const int count = static_cast<int>(plan.channels.size());
    const int handle = edfopen_file_writeonly(
        path.c_str(), plan.bdf ? EDFLIB_FILETYPE_BDFPLUS : EDFLIB_FILETYPE_EDFPLUS, count);
    if (handle < 0)
    {
        error = "EDFlib cannot create " + path + ": " + edflibError(handle);
        return false;
    }
    // After the first refusal the flag stays false and short-circuits the remaining calls, so one
    // check at the end covers them all.
    bool set = edf_set_datarecord_duration(handle, plan.recordDuration) == 0;
    for (int k = 0; k < count; ++k)
    {
        const tEdfSignal& signal = plan.channels[static_cast<size_t>(k)];
        // EDFlib takes the samples per data record here, not a rate in Hz: 256 samples in a record
        // of 0.5 s make 512 Hz. The record duration set above supplies the other half.
        set = set && edf_set_samplefrequency(handle, k, static_cast<int>(plan.samplesPerRecord)) == 0 &&
              edf_set_digital_minimum(handle, k, signal.digitalMin) == 0 &&
              edf_set_digital_maximum(handle, k, signal.digitalMax) == 0 &&
              edf_set_physical_minimum(handle, k, cutProof(signal.physicalMin)) == 0 &&
              edf_set_physical_maximum(handle, k, cutProof(signal.physicalMax)) == 0 &&
              edf_set_label(handle, k, signal.label.c_str()) == 0 &&
              edf_set_physical_dimension(handle, k, signal.dimension.c_str()) == 0;
    }
    set = set &&
          edf_set_startdatetime(handle, plan.year, plan.month, plan.day, plan.hour, plan.minute,
                                plan.second) == 0 &&
          edf_set_number_of_annotation_signals(handle, plan.annotationSignals) == 0 &&
          edf_set_equipment(handle, plan.equipment.c_str()) == 0 &&
          edf_set_recording_additional(handle, plan.recordingAdditional.c_str()) == 0;
    // The plan already holds onsets and durations in the unit this call takes, so nothing is
    // converted, unlike in the read-back.
    for (const tEdfAnnotation& annotation : plan.annotations)
        set = set && edfwrite_annotation_utf8(handle, annotation.onset, annotation.duration,
                                              annotation.text.c_str()) == 0;
    if (!set)
    {
        edfclose_file(handle);
        error = "EDFlib refuses the header of " + path;
        return false;
    }

    EdfFrameStream stream(reader, plan);
    const size_t perRecord = plan.samplesPerRecord;
    // Only the buffer for the chosen format gets a size. It holds one record of all signals; 8
    // channels of 256 samples take 8 * 256 * 3 = 6144 bytes in BDF+.
    std::vector<unsigned char> bytes(plan.bdf ? static_cast<size_t>(count) * perRecord * 3 : 0);
    std::vector<short> shorts(plan.bdf ? 0 : static_cast<size_t>(count) * perRecord);
    for (uint64_t r = 0; r < plan.records; ++r)
    {
        for (size_t i = 0; i < perRecord; ++i)
        {
            const int32_t* frame = stream.next();
            // The loops ask for exactly the samples of the planned records, so an early end of the
            // stream means that frames could not be read.
            if (frame == nullptr)
            {
                edfclose_file(handle);
                error = "reading the recording failed";
                return false;
            }
            // Word 0 of a frame is the sample index, so channel k is found at k + 1.
            for (size_t k = 0; k < static_cast<size_t>(count); ++k)
            {
                // BDF+: the converter value, the word's upper 24 bits, as three
                // little-endian bytes. EDF+: the word's upper 16 bits.
                const uint32_t word = static_cast<uint32_t>(frame[k + 1]);
                if (plan.bdf)
                {
                    // The stream delivers sample by sample, while EDFlib wants all samples of one
                    // signal, then those of the next. With 256 samples per record, sample 2 of
                    // signal 1 starts at byte (256 + 2) * 3 = 774.
                    unsigned char* out = bytes.data() + (k * perRecord + i) * 3;
                    // The word 0x12345678 is stored as 56 34 12, the value 0x123456; its lowest
                    // byte is not part of the converter value. EDF+ keeps 0x1234 of the same word.
                    out[0] = static_cast<unsigned char>(word >> 8);
                    out[1] = static_cast<unsigned char>(word >> 16);
                    out[2] = static_cast<unsigned char>(word >> 24);
                }
                else
                    shorts[k * perRecord + i] = static_cast<short>(frame[k + 1] >> 16);
            }
        }
        const int written = plan.bdf ? edf_blockwrite_digital_3byte_samples(handle, bytes.data())
                                     : edf_blockwrite_digital_short_samples(handle, shorts.data());
        if (written != 0)
        {
            edfclose_file(handle);
            error = "writing " + path + " failed: " + edflibError(written);
            return false;
        }
        // The first report comes after 64 records, so a shorter file gets none. Progress is
        // measured in bytes of the recording, not of the output, and stands still while a fill is
        // written. A callback that returns false cancels.
        if (progress && (r + 1) % recordsPerStep == 0 && !progress(stream.bytesRead(), reader.bodyBytes()))
        {
            edfclose_file(handle);
            error = "cancelled";
            return false;
        }
    }
    // EDFlib completes the file when it is closed, so a failure here leaves it unfinished even
    // though each record was accepted.
    if (edfclose_file(handle) != 0)
    {
        error = "completing " + path + " failed";
        return false;
    }
    return true;
}

// Reads the recording afresh through its own stream instead of trusting values kept from writing,
// so a write error and a damaged block both show up as a difference.
bool verifyEdf(RawFileReader& reader, const tEdfPlan& plan, const std::string& path,
               const tProgress& progress, std::string& error)
{
    EdfReadHandle file(path);
    if (!file.opened())
    {
        error = "EDFlib cannot read " + path + " back: " + edflibError(file.header().filetype);
        return false;
    }
    const edf_hdr_struct& header = file.header();
    // The header goes first: the sample loop below relies on the file having the planned signals
    // and samples per record.
    if (!compareHeader(header, plan, error) || !compareAnnotations(header, plan, error))
        return false;

    // A record at a time, its signals in file order: EDFlib reads each
    // signal of a record with a seek of its own, and in this order the seeks
    // stay within the stream's buffer instead of going to the disk each time.
    const size_t count = plan.channels.size();
    const int wanted = static_cast<int>(plan.samplesPerRecord);
    std::vector<std::vector<int>> read(count, std::vector<int>(plan.samplesPerRecord));
    EdfFrameStream stream(reader, plan);
    for (uint64_t r = 0; r < plan.records; ++r)
    {
        const uint64_t first = r * plan.samplesPerRecord;
        for (size_t k = 0; k < count; ++k)
        {
            // Each call continues where the last one for the same signal stopped, which is why no
            // seek is needed and records must be read in order. Fewer samples than wanted count as
            // an error.
            if (edfread_digital_samples(header.handle, static_cast<int>(k), wanted, read[k].data()) != wanted)
            {
                error = "EDFlib cannot read samples " + std::to_string(first) + " and on of signal " +
                        std::to_string(k);
                return false;
            }
        }
        for (int i = 0; i < wanted; ++i)
        {
            const int32_t* frame = stream.next();
            if (frame == nullptr)
            {
                error = "reading the recording failed";
                return false;
            }
            for (size_t k = 0; k < count; ++k)
            {
                // The shift of the signed word keeps its sign, as the values read back are signed
                // too: 0xFFFFFF00 gives -1 in BDF+. The low bits are dropped and not rounded,
                // exactly as in writeEdf.
                const int expected = plan.bdf ? frame[k + 1] >> 8 : frame[k + 1] >> 16;
                if (read[k][static_cast<size_t>(i)] == expected)
                    continue;
                // Names the position in the file as well as the frame's own index, since fills
                // make the two drift apart. Record 3 with 256 samples and i = 5 is sample 773;
                // within a fill the index is that of the repeated frame.
                error = "sample " + std::to_string(first + static_cast<uint64_t>(i)) + " of signal " +
                        std::to_string(k) + " (\"" + plan.channels[k].label + "\", frame index " +
                        std::to_string(static_cast<uint32_t>(frame[0])) + "): digital value " +
                        std::to_string(read[k][static_cast<size_t>(i)]) + ", the recording's " +
                        std::to_string(expected);
                return false;
            }
        }
        if (progress && (r + 1) % recordsPerStep == 0 && !progress(stream.bytesRead(), reader.bodyBytes()))
        {
            error = "cancelled";
            return false;
        }
    }
    return true;
}

} // namespace kvrl::zdf
