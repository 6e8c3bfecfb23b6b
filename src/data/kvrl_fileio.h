#pragma once

#include "kvrl_configuration.h"

#include <QString>

namespace kvrl
{

// Reads and writes project files (".kvrl"): tagged UTF-8 lines holding one
// measurement configuration. The reader is tolerant: unknown and missing lines
// are skipped, out-of-range values clamped.
class FileIO
{
public:
    FileIO() = default;
    virtual ~FileIO() {}

    // Replaces the file as a whole or not at all. False when it could not be
    // written, with the system's reason in error.
    bool write(const QString& path, SmartPtr<Configuration> configuration, QString* error = nullptr);
    bool read(const QString& path, SmartPtr<Configuration> configuration);

    // A number as project files and the dialogs' fields hold it: a decimal
    // point or comma, "nan" and "inf" as they say, a number beyond the float
    // range infinite, so that the checks after reading see them. Text that is
    // no number reads 0.
    static float parseFloat(const QString& text);

    // A float as the project file writes it: general format, six significant
    // digits, no trailing zeros ("10", "-1", "1e-07"), a decimal point
    // whatever the locale.
    static QString formatFloat(double value);
};

} // namespace kvrl
