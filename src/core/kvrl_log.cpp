/*
 * Collects characters into lines and hands the finished ones to the sinks. The streams select()
 * returns and the log itself share one LogStreamBuf, which keeps the text in the calling thread's
 * state, so writing to the log without select() continues at the severity that thread chose last.
 * A line feed makes overflow() add tag and line end and call write(), which goes through the sinks
 * under _sinkMutex. QtOutputStream sits behind such a sink and cuts the characters into lines
 * again.
 */
#include "kvrl_log.h"

#include "kvrl_assert.h"
#include "kvrl_text.h"

#include <QDebug>
#include <QMessageLogger>
#include <QString>

#include <fstream>
#include <memory>
#include <unordered_map>

namespace kvrl
{

namespace
{

std::atomic<uint64_t> nextLogId{1};

} // namespace

// One thread's line in the making. Keyed by the log's id rather than its
// address, so a log built later at the same address starts clean.
struct Log::tThreadState
{
    std::string line;
    tSeverity severity = Debug;
    std::unique_ptr<std::ostream> stream;
};

Log::Sink::Sink(const std::string& name, std::ostream* stream, uint32_t level, bool external)
    : name(name), stream(stream), level(level), external(external)
{
}

Log::Sink::~Sink()
{
    if (!external)
        delete stream;
}

Log::LogStreamBuf::LogStreamBuf(Log* log) : _p_log(log) {}

Log::LogStreamBuf::~LogStreamBuf() = default;

// The buffer has no put area, so each character arrives here and none waits in storage shared by
// threads.
Log::LogStreamBuf::int_type Log::LogStreamBuf::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);

    tThreadState& state = _p_log->threadState();
    const char ch = traits_type::to_char_type(c);
    state.line.push_back(ch);
    if (ch != '\n')
        return c;

    std::string finished;
    if (_p_log->_prefix.load())
    {
        const char* prefix = tag(state.severity);
        KVRL_ASSERT(prefix != nullptr, "unknown log severity");
        finished = prefix;
    }
    // The line feed was stored with the text and is taken off again: with the prefix on, "abc" at
    // Info becomes "[info]    abc\r\n".
    state.line.pop_back();
    finished += state.line;
    finished += "\r\n";
    state.line.clear();
    _p_log->write(finished);
    return c;
}

Log::Log() : std::ostream(nullptr), _id(nextLogId.fetch_add(1)), _buf(this)
{
    // The base starts without a buffer because _buf is constructed after it; rdbuf() also clears
    // the error state a null buffer sets.
    rdbuf(&_buf);
}

Log::~Log()
{
    for (Sink* sink : _sinks)
        delete sink;
    _sinks.clear();
}

Log::tThreadState& Log::threadState()
{
    thread_local std::unordered_map<uint64_t, tThreadState> states;
    // The first access creates the entry. References into the map survive later insertions, so
    // overflow() can keep one while write() looks it up again.
    return states[_id];
}

std::ostream& Log::select(tSeverity severity)
{
    tThreadState& state = threadState();
    state.severity = severity;
    if (!state.stream)
        state.stream = std::make_unique<std::ostream>(&_buf);
    return *state.stream;
}

const char* Log::tag(tSeverity severity)
{
    switch (severity)
    {
    case Verbose:
        return "[verbose] ";
    case Error:
        return "[error]   ";
    case Warning:
        return "[warning] ";
    case Debug:
        return "[debug]   ";
    case Info:
        return "[info]    ";
    }
    return nullptr;
}

void Log::setPrefixEnabled(bool enabled)
{
    _prefix.store(enabled);
}

void Log::write(const std::string& line)
{
    const uint32_t severity = static_cast<uint32_t>(threadState().severity);
    std::lock_guard<std::mutex> lock(_sinkMutex);
    for (Sink* sink : _sinks)
    {
        // Compares the enum's numbers: a sink at Debug (4) takes Debug and Info (5), one at
        // Verbose (1) takes every severity.
        if (sink->level <= severity)
        {
            sink->stream->write(line.data(), static_cast<std::streamsize>(line.size()));
            sink->stream->flush();
        }
    }
}

bool Log::checkNewSink(const std::string& name, uint32_t level)
{
    if (level < Verbose || level > Info)
    {
        select(Error) << "invalid log level for given sink '" << name << "'" << std::endl;
        return false;
    }
    bool exists = false;
    {
        std::lock_guard<std::mutex> lock(_sinkMutex);
        for (const Sink* sink : _sinks)
            exists = exists || sink->name == name;
    }
    // Reported only after the lock is released, because the message itself runs through write(),
    // which takes the same non-recursive mutex.
    if (exists)
    {
        select(Error) << "sink name '" << name << "' already exists!" << std::endl;
        return false;
    }
    return true;
}

bool Log::addFileSink(const std::string& name, const std::string& fileName, uint32_t level)
{
    // Comes before the open, which would otherwise empty an existing file for a sink that is then
    // refused.
    if (!checkNewSink(name, level))
        return false;

    // Binary mode: the "\r\n" endings reach the file exactly as assembled.
    auto* file = new std::ofstream(fileName, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file->is_open())
    {
        delete file;
        select(Error) << "cannot open log file '" << fileName << "' for sink '" << name << "'" << std::endl;
        return false;
    }
    std::lock_guard<std::mutex> lock(_sinkMutex);
    _sinks.push_back(new Sink(name, file, level, false));
    return true;
}

bool Log::addStreamSink(const std::string& name, std::ostream* stream, uint32_t level)
{
    if (!checkNewSink(name, level))
        return false;
    std::lock_guard<std::mutex> lock(_sinkMutex);
    // External: the sink does not delete this stream, so the stream has to outlive it.
    _sinks.push_back(new Sink(name, stream, level, true));
    return true;
}

void Log::removeSink(const std::string& name)
{
    std::lock_guard<std::mutex> lock(_sinkMutex);
    for (auto it = _sinks.begin(); it != _sinks.end(); ++it)
    {
        if ((*it)->name == name)
        {
            // Holding the lock keeps write() in other threads from using the stream while the sink
            // goes.
            delete *it;
            _sinks.erase(it);
            return;
        }
    }
    KVRL_ASSERT(false, "sink name does not exist!");
}

QtOutputStream::~QtOutputStream() = default;

QtOutputStream::int_type QtOutputStream::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);

    const char ch = traits_type::to_char_type(c);
    _line.push_back(ch);
    if (ch != '\n')
        return c;

    // Every line from the log ends in "\r\n"; guard anyway against a stray
    // line feed written straight into the stream.
    _line.erase(_line.size() >= 2 && _line[_line.size() - 2] == '\r' ? _line.size() - 2 : _line.size() - 1);
    QMessageLogger().debug() << fromUtf8(_line);
    _line.clear();
    return c;
}

// Built in this order during static initialisation: the Qt stream's buffer, the
// stream, then the log.
static QtOutputStream qtDebugBuffer;
std::ostream qtDebugStream(&qtDebugBuffer);
// Destruction runs in reverse, so the log goes while the stream behind its "qdebug" sink still
// exists.
Log appLog;

} // namespace kvrl
