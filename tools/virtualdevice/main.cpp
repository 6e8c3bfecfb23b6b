// Standalone virtual device: serves a virtual acquisition device on a
// pseudo-terminal. The first line on standard output is the port path; then
// every control command read from standard input is answered by one line.
// Ends on "quit", on SIGINT or SIGTERM; end of input leaves it running.

#include "virtualdevice/kvrl_virtualdeviceconsole.h"
#include "virtualdevice/kvrl_virtualdeviceport.h"

#include <QByteArray>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace
{

// Command-line options are rewritten as console command lines and run through the same console
// object that later serves standard input, so both use one command syntax. The port starts only
// after every option has been accepted; its path is printed next, and then the input loop runs.
// That loop wakes at least about every 100 ms while idle to check stopSignal, the flag shared with
// the signal handler. Both "quit" and a signal leave the loop by way of port.stop().
volatile std::sig_atomic_t stopSignal = 0;

// Only sets the flag, because little else is permitted inside a signal handler; the shutdown
// itself happens in main.
void onSignal(int)
{
    stopSignal = 1;
}

void usage(const char* program)
{
    std::cout << "usage: " << program << " [options]\n"
              << "  --identity NAME    basic, logger, multi, kx410-basic, kx410-logger, wrong or mute\n"
              << "                     (default basic)\n"
              << "  --link PATH        keep a symbolic link at PATH pointing at the current port\n"
              << "  --crlf             end answers and blocks with CR LF instead of LF\n"
              << "  --blocks N         payload bytes per stream block (default: one block per 10 ms)\n"
              << "  --fast             stream as fast as the line takes instead of in real time\n"
              << "  --first-index N    sample index of the first frame after \"init\" (0 or 1, default 1)\n"
              << "  --storage PATH     keep the logger's storage (preamble and logged frames) in PATH\n"
              << "  --log-speed N      log N times faster than the configured rate (default 1)\n"
              << "  --faults SEED      random faults in the sample stream, about one per 10000 bytes:\n"
              << "                     dropped, inserted and flipped bytes, truncated blocks\n"
              << "Control commands on standard input, one a line:\n  "
              << kvrl::VirtualDeviceConsole::help().constData() << std::endl;
}

// std::endl flushes, so a program reading through a pipe gets each answer at once instead of when
// the buffer fills.
void reply(const QByteArray& line)
{
    std::cout << line.constData() << std::endl;
}

} // namespace

int main(int argc, char* argv[])
{
    QString link;
    QByteArray options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // A value option given as the last argument matches no branch below and ends as an unknown
        // option with exit code 2.
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h")
        {
            usage(argv[0]);
            return 0;
        }
        if (arg == "--link" && hasValue)
            link = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--identity" && hasValue)
            options += QByteArray("identity ") + QByteArray(argv[++i]) + "\n";
        else if (arg == "--crlf")
            options += "crlf on\n";
        else if (arg == "--blocks" && hasValue)
            options += QByteArray("blocks ") + QByteArray(argv[++i]) + "\n";
        else if (arg == "--fast")
            options += "pace fast\n";
        else if (arg == "--first-index" && hasValue)
            options += QByteArray("first-index ") + QByteArray(argv[++i]) + "\n";
        else if (arg == "--storage" && hasValue)
            options += QByteArray("storage ") + QByteArray(argv[++i]) + "\n";
        else if (arg == "--faults" && hasValue)
            options += QByteArray("faults ") + QByteArray(argv[++i]) + "\n";
        else if (arg == "--log-speed" && hasValue)
            options += QByteArray("log-speed ") + QByteArray(argv[++i]) + "\n";
        else
        {
            std::cerr << "unknown option " << arg << std::endl;
            usage(argv[0]);
            return 2;
        }
    }

    kvrl::VirtualDevicePort port(link);
    kvrl::VirtualDeviceConsole console(port);
    // Options are control commands applied before the device is plugged in.
    for (const QByteArray& option : options.split('\n'))
    {
        // Each option ends in a newline, so the split leaves an empty last piece: "crlf on\n"
        // gives "crlf on" and "".
        if (option.isEmpty())
            continue;
        const QByteArray result = console.execute(option);
        if (!result.startsWith("ok"))
        {
            std::cerr << result.constData() << std::endl;
            return 2;
        }
    }
    if (!port.start())
    {
        std::cerr << "cannot start the virtual device: " << port.errorString().toLocal8Bit().constData()
                  << std::endl;
        return 1;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // With SIGPIPE ignored, a reader closing standard output makes writes fail instead of killing
    // the process before port.stop().
    std::signal(SIGPIPE, SIG_IGN);

    reply(port.portName().toUtf8());

    bool inputOpen = true;
    std::string line;
    QByteArray buffer;
    while (!stopSignal)
    {
        // At end of input poll would return immediately each time, so the loop sleeps instead of
        // spinning.
        if (!inputOpen)
        {
            usleep(100 * 1000);
            continue;
        }
        pollfd input = {STDIN_FILENO, POLLIN, 0};
        // Zero is a timeout and a negative result includes interruption by a signal; both go back
        // to the stopSignal check.
        if (poll(&input, 1, 100) <= 0)
            continue;
        char chunk[512];
        const ssize_t count = read(STDIN_FILENO, chunk, sizeof(chunk));
        if (count <= 0)
        {
            inputOpen = false;
            continue;
        }
        // A read may end in mid-line: after "crlf on\nqu" the first command runs and "qu" waits
        // for the rest. An unfinished line at end of input is never run.
        buffer.append(chunk, static_cast<int>(count));
        int end = 0;
        bool quit = false;
        while ((end = buffer.indexOf('\n')) >= 0)
        {
            const QByteArray command = buffer.left(end).trimmed();
            buffer.remove(0, end + 1);
            if (command == "quit")
            {
                // The break leaves only the inner loop, hence the flag; commands buffered after
                // "quit" are dropped.
                quit = true;
                break;
            }
            if (!command.isEmpty())
                reply(console.execute(command));
        }
        if (quit)
            break;
    }
    port.stop();
    reply("ok stopped");
    return 0;
}
