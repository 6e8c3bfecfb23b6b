/*
 * Reads a whole file as raw bytes, leaving line ends as stored.
 */
#include "kvrl_testsupport.h"

#include <QFile>

namespace kvrl::test
{

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace kvrl::test
