// The application object: bringing the process up and down, and the window and the device object
// it runs. Its language switch is in kvrl_core_language.cpp.

#include "kvrl_core.h"

#include "kvrl_hardware.h"
#include "kvrl_log.h"
#include "kvrl_mainapp.h"

#include <QApplication>
#include <QDate>
#include <QDesktopWidget>
#include <QScreen>

namespace kvrl
{

void Core::init(int& argc, char** argv)
{
    appLog.addStreamSink("qdebug", &qtDebugStream, Log::Verbose);
    appLog.addFileSink("core", "log.txt", Log::Verbose);

    appLog.setPrefixEnabled(false);
    appLog.select(Log::Info) << "##############################" << std::endl;
    appLog << "# Kavrel, Zelquarin Data Acquisition" << std::endl;
    appLog << "# Version " << version() << std::endl;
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
    dropCatalogues();

    shutdown();
}

void Core::attach(MainApp* mainApp, Hardware* hardware)
{
    _p_mainApp = mainApp;
    _p_hardware = hardware;
    // Nulls only clear the two pointers; the window is handed a device object only when both are
    // given.
    if (mainApp && hardware)
        mainApp->setHardware(hardware);
}

void Core::shutdown()
{
    appLog.select(Log::Info) << "shutting down the core" << std::endl;
    // The catalogue goes with the core, also when the core is shut down
    // without run() having taken it down.
    if (exists())
        instance().dropCatalogues();
    destroyInstance();
}

} // namespace kvrl
