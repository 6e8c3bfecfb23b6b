#pragma once

#include "kvrl_configuration.h"

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <cstdint>

class QAction;
class QCloseEvent;
class QLCDNumber;
class QResizeEvent;
class QSettings;
class QTimer;

namespace Ui
{
class MainAppClass;
}

namespace kvrl
{

class CallbackSampleReceiver;
class DataStorage;
class DialogConfigLogger;
class DialogOptLogger;
class DialogSettings;
class Hardware;
class ScopeWidget;

// The program's only top-level window. It holds the current measurement set-up as a project (new, open,
// save, close, recent files), the per-user settings store and the run-time language, and frames the
// scope views and the acquisition controls in its menus, tool bar and status bar.
class MainApp : public QMainWindow
{
    Q_OBJECT

public:
    enum tAcquisitionState
    {
        AcquisitionIdle = 0,
        AcquisitionRunning = 2,
        AcquisitionStopped = 4
    };

    MainApp();
    ~MainApp() override;

    const QString& projectFileName() const { return _projectFileName; }
    bool isUntitled() const { return _untitled; }
    bool isModified() const { return _modified; }
    const QStringList& recentFiles() const { return _recentFiles; }
    SmartPtr<Configuration> configuration() const { return _configuration; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // The file choosers the project operations ask; an empty result means the user cancelled.
    virtual QString askOpenFileName(const QString& caption, const QString& filter);
    virtual QString askSaveFileName(const QString& caption, const QString& proposal, const QString& filter);

public slots:
    void onTimerUpdate();
    void onActionNew();
    void onActionOpen();
    void onActionOpenRecentFile();
    void onActionClearRecentFileList();
    void onActionSave();
    void onActionSaveAs();
    void onActionClose();
    void onActionQuit();
    void onActionSettings();
    void onActionLanguageEnglish();
    void onActionLanguageGerman();
    void onActionToolbar(bool enable);
    void onActionAbout();
    void onBtnClickedDataAcquisitionStart();
    void onBtnClickedDataAcquisitionRecord();
    void onActionHardwareStatus();
    void onActionHardwareLogger();
    void onActionClearScopeViews();
    void onScopeVisibilityChanged();

private:
    void setupToolBar();
    void readSettings();
    void writeSettings();
    void updateWindowTitle(const QString& fileName, bool modified);
    void updateRecentFilesMenu();
    void addRecentFile(const QString& path);
    void removeRecentFile(const QString& path);
    bool openProjectFile(const QString& path);
    void retranslate();

    // Shows the busy notice and returns true while live acquisition runs.
    bool refuseWhileAcquiring();
    // Asks a Yes/No warning question; only Yes counts as consent.
    bool confirm(const QString& question);
    // Save steps after the file name is known: extension rule, write, bookkeeping.
    void saveProjectFile(QString path);
    static QString fileFilter();

    void createScopeViews();
    void updateScopeViews();
    void deleteScopeViews();
    void prepareDataStorage();

    Ui::MainAppClass* _p_ui;

    tAcquisitionState _acquisitionState = AcquisitionIdle;
    Hardware* _p_hardware = nullptr; // not owned: a Qt child of the window
    int64_t _tickAccumulator = 0;
    bool _modified = false;
    bool _recording = false;
    QElapsedTimer _recordingTimer;
    bool _deviceReady = false;
    QLCDNumber* _p_timeDisplay = nullptr;
    QAction* _p_hardwareStatus = nullptr;
    QAction* _p_hardwareLogger = nullptr;
    QString _hardwareStatusText;
    QSettings* _p_settings = nullptr;
    QStringList _recentFiles;
    QList<QAction*> _recentFileActions;
    QString _projectFileName;
    bool _untitled = true;
    QAction* _p_actionClearRecentFiles = nullptr;
    QTimer* _p_updateTimer = nullptr;
    QElapsedTimer _tickTimer;
    DialogSettings* _p_settingsDialog = nullptr;
    QAction* _p_actionGerman = nullptr;
    QAction* _p_actionEnglish = nullptr;
    SmartPtr<Configuration> _configuration;
    QList<ScopeWidget*> _scopeViews;
    DataStorage* _p_recorder = nullptr;
    QList<CallbackSampleReceiver*> _sampleReceivers; // not owned
    DialogOptLogger* _p_deviceDataDialog = nullptr;
    DialogConfigLogger* _p_loggingControlDialog = nullptr;
};

} // namespace kvrl
