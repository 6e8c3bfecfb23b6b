// The verify command: is a recording whole?

#include "kvrl_rawfilecheck.h"
#include "kvrl_zdfcommon.h"

#include <cstdio>
#include <iostream>
#include <sstream>

namespace kvrl::zdf
{

namespace
{

// Checks one recording, prints a report with a mark on each finding and turns the verdict into the
// exit status. The reader opens the file first; if that fails, nothing else is looked at. The
// facts the reader already holds are printed next, then the check runs over the recording and
// hands over each index break as it is found, and the summary lines follow from its totals.
const char* mark(bool ok)
{
    // Both marks are six characters wide, so the text after them lines up.
    return ok ? "ok    " : "FAIL  ";
}

std::string gapText(const RawFileCheck::tGap& gap)
{
    std::ostringstream out;
    out << "frame " << gap.frame << " at byte " << gap.offset << ": index " << gap.previousIndex << " -> "
        << gap.index;
    // The step is signed: above 1 frames were skipped, 0 is a repeat, and a step of -3 prints
    // "goes back by 3".
    if (gap.step > 1)
        out << ", " << gap.missing() << (gap.missing() == 1 ? " frame" : " frames") << " missing";
    else if (gap.step == 0)
        out << ", index repeated";
    else
        out << ", index goes back by " << -gap.step;
    return out.str();
}

} // namespace

int runVerify(const tArguments& arguments)
{
    RawFileReader reader;
    if (!reader.open(arguments.file))
    {
        std::printf("%s\nFAIL  header: %s\nresult: unreadable\n", arguments.file.c_str(),
                    reader.errorText().c_str());
        // Pushes the report out before the error message is printed, so that the two keep their
        // order.
        std::fflush(stdout);
        printError(arguments.file + ": " + reader.errorText());
        return ExitUnreadable;
    }

    std::ostringstream out;
    out << reader.path() << "\n";
    out << mark(true) << "header: " << reader.channelCount() << " channels, " << reader.header().sampleRate
        << " Hz\n";
    out << mark(true) << "terminator: body at byte " << reader.bodyOffset() << "\n";
    out << mark(reader.aligned()) << "alignment: body offset "
        << (reader.aligned() ? "is a multiple of 8" : "is not a multiple of 8") << "\n";
    // The partial frame starts right after the last whole one: with the body at byte 1024 and 10
    // frames of 40 bytes, that is byte 1424.
    if (reader.partialFrameBytes() == 0)
        out << mark(true) << "body: " << reader.frameCount() << " whole frames of " << reader.frameBytes()
            << " bytes\n";
    else
        out << mark(false) << "body: " << reader.frameCount() << " whole frames of " << reader.frameBytes()
            << " bytes and a partial last frame of " << reader.partialFrameBytes() << " bytes at byte "
            << reader.bodyOffset() + reader.frameCount() * reader.frameBytes() << "\n";
    // Has to go out before the check starts, because the callback writes its break lines straight
    // to std::cout.
    std::cout << out.str() << std::flush;

    // Gaps are printed as they are found: a damaged file may hold many.
    const RawFileCheck check =
        checkRawFile(reader, [](const RawFileCheck::tGap& gap)
                     { std::cout << "FAIL  index break at " << gapText(gap) << "\n"; });

    // Empties the stream; otherwise the lines printed above would appear a second time.
    out.str(std::string());
    if (check.countMatches())
        out << mark(true) << "count: numSamples=" << check.headerCount << " matches the counted frames\n";
    else
        out << mark(false) << "count: numSamples=" << check.headerCount << " but the body holds "
            << check.countedFrames << " counted frames (index not 0)"
            << (check.headerCount == 0 && check.countedFrames != 0
                    ? "; the recording was not completed, see the repair command"
                    : "")
            << "\n";
    // Asked first, since without frames there is no first or last index to show.
    if (check.frames == 0)
        out << mark(true) << "indices: no frames\n";
    else if (check.gaps == 0)
        out << mark(true) << "indices: consecutive from " << check.firstIndex << " to " << check.lastIndex
            << "\n";
    else
        out << mark(false) << "indices: " << check.gaps << (check.gaps == 1 ? " break, " : " breaks, ")
            << check.missingFrames << " frames missing\n";
    if (check.readFailed)
        out << mark(false) << "read: the body could not be read to its end\n";
    out << "result: " << (check.whole() ? "whole" : "NOT whole") << "\n";
    std::cout << out.str() << std::flush;
    // The result line and the exit status both come from whole(); the marks printed above are not
    // counted here.
    return check.whole() ? ExitOk : ExitNotWhole;
}

} // namespace kvrl::zdf
