#pragma once

#include <QString>

#include <string>

class QObject;
class QValidator;

namespace kvrl
{

// Channel names and units as the dialogs that edit them take them in. The project file separates its
// channel fields with ";" and a raw data header with ",", both unquoted: either character in a channel
// name or unit would shift the fields on the next read. The fields refuse them while typing
// (channelTextValidator), and a text that came in with them (a device's stored set-up) loses them when it
// is stored (channelText).

// A validator for a name or unit field that refuses ";" and ","; owned by parent.
QValidator* channelTextValidator(QObject* parent);

// The field's text as it goes into the channel record: UTF-8, without ";" and ",".
std::string channelText(const QString& text);

} // namespace kvrl
