// The export command for EDF+ and BDF+: plan, write, read back, and tell the
// user what the file holds.

#include "kvrl_zdfedf.h"
#include "kvrl_zdfmarkers.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include <unistd.h>

namespace kvrl::zdf
{

namespace
{

// Progress of the passes over a long recording on standard error: nothing
// for the first second, then a line a second (one line rewritten in place on
// a terminal, one per report every 5 seconds otherwise).
class ProgressLine
{
public:
    // Whether standard error is a terminal decides both the line ending and the interval, and it
    // is asked once here, so the two stay consistent for the object's life.
    ProgressLine()
        : _start(std::chrono::steady_clock::now()), _terminal(::isatty(::fileno(stderr)) == 1),
          _interval(_terminal ? std::chrono::seconds(1) : std::chrono::seconds(5))
    {
    }
    // Ends a line still open on the terminal however the scope is left; after an explicit done()
    // it prints nothing.
    ~ProgressLine() { done(); }

    // The returned callback keeps a pointer to this object, so it must not outlive it; the label
    // is copied. It returns true each time, so a pass is never cancelled from here.
    tProgress phase(const std::string& what)
    {
        return [this, what](uint64_t bytes, uint64_t total)
        {
            report(what, bytes, total);
            return true;
        };
    }

    // Call this before printing any other message, or the text lands on the progress line.
    // Repeated calls are harmless because _shown is cleared. Clearing it also lets the next phase
    // report at once, without waiting out the interval; _start stays, so the silent first second
    // counts once for the whole export.
    void done()
    {
        if (_terminal && _shown)
            std::fputs("\n", stderr);
        _shown = false;
    }

private:
    void report(const std::string& what, uint64_t bytes, uint64_t total)
    {
        const auto now = std::chrono::steady_clock::now();
        // _last holds no real time until a line has been shown, hence the check of _shown before
        // it is used.
        if (now - _start < std::chrono::seconds(1) || (_shown && now - _last < _interval))
            return;
        _last = now;
        _shown = true;
        // An empty total counts as finished, which avoids a division by zero.
        const double percent =
            total == 0 ? 100.0 : 100.0 * static_cast<double>(bytes) / static_cast<double>(total);
        // On a terminal the carriage return overwrites the previous line, and the three trailing
        // blanks cover what is left of a slightly longer one.
        std::fprintf(stderr, "%skavrel-zdf: %s: %3.0f %% (%.0f of %.0f MB)%s", _terminal ? "\r" : "",
                     what.c_str(), percent, static_cast<double>(bytes) / 1e6,
                     static_cast<double>(total) / 1e6, _terminal ? "   " : "\n");
        std::fflush(stderr);
    }

