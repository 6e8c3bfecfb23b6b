#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace kvrl
{
namespace test
{

// Collects the log lines written while it exists.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything written so far, line ends included.
    std::string text() const { return _stream.str(); }
    bool contains(const std::string& line) const { return text().find(line) != std::string::npos; }

    // The lines so far, without their "\r\n".
    std::vector<std::string> lines() const;
    // How many lines contain the given text.
    int count(const std::string& text) const;

private:
    std::ostringstream _stream;
    std::string _name;
};

} // namespace test
} // namespace kvrl
