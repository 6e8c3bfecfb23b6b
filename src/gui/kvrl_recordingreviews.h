#pragma once

#include "kvrl_reviewwindow.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class QMimeData;
class QSettings;
class QWidget;

namespace kvrl
{

// The main window's review of recordings: the "open recording" entry and the
// recently opened recordings in its file menu, and one review window per
// recording opened (from the menu, the command line or a drop), each a
// window of its own that the main window closes when it closes.
class RecordingReviews : public QObject
{
    Q_OBJECT

public:
    // Asks for a file to open; empty when the user cancelled.
    using tAskOpen = std::function<QString(const QString& caption, const QString& filter)>;

    static constexpr int maxRecent = 10;

    // The entries go into the menu before `before` (at its end when null).
    RecordingReviews(QWidget* window, QMenu* menu, QAction* before, const tAskOpen& ask,
                     const ReviewWindow::tRecordingProbe& probe);

    // Opens the recording in a review window of its own and puts it at the
    // head of the recent list; null when it cannot be read (a message says
    // why).
    ReviewWindow* open(const QString& path);

    const QStringList& recentRecordings() const { return _recent; }
    void readSettings(QSettings& settings);
    void writeSettings(QSettings& settings) const;
    void retranslate();

    // The review windows open now.
    QList<ReviewWindow*> windows() const;
    void closeAll();

    QAction* openAction() const { return _p_open; }
    QMenu* recentMenu() const { return _p_recentMenu; }

    // The recordings among the files of a drag: raw data files by their
    // name or their first line.
    static QStringList recordingPaths(const QMimeData* data);
    static bool isRecording(const QString& path);

public slots:
    void onActionOpenRecording();
    void onActionOpenRecentRecording();
    void onActionClearRecentRecordings();

private:
    void addRecent(const QString& path);
    void updateRecentMenu();

    QWidget* _p_window;
    tAskOpen _ask;
    ReviewWindow::tRecordingProbe _probe;
    QAction* _p_open = nullptr;
    QMenu* _p_recentMenu = nullptr;
    QAction* _p_clearRecent = nullptr;
    QStringList _recent;
    QList<QPointer<ReviewWindow>> _windows;
};

} // namespace kvrl