    std::chrono::steady_clock::time_point _start;
    std::chrono::steady_clock::time_point _last;
    bool _terminal;
    std::chrono::seconds _interval;
    bool _shown = false;
};

// Three significant digits, so 0.0123456 gives 0.0123 and 1234.5 gives 1.23e+03. The classic
// locale keeps the decimal point whatever the user's settings are.
std::string shortNumber(double value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(3);
    text << value;
    return text.str();
}

// The leading blank is part of the result, so callers append it directly to the number.
std::string unitText(const tEdfSignal& signal)
{
    return signal.dimension.empty() ? std::string(" counts") : " " + signal.dimension;
}

// What EDF+ gives up, in plain numbers.
void printEdfReduction(const tEdfPlan& plan)
{
    printError("EDF+ keeps 16 of the converter's 24 bits: one stored step is 256 converter counts, so each "
               "value in the file lies within half a step (128 counts, 1/131072 of the range) of the "
               "recording's, plus the rounding of the header's 8-character fields; --format bdf keeps every "
               "value exactly. Per channel, one step and the largest difference:");
    for (const tEdfSignal& signal : plan.channels)
    {
        // The slope is the size of one converter count in exported units; a negative one only
        // inverts the channel, so its sign is dropped.
        const double count = std::fabs(signal.scale.slope);
        // With a slope of 0.1 and a header deviation of 2 counts, a step is 256 * 0.1 = 25.6 and
        // the largest difference (128 + 2) * 0.1 = 13.
        printError("  " + signal.label + ": " + shortNumber(256 * count) + unitText(signal) +
                   " per step, within " + shortNumber((128 + signal.headerDeviationCounts) * count) +
                   unitText(signal));
    }
}

// Channels whose physical values the header's 8-character fields put more
// than one converter count away from the channel's scaling.
void printHeaderDeviations(const tEdfPlan& plan)
{
    for (const tEdfSignal& signal : plan.channels)
    {
        // For EDF+ the deviation is already part of the figures from printEdfReduction. For BDF+ a
        // deviation of up to one count is not mentioned.
        if (!plan.bdf || signal.headerDeviationCounts <= 1.0)
            continue;
        printError("signal \"" + signal.label + "\": the header's physical range (" + signal.physicalMinText +
                   " .. " + signal.physicalMaxText + ") puts its physical values within " +
                   shortNumber(signal.headerDeviationCounts) + " converter counts (" +
                   shortNumber(signal.headerDeviationCounts * std::fabs(signal.scale.slope)) +
                   unitText(signal) + ") of the channel's scaling; the digital values are exact");
    }
}

std::string annotationSummary(const tEdfPlan& plan)
{
    // Indexed by the annotation's kind, so there must be one slot for each enumerator; a new kind
    // needs a larger array and its own part in the text.
    size_t counts[4] = {0, 0, 0, 0};
    for (const tEdfAnnotation& annotation : plan.annotations)
        ++counts[annotation.kind];
    std::string text = std::to_string(plan.annotations.size()) + " annotations (" +
                       std::to_string(counts[tEdfAnnotation::MarkerText]) + " markers, " +
                       std::to_string(counts[tEdfAnnotation::Gap]) + " gaps, " +
                       std::to_string(counts[tEdfAnnotation::IndexBack]) + " index steps back, " +
                       std::to_string(counts[tEdfAnnotation::Padding]) + " padding)";
    return text;
}

void removeFile(const std::string& path)
{
    // The error code overload does not throw, and its result is dropped because the callers are
    // already reporting the failure that led here.
    std::error_code error;
    std::filesystem::remove(std::filesystem::u8path(path), error);
}

} // namespace

// The recording is read once for the plan, once for writing and, unless switched off, once more
// for verifying. From the start of writing on, each failure path removes the partial file before
// it returns.
int runEdfExport(const tArguments& arguments, RawFileReader& reader, tValues values, bool bdf)
{
    const char* format = bdf ? "BDF+" : "EDF+";
    const std::string output = arguments.value("--output");
    if (output.empty())
    {
        printError(std::string("--format ") + (bdf ? "bdf" : "edf") +
                   " writes a file, which needs a name: -o OUT." + (bdf ? "bdf" : "edf"));
        return ExitFailure;
    }

    if (reader.partialFrameBytes() != 0)
        printError(arguments.file + ": the partial last frame (" +
                   std::to_string(reader.partialFrameBytes()) + " bytes) is left out");
    const tRecordingMarkers markers = recordingMarkers(arguments.file);
    printMarkerNotes(markers);

    ProgressLine progress;
    tEdfPlan plan;
    std::string error;
    if (!planEdf(reader, values, bdf, markers.content.markers, progress.phase("reading " + arguments.file),
                 plan, error))
    {
        progress.done();
        printError(arguments.file + ": " + error);
        // The reader's state tells an unreadable recording from one that was read but cannot be
        // held by the format, and the exit code passes that on.
        return reader.readFailed() ? ExitUnreadable : ExitFailure;
    }
    progress.done();
    // A recording with 13 gaps lists ten of them and then says "and 3 more gaps"; the annotations
    // in the file still mark them all.
    const size_t shownFills = 10;
    for (size_t i = 0; i < plan.fills.size() && i < shownFills; ++i)
        printError("frame " + std::to_string(plan.fills[i].frame) + ": " +
                   std::to_string(plan.fills[i].samples) +
                   " samples missing before it, filled with the frame before them and marked \"BAD gap\"");
    if (plan.fills.size() > shownFills)
        printError("and " + std::to_string(plan.fills.size() - shownFills) +
                   " more gaps, filled and marked alike");
    for (const std::string& note : plan.notes)
        printError(note);
    if (!bdf)
        printEdfReduction(plan);
    printHeaderDeviations(plan);

    // Written under a name of its own and renamed when whole: a failed or
    // killed export never leaves a broken file under the name asked for.
    const std::string partial = output + ".part-" + std::to_string(::getpid());
    if (!writeEdf(reader, plan, partial, progress.phase("writing " + output), error))
    {
        progress.done();
        printError(error);
        removeFile(partial);
        return reader.readFailed() ? ExitUnreadable : ExitFailure;
    }
    progress.done();
    const bool verify = !arguments.has("--no-verify");
    // Verification works on the partial file, so a file that reads back differently never gets the
    // requested name.
    if (verify && !verifyEdf(reader, plan, partial, progress.phase("verifying " + output), error))
    {
        progress.done();
        printError("the written file does not read back as written: " + error + "; " + output +
                   " is not written");
        removeFile(partial);
        return ExitFailure;
    }
    progress.done();
    std::error_code renameError;
    // The partial name only appends to the output name, so both lie in the same directory and the
    // rename does not have to copy between file systems. A file already under that name is
    // replaced here and not earlier.
    std::filesystem::rename(std::filesystem::u8path(partial), std::filesystem::u8path(output), renameError);
    if (renameError)
    {
        printError("cannot write " + output + ": " + renameError.message());
        removeFile(partial);
        return ExitFailure;
    }

    // The plan counts record durations in 10 us, so 100000 is one second.
    const double recordSeconds = plan.recordDuration / 100000.0;
    // The sample count is taken from whole records, so it includes the fills and the padding.
    printError("wrote " + output + " (" + format + "): " + std::to_string(plan.channels.size()) +
               " signals of " + std::to_string(plan.records * plan.samplesPerRecord) + " samples at " +
               std::to_string(plan.sampleRate) + " Hz in " + std::to_string(plan.records) + " records of " +
               shortNumber(recordSeconds) + " s; " + annotationSummary(plan));
    if (verify)
        printError("verified " + output +
                   " with EDFlib's reader: the header, every sample's digital value (" +
                   (bdf ? "the converter value" : "the converter value's upper 16 bits") +
                   ") and every annotation as written");
    return ExitOk;
}

} // namespace kvrl::zdf
