// kavrel-zdf: reads the program's raw data files (".zdf") without the
// program: shows what a recording holds, checks that it is whole, exports it
// to CSV, BDF+ or EDF+, plots it, and completes the frame count of a
// recording that was cut short.

#include "kvrl_zdfcommon.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace kvrl::zdf;

namespace
{

// Turns the command line into a tArguments and hands it to the function of the chosen command,
// whose return value becomes the exit status. The command name is checked against the option table
// first, because the parser looks up that command's options without checking again. Parsing then
// sorts the remaining words into options and exactly one file. Errors in the command line end the
// program before a command runs.
const char* const usage =
    "usage: kavrel-zdf COMMAND [OPTIONS] FILE\n"
    "\n"
    "commands:\n"
    "  info [--json] FILE         header, channels, body layout, frame count, duration\n"
    "  verify FILE                check that the recording is whole; exit 0 whole, 1 not, 2 unreadable\n"
    "  export [-o OUT] [--values raw|volts|physical] [--utc] [--markers] FILE\n"
    "                             CSV: index, time in seconds, optionally UTC, one column per channel,\n"
    "                             optionally the markers (default: physical values; standard output unless "
    "-o)\n"
    "  export --format bdf|edf -o OUT [--values raw|volts|physical] [--no-verify] FILE\n"
    "                             BDF+ (every converter value exactly) or EDF+ (16 bits), markers as\n"
    "                             annotations, written with EDFlib and read back to verify it\n"
    "  plot -o OUT.png [--from S] [--to S] [--width PX] [--height PX] FILE\n"
    "                             one chart per channel in physical units\n"
    "  repair [--apply] [--truncate] [--force] FILE\n"
    "                             patch the frame count of a recording that was cut short;\n"
    "                             without --apply only shows what it would change\n"
    "\n"
    "exit status: 0 done, 1 not whole or not repaired, 2 input unreadable, 3 usage or output error\n";

// Options each command takes; true for those that take a value.
const std::map<std::string, std::map<std::string, bool>> commandOptions = {
    {"info", {{"--json", false}}},
    {"verify", {}},
    {"export",
     {{"--output", true},
      {"--values", true},
      {"--utc", false},
      {"--format", true},
      {"--markers", false},
      {"--no-verify", false}}},
    {"plot", {{"--output", true}, {"--from", true}, {"--to", true}, {"--width", true}, {"--height", true}}},
    {"repair", {{"--apply", false}, {"--truncate", false}, {"--force", false}}},
};

// The library's log lines and Qt's notes on its environment (such as a
// missing runtime directory when drawing offscreen) are no business of the
// tool's user; only critical messages reach standard error.
void messageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Fatal messages pass as well as critical ones; debug, info and warning messages are dropped.
    if (type != QtCriticalMsg && type != QtFatalMsg)
        return;
    std::fprintf(stderr, "kavrel-zdf: %s\n", message.toLocal8Bit().constData());
}

// Fills in the options and the file, or prints one error and returns false. The command must
// already be set and known, and args must no longer contain it.
bool parseArguments(const std::vector<std::string>& args, tArguments& parsed)
{
    const auto known = commandOptions.find(parsed.command);
    std::vector<std::string> files;
    bool optionsEnd = false;
    for (size_t i = 0; i < args.size(); ++i)
    {
        std::string arg = args[i];
        // A lone "-" and an empty word count as files, as does everything after "--".
        if (optionsEnd || arg.size() < 2 || arg[0] != '-')
        {
            files.push_back(arg);
            continue;
        }
        if (arg == "--")
        {
            optionsEnd = true;
            continue;
        }
        std::string value;
        bool hasValue = false;
        // Only long options are split, at the first "=": "--from=2" gives "--from" and "2". "-o=x"
        // stays in one piece and is rejected as unknown. "--output=" counts as having an empty
        // value, so the next word is not consumed.
        const size_t equals = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos)
        {
            value = arg.substr(equals + 1);
            arg.resize(equals);
            hasValue = true;
        }
        // Mapped before the lookup, so the table and the stored options know only the long
        // spelling.
        if (arg == "-o")
            arg = "--output";
        const auto option = known->second.find(arg);
        if (option == known->second.end())
        {
            printError("unknown option for " + parsed.command + ": " + args[i]);
            return false;
        }
        // The next word is taken as the value even if it starts with a dash, so "--from -1" stores
        // "-1".
        if (option->second && !hasValue)
        {
            if (i + 1 >= args.size())
            {
                printError("option " + arg + " needs a value");
                return false;
            }
            value = args[++i];
        }
        else if (!option->second && hasValue)
        {
            printError("option " + arg + " takes no value");
            return false;
        }
        // Options without a value are stored with an empty string, so their presence is what
        // counts. If an option is repeated, the last value wins.
        parsed.options[arg] = value;
    }
    // Checked after the loop, so a bad option is reported before a missing or surplus file.
    if (files.size() != 1)
    {
        printError(files.empty() ? "no input file given" : "more than one input file given");
        return false;
    }
    parsed.file = files.front();
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    qInstallMessageHandler(messageHandler);

    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
    {
        // Without arguments the usage text is an error and goes to standard error; when asked for,
        // it goes to standard output with success.
        std::fputs(usage, stderr);
        return ExitFailure;
    }
    // Help is recognised only as the first word; "info --help" ends as an unknown option.
    if (args.front() == "-h" || args.front() == "--help" || args.front() == "help")
    {
        std::fputs(usage, stdout);
        return ExitOk;
    }

    tArguments parsed;
    parsed.command = args.front();
    if (commandOptions.count(parsed.command) == 0)
    {
        printError("unknown command: " + parsed.command);
        std::fputs(usage, stderr);
        return ExitFailure;
    }
    // Without this the command name would be counted as an input file.
    args.erase(args.begin());
    if (!parseArguments(args, parsed))
        return ExitFailure;

    if (parsed.command == "info")
        return runInfo(parsed);
    if (parsed.command == "verify")
        return runVerify(parsed);
    if (parsed.command == "export")
        return runExport(parsed);
    if (parsed.command == "plot")
        return runPlot(parsed);
    // Only repair is left here. A command added to the table needs its own branch above, or it
    // would run repair.
    return runRepair(parsed);
}
