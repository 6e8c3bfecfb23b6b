#include "kvrl_testsupport.h"

#include "kvrl_log.h"

#include <QFile>

namespace kvrl::test
{

namespace
{

const char* const sinkName = "test-capture";

} // namespace

LogCapture::LogCapture()
{
    appLog.addStreamSink(sinkName, &_stream, Log::Verbose);
}

LogCapture::~LogCapture()
{
    appLog.removeSink(sinkName);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace kvrl::test
