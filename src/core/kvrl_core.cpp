#include "kvrl_core.h"

#include "kvrl_assert.h"
#include "kvrl_hardware.h"
#include "kvrl_log.h"
#include "kvrl_mainapp.h"

#include <QApplication>
#include <QDate>
#include <QDesktopWidget>
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>

namespace kvrl
{

namespace
{

const char* const programVersion = "1.3.10";

} // namespace

void Core::init(int& argc, char** argv)
{
    appLog.addStreamSink("qdebug", &qtDebugStream, Log::Verbose);
    appLog.addFileSink("core", "log.txt", Log::Verbose);

    appLog.setPrefixEnabled(false);
    appLog.select(Log::Info) << "##############################" << std::endl;
    appLog << "# Kavrel, Zelquarin Data Acquisition" << std::endl;
    appLog << "# Version " << programVersion << std::endl;
    appLog << "# Timestamp " << QDate::currentDate().toString(Qt::TextDate).toUtf8().constData() << std::endl;
    appLog << "##############################" << std::endl;
    appLog << std::endl;
    appLog.setPrefixEnabled(true);
    appLog.select(Log::Info) << "initializing the core" << std::endl;

    _p_app = new QApplication(argc, argv);
    setLocalization(LocalizationGerman);

    QCoreApplication::setOrganizationName(QStringLiteral("zelquarin"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("zelquarin.example"));
    QCoreApplication::setApplicationName(QStringLiteral("Kavrel"));
}

void Core::run()
{
    // The device object is a Qt child of the window and dies with it.
    MainApp* window = new MainApp();
    attach(window, new Hardware(window));

    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    window->move(available.center() - window->rect().center());
    window->show();
    // Files named on the command line (an "open with" of the desktop): recordings in review windows.
    const QStringList files = QCoreApplication::arguments().mid(1);
    if (!files.isEmpty())
        window->openFiles(files);
    QApplication::exec();

    attach(nullptr, nullptr);
    delete window;
    delete _p_app;
    _p_app = nullptr;
    delete _p_translator;
    _p_translator = nullptr;
    delete _p_qtTranslator;
    _p_qtTranslator = nullptr;

    shutdown();
}

void Core::attach(MainApp* mainApp, Hardware* hardware)
{
    _p_mainApp = mainApp;
    _p_hardware = hardware;
    if (mainApp && hardware)
        mainApp->setHardware(hardware);
}

const char* Core::version()
{
    return programVersion;
}

void Core::shutdown()
{
    appLog.select(Log::Info) << "shutting down the core" << std::endl;
    // The catalogue goes with the core, also when the core is shut down
    // without run() having taken it down.
    if (exists())
    {
        delete instance()._p_translator;
        instance()._p_translator = nullptr;
        delete instance()._p_qtTranslator;
        instance()._p_qtTranslator = nullptr;
    }
    destroyInstance();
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

} // namespace kvrl
