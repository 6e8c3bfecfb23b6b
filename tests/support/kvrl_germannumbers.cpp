#include "kvrl_germannumbers.h"

#include <QByteArray>

#include <clocale>
#include <cstdio>
#include <cstring>

namespace kvrl::test
{

GermanNumbers::GermanNumbers() : _previousDefault(QLocale())
{
    const char* current = std::setlocale(LC_ALL, nullptr);
    _previous = current ? current : "C";
    // The C library looks for locales in LOCPATH at every switch; a run of the whole suite under German
    // has set it already.
    if (qEnvironmentVariableIsEmpty("LOCPATH"))
        qputenv("LOCPATH", QByteArray(KVRL_LOCALE_DIR));
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
    {
        _problem = QStringLiteral("no German locale in ") + qEnvironmentVariable("LOCPATH");
        return;
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    char text[16];
    std::snprintf(text, sizeof text, "%g", 0.5);
    _active = std::strcmp(text, "0,5") == 0;
    if (!_active)
        _problem = QStringLiteral("the German locale writes 0.5 as ") + QString::fromLatin1(text);
}

GermanNumbers::~GermanNumbers()
{
    std::setlocale(LC_ALL, _previous.c_str());
    QLocale::setDefault(_previousDefault);
}

} // namespace kvrl::test
