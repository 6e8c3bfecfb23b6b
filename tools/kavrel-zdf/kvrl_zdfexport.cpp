// The export command: a recording as CSV on standard output or into a file, or as BDF+ or EDF+.

#include "kvrl_zdfcommon.h"
#include "kvrl_zdfcsv.h"
#include "kvrl_zdfedf.h"
#include "kvrl_zdfmarkers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace kvrl::zdf
{

namespace
{

// Checks the options of an export, opens the recording and writes it as CSV, or hands it to
// runEdfExport for BDF+ and EDF+. Everything that can be refused from the options or the header is
// refused before an output file is opened, so a mistyped call leaves an existing file as it was.
// The reader opened here serves both ways. Bad options and failed writing return ExitFailure; a
// recording that cannot be read or converted returns ExitUnreadable.
bool parseValues(const std::string& text, tValues& values)
{
    if (text == "raw")
        values = RawWords;
    else if (text == "volts")
        values = Volts;
    else if (text == "physical")
        values = Physical;
    else
        return false;
    return true;
}

} // namespace

int runExport(const tArguments& arguments)
{
    const std::string format = arguments.value("--format", "csv");
    if (format != "csv" && format != "bdf" && format != "edf")
    {
        printError("--format takes csv, bdf or edf, not " + format);
        return ExitFailure;
    }
    const bool csv = format == "csv";
    // Options that do not suit the format are refused and not ignored, so the user does not take
    // them to have had an effect.
    for (const char* option : {"--utc", "--markers"})
    {
        if (!csv && arguments.has(option))
        {
            printError(std::string(option) + " is for --format csv; " + format +
                       (std::string(option) == "--markers" ? " carries the markers as annotations"
                                                           : " holds the start time"));
            return ExitFailure;
        }
    }
    if (csv && arguments.has("--no-verify"))
    {
        printError("--no-verify is for --format bdf and edf");
        return ExitFailure;
    }

    tValues values = Physical;
    if (arguments.has("--values") && !parseValues(arguments.value("--values"), values))
    {
        printError("--values takes raw, volts or physical, not " + arguments.value("--values"));
        return ExitFailure;
    }
    const std::string output = arguments.value("--output");
    // An empty name that was given is an error; without the option, output is empty too and means
    // standard output.
    if (arguments.has("--output") && output.empty())
    {
        printError("-o needs a file name");
        return ExitFailure;
    }

    RawFileReader reader;
    if (!openInput(reader, arguments.file))
        return ExitUnreadable;
    const RawHeader& header = reader.header();
    if (header.sampleRate == 0)
    {
        printError(arguments.file + ": the header gives no sample rate (sampleRate=0)");
        return ExitUnreadable;
    }
    // Raw words need no gain, so the loop does not run for them. The other two values go through
    // volts, and one unusable channel stops the export.
    for (size_t k = 0; values != RawWords && k < header.channels.size(); ++k)
    {
        if (!usableGain(header.channels[k].gain))
        {
            printError(arguments.file + ": channel " + std::to_string(k) + " has the gain " +
                       floatText(header.channels[k].gain) +
                       ", which cannot convert its words to volts; --values raw exports them");
            return ExitUnreadable;
        }
    }
    const bool utc = arguments.has("--utc");
    int64_t start = 0;
    // startSeconds is only called with --utc, so a recording without a usable timestamp can still
    // be exported without it.
    if (utc && !startSeconds(header, start))
    {
        printError(arguments.file + ": --utc needs the start time, but the header's timestamp is \"" +
                   header.timestamp + "\"");
        return ExitFailure;
    }
    // Must come before the file is opened: "wb" empties an existing file, which would destroy the
    // recording while it is being read.
    if (!output.empty() && sameFile(output, arguments.file))
    {
        printError("the output would overwrite the input file " + arguments.file);
        return ExitFailure;
    }

    if (!csv)
        return runEdfExport(arguments, reader, values, format == "bdf");

    std::FILE* file = stdout;
    if (!output.empty())
    {
        file = std::fopen(output.c_str(), "wb");
        if (file == nullptr)
        {
            printError("cannot write " + output + ": " + std::strerror(errno));
            return ExitFailure;
        }
    }
    // Only a message: the whole frames are still exported and the exit code does not change.
    if (reader.partialFrameBytes() != 0)
        printError(arguments.file + ": the partial last frame (" +
                   std::to_string(reader.partialFrameBytes()) + " bytes) is left out");

    // Declared outside the block below because options.p_markers points into it and writeCsv reads
    // through that pointer.
    tRecordingMarkers markers;
    tCsvOptions options;
    options.values = values;
    options.utc = utc;
    options.startSeconds = start;
    if (arguments.has("--markers"))
    {
        // A missing marker file does not stop the export: p_markers is set all the same, and the
        // column is there but empty.
        markers = recordingMarkers(arguments.file);
        if (!markers.present)
            printError(arguments.file + ": no marker file " + markers.path +
                       "; the marker column stays empty");
        printMarkerNotes(markers);
        options.p_markers = &markers.content.markers;
    }

    tCsvResult result;
    std::string error;
    const bool written = writeCsv(reader, options, file, nullptr, result, error);
    // Buffered output may reach the disk only here, so a full disk can show up first in this
    // result. Standard output is flushed but stays open.
    const bool closed = file == stdout ? std::fflush(stdout) == 0 : std::fclose(file) == 0;
    // Comes before the check of the writing, so a read error is reported as the cause. The output
    // file stays, with the rows written so far.
    if (reader.readFailed())
    {
        printError(arguments.file + ": reading the body failed; the CSV is incomplete");
        return ExitUnreadable;
    }
    if (options.p_markers && result.markersLeft != 0)
        printError(std::to_string(result.markersLeft) +
                   " marker(s) lie on no frame of the file (the first at index " +
                   std::to_string(result.firstLeftIndex) + ") and are left out of the marker column");
    if (!written || !closed)
    {
        printError("writing " + (output.empty() ? std::string("standard output") : output) + " failed");
        if (!output.empty())
        {
            std::error_code error;
            // The incomplete file is removed. With an error_code argument a failed removal throws
            // nothing, and ExitFailure is returned either way.
            std::filesystem::remove(std::filesystem::u8path(output), error);
        }
        return ExitFailure;
    }
    return ExitOk;
}

} // namespace kvrl::zdf
