#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

namespace kvrl::test
{

// Collects every line written to the application log while it exists, from
// any thread, with its severity tag and without the line end.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    // Position of the first line containing text at or after from, -1 if none.
    int indexOf(const QString& text, int from = 0) const;
    bool contains(const QString& text) const { return indexOf(text) >= 0; }
    int count(const QString& text) const;
    void clear();

    // The same on 8-bit text: every line ended by "\r\n", as the log file has it.
    std::string text() const;
    bool contains(const std::string& text) const { return this->text().find(text) != std::string::npos; }
    bool contains(const char* text) const { return contains(std::string(text)); }
    int count(const std::string& text) const { return count(QString::fromStdString(text)); }
    int count(const char* text) const { return count(QString::fromUtf8(text)); }

private:
    class Buffer : public std::streambuf
    {
    public:
        explicit Buffer(LogCapture* owner) : _p_owner(owner) {}

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;

    private:
        LogCapture* _p_owner;
        std::string _line;
    };

    void addLine(const std::string& line);

    const std::string _sinkName;
    mutable std::mutex _mutex; // guards _lines; the log calls in under its own sink lock
    QStringList _lines;
    Buffer _buffer;
    std::ostream _stream;
};

} // namespace kvrl::test
