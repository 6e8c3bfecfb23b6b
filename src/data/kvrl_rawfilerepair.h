#pragma once

#include "kvrl_rawfilecheck.h"
#include "kvrl_rawfilereader.h"

#include <cstdint>
#include <string>

namespace kvrl
{

// Completes a recording that was cut short (its program ended before the
// recorder patched the frame count), in place, touching nothing but the
// count field and, when asked, an incomplete last frame. First the plan,
// which reads the file and tells what would change (the dry run); then
// apply(), which checks that the file is still as planned, writes, and reads
// the result back.
//
// Frames are never changed: breaks in the index stay, and are reported.
class RawFileRepair
{
public:
    struct tOptions
    {
        bool truncate = false; // cut an incomplete last frame
        bool force = false;    // patch a count that is not 0 as well
    };

    struct tPlan
    {
        enum tResult
        {
            Unreadable,  // the file cannot be read as a recording (errorText)
            NothingToDo, // the count matches, and no partial frame is to be cut
            Refused,     // the count is wrong but cannot be patched (refusal)
            Changes      // patchCount and/or cut
        };

        tResult result = Unreadable;
        std::string path;
        std::string errorText;
        RawFileCheck check;
        RawFileReader::tCountField countField;
        uint64_t fileSize = 0;
        uint64_t wholeSize = 0; // header and whole frames

        // The count field's bytes before and after, when the count is patched.
        bool patchCount = false;
        std::string countBefore;
        std::string countAfter;
        // The incomplete last frame is cut: the file becomes wholeSize long.
        bool cut = false;
        // Why a wrong count is not patched (result Refused).
        enum tRefusal
        {
            NotRefused,
            CountNotZero, // not a recording cut short: its count was written (force patches it)
            NoCountField,
            CountTooLarge, // more frames than the 32-bit count holds
            FieldTooSmall
        };
        tRefusal refusalKind = NotRefused;
        std::string refusal;
    };

    static tPlan plan(const std::string& path, const tOptions& options);

    // Makes the planned changes (result Changes) and checks the file
    // afterwards. False with error when the file changed since the plan, a
    // write failed or the result does not match its body.
    static bool apply(const tPlan& plan, std::string& error, RawFileCheck& result);
};

} // namespace kvrl
