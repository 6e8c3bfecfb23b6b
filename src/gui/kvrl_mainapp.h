#pragma once

#include "kvrl_acquisitionloop.h"
#include "kvrl_configuration.h"
#include "kvrl_hardware.h"

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <cstdint>

class QAction;
class QCloseEvent;
class QDialog;
class QDragEnterEvent;
class QDropEvent;
class QLCDNumber;
class QResizeEvent;
class QSettings;

namespace Ui
{
class MainAppClass;
}

namespace kvrl
{

class CallbackSampleReceiver;
class DataStorage;
class RecordingReviews;
class DialogSettings;
class MarkerControl;
class ScopeWidget;

// The program's only top-level window. It holds the current measurement set-up as a project (new, open,
// save, close, recent files), the per-user settings store and the run-time language. It keeps the
// connection to the device alive and shows its state, shows every active channel in a scope view, starts
// and stops live acquisition and recordings and runs the device's dialogs. The data path itself (the
// update tick, the recorder, the sample receivers, the periodic connection check) is its
// AcquisitionLoop's.
class MainApp : public QMainWindow
{
    Q_OBJECT

public:
    using tAcquisitionState = AcquisitionLoop::tAcquisitionState;
    static constexpr tAcquisitionState AcquisitionIdle = AcquisitionLoop::AcquisitionIdle;
    static constexpr tAcquisitionState AcquisitionRunning = AcquisitionLoop::AcquisitionRunning;
    static constexpr tAcquisitionState AcquisitionStopped = AcquisitionLoop::AcquisitionStopped;

    MainApp();
    ~MainApp() override;

    const QString& projectFileName() const { return _projectFileName; }
    bool isUntitled() const { return _untitled; }
    bool isModified() const { return _modified; }
    const QStringList& recentFiles() const { return _recentFiles; }
    SmartPtr<Configuration> configuration() const { return _configuration; }

    // Takes the device object (not owned), connects its results and makes the first connection attempt.
    void setHardware(Hardware* hardware);
    // A new open attempt; returns whether it started (the outcome follows as device signals).
    bool connectHardware();

    // Receivers get every frame while they are registered, also without live acquisition; not owned.
    bool addSampleReceiver(CallbackSampleReceiver* receiver);
    bool removeSampleReceiver(CallbackSampleReceiver* receiver);

    // Recording directory and file-name prefix from the configuration.
    void prepareDataStorage();
    // One view per active channel, built anew.
    void createScopeViews();
    // Views follow a changed configuration; views of channels still active keep their data.
    void updateScopeViews();
    void deleteScopeViews();

    tAcquisitionState acquisitionState() const { return _p_acquisition->acquisitionState(); }
    bool isRecording() const { return _p_acquisition->isRecording(); }
    bool isDeviceReady() const { return _p_acquisition->isDeviceReady(); }
    const QString& hardwareStatusText() const { return _hardwareStatusText; }
    const QList<ScopeWidget*>& scopeViews() const { return _scopeViews; }
    const DataStorage* recorder() const { return _p_acquisition->recorder(); }
    // The data path, which the scope views hand on to their sensor scaling dialogs.
    AcquisitionLoop* acquisition() const { return _p_acquisition; }

    // Files named on the command line or dropped on the window: recordings open in review windows of their
    // own, a project file opens as the project.
    void openFiles(const QStringList& paths);
    RecordingReviews* reviews() const { return _p_reviews; }
    // Whether the program itself writes this recording right now (the live recorder).
    bool writesRecording(const QString& path) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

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
    // A calibration is a change of the project like any other: closing or quitting asks before it is lost.
    void onScopeChannelChanged();
    void onHardwareConnectionResult(bool success);
    void onHardwareDeviceResults(bool success, bool logging, Hardware::tDeviceType deviceType,
                                 QString deviceTypeString);
    void onHardwareAlive(bool alive);

private:
    void setupToolBar();
    void readSettings();
    void writeSettings();
    void updateWindowTitle(const QString& fileName, bool modified);
    void updateRecentFilesMenu();
    void setRecentFiles(const QStringList& paths);
    void addRecentFile(const QString& path);
    void removeRecentFile(const QString& path);
    bool openProjectFile(const QString& path);
    // The project's configuration is this one from now on, also for the data path.
    void useConfiguration(const SmartPtr<Configuration>& configuration);
    // A change of the project: the title gets its mark, and closing or quitting asks before it is lost.
    void markModified();
    // The device's channels and sample rate become the project's, which keeps its measurement name,
    // recording directory and time line.
    void takeOverDeviceSetup(const SmartPtr<Configuration>& taken);
    void dropSettingsDialog();
    void retranslate();

    // Shows the busy notice and returns true while live acquisition runs.
    bool refuseWhileAcquiring();
    // Asks a Yes/No warning question; only Yes counts as consent.
    bool confirm(const QString& question);
    // Save steps after the file name is known: extension rule, write, bookkeeping.
    void saveProjectFile(QString path);
    static QString fileFilter();

    // Status bar text, icon and tool tip of the hardware status action for the last connection outcome.
    void showConnectionOutcome();
    // The device samples with the open project's set-up, never an older one. Every change of the
    // project's set-up comes here: a ready device gets it at once, one that is not connected when it
    // connects, one that logs or holds logged data once the user has decided about them (start
    // configures it first if need be). A set-up the device cannot take is shown.
    void bringDeviceToProject();
    // Sends the project's set-up to the device; false when it was refused.
    bool sendProjectToDevice();
    void reportRefusedConfiguration();
    // Schedules the device data and logging control dialogs for deletion.
    void dropDeviceDialogs();
    // A reset and a new open attempt, after a lost connection or when the periodic check finds the
    // device not ready.
    void reconnectHardware();
    ScopeWidget* createScopeView(const Configuration::tChannel& channel);
    void startAcquisition();
    void stopAcquisition();
    // What the data path reports: the recording's elapsed time in the time display, frames the stream
    // lost in the status bar, a device that stopped sampling, a recording that could not be written.
    void showRecordingTime(qint64 elapsedMs);
    void showLostFrames(quint64 lost);
    // The device stopped sampling while acquisition ran: stops, closes the recording and says so.
    void endAcquisitionWithoutDevice();
    void endFailedRecording(const QString& path);
    void reportRecordingFailure(const QString& path);

    Ui::MainAppClass* _p_ui;

    Hardware* _p_hardware = nullptr;           // not owned: a Qt child of the window
    AcquisitionLoop* _p_acquisition = nullptr; // a Qt child
    bool _modified = false;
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
    DialogSettings* _p_settingsDialog = nullptr;
    QAction* _p_actionGerman = nullptr;
    QAction* _p_actionEnglish = nullptr;
    SmartPtr<Configuration> _configuration;
    QList<ScopeWidget*> _scopeViews;
    RecordingReviews* _p_reviews = nullptr; // a Qt child
    // The device has been configured with the project's set-up since it last changed or the device
    // last connected.
    bool _projectSentToDevice = false;
    // The device's dialogs, each only while it runs.
    QDialog* _p_deviceDataDialog = nullptr;
    QDialog* _p_loggingControlDialog = nullptr;
    // The marker action, its text field and the markers in the views; a Qt child of the loop.
    MarkerControl* _p_markerControl = nullptr;
};

} // namespace kvrl
