/*
 * Two lists stand behind the menu entries: the recently opened paths, and guarded pointers to the
 * review windows. The file dialog, a recent entry and outside callers meet in open(), which brings
 * forward the window that already has the file or makes a new one, then puts the path at the head
 * of the recent list. Each change of that list ends in updateRecentMenu(), which builds the
 * submenu anew. readSettings() and writeSettings() carry the paths from one session to the next,
 * but not the open windows.
 */
#include "kvrl_recordingreviews.h"

#include "kvrl_messagebox.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QUrl>

namespace kvrl
{

namespace
{

const char* const recentKey = "recentRecordingList";

} // namespace

// A null menu is allowed: the action and the submenu then exist with the window as parent but are
// inserted nowhere. Both are made without text, which retranslate() supplies, so they must exist
// before it runs.
RecordingReviews::RecordingReviews(QWidget* window, QMenu* menu, QAction* before, const tAskOpen& ask,
                                   const ReviewWindow::tRecordingProbe& probe)
    : QObject(window), _p_window(window), _ask(ask), _probe(probe)
{
    _p_open = new QAction(QIcon(QStringLiteral(":/MainApp/pix/recording_open.png")), QString(), window);
    _p_open->setObjectName(QStringLiteral("actionOpenRecording"));
    _p_open->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    connect(_p_open, &QAction::triggered, this, &RecordingReviews::onActionOpenRecording);
    _p_recentMenu = new QMenu(window);
    _p_recentMenu->setObjectName(QStringLiteral("menuRecentRecordings"));
    if (menu)
    {
        menu->insertAction(before, _p_open);
        menu->insertMenu(before, _p_recentMenu);
    }
    retranslate();
    updateRecentMenu();
}

void RecordingReviews::retranslate()
{
    _p_open->setText(tr("Aufzeichnung öffnen..."));
    _p_open->setToolTip(tr("Eine Aufzeichnung ansehen"));
    _p_recentMenu->setTitle(tr("Zuletzt geöffnete Aufzeichnungen"));
    // Null while the recent list is empty, because updateRecentMenu() makes this entry only
    // together with paths.
    if (_p_clearRecent)
        _p_clearRecent->setText(tr("Liste der zuletzt geöffneten Aufzeichnungen löschen"));
}

ReviewWindow* RecordingReviews::open(const QString& path)
{
    // Made absolute before it is compared or stored, so that a recent entry does not depend on the
    // directory the program was started in.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // A recording open already comes to the front.
    for (ReviewWindow* window : windows())
    {
        if (ReviewWindow::sameFile(window->path(), absolute))
        {
            window->showNormal();
            window->raise();
            window->activateWindow();
            addRecent(absolute);
            return window;
        }
    }
    // When this gives null, neither the window list nor the recent list has been touched.
    ReviewWindow* window = ReviewWindow::open(absolute, _p_window, _probe);
    if (!window)
        return nullptr;
    _windows.append(window);
    addRecent(absolute);
    return window;
}

QList<ReviewWindow*> RecordingReviews::windows() const
{
    QList<ReviewWindow*> open;
    // A pointer goes null when its window is destroyed. Such entries stay in _windows until
    // closeAll() and are passed over here.
    for (const QPointer<ReviewWindow>& window : _windows)
    {
        if (window)
            open.append(window);
    }
    return open;
}

void RecordingReviews::closeAll()
{
    for (ReviewWindow* window : windows())
        window->close();
    _windows.clear();
}

void RecordingReviews::onActionOpenRecording()
{
    const QString path = _ask(tr("Aufzeichnung öffnen"), tr("Aufzeichnungen (*.zdf);;Alle Dateien (*)"));
    if (!path.isEmpty())
        open(path);
}

void RecordingReviews::onActionOpenRecentRecording()
{
    // Works only when called through a signal; on a direct call sender() is null and nothing
    // happens.
    const QAction* action = qobject_cast<const QAction*>(sender());
    if (!action)
        return;
    // Copied out of the action, since updateRecentMenu() clears the menu and so deletes the very
    // action that sent the signal.
    const QString path = action->data().toString();
    if (!QFileInfo::exists(path))
    {
        _recent.removeAll(path);
        updateRecentMenu();
        showMessageBox(QMessageBox::Information, QCoreApplication::translate("QObject", "Achtung"),
                       QCoreApplication::translate("MainApp", "Die folgende Datei existiert nicht mehr.") +
                           QStringLiteral("\n\n  ") + path,
                       QMessageBox::NoButton, _p_window);
        return;
    }
    open(path);
}

void RecordingReviews::onActionClearRecentRecordings()
{
    _recent.clear();
    updateRecentMenu();
}

void RecordingReviews::addRecent(const QString& path)
{
    if (!_recent.isEmpty() && _recent.front() == path)
        return;
    // Removing before prepending keeps a path from standing twice. With ten entries, reopening the
    // fifth leaves nine and then ten, so nothing drops out; a new path makes eleven and the oldest
    // goes. Paths are compared as strings.
    _recent.removeAll(path);
    _recent.prepend(path);
    while (_recent.size() > maxRecent)
        _recent.removeLast();
    updateRecentMenu();
}

void RecordingReviews::updateRecentMenu()
{
    // clear() deletes the old entries, so the pointer to the clearing entry is reset before
    // retranslate() could use it.
    _p_recentMenu->clear();
    _p_clearRecent = nullptr;
    _p_recentMenu->setEnabled(!_recent.isEmpty());
    if (_recent.isEmpty())
        return;
    for (const QString& path : qAsConst(_recent))
    {
        QAction* action = _p_recentMenu->addAction(path);
        action->setData(path);
        connect(action, &QAction::triggered, this, &RecordingReviews::onActionOpenRecentRecording);
    }
    _p_recentMenu->addSeparator();
    _p_clearRecent = _p_recentMenu->addAction(QString());
    _p_clearRecent->setObjectName(QStringLiteral("actionClearRecentRecordings"));
    connect(_p_clearRecent, &QAction::triggered, this, &RecordingReviews::onActionClearRecentRecordings);
    // Gives the clearing entry, made with an empty text above, its label.
    retranslate();
}

void RecordingReviews::readSettings(QSettings& settings)
{
    // A missing key gives an empty list, which disables the submenu. A stored list longer than
    // maxRecent loses its oldest entries.
    _recent = settings.value(QString::fromLatin1(recentKey)).toStringList();
    while (_recent.size() > maxRecent)
        _recent.removeLast();
    updateRecentMenu();
}

void RecordingReviews::writeSettings(QSettings& settings) const
{
    settings.setValue(QString::fromLatin1(recentKey), _recent);
}

bool RecordingReviews::isRecording(const QString& path)
{
    // The name alone decides here, without the file being opened or even having to exist. Other
    // files are judged by their first bytes, and one that cannot be opened counts as no recording.
    if (path.endsWith(QLatin1String(".zdf"), Qt::CaseInsensitive))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = file.read(64);
    return start.startsWith("!zdf") || start.startsWith("numChannels");
}

QStringList RecordingReviews::recordingPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
    {
        if (url.isLocalFile() && isRecording(url.toLocalFile()))
            paths.append(url.toLocalFile());
    }
    return paths;
}

} // namespace kvrl
