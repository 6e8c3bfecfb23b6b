// The application object's language: the program's catalogue and Qt's own for the language the user
// chose, and the version the about box shows. Built with the user interface, whose window switches the
// language; the rest of the application object is in kvrl_core.cpp.

#include "kvrl_core.h"

#include "kvrl_assert.h"
#include "kvrl_log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kvrl
{

namespace
{

const char* const programVersion = "1.3.10";

} // namespace

const char* Core::version()
{
    return programVersion;
}

void Core::setLocalization(tLocalization localization)
{
    KVRL_ASSERT(_p_app, "app does not exist!");
    if (localization == _localization)
        return;

    _localization = localization;
    if (_p_translator)
    {
        QCoreApplication::removeTranslator(_p_translator);
        delete _p_translator;
        _p_translator = nullptr;
    }
    installQtCatalogue(localization);

    const char* fileName = nullptr;
    switch (localization)
    {
    case LocalizationNone:
        return;
    case LocalizationGerman:
        fileName = "lang_de.qm";
        break;
    case LocalizationEnglish:
        fileName = "lang_en.qm";
        break;
    }
    KVRL_ASSERT(fileName != nullptr, "unsupported localization type!");

    _p_translator = new QTranslator();
    if (!_p_translator->load(QStringLiteral(":/lang/") + QString::fromLatin1(fileName)))
    {
        appLog.select(Log::Warning) << "could not load localization file " << fileName << std::endl;
        return;
    }
    if (QCoreApplication::installTranslator(_p_translator))
        appLog.select(Log::Info) << "installing translation file " << fileName << " was successful"
                                 << std::endl;
    else
        appLog.select(Log::Info) << "installing translation file " << fileName << " failed!" << std::endl;
}

void Core::installQtCatalogue(tLocalization localization)
{
    if (_p_qtTranslator)
    {
        QCoreApplication::removeTranslator(_p_qtTranslator);
        delete _p_qtTranslator;
        _p_qtTranslator = nullptr;
    }
    // Qt's own texts (file dialogs, standard buttons, context menus) are English at the source; German
    // comes from Qt's catalogue in the system's Qt translations folder. Without it Qt's dialogs stay
    // English and the program runs on.
    if (localization != LocalizationGerman)
        return;
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator();
    if (!translator->load(QStringLiteral("qtbase_de"), folder) ||
        !QCoreApplication::installTranslator(translator))
    {
        appLog.select(Log::Warning) << "could not load Qt's catalogue qtbase_de.qm from "
                                    << folder.toUtf8().constData() << std::endl;
        delete translator;
        return;
    }
    _p_qtTranslator = translator;
}

void Core::dropCatalogues()
{
    delete _p_translator;
    _p_translator = nullptr;
    delete _p_qtTranslator;
    _p_qtTranslator = nullptr;
}

} // namespace kvrl
