#pragma once

#include "kvrl_configuration.h"
#include "kvrl_hardware.h"

#include <QElapsedTimer>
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
class QTimer;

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
class ScopeWidget;

// The program's only top-level window. It holds the current measurement set-up as a project (new, open,
// save, close, recent files), the per-user settings store and the run-time language. It keeps the
// connection to the device alive and shows its state, runs live acquisition, shows every active channel
// in a scope view, records the stream into raw data files and hands the frames to registered sample
// receivers.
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

    tAcquisitionState acquisitionState() const { return _acquisitionState; }
    bool isRecording() const { return _recording; }
    bool isDeviceReady() const { return _deviceReady; }
    const QString& hardwareStatusText() const { return _hardwareStatusText; }
    const QList<ScopeWidget*>& scopeViews() const { return _scopeViews; }
    const DataStorage* recorder() const { return _p_recorder; }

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
    ScopeWidget* createScopeView(const Configuration::tChannel& channel);
    void startAcquisition();
    void stopAcquisition();
    // Hands every complete frame to the recorder, the views and the receivers.
    void drainFrames();
    // Status bar message and log line when the stream lost frames since the last look.
    void reportLostFrames();
    // Ends a recording whose file could not be written completely and says so.
    void abandonFailedRecording();
    // The device stopped sampling while acquisition ran: stops, closes the recording and says so.
    void endAcquisitionWithoutDevice();
    void reportRecordingFailure(const QString& path);
    // Logs the frames the stream lost while the recording that just ended ran.
    void logRecordingLoss();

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
    RecordingReviews* _p_reviews = nullptr;          // a Qt child
    QList<CallbackSampleReceiver*> _sampleReceivers; // not owned
    uint64_t _framesLostShown = 0;                   // the stream's loss count last reported
    uint64_t _framesLostAtRecordingStart = 0;
    // The device has been configured with the project's set-up since it last changed or the device
    // last connected.
    bool _projectSentToDevice = false;
    // The device's dialogs, each only while it runs.
    QDialog* _p_deviceDataDialog = nullptr;
    QDialog* _p_loggingControlDialog = nullptr;
};

} // namespace kvrl
