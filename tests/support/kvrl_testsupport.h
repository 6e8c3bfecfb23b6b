#pragma once

#include "kvrl_configuration.h"
#include "kvrl_logcapture.h"

#include <QByteArray>
#include <QString>

#include <string>

namespace kvrl::test
{

// The whole content of a file; empty if it cannot be read.
QByteArray readFile(const QString& path);

} // namespace kvrl::test
