#pragma once

#include <QString>

#include <cstdint>

namespace kvrl
{

// One candidate serial port as the port enumeration found it. Only portName is
// needed to open it; the rest labels the port for the user.
struct tPortInfo
{
    QString portName;
    bool busy = false;
    uint32_t vendorId = 0;
    uint32_t productId = 0;
    QString manufacturer;
    QString description;
};

} // namespace kvrl
