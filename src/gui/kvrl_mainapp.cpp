/*
 * Builds the main window, wires its actions and the acquisition loop's reports to slots, keeps the
 * user's settings and language, and guards closing against running acquisition and unsaved
 * changes. Construction is ordered by need: the form and the loop come first, then the tool bar,
 * marker control and review windows that settings and translation rely on, and the scope views
 * last. A language change goes through Core and then retranslate, which renews the texts of the
 * form and of its helpers. Settings are stored when the window closes or the program quits.
 */
#include "kvrl_mainapp.h"
#include "ui_kvrl_mainapp.h"

#include "kvrl_assert.h"
#include "kvrl_core.h"
#include "kvrl_dialogsettings.h"
#include "kvrl_flowlayout.h"
#include "kvrl_markercontrol.h"
#include "kvrl_messagebox.h"
#include "kvrl_recordingreviews.h"
#include "kvrl_scopewidget.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLCDNumber>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace kvrl
{

namespace
{

const char* const recentFileListKey = "recentFileList";
const char* const languageKey = "language";

// The macro only marks the text for the translation tools. The lookup happens where the question
// is asked, so it follows the language in use at that moment.
const char* const quitQuestion =
    QT_TRANSLATE_NOOP("MainApp", "Sind Sie sicher, dass sie die Anwendung schließen "
                                 "und die Änderungen im aktuellen Projekt verwerfen "
                                 "wollen?");

// For texts known only at run time, such as the hardware status. That status is kept as source
// text, so it can be looked up again after each language change; a text without a translation
// comes back as it is.
QString translated(const char* context, const QString& text)
{
    return QCoreApplication::translate(context, text.toUtf8().constData());
}

// Takes up free width in the tool bar. setupToolBar adds three of these, which share the spare
// room and so keep the groups between them apart.
QWidget* expandingSpacer(QWidget* parent)
{
    QWidget* spacer = new QWidget(parent);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return spacer;
}

} // namespace

MainApp::MainApp() : QMainWindow(nullptr), _p_ui(new Ui::MainAppClass)
{
    _p_ui->setupUi(this);

    // These connections need the actions that setupUi has just created.
    connect(_p_ui->actionNew, &QAction::triggered, this, &MainApp::onActionNew);
    connect(_p_ui->actionOpen, &QAction::triggered, this, &MainApp::onActionOpen);
    connect(_p_ui->actionSave, &QAction::triggered, this, &MainApp::onActionSave);
    connect(_p_ui->actionSaveAs, &QAction::triggered, this, &MainApp::onActionSaveAs);
    connect(_p_ui->actionClose, &QAction::triggered, this, &MainApp::onActionClose);
    connect(_p_ui->actionQuit, &QAction::triggered, this, &MainApp::onActionQuit);
    connect(_p_ui->actionSettings, &QAction::triggered, this, &MainApp::onActionSettings);
    connect(_p_ui->actionAbout, &QAction::triggered, this, &MainApp::onActionAbout);
    connect(_p_ui->actionAcquisitionStart, &QAction::triggered, this,
            &MainApp::onBtnClickedDataAcquisitionStart);
    connect(_p_ui->actionAcquisitionRecord, &QAction::triggered, this,
            &MainApp::onBtnClickedDataAcquisitionRecord);
    connect(_p_ui->actionToolbar, &QAction::triggered, this, &MainApp::onActionToolbar);
    connect(_p_ui->actionClearScopeViews, &QAction::triggered, this, &MainApp::onActionClearScopeViews);
    connect(_p_ui->actionLoggingDevice, &QAction::triggered, this, &MainApp::onActionHardwareLogger);

    // The window is never lower than its contents need (one whole channel view, every row of check
    // boxes); the form's fixed minimum height would cut them off. Its minimum width stays.
    setMinimumSize(minimumWidth(), 0);

    // The channel check boxes keep their whole texts and wrap into further rows where they do not fit
    // side by side.
    auto* channelRow = new FlowLayout(_p_ui->channelControls, 6);
    channelRow->setObjectName(QStringLiteral("layoutChannels"));
    channelRow->setContentsMargins(0, 0, 0, 0);

    // The loop has to exist before useConfiguration, which also hands the configuration to the
    // data path, and before the marker control, which is given the loop.
    _p_acquisition = new AcquisitionLoop(this);
    useConfiguration(new Configuration());
    _configuration->reset();
    connect(_p_acquisition, &AcquisitionLoop::onConnectionAttemptDue, this, &MainApp::reconnectHardware);
    connect(_p_acquisition, &AcquisitionLoop::onRecordingTimeChanged, this, &MainApp::showRecordingTime);
    connect(_p_acquisition, &AcquisitionLoop::onFramesLost, this, &MainApp::showLostFrames);
    connect(_p_acquisition, &AcquisitionLoop::onSamplingLost, this, &MainApp::endAcquisitionWithoutDevice);
    connect(_p_acquisition, &AcquisitionLoop::onRecordingFailed, this, &MainApp::endFailedRecording);

    // The language entries get their texts in retranslate, in the language installed by then.
    QActionGroup* languages = new QActionGroup(this);
    // Exclusive, so choosing one language unchecks the other. German is checked for the moment;
    // readSettings sets the marks to the stored language.
    languages->setExclusive(true);
    _p_actionGerman = new QAction(languages);
    _p_actionGerman->setObjectName(QStringLiteral("actionGerman"));
    _p_actionGerman->setCheckable(true);
    _p_actionGerman->setChecked(true);
    _p_actionEnglish = new QAction(languages);
    _p_actionEnglish->setObjectName(QStringLiteral("actionEnglish"));
    _p_actionEnglish->setCheckable(true);
    _p_ui->menuLanguage->addAction(_p_actionGerman);
    _p_ui->menuLanguage->addAction(_p_actionEnglish);
    connect(_p_actionGerman, &QAction::triggered, this, &MainApp::onActionLanguageGerman);
    connect(_p_actionEnglish, &QAction::triggered, this, &MainApp::onActionLanguageEnglish);

    // Has to run before retranslate, which sets tool tips on the hardware actions created here.
    setupToolBar();
    _p_markerControl = new MarkerControl(this, _p_ui->mainToolBar, _p_ui->menuEdit,
                                         _p_ui->actionAcquisitionRecord, _p_acquisition);

    // Recordings open in review windows of their own; the entries follow the recent projects.
    const QList<QAction*> fileEntries = _p_ui->menuDatei->actions();
    // Finds the entry after the recent files submenu: with the submenu at index 4 of 9 entries,
    // entry 5 is passed on. If the submenu is last or not found, null is passed instead.
    const int recentAt = fileEntries.indexOf(_p_ui->menuRecentFiles->menuAction());
    _p_reviews = new RecordingReviews(
        this, _p_ui->menuDatei,
        recentAt >= 0 && recentAt + 1 < fileEntries.size() ? fileEntries[recentAt + 1] : nullptr,
        [this](const QString& caption, const QString& filter) { return askOpenFileName(caption, filter); },
        [this](const QString& path) { return writesRecording(path); });
    setAcceptDrops(true);

    // Comes after the language actions and the review windows exist, since it uses both, and
    // before retranslate, which needs the stored language installed.
    readSettings();
    retranslate();

    // The first recent file is the project to resume. With an empty list nothing is opened.
    if (!_recentFiles.isEmpty() && openProjectFile(_recentFiles.first()))
        updateWindowTitle(_projectFileName, _modified);

    _p_acquisition->startTicking();

    statusBar()->showMessage(QCoreApplication::translate("MainApp", "Hardware wird initialisiert."), 2000);

    // Built after the last project has been reopened, so the views match the channels of the
    // configuration now in force.
    createScopeViews();
}

MainApp::~MainApp()
{
    // Completes a recording that is still running, before anything else of the window goes.
    delete _p_acquisition;
    _p_acquisition = nullptr;
    // It went with the loop.
    _p_markerControl = nullptr;
    // Created without a parent in readSettings, so no Qt parent frees it.
    delete _p_settings;
    // Frees only the form's structure of pointers. The widgets are children of the window and are
    // destroyed by its base class.
    delete _p_ui;
}

// Widgets and actions appear from left to right in the order they are added here, so moving a call
// moves the item on screen.
void MainApp::setupToolBar()
{
    QToolBar* toolBar = _p_ui->mainToolBar;
    // Suppresses QMainWindow's own popup on the bar, from which it could be hidden without passing
    // through onActionToolbar.
    toolBar->setContextMenuPolicy(Qt::PreventContextMenu);

    QWidget* gap = new QWidget(toolBar);
    gap->setFixedWidth(20);
    toolBar->addWidget(gap);

    _p_timeDisplay = new QLCDNumber(7, toolBar);
    _p_timeDisplay->setObjectName(QStringLiteral("timeDisplay"));
    _p_timeDisplay->setSegmentStyle(QLCDNumber::Flat);
    _p_timeDisplay->setMode(QLCDNumber::Dec);
    _p_timeDisplay->display(QStringLiteral("0:00:00"));
    _p_timeDisplay->setMinimumSize(110, 28);
    toolBar->addWidget(_p_timeDisplay);

    toolBar->addWidget(expandingSpacer(toolBar));
    toolBar->addWidget(new QLabel(toolBar));
    toolBar->addWidget(expandingSpacer(toolBar));

    _p_hardwareStatus = toolBar->addAction(QIcon(QStringLiteral(":/MainApp/pix/hw_ok.png")), QString());
    _p_hardwareStatus->setObjectName(QStringLiteral("hardwareStatus"));
    _p_hardwareStatus->setToolTip(QString());
    connect(_p_hardwareStatus, &QAction::triggered, this, &MainApp::onActionHardwareStatus);

    _p_hardwareLogger = toolBar->addAction(QIcon(QStringLiteral(":/MainApp/pix/hw_record.png")), QString());
    _p_hardwareLogger->setObjectName(QStringLiteral("hardwareLogger"));
    connect(_p_hardwareLogger, &QAction::triggered, this, &MainApp::onActionHardwareLogger);
    // The tool bar and the menu entry lead to the same slot, so they are hidden as a pair, just as
    // startAcquisition disables both.
    _p_hardwareLogger->setVisible(false);
    _p_ui->actionLoggingDevice->setVisible(false);

    toolBar->addWidget(expandingSpacer(toolBar));

    QPushButton* logo = new QPushButton(toolBar);
    logo->setObjectName(QStringLiteral("companyLogo"));
    // The button serves only as a picture, drawn by the style sheet below; disabled, it takes no
    // clicks.
    logo->setEnabled(false);
    logo->setFlat(true);
    logo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    logo->setAutoFillBackground(true);
    logo->setStyleSheet(QStringLiteral("background-image: url(:/MainApp/pix/companylogo.png); width: 185%; "
                                       "background-repeat: none; border: none;"));
    toolBar->addWidget(logo);
}

void MainApp::readSettings()
{
    // A default QSettings finds its store through the organization and application names set on
    // the application, which must therefore be set before the window is built.
    if (!_p_settings)
        _p_settings = new QSettings();

    setRecentFiles(_p_settings->value(QString::fromLatin1(recentFileListKey)).toStringList());
    _p_reviews->readSettings(*_p_settings);

    // Only "en" selects English. A missing entry, as on a first start, or any other value gives
    // German.
    const bool english =
        _p_settings->value(QString::fromLatin1(languageKey)).toString() == QLatin1String("en");
    // setChecked emits toggled but not triggered, so the language slots do not run here. The
    // localization is set directly below, and the texts follow when the constructor calls
    // retranslate.
    _p_actionGerman->setChecked(!english);
    _p_actionEnglish->setChecked(english);
    Core::instance().setLocalization(english ? Core::LocalizationEnglish : Core::LocalizationGerman);
}

void MainApp::writeSettings()
{
    // readSettings creates the object and has to have run before.
    KVRL_ASSERT(_p_settings, "invalid settings object!");
    _p_settings->setValue(QString::fromLatin1(recentFileListKey), _recentFiles);
    _p_reviews->writeSettings(*_p_settings);
    // The language is taken from Core, which both the stored setting and the menu entries change,
    // not from the check marks.
    const bool english = Core::instance().localization() == Core::LocalizationEnglish;
    _p_settings->setValue(QString::fromLatin1(languageKey),
                          english ? QStringLiteral("en") : QStringLiteral("de"));
    // Writes to permanent storage now rather than at some later time chosen by Qt.
    _p_settings->sync();
}

// Runs once from the constructor, when there are no scope views yet, and again on each language
// choice. The new language must already be installed, because every lookup here uses the current
// one.
void MainApp::retranslate()
{
    // The form's own retranslation also puts the bare program name back into the title: the project's
    // name and its modified mark are restored below.
    _p_ui->retranslateUi(this);
    _p_actionGerman->setText(QCoreApplication::translate("MainApp", "deutsch"));
    _p_actionEnglish->setText(QCoreApplication::translate("MainApp", "englisch"));

    // Its texts belong to the old language; onActionSettings builds a new dialog when it finds
    // none.
    dropSettingsDialog();

    for (ScopeWidget* view : qAsConst(_scopeViews))
        view->retranslate();
    _p_markerControl->retranslate();

    // The action may not have been created yet.
    if (_p_actionClearRecentFiles)
        _p_actionClearRecentFiles->setText(
            QCoreApplication::translate("MainApp", "Liste der zuletzt geöffneten Dateien löschen"));
    _p_reviews->retranslate();

    _p_hardwareLogger->setToolTip(QCoreApplication::translate("MainApp", "Geräte-Aufnahme verwalten."));
    _p_hardwareStatus->setToolTip(translated("MainApp", _hardwareStatusText));
    updateWindowTitle(_projectFileName, _modified);
}

void MainApp::onActionLanguageEnglish()
{
    // Installed first, since retranslate looks its texts up in the current language. The choice
    // reaches the settings store only through writeSettings.
    Core::instance().setLocalization(Core::LocalizationEnglish);
    retranslate();
}

void MainApp::onActionLanguageGerman()
{
    Core::instance().setLocalization(Core::LocalizationGerman);
    retranslate();
}

void MainApp::onActionSettings()
{
    if (!_p_settingsDialog)
    {
        _p_settingsDialog = new DialogSettings(this, false);
        _p_settingsDialog->setConfiguration(_configuration);
    }

    if (_p_settingsDialog->exec() == QDialog::Accepted)
    {
        // An accepted dialog may have changed the channels, the sample rate, the directory or the
        // measurement name, so the title mark, the views, the device and the recorder's paths are
        // all brought up to date. Cancelling skips all four.
        markModified();
        updateScopeViews();
        bringDeviceToProject();
        prepareDataStorage();
    }

    // Dropped after every run, accepted or not, so that the next dialog is given the configuration
    // in force by then, which may belong to another project.
    dropSettingsDialog();
}

// Also called when no dialog exists; deleting null does nothing. The pointer must be reset because
// onActionSettings tests it to decide whether to build a dialog.
void MainApp::dropSettingsDialog()
{
    delete _p_settingsDialog;
    _p_settingsDialog = nullptr;
}

void MainApp::onActionAbout()
{
    const QString text =
        QStringLiteral("<img src=':/MainApp/pix/companylogo.png'><br><br>") +
        QStringLiteral("Kavrel, Zelquarin Data Acquisition<br>") +
        QCoreApplication::translate("MainApp", "Version") + QStringLiteral(": ") +
        QString::fromLatin1(Core::version()) + QStringLiteral("<br>") + QStringLiteral("Qt Version: ") +
        QString::fromLatin1(qVersion()) + QStringLiteral("<br><br>") +
        QStringLiteral("Zelquarin Messtechnik<br>") +
        QCoreApplication::translate("MainApp", "Datenerfassung und Sensorik") + QStringLiteral("<br><br>") +
        QCoreApplication::translate("MainApp", "Kontakt") +
        QStringLiteral(": <a href='https://www.zelquarin.example/'>www.zelquarin.example</a>");
    QMessageBox::about(this, QCoreApplication::translate("MainApp", "Über"), text);
}

void MainApp::onActionHardwareStatus()
{
    showMessageBox(isDeviceReady() ? QMessageBox::Information : QMessageBox::Warning,
                   QCoreApplication::translate("QObject", "Hardware Status"),
                   translated("MainApp", _hardwareStatusText), QMessageBox::Ok, this);
}

void MainApp::onActionToolbar(bool enable)
{
    _p_ui->mainToolBar->setVisible(enable);
    repaint();
}

void MainApp::resizeEvent(QResizeEvent* event)
{
    repaint();
    QMainWindow::resizeEvent(event);
}

// Both refusals come before anything is stored or torn down, so an ignored close leaves the
// settings, the scope views and the review windows as they were.
void MainApp::closeEvent(QCloseEvent* event)
{
    if (refuseWhileAcquiring())
    {
        event->ignore();
        return;
    }
    if (_modified && !confirm(QCoreApplication::translate("MainApp", quitQuestion)))
    {
        event->ignore();
        return;
    }
    writeSettings();
    deleteScopeViews();
    // The review windows go with the main window; the program ends with it.
    _p_reviews->closeAll();
    event->accept();
}

// Without this acceptance Qt delivers no drop, so dropEvent is reached only by drags that carry at
// least one recording.
void MainApp::dragEnterEvent(QDragEnterEvent* event)
{
    if (!RecordingReviews::recordingPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainApp::dropEvent(QDropEvent* event)
{
    // The paths are copied into the deferred call, because the event and its data no longer exist
    // when that call runs.
    const QStringList paths = RecordingReviews::recordingPaths(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened once the drop has ended: a message about an unreadable file is modal.
    QTimer::singleShot(0, this, [this, paths]() { openFiles(paths); });
}

// The recorder still names its file after a recording has ended, as stopAcquisition relies on, so
// isRecording is asked first: a finished file does not count as being written.
bool MainApp::writesRecording(const QString& path) const
{
    return isRecording() && ReviewWindow::sameFile(QString::fromStdString(recorder()->filePath()), path);
}

void MainApp::onActionQuit()
{
    // Declining returns before the settings are written, and the program goes on unchanged.
    if (_modified && !confirm(QCoreApplication::translate("MainApp", quitQuestion)))
        return;
    // The loop ends without closeEvent, so the recent files and the language are stored here; the next
    // start reopens the last project.
    writeSettings();
    QCoreApplication::quit();
}

// A guard for callers: true means the notice has already been shown and the operation has to be
// dropped, as closeEvent does by ignoring the event.
bool MainApp::refuseWhileAcquiring()
{
    if (!_p_acquisition->isRunning())
        return false;
    showMessageBox(QMessageBox::Information, QCoreApplication::translate("QObject", "Achtung"),
                   QCoreApplication::translate("MainApp", "Momentan findet eine Datenerfassung statt.\n"
                                                          "Bitte beenden Sie sie zuerst."),
                   QMessageBox::NoButton, this);
    return true;
}

// Any answer other than Yes returns false, so the caller keeps the unsaved work.
bool MainApp::confirm(const QString& question)
{
    return showMessageBox(QMessageBox::Warning, QCoreApplication::translate("QObject", "Achtung"), question,
                          QMessageBox::Yes | QMessageBox::No, this) == QMessageBox::Yes;
}

QString MainApp::fileFilter()
{
    // The ";;" separates the two filters and the parentheses hold their patterns. A translation
    // has to keep both intact, or the file dialog filters differently.
    return QCoreApplication::translate("QObject", "Kavrel Dateien *.kvrl(*.kvrl);;Alle Dateien *.*(*.*)");
}

// Also reached from the review windows through the function given to them in the constructor, so
// an override answers for them as well.
QString MainApp::askOpenFileName(const QString& caption, const QString& filter)
{
    return QFileDialog::getOpenFileName(this, caption, QString(), filter);
}

QString MainApp::askSaveFileName(const QString& caption, const QString& proposal, const QString& filter)
{
    // The proposal fills in the name at first. The extension rule is applied later, in
    // saveProjectFile, not here.
    return QFileDialog::getSaveFileName(this, caption, proposal, filter);
}

} // namespace kvrl
