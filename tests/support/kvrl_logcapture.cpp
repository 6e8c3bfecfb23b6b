#include "kvrl_logcapture.h"

#include "kvrl_log.h"

namespace kvrl
{
namespace test
{

LogCapture::LogCapture() : _name("test-capture-" + std::to_string(reinterpret_cast<uintptr_t>(this)))
{
    appLog.addStreamSink(_name, &_stream, Log::Verbose);
}

LogCapture::~LogCapture()
{
    appLog.removeSink(_name);
}

std::vector<std::string> LogCapture::lines() const
{
    std::vector<std::string> result;
    std::istringstream in(_stream.str());
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        result.push_back(line);
    }
    return result;
}

int LogCapture::count(const std::string& text) const
{
    int n = 0;
    for (const std::string& line : lines())
        if (line.find(text) != std::string::npos)
            ++n;
    return n;
}

} // namespace test
} // namespace kvrl
