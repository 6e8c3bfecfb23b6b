// The repair command: completes the frame count of a recording that was cut
// short, in place, touching nothing but the count field (and, when asked, a
// partial last frame).

#include "kvrl_rawfilecheck.h"
#include "kvrl_zdfcommon.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

namespace kvrl::zdf
{

namespace
{

// The count as the recorder writes it: decimal and a line feed. Spaces cover
// what is left of a longer old value, so that no stale digit remains.
std::string countBytes(uint64_t count, const RawFileReader::tCountField& field)
{
    // For example, 42 over an old text of six characters becomes "42", a line feed and three
    // spaces. A result longer than the old text is not cut here; runRepair() compares it with the
    // capacity of the field.
    std::string bytes = std::to_string(count) + "\n";
    if (bytes.size() < field.text.size())
        bytes.append(field.text.size() - bytes.size(), ' ');
    return bytes;
}

// before and after must have the same length: the comparison then covers exactly the bytes that
// are overwritten. runRepair() cuts before to the size of after for this.
bool patchCount(const std::string& path, const RawFileReader::tCountField& field, const std::string& before,
                const std::string& after, std::string& error)
{
    // in together with out opens an existing file without emptying it and does not create a
    // missing one; binary keeps line feeds from being translated.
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
    // A read that comes up short sets the stream's fail state and counts as a change as well.
    if (!file || current != before)
    {
        error = "the file changed while it was being repaired";
        return false;
    }
    file.seekp(static_cast<std::streamoff>(field.offset));
    file.write(after.data(), static_cast<std::streamsize>(after.size()));
    file.flush();
    // Buffered bytes may reach the file as late as flush or close, so the state is tested after
    // both.
    file.close();
    if (file.fail())
    {
        error = "writing the count failed";
        return false;
    }
    return true;
}

} // namespace

// Works out the changes and their description first and writes nothing before the dry-run return.
// After that it patches the count, cuts the file if asked and checks the result with a new reader.
int runRepair(const tArguments& arguments)
{
    const bool apply = arguments.has("--apply");
    const bool truncate = arguments.has("--truncate");
    const bool force = arguments.has("--force");

    RawFileReader reader;
    if (!openInput(reader, arguments.file))
        return ExitUnreadable;
    const RawFileCheck check = checkRawFile(reader);
    if (check.readFailed)
    {
        printError(arguments.file + ": reading the body failed");
        return ExitUnreadable;
    }
    const RawFileReader::tCountField field = reader.countField();
    const uint64_t fileSize = reader.fileSize();
    // The file size without the partial frame, and the size to cut to: a body at byte 1024 with
    // 100 frames of 36 bytes ends at 4624.
    const uint64_t wholeSize = reader.bodyOffset() + check.frames * reader.frameBytes();

    std::ostringstream out;
    out << arguments.file << "\n";
    out << "header count: numSamples=" << check.headerCount << "\n";
    out << "body: " << check.frames << " whole frames, " << check.countedFrames
        << " of them counted (index not 0)\n";
    if (check.gaps != 0)
        out << "index breaks: " << check.gaps << " (" << check.missingFrames
            << " frames missing); repair does not change frames\n";

    std::string before;
    // Stays empty when the count already matches; the steps below take that as the sign that there
    // is no count to write.
    std::string after;
    if (!check.countMatches())
    {
        std::string refusal;
        // --force lifts this one refusal; a missing field, a count above 2147483647 and a field
        // too small still stop the repair.
        if (check.headerCount != 0 && !force)
            refusal = "the header count is not 0, so this is not a recording that was cut short; "
                      "--force patches it anyway";
        else if (!field.present)
            refusal = "the header has no \"numSamples=\" line to patch";
        else if (check.countedFrames > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
            refusal = "the count does not fit the header's 32-bit count";
        else
        {
            after = countBytes(check.countedFrames, field);
            // The size includes the line feed and the padding. The capacity must not be exceeded,
            // as the bytes behind the field belong to other header content.
            if (after.size() > field.capacity)
                refusal = "the count field has room for " + std::to_string(field.capacity) + " bytes only";
            else
                before = reader.headerText().substr(field.offset, after.size());
        }
        // A refusal ends the whole command, so a cut asked for with --truncate is not made either.
        if (!refusal.empty())
        {
            std::cout << out.str() << "not repaired: " << refusal << "\n" << std::flush;
            return ExitNotWhole;
        }
        out << (apply ? "writing" : "would write") << " the count " << check.countedFrames << " at byte "
            << field.offset << " (numSamples=" << field.text << " -> " << check.countedFrames << ")\n";
    }
    const bool cut = truncate && check.partialBytes != 0;
    if (check.partialBytes != 0)
    {
        if (cut)
            out << (apply ? "cutting" : "would cut") << " the partial last frame: " << check.partialBytes
                << " bytes at byte " << wholeSize << ", file size " << fileSize << " -> " << wholeSize
                << "\n";
        else
            out << "partial last frame of " << check.partialBytes << " bytes at byte " << wholeSize
                << " left alone (--truncate removes it)\n";
    }
    // A partial frame that was not asked to be cut does not count as work, so this can return
    // ExitOk with the frame still there.
    if (after.empty() && !cut)
    {
        std::cout << out.str() << "nothing to repair\n" << std::flush;
        return ExitOk;
    }
    if (!apply)
    {
        std::cout << out.str() << "dry run: nothing written; --apply makes these changes\n" << std::flush;
        return ExitOk;
    }
    // The plan goes out before the first write, so it is on screen even if a step below fails.
    std::cout << out.str() << std::flush;
    // The file is opened for writing and resized below, so the read handle is released first.
    reader.close();

    std::string error;
    // The count goes first, and if it fails the file keeps its size. It covers whole frames, so it
    // is right with or without the cut that follows.
    if (!after.empty() && !patchCount(arguments.file, field, before, after, error))
    {
        printError(arguments.file + ": " + error);
        return ExitFailure;
    }
    if (cut)
    {
        std::error_code resizeError;
        // The overload with an error code reports a failure instead of throwing.
        std::filesystem::resize_file(std::filesystem::u8path(arguments.file), wholeSize, resizeError);
        if (resizeError)
        {
            printError(arguments.file + ": cutting the partial frame failed: " + resizeError.message());
            return ExitFailure;
        }
    }

    // Read the result back: the count must now match.
    RawFileReader repaired;
    if (!openInput(repaired, arguments.file))
        return ExitFailure;
    const RawFileCheck result = checkRawFile(repaired);
    // A partial frame is held against the result only when it should have been cut.
    if (!result.countMatches() || (cut && result.partialBytes != 0))
    {
        printError(arguments.file + ": the repaired file still does not match its body");
        return ExitFailure;
    }
    std::cout << "repaired: numSamples=" << result.headerCount << ", " << result.frames << " whole frames\n"
              << std::flush;
    return ExitOk;
}

} // namespace kvrl::zdf
