#include "kvrl_channeltext.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace kvrl
{

QValidator* channelTextValidator(QObject* parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^;,]*")), parent);
}

std::string channelText(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("[;,]")));
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace kvrl
