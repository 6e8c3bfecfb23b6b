// The project half of the main window: new, open, open recent, save, save as, close, and the list of
// recently used project files.

#include "kvrl_mainapp.h"
#include "ui_kvrl_mainapp.h"

#include "kvrl_dialogsettings.h"
#include "kvrl_fileio.h"
#include "kvrl_log.h"
#include "kvrl_messagebox.h"
#include "kvrl_recordingreviews.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStatusBar>

namespace kvrl
{

namespace
{

const int maxRecentFiles = 10;

// The question for a new project and the one for open and close differ in one letter ("sie"/"Sie"), and
// the catalogues translate them differently; both are kept.
const char* const discardQuestionNew = QT_TRANSLATE_NOOP(
    "MainApp", "Sind Sie sicher, dass sie die Änderungen im aktuellen Projekt verwerfen wollen?");
const char* const discardQuestion = QT_TRANSLATE_NOOP(
    "MainApp", "Sind Sie sicher, dass Sie die Änderungen im aktuellen Projekt verwerfen wollen?");

// The folder the save dialog starts in: the documents folder where it exists, the home folder where it
// does not (a dialog given a missing folder would offer the folder's name as the file name).
QString saveFolder()
{
    const QString documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

// A configuration of the project's own with the same set-up. The device object keeps the set-up of the
// logged data in the configuration it hands out; a project sharing it would change that set-up with every
// change of its own (New resets it in place, the settings and the sensor scaling edit it).
SmartPtr<Configuration> ownCopy(const Configuration& source)
{
    SmartPtr<Configuration> copy(new Configuration());
    copy->clear();
    copy->measurementName = source.measurementName;
    copy->storageDir = source.storageDir;
    copy->sampleRate = source.sampleRate;
    copy->timeLine = source.timeLine;
    for (const Configuration::tChannel& channel : source.channels())
        copy->addChannel(channel);
    return copy;
}

} // namespace

void MainApp::onActionNew()
{
    if (refuseWhileAcquiring())
        return;
    if (_modified && !confirm(QCoreApplication::translate("MainApp", discardQuestionNew)))
        return;

    _projectFileName = QCoreApplication::translate("MainApp", "unbekannt") + QStringLiteral(".kvrl");
    _untitled = true;
    _configuration->reset();

    dropSettingsDialog();

    createScopeViews();
    _modified = false;
    updateWindowTitle(_projectFileName, false);
    bringDeviceToProject();
}

void MainApp::onActionOpen()
{
    if (refuseWhileAcquiring())
        return;
    if (_modified && !confirm(QCoreApplication::translate("MainApp", discardQuestion)))
        return;

    const QString path =
        askOpenFileName(QCoreApplication::translate("QObject", "Datei öffnen"), fileFilter());
    if (path.isEmpty() || !openProjectFile(path))
        return;

    addRecentFile(path);
    createScopeViews();
    _modified = false;
    updateWindowTitle(_projectFileName, false);
    bringDeviceToProject();
}

void MainApp::onActionOpenRecentFile()
{
    if (refuseWhileAcquiring())
        return;
    if (_modified && !confirm(QCoreApplication::translate("MainApp", discardQuestion)))
        return;

    const QAction* action = qobject_cast<const QAction*>(sender());
    if (!action)
        return;
    const QString path = action->data().toString();

    if (!QFileInfo::exists(path))
    {
        removeRecentFile(path);
        showMessageBox(QMessageBox::Information, QCoreApplication::translate("QObject", "Achtung"),
                       QCoreApplication::translate("MainApp", "Die folgende Datei existiert nicht mehr.") +
                           QStringLiteral("\n\n  ") + path,
                       QMessageBox::NoButton, this);
        return;
    }
    if (!openProjectFile(path))
        return;

    addRecentFile(path);
    createScopeViews();
    _modified = false;
    updateWindowTitle(_projectFileName, false);
    bringDeviceToProject();
}

void MainApp::openFiles(const QStringList& paths)
{
    for (const QString& given : paths)
    {
        const QString path = QFileInfo(given).absoluteFilePath();
        if (RecordingReviews::isRecording(path) ||
            !path.endsWith(QLatin1String(".kvrl"), Qt::CaseInsensitive))
        {
            _p_reviews->open(path);
            continue;
        }
        // A project, as if chosen from the recent files.
        if (refuseWhileAcquiring() ||
            (_modified && !confirm(QCoreApplication::translate("MainApp", discardQuestion))))
            continue;
        if (!openProjectFile(path))
            continue;
        addRecentFile(path);
        createScopeViews();
        _modified = false;
        updateWindowTitle(_projectFileName, false);
        bringDeviceToProject();
    }
}

void MainApp::onActionClearRecentFileList()
{
    _recentFiles.clear();
    updateRecentFilesMenu();
}

void MainApp::onActionSave()
{
    if (refuseWhileAcquiring())
        return;

    QString path = _projectFileName;
    if (path.isEmpty() || _untitled)
    {
        // The project's generated name (or that of a new one) in an existing folder.
        const QString name =
            path.isEmpty() ? QCoreApplication::translate("MainApp", "unbekannt") + QStringLiteral(".kvrl")
                           : QFileInfo(path).fileName();
        const QString proposal = QDir(saveFolder()).filePath(name);
        path = askSaveFileName(QCoreApplication::translate("QObject", "Datei speichern"), proposal,
                               fileFilter());
        if (path.isEmpty())
            return;
    }
    saveProjectFile(path);
}

void MainApp::onActionSaveAs()
{
    if (refuseWhileAcquiring())
        return;

    const QString path = askSaveFileName(QCoreApplication::translate("QObject", "Datei speichern"),
                                         saveFolder(), fileFilter());
    if (path.isEmpty())
        return;
    saveProjectFile(path);
}

void MainApp::saveProjectFile(QString path)
{
    // A file name without any dot gets the extension; a dot in a directory name (/home/jan.doe) does not
    // count, or the open dialog's filter would hide the file.
    if (!QFileInfo(path).fileName().contains(QLatin1Char('.')))
        path += QStringLiteral(".kvrl");

    FileIO fileIO;
    QString reason;
    if (!fileIO.write(path, _configuration, &reason))
    {
        // The file on disk is the one saved before; the project stays modified.
        appLog.select(Log::Error) << "could not save the project " << path.toUtf8().constData() << ": "
                                  << reason.toUtf8().constData() << std::endl;
        showMessageBox(QMessageBox::Warning, QCoreApplication::translate("QObject", "Achtung"),
                       QCoreApplication::translate("MainApp", "Datei konnte nicht gespeichert werden.") +
                           QStringLiteral("\n\n") + path + QStringLiteral("\n") + reason,
                       QMessageBox::NoButton, this);
        return;
    }

    statusBar()->showMessage(QCoreApplication::translate("MainApp", "Datei wurde erfolgreich gespeichert."),
                             2000);
    _projectFileName = path;
    _untitled = false;
    addRecentFile(path);
    _modified = false;
    updateWindowTitle(path, false);
}

void MainApp::onActionClose()
{
    if (refuseWhileAcquiring())
        return;
    if (_modified && !confirm(QCoreApplication::translate("MainApp", discardQuestion)))
        return;

    _projectFileName.clear();
    _untitled = false;
    _configuration->reset();

    createScopeViews();
    _modified = false;
    updateWindowTitle(QString(), false);
    bringDeviceToProject();
}

bool MainApp::openProjectFile(const QString& path)
{
    SmartPtr<Configuration> configuration(new Configuration());
    FileIO fileIO;
    if (!fileIO.read(path, configuration))
    {
        showMessageBox(QMessageBox::Warning, QCoreApplication::translate("QObject", "Achtung"),
                       QCoreApplication::translate("MainApp", "Datei konnte nicht geöffnet werden."),
                       QMessageBox::NoButton, this);
        return false;
    }

    useConfiguration(configuration);
    statusBar()->showMessage(QCoreApplication::translate("MainApp", "Datei wurde erfolgreich geöffnet."),
                             2000);
    _projectFileName = path;
    _untitled = false;
    return true;
}

void MainApp::takeOverDeviceSetup(const SmartPtr<Configuration>& taken)
{
    // The device's channels and sample rate; the project keeps its name, directory and time line.
    const std::string measurementName = _configuration->measurementName;
    const std::string storageDir = _configuration->storageDir;
    const float timeLine = _configuration->timeLine;
    useConfiguration(ownCopy(*taken));
    _configuration->measurementName = measurementName;
    _configuration->storageDir = storageDir;
    _configuration->timeLine = timeLine;
    markModified();
    updateScopeViews();
    bringDeviceToProject();
}

void MainApp::markModified()
{
    _modified = true;
    updateWindowTitle(_projectFileName, true);
}

void MainApp::useConfiguration(const SmartPtr<Configuration>& configuration)
{
    _configuration = configuration;
    _p_acquisition->setConfiguration(configuration);
}

void MainApp::updateWindowTitle(const QString& fileName, bool modified)
{
    QString title = QStringLiteral("Kavrel");
    if (!fileName.isEmpty())
    {
        title += QStringLiteral(" (") + fileName + QStringLiteral(")");
        if (modified)
            title += QStringLiteral("*");
    }
    setWindowTitle(title);
}

void MainApp::setRecentFiles(const QStringList& paths)
{
    _recentFiles = paths;
    updateRecentFilesMenu();
}

void MainApp::addRecentFile(const QString& path)
{
    const int index = _recentFiles.indexOf(path);
    if (index == 0)
        return;
    if (index > 0)
        _recentFiles.removeAt(index);
    _recentFiles.prepend(path);
    while (_recentFiles.size() > maxRecentFiles)
        _recentFiles.removeLast();
    updateRecentFilesMenu();
}

void MainApp::removeRecentFile(const QString& path)
{
    _recentFiles.removeOne(path);
    updateRecentFilesMenu();
}

void MainApp::updateRecentFilesMenu()
{
    QMenu* menu = _p_ui->menuRecentFiles;
    menu->clear();
    // The menu may be rebuilt from the slot of one of its own entries, so the old entries go later.
    for (QAction* action : qAsConst(_recentFileActions))
        action->deleteLater();
    _recentFileActions.clear();

    if (_recentFiles.isEmpty())
    {
        menu->setEnabled(false);
        return;
    }
    menu->setEnabled(true);

    for (const QString& path : qAsConst(_recentFiles))
    {
        // An ampersand in a path would otherwise be taken for a mnemonic.
        QString text = path;
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = new QAction(text, this);
        action->setData(path);
        connect(action, &QAction::triggered, this, &MainApp::onActionOpenRecentFile);
        menu->addAction(action);
        _recentFileActions.append(action);
    }
    menu->addSeparator();

    if (!_p_actionClearRecentFiles)
    {
        _p_actionClearRecentFiles = new QAction(
            QCoreApplication::translate("MainApp", "Liste der zuletzt geöffneten Dateien löschen"), this);
        _p_actionClearRecentFiles->setObjectName(QStringLiteral("actionClearRecentFiles"));
        connect(_p_actionClearRecentFiles, &QAction::triggered, this, &MainApp::onActionClearRecentFileList);
    }
    menu->addAction(_p_actionClearRecentFiles);
}

} // namespace kvrl
