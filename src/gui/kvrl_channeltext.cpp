/*
 * Keeps field separators out of channel texts, while typing and on storing.
 */
#include "kvrl_channeltext.h"

#include "kvrl_configuration.h"
#include "kvrl_text.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace kvrl
{

QValidator* channelTextValidator(QObject* parent)
{
    // The validator anchors the pattern to the whole input; empty text passes.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^;,]*")), parent);
}

std::string channelText(const QString& text)
{
    return Configuration::withoutFieldSeparators(toUtf8(text));
}

} // namespace kvrl
