#pragma once

#include "kvrl_configuration.h"

#include <QByteArray>
#include <QString>

#include <sstream>
#include <string>

namespace kvrl::test
{

// Collects the log lines written while it exists.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const { return _stream.str(); }
    bool contains(const std::string& line) const { return text().find(line) != std::string::npos; }

private:
    std::ostringstream _stream;
};

// The whole content of a file; empty if it cannot be read.
QByteArray readFile(const QString& path);

} // namespace kvrl::test
