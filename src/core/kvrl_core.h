#pragma once

#include "kvrl_singleton.h"

class QApplication;
class QTranslator;

namespace kvrl
{

class Hardware;
class MainApp;

// The application object: brings the process up (log, Qt application,
// catalogue, settings identity), runs the main window and the device object,
// and tears everything down in order. Other parts reach the device object, the
// main window and the current language through it.
class Core : public Singleton<Core>
{
public:
    enum tLocalization
    {
        LocalizationNone = 1,
        LocalizationGerman = 2,
        LocalizationEnglish = 3
    };

    void init(int& argc, char** argv);
    void run();
    static void shutdown();

    // The program's version, as the log banner and the about box show it.
    static const char* version();

    void setLocalization(tLocalization localization);
    tLocalization localization() const { return _localization; }

    Hardware* hardware() const { return _p_hardware; }
    MainApp* mainApp() const { return _p_mainApp; }

    // Makes this window and device object the ones the other parts reach through the core, and hands the
    // device object to the window (which connects it and makes the first connection attempt). run() does
    // this for the program's own pair; tests and tools that build a window of their own call it too, and
    // call it with nulls before their pair goes away. Neither object is owned by the core.
    void attach(MainApp* mainApp, Hardware* hardware);

private:
    friend class Singleton<Core>;
    Core() = default;

    // Replaces Qt's own catalogue with the one for the language, if Qt has one.
    void installQtCatalogue(tLocalization localization);
    // Deletes both catalogues; the language stays as it was.
    void dropCatalogues();

    QApplication* _p_app = nullptr;
    MainApp* _p_mainApp = nullptr;
    tLocalization _localization = LocalizationNone;
    QTranslator* _p_translator = nullptr;
    // Qt's own catalogue for the current language, when Qt has one.
    QTranslator* _p_qtTranslator = nullptr;
    Hardware* _p_hardware = nullptr;
};

} // namespace kvrl
