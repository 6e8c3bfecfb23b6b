/*
 * Converts between the string types by explicit length, so embedded zero bytes survive, and reads
 * numbers from device answers.
 */
#include "kvrl_text.h"

namespace kvrl
{

std::string toStd(const QByteArray& bytes)
{
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string toUtf8(const QString& text)
{
    return toStd(text.toUtf8());
}

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

uint32_t unsignedAnswer(const QByteArray& answer)
{
    bool ok = false;
    // "42\r\n" gives 42; "-1", "12 V" and 4294967296 fail and end as 0.
    const uint32_t value = answer.trimmed().toUInt(&ok);
    return ok ? value : 0;
}

} // namespace kvrl
