#include "kvrl_markerwriter.h"

#include "kvrl_log.h"
#include "kvrl_text.h"

#include <QFile>
#include <QString>

#include <algorithm>

namespace kvrl
{

MarkerWriter::MarkerWriter(const std::string& recordingPath) : _path(MarkerFile::pathFor(recordingPath)) {}

bool MarkerWriter::append(const Marker& marker)
{
    std::string reason;
    if (!MarkerFile::acceptable(marker, reason))
        return fail("marker not stored: " + reason);

    // Unbuffered: the one write() below is the whole line, not a part of it
    // that a buffer happened to hold.
    QFile file(fromUtf8(_path));
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
        return fail("cannot open marker file " + _path + ": " + file.errorString().toStdString());

    qint64 size = file.size();
    if (size > 0 && !dropCutShortLine(file, size))
        return fail("cannot repair marker file " + _path + ": " + file.errorString().toStdString());
    std::string bytes;
    if (size == 0)
        bytes = std::string(MarkerFile::headerRow) + "\r\n";
    bytes += MarkerFile::formatLine(marker);

    const qint64 length = static_cast<qint64>(bytes.size());
    const qint64 written = file.write(bytes.data(), length);
    file.close();
    if (written != length || file.error() != QFileDevice::NoError)
        return fail("writing marker file " + _path + " failed: " + file.errorString().toStdString());
    ++_appended;
    _errorText.clear();
    return true;
}

// A last line without its line end is a write that an earlier program did
// not finish. Closing it with a line end could make a complete-looking line
// of it (cut right after a quote, the text would read shorter), so it goes:
// it never held a whole marker.
bool MarkerWriter::dropCutShortLine(QFile& file, qint64& size)
{
    const qint64 chunk = 64 * 1024;
    qint64 end = size;
    while (end > 0)
    {
        const qint64 begin = std::max<qint64>(0, end - chunk);
        if (!file.seek(begin))
            return false;
        const QByteArray bytes = file.read(end - begin);
        if (bytes.size() != end - begin)
            return false;
        const int lineEnd = bytes.lastIndexOf('\n');
        if (lineEnd >= 0)
        {
            end = begin + lineEnd + 1;
            break;
        }
        end = begin;
    }
    if (end == size)
        return true;
    appLog.select(Log::Warning) << "marker file " << _path << " ended in a line cut short (" << (size - end)
                                << " bytes), which is removed" << std::endl;
    if (!file.resize(end))
        return false;
    size = end;
    return true;
}

bool MarkerWriter::fail(const std::string& text)
{
    _errorText = text;
    appLog.select(Log::Warning) << text << std::endl;
    return false;
}

} // namespace kvrl
