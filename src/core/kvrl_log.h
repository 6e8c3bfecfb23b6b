#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace kvrl
{

// The program's diagnostic log. Select a severity, stream the text, end it
// with std::endl; every finished line gets its severity tag and "\r\n" and goes
// to each sink whose level admits it.
//
// Lines are assembled per thread: each thread has its own line buffer, its own
// current severity and its own formatting stream, so the GUI thread and the
// serial worker can write at the same time without mixing their lines. Finished
// lines are dispatched to the sinks under _sinkMutex.
class Log : public std::ostream
{
public:
    enum tSeverity
    {
        Verbose = 1,
        Error = 2,
        Warning = 3,
        Debug = 4,
        Info = 5
    };

    class Sink
    {
    public:
        Sink(const std::string& name, std::ostream* stream, uint32_t level, bool external);
        virtual ~Sink();

        std::string name;
        std::ostream* stream;
        uint32_t level;
        bool external;
    };

    class LogStreamBuf : public std::streambuf
    {
    public:
        explicit LogStreamBuf(Log* log);
        ~LogStreamBuf() override;

    protected:
        int_type overflow(int_type c) override;

    private:
        Log* _p_log;
    };

    Log();
    ~Log() override;

    // Sets the calling thread's severity and returns the stream to write the
    // message into.
    std::ostream& select(tSeverity severity);

    bool addFileSink(const std::string& name, const std::string& fileName, uint32_t level);
    bool addStreamSink(const std::string& name, std::ostream* stream, uint32_t level);
    void removeSink(const std::string& name);

    void setPrefixEnabled(bool enabled);

    // Dispatches one finished line at the calling thread's current severity.
    void write(const std::string& line);

    static const char* tag(tSeverity severity);

private:
    friend class LogStreamBuf;

    struct tThreadState;
    tThreadState& threadState();

    bool checkNewSink(const std::string& name, uint32_t level);

    const uint64_t _id;
    std::atomic<bool> _prefix{true};
    std::mutex _sinkMutex; // guards _sinks and the sinks' streams
    std::vector<Sink*> _sinks;
    LogStreamBuf _buf;
};

extern Log appLog;

// Forwards every line it receives to the Qt debug output, without the "\r\n"
// the log put at its end. Fed by the log's "qdebug" sink.
class QtOutputStream : public std::streambuf
{
public:
    QtOutputStream() = default;
    ~QtOutputStream() override;

protected:
    int_type overflow(int_type c) override;

private:
    std::string _line;
};

extern std::ostream qtDebugStream;

} // namespace kvrl
