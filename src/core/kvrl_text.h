#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>

// Text between the program's three kinds of string: the data model and the
// log hold 8-bit std::string in UTF-8, the user interface QString, and the
// device's answers arrive as QByteArray. Each conversion says which way it
// goes, so that none happens by accident.
namespace kvrl
{

// The bytes as they are.
std::string toStd(const QByteArray& bytes);
std::string toUtf8(const QString& text);
QString fromUtf8(const std::string& text);

// The decimal number a device's answer holds, blanks and line end aside; 0
// when it holds none.
uint32_t unsignedAnswer(const QByteArray& answer);

} // namespace kvrl
