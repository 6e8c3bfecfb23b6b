/*
 * Finds the header's end, the sample words and the count field by plain byte searches.
 */
#include "kvrl_rawfile.h"

#include <QtEndian>

namespace kvrl::test
{

int bodyOffset(const QByteArray& file)
{
    // The pattern is 8 bytes, seven characters and the zero, hence the 8 added below.
    const int end = file.indexOf(QByteArray(" .data\n", 7) + '\0');
    return end < 0 ? -1 : end + 8;
}

std::vector<int32_t> bodyWords(const QByteArray& file)
{
    const int offset = bodyOffset(file);
    std::vector<int32_t> words;
    // One to three bytes left at the end are ignored.
    for (int i = offset; offset >= 0 && i + 4 <= file.size(); i += 4)
        words.push_back(qFromLittleEndian<qint32>(file.constData() + i));
    return words;
}

QByteArray countField(const QByteArray& file)
{
    const int key = file.indexOf("numSamples=");
    if (key < 0)
        return QByteArray();
    const int begin = key + 11;
    return file.mid(begin, file.indexOf('\n', begin) - begin);
}

} // namespace kvrl::test
