/*
 * Keeps ";" and "," out of channel texts at two points: a validator while typing, and a strip when
 * the text is stored.
 */
#include "kvrl_channeltext.h"

#include "kvrl_configuration.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace kvrl
{

QValidator* channelTextValidator(QObject* parent)
{
    // The validator matches the whole text, so the pattern needs no anchors.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^;,]*")), parent);
}

std::string channelText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return Configuration::withoutFieldSeparators(
        std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
}

} // namespace kvrl
