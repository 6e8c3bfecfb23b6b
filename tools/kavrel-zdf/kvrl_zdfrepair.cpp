// The repair command: completes the frame count of a recording that was cut
// short, in place, touching nothing but the count field (and, when asked, a
// partial last frame). The work is RawFileRepair's; this is its text.

#include "kvrl_rawfilerepair.h"
#include "kvrl_zdfcommon.h"

#include <iostream>
#include <sstream>

namespace kvrl::zdf
{

// Plans a repair through RawFileRepair, prints what it found and what it would change, and writes
// only with --apply. The report is collected in one stream while the plan is gone through, and
// each outcome prints it with its own last line: refused, nothing to do, dry run or repaired. An
// unreadable file ends earlier, with an error in place of the report.
int runRepair(const tArguments& arguments)
{
    const bool apply = arguments.has("--apply");
    RawFileRepair::tOptions options;
    options.truncate = arguments.has("--truncate");
    options.force = arguments.has("--force");

    const RawFileRepair::tPlan plan = RawFileRepair::plan(arguments.file, options);
    if (plan.result == RawFileRepair::tPlan::Unreadable)
    {
        printError(arguments.file + ": " + plan.errorText);
        return ExitUnreadable;
    }
    const RawFileCheck& check = plan.check;
    std::ostringstream out;
    out << arguments.file << "\n";
    out << "header count: numSamples=" << check.headerCount << "\n";
    out << "body: " << check.frames << " whole frames, " << check.countedFrames
        << " of them counted (index not 0)\n";
    if (check.gaps != 0)
        out << "index breaks: " << check.gaps << " (" << check.missingFrames
            << " frames missing); repair does not change frames\n";
    if (plan.result == RawFileRepair::tPlan::Refused)
    {
        std::cout << out.str() << "not repaired: " << plan.refusal << "\n" << std::flush;
        return ExitNotWhole;
    }
    // The same text serves the dry run and the real one; only the verb depends on apply.
    if (plan.patchCount)
        out << (apply ? "writing" : "would write") << " the count " << check.countedFrames << " at byte "
            << plan.countField.offset << " (numSamples=" << plan.countField.text << " -> "
            << check.countedFrames << ")\n";
    if (check.partialBytes != 0)
    {
        // A partial frame is mentioned even when it stays, so the user learns of --truncate.
        if (plan.cut)
            out << (apply ? "cutting" : "would cut") << " the partial last frame: " << check.partialBytes
                << " bytes at byte " << plan.wholeSize << ", file size " << plan.fileSize << " -> "
                << plan.wholeSize << "\n";
        else
            out << "partial last frame of " << check.partialBytes << " bytes at byte " << plan.wholeSize
                << " left alone (--truncate removes it)\n";
    }
    if (plan.result == RawFileRepair::tPlan::NothingToDo)
    {
        std::cout << out.str() << "nothing to repair\n" << std::flush;
        return ExitOk;
    }
    // Last exit before the file is changed; a dry run with changes pending still counts as
    // success.
    if (!apply)
    {
        std::cout << out.str() << "dry run: nothing written; --apply makes these changes\n" << std::flush;
        return ExitOk;
    }
    // Printed and flushed before the work starts, so the planned changes are on record even if
    // apply fails.
    std::cout << out.str() << std::flush;

    std::string error;
    RawFileCheck result;
    if (!RawFileRepair::apply(plan, error, result))
    {
        printError(arguments.file + ": " + error);
        return ExitFailure;
    }
    // These numbers come from the result that apply filled in, not from the plan's check.
    std::cout << "repaired: numSamples=" << result.headerCount << ", " << result.frames << " whole frames\n"
              << std::flush;
    return ExitOk;
}

} // namespace kvrl::zdf
