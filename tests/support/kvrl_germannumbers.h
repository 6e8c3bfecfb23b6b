#pragma once

#include <QLocale>
#include <QString>

#include <string>

namespace kvrl::test
{

// Formats numbers as a desktop set to German does, for the object's life: the C library's locale (printf,
// strtod) and Qt's default locale write and read a decimal comma. Uses the German locale that the build
// generates; the test fails when it is missing, since then nothing would be tested. The locale is the
// whole process's: keep the object's life short.
class GermanNumbers
{
public:
    GermanNumbers();
    ~GermanNumbers();

    GermanNumbers(const GermanNumbers&) = delete;
    GermanNumbers& operator=(const GermanNumbers&) = delete;

    // The C library writes 0.5 as "0,5" now.
    bool active() const { return _active; }
    // Why not, when it is not.
    const QString& problem() const { return _problem; }

private:
    std::string _previous;
    QLocale _previousDefault;
    bool _active = false;
    QString _problem;
};

} // namespace kvrl::test
