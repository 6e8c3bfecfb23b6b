/*
 * Repairs a recording's header count and, on request, cuts its incomplete last frame, in two
 * steps. The planning step only reads: it compares the count with the body and records either a
 * refusal or the exact old and new bytes of the count field. The applying step works from that
 * plan alone, writes the new bytes only if the old ones still stand at the same offset, then cuts,
 * then opens the file afresh and checks it again. A failure after the first write is reported but
 * not rolled back.
 */
#include "kvrl_rawfilerepair.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace kvrl
{

namespace
{

// The count as the recorder writes it: decimal and a line feed. Spaces cover
// what is left of a longer old value, so that no stale digit remains.
std::string countBytes(uint64_t count, const RawFileReader::tCountField& field)
{
    std::string bytes = std::to_string(count) + "\n";
    // With an old value of "1000" and a count of 12, "12\n" is 3 bytes against 4, so one space is
    // added and the last old 0 is overwritten too.
    if (bytes.size() < field.text.size())
        bytes.append(field.text.size() - bytes.size(), ' ');
    return bytes;
}

bool patchCount(const std::string& path, const RawFileReader::tCountField& field, const std::string& before,
                const std::string& after, std::string& error)
{
    // Opening for both reading and writing keeps the existing content and does not create a
    // missing file.
    std::fstream file(std::filesystem::u8path(path), std::ios::in | std::ios::out | std::ios::binary);
    if (!file.is_open())
    {
        error = std::string("cannot open the file for writing: ") + std::strerror(errno);
        return false;
    }
    // The bytes must still be those that were read: nothing else may have
    // written the file in between.
    std::string current(before.size(), '\0');
    file.seekg(static_cast<std::streamoff>(field.offset));
    file.read(&current[0], static_cast<std::streamsize>(current.size()));
    // A short read sets the stream's fail state, so a file that now ends inside the field is
    // turned down here as well.
    if (!file || current != before)
    {
        error = "the file changed while it was being repaired";
        return false;
    }
    file.seekp(static_cast<std::streamoff>(field.offset));
    file.write(after.data(), static_cast<std::streamsize>(after.size()));
    file.flush();
    file.close();
    // The fail state persists across calls, so this one test after close() covers the seek, the
    // write, the flush and the close.
    if (file.fail())
    {
        error = "writing the count failed";
        return false;
    }
    return true;
}

} // namespace

RawFileRepair::tPlan RawFileRepair::plan(const std::string& path, const tOptions& options)
{
    tPlan plan;
    plan.path = path;
    RawFileReader reader;
    if (!reader.open(path))
    {
        plan.errorText = reader.errorText();
        return plan;
    }
    plan.check = checkRawFile(reader);
    if (plan.check.readFailed)
    {
        plan.errorText = "reading the body failed";
        return plan;
    }
    plan.countField = reader.countField();
    plan.fileSize = reader.fileSize();
    // With 4 channels a frame is 20 bytes, so a 1024-byte header and 10 frames give 1224.
    plan.wholeSize = reader.bodyOffset() + plan.check.frames * reader.frameBytes();

    if (!plan.check.countMatches())
    {
        const RawFileReader::tCountField& field = plan.countField;
        if (plan.check.headerCount != 0 && !options.force)
        {
            plan.refusalKind = tPlan::CountNotZero;
            plan.refusal = "the header count is not 0, so this is not a recording that was cut short; "
                           "--force patches it anyway";
        }
        else if (!field.present)
        {
            plan.refusalKind = tPlan::NoCountField;
            plan.refusal = "the header has no \"numSamples=\" line to patch";
        }
        else if (plan.check.countedFrames > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        {
            plan.refusalKind = tPlan::CountTooLarge;
            plan.refusal = "the count does not fit the header's 32-bit count";
        }
        else
        {
            plan.countAfter = countBytes(plan.check.countedFrames, field);
            // The line feed counts too: 1500 needs 5 bytes and is refused when the capacity is 4.
            // Going past the capacity would overwrite the header's terminator or the next line.
            if (plan.countAfter.size() > field.capacity)
            {
                plan.refusalKind = tPlan::FieldTooSmall;
                plan.refusal =
                    "the count field has room for " + std::to_string(field.capacity) + " bytes only";
            }
            else
                plan.countBefore = reader.headerText().substr(field.offset, plan.countAfter.size());
        }
        // Returning here also skips the cut, so a refused count leaves a partial frame in place
        // even with truncate set.
        if (!plan.refusal.empty())
        {
            plan.countAfter.clear();
            plan.result = tPlan::Refused;
            return plan;
        }
        plan.patchCount = true;
    }
    plan.cut = options.truncate && plan.check.partialBytes != 0;
    plan.result = plan.patchCount || plan.cut ? tPlan::Changes : tPlan::NothingToDo;
    return plan;
}

bool RawFileRepair::apply(const tPlan& plan, std::string& error, RawFileCheck& result)
{
    if (plan.result != tPlan::Changes)
    {
        error = "nothing planned to change";
        return false;
    }
    // The count goes first, so if its bytes have changed the file keeps its length.
    if (plan.patchCount && !patchCount(plan.path, plan.countField, plan.countBefore, plan.countAfter, error))
        return false;
    if (plan.cut)
    {
        std::error_code resizeError;
        std::filesystem::resize_file(std::filesystem::u8path(plan.path), plan.wholeSize, resizeError);
        if (resizeError)
        {
            error = "cutting the partial frame failed: " + resizeError.message();
            return false;
        }
    }

    // Read the result back: the count must now match.
    RawFileReader repaired;
    if (!repaired.open(plan.path))
    {
        error = repaired.errorText();
        return false;
    }
    result = checkRawFile(repaired);
    // A partial frame left over is an error only if the plan was to cut it.
    if (!result.countMatches() || (plan.cut && result.partialBytes != 0))
    {
        error = "the repaired file still does not match its body";
        return false;
    }
    return true;
}

} // namespace kvrl
