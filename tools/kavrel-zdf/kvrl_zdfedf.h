#pragma once

#include "kvrl_markerfile.h"
#include "kvrl_zdfcommon.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A recording as an EDF+ (16-bit) or BDF+ (24-bit) file, written and read
// back with EDFlib.
//
// The file's time axis is the sample clock: sample n of the file lies n /
// sampleRate seconds after the recording's first frame. A break in the sample
// index is filled (the last frame repeated, see tFill) and marked with an
// annotation, so that every later sample keeps its true time; the last data
// record is filled up the same way and marked. Markers become annotations at
// their sample.
namespace kvrl::zdf
{

// EDFlib takes annotation onsets and durations in units of 100 us.
constexpr int64_t edfAnnotationUnitsPerSecond = 10000;
// Longest annotation text EDFlib writes, in bytes.
constexpr size_t edfMaxAnnotationBytes = 40;
// Most annotation signals EDFlib writes; each holds one annotation per record.
constexpr int edfMaxAnnotationSignals = 64;
// Longest break in the sample index that is filled, in seconds; a longer one
// comes from a damaged index, not from lost frames. All fills together may
// reach this, or the number of frames the recording holds if that is more.
constexpr int64_t edfMaxFillSeconds = 3600;
// Most breaks in the sample index a file may hold.
constexpr size_t edfMaxBreaks = 100000;

// One recorded channel as a signal of the file.
struct tEdfSignal
{
    std::string label;     // printable ASCII, at most 16 characters
    std::string dimension; // printable ASCII, at most 8 characters
    int digitalMin = 0;
    int digitalMax = 0;
    // The header's physical minimum and maximum as they stand in its
    // 8-character fields, and their values.
    std::string physicalMinText;
    std::string physicalMaxText;
    double physicalMin = 0.0;
    double physicalMax = 0.0;
    // The channel's own scaling from converter counts (word >> 8) to the
    // exported values.
    tScale scale;
    // Largest difference between the header's digital-to-physical line and
    // the channel's scaling, in converter counts (the 8-character fields).
    double headerDeviationCounts = 0.0;
};

// A stretch of the time axis with no frames: after the frame at position
// frame (the later one of the break) in the body, fill copies of the frame
// before it are written first.
struct tFill
{
    uint64_t frame = 0;
    uint64_t samples = 0;
};

struct tEdfAnnotation
{
    enum tKind
    {
        MarkerText,
        Gap,
        IndexBack,
        Padding
    };
    tKind kind = MarkerText;
    uint64_t position = 0; // sample of the file it starts at
    int64_t onset = 0;     // in units of 100 us
    int64_t duration = -1; // likewise; -1 for none
    std::string text;      // as written: UTF-8, at most edfMaxAnnotationBytes
};

struct tEdfPlan
{
    bool bdf = true;
    uint32_t sampleRate = 0;
    // Record duration in EDFlib's units of 10 us, and samples per record.
    int recordDuration = 0;
    uint32_t samplesPerRecord = 0;
    uint64_t frames = 0;  // whole frames of the recording
    uint64_t samples = 0; // samples per signal before the padding: frames and fills
    uint64_t records = 0;
    uint32_t padding = 0; // samples that fill up the last record
    int annotationSignals = 1;
    // Start of the recording, UTC; 1985-01-01 00:00:00 when unknown.
    bool startKnown = false;
    int year = 1985, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    std::string equipment;                   // the device's identification, printable ASCII
    std::string recordingAdditional;         // the measurement name, printable ASCII
    std::vector<tEdfSignal> channels;        // the signals of the file, one per channel
    std::vector<tFill> fills;                // in body order
    std::vector<tEdfAnnotation> annotations; // by onset
    std::vector<std::string> notes;          // what the user should know about the file
};

// The header text of a number: the decimal of at most 8 characters closest
// to value (fixed point, no exponent). False when none is closer than the
// value's own size (beyond 8 digits).
bool edfNumberText(double value, std::string& text);

// Printable ASCII for a header field: German and other Latin letters
// transliterated (ae, oe, ue, ss, e for e-acute), a degree sign as "deg", a
// micro sign as "u", anything else outside printable ASCII as "_"; cut to
// `size` characters and trimmed.
std::string edfAscii(const std::string& utf8, size_t size);

// Annotation text for a marker: control characters (line breaks included) as
// spaces, and a text longer than EDFlib keeps cut at a character boundary
// and ended with "...".
std::string edfAnnotationText(const std::string& utf8);

// Works out the file for the open reader and the recording's markers: the
// signals from the channels, the records, the breaks in the sample index and
// the annotations. Reads the whole body once. False with error when the
// recording cannot be held by the format.
bool planEdf(RawFileReader& reader, tValues values, bool bdf, const std::vector<Marker>& markers,
             const tProgress& progress, tEdfPlan& plan, std::string& error);

// Writes the file with EDFlib. False with error when EDFlib refuses or a
// write fails; the file may then be left incomplete.
bool writeEdf(RawFileReader& reader, const tEdfPlan& plan, const std::string& path, const tProgress& progress,
              std::string& error);

// Reads the file back with EDFlib and compares it with the recording and
// the plan: the header (type, signals, labels, dimensions, digital and
// physical ranges, record layout, start time), every sample's digital value
// (BDF+: the converter value; EDF+: its upper 16 bits; filled samples: the
// frame repeated) and every annotation. False with the first difference.
bool verifyEdf(RawFileReader& reader, const tEdfPlan& plan, const std::string& path,
               const tProgress& progress, std::string& error);

// The export command for --format bdf or edf, after the checks that all
// formats share.
int runEdfExport(const tArguments& arguments, RawFileReader& reader, tValues values, bool bdf);

} // namespace kvrl::zdf
