/*
 * Turns the character stream of a log sink into a list of finished lines. The constructor
 * registers the stream with the application log, the buffer cuts the characters at line feeds, and
 * the query methods work on a copy of the list taken under the mutex.
 */
#include "kvrl_logcapture.h"

#include "kvrl_log.h"

#include <atomic>

namespace kvrl::test
{

namespace
{

// Gives each capture its own sink name, so removing one leaves others in place.
std::atomic<int> nextCapture{1};

} // namespace

LogCapture::LogCapture()
    : _sinkName("test-capture-" + std::to_string(nextCapture.fetch_add(1))), _buffer(this), _stream(&_buffer)
{
    appLog.addStreamSink(_sinkName, &_stream, Log::Verbose);
}

LogCapture::~LogCapture()
{
    // Runs before the members are destroyed, so the log never holds a dead stream.
    appLog.removeSink(_sinkName);
}

LogCapture::Buffer::int_type LogCapture::Buffer::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    // Text stays in _line until its line feed arrives: "ab" alone is not listed, "ab\r\n" is
    // listed as "ab".
    if (ch == '\n')
    {
        if (!_line.empty() && _line.back() == '\r')
            _line.pop_back();
        _p_owner->addLine(_line);
        _line.clear();
    }
    else
    {
        _line.push_back(ch);
    }
    return c;
}

std::streamsize LogCapture::Buffer::xsputn(const char* text, std::streamsize count)
{
    // The buffer has no put area, so blocks take the same path as single characters.
    for (std::streamsize i = 0; i < count; ++i)
        overflow(traits_type::to_int_type(text[i]));
    return count;
}

void LogCapture::addLine(const std::string& line)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _lines.append(QString::fromUtf8(line.data(), static_cast<int>(line.size())));
}

QStringList LogCapture::lines() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _lines;
}

int LogCapture::indexOf(const QString& text, int from) const
{
    const QStringList all = lines();
    for (int i = from; i < all.size(); ++i)
    {
        if (all.at(i).contains(text))
            return i;
    }
    return -1;
}

int LogCapture::count(const QString& text) const
{
    int found = 0;
    for (const QString& line : lines())
        found += line.contains(text) ? 1 : 0;
    return found;
}

std::string LogCapture::text() const
{
    std::string all;
    for (const QString& line : lines())
        all += line.toStdString() + "\r\n";
    return all;
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _lines.clear();
}

} // namespace kvrl::test
