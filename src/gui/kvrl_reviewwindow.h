#pragma once

#include "kvrl_markerfile.h"
#include "kvrl_recordingindex.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QTimer;

namespace kvrl
{

class ReviewOverview;
class ReviewPlot;

// A window of its own for looking back at one recording (a raw data file of
// the live recorder or of a logger download), next to the main window and
// not modal: live acquisition goes on meanwhile, and several recordings may
// be open at once.
//
// It shows every channel stacked in its unit over one time axis, the whole
// recording as a strip above them with the visible part marked, and beside
// them the header, the channels' visibility and value ranges, the cursors'
// values, the breaks in the index and the markers. A file that is not whole
// opens read-only with a bar that says what is wrong and offers the repair;
// a file that is still being written is followed as it grows.
class ReviewWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Tells whether the program itself writes this recording right now (the
    // live recorder, a download); its markers and its file are then left
    // alone.
    using tRecordingProbe = std::function<bool(const QString& path)>;

    enum tFileState
    {
        FileChecking,     // the summary pass is not through
        FileWhole,        // the markers may be changed
        FileNotWhole,     // read-only; the bar says why
        FileBeingWritten, // read-only; followed as it grows
        FileShrunk        // got shorter while open; no longer followed
    };

    explicit ReviewWindow(QWidget* parent = nullptr);
    ~ReviewWindow() override;

    // Opens the recording in a new window with the given parent and shows it.
    // A file that cannot be read as a recording gets a message box that names
    // the reason, and the result is null.
    static ReviewWindow* open(const QString& path, QWidget* parent, const tRecordingProbe& probe = {});

    // Opens a recording in this window; false with a sentence saying why.
    bool openFile(const QString& path, QString& reason);
    void setRecordingProbe(const tRecordingProbe& probe) { _probe = probe; }

    QString path() const { return _path; }
    const RecordingIndex& index() const { return _index; }
    ReviewPlot* plot() const { return _p_plot; }
    ReviewOverview* overview() const { return _p_overview; }

    tFileState fileState() const { return _fileState; }
    bool isReadOnly() const { return _fileState != FileWhole; }
    // What the bar above the view says; empty when it is hidden.
    QString barText() const;

    const std::vector<Marker>& markerList() const { return _markers; }
    // The tick of a marker's frame on the time axis.
    double markerTick(const Marker& marker) const;

    enum tExportFormat
    {
        ExportCsv,
        ExportBdf, // BDF+, every converter value exactly
        ExportEdf  // EDF+, the upper 16 of the converter's 24 bits
    };
    // Asks for the name of a file to write; empty when the user cancelled.
    using tAskSave =
        std::function<QString(const QString& caption, const QString& proposal, const QString& filter)>;
    // The file chooser of the export and the image; a file dialog unless set.
    void setSaveChooser(const tAskSave& ask) { _askSave = ask; }

    // Writes the recording (CSV: the visible range or all of it; BDF+ and
    // EDF+: all of it, with the markers as annotations) to path, in a thread
    // with progress and cancel for a long export. False when it failed (a
    // message says why) or the user cancelled it.
    bool exportRecording(const QString& path, tExportFormat format, bool visibleOnly);
    // Saves the view (the overview strip and the channels) as a PNG image.
    bool saveViewImage(const QString& path);
    // What the last export or image left in the status bar.
    QString lastExportText() const { return _exportText; }

    // Whether both names lead to one file. (QFileInfo's comparison takes two
    // files that do not exist for the same.)
    static bool sameFile(const QString& a, const QString& b);

    // The reason an unreadable file cannot be opened, as the user reads it.
    static QString unreadableReason(const RawFileReader::tStatus status, const std::string& detail);

public slots:
    // Rename and delete rewrite the marker file at once (atomically); false,
    // with a message, while the recording is read-only or when saving fails.
    bool renameMarker(int marker, const QString& text);
    bool deleteMarker(int marker);
    // Shows the marker in the middle of the view.
    void jumpToMarker(int marker);
    void jumpToBreak(int row);
    // The repair: the dry run, a question, then the repair and the file anew.
    void onActionRepair();
    // The export's choices (format, range), the file name, then the export.
    void onActionExport();
    void onActionSaveImage();

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void onTimerProgress();
    void onTimerFollow();
    void onHoverChanged(double tick);
    void onCursorsChanged();
    void onViewChanged();
    void onChannelsChanged();
    void onMarkerItemChanged(QTableWidgetItem* item);
    void onMarkerCellClicked(int row, int column);
    void onActionDeleteMarker();
    void onActionClockTime(bool on);

private:
    // The window, the recording it shows and following it as it grows
    // (kvrl_reviewwindow.cpp).
    void setupActions();
    void retranslate();
    void closeRecording();
    void startViewing();

    QString _path;
    RecordingIndex _index;
    tRecordingProbe _probe;
    bool _wasBuilt = false;
    bool _overviewFromPreview = false;
    int64_t _startSeconds = 0;
    bool _startKnown = false;
    uint32_t _firstIndex = 0;

    ReviewPlot* _p_plot = nullptr;
    ReviewOverview* _p_overview = nullptr;
    QTabWidget* _p_tabs = nullptr;
    QProgressBar* _p_progress = nullptr;
    QLabel* _p_position = nullptr;
    QTimer* _p_progressTimer = nullptr;
    QTimer* _p_followTimer = nullptr;
    QElapsedTimer _sinceOverview;

    QMenu* _p_fileMenu = nullptr;
    QMenu* _p_viewMenu = nullptr;
    QAction* _p_actionRepair = nullptr;
    QAction* _p_actionExport = nullptr;
    QAction* _p_actionImage = nullptr;
    QAction* _p_actionClose = nullptr;
    QAction* _p_actionFit = nullptr;
    QAction* _p_actionZoomIn = nullptr;
    QAction* _p_actionZoomOut = nullptr;
    QAction* _p_actionLeft = nullptr;
    QAction* _p_actionRight = nullptr;
    QAction* _p_actionStart = nullptr;
    QAction* _p_actionEnd = nullptr;
    QAction* _p_actionClock = nullptr;
    QAction* _p_actionClearCursors = nullptr;

    // The file's state, the bar above the view that tells it, and the repair
    // (kvrl_reviewwindow_state.cpp).
    void setupBar(QWidget* parent);
    // A recording opened anew: checked first, not seen growing yet.
    void resetFileState();
    // The recording grew just now.
    void noteGrowth();
    void updateFileState();
    QString problemText(const RawFileCheck& check) const;
    bool beingWritten() const;

    tFileState _fileState = FileChecking;
    QString _problem;
    bool _repairable = false;
    QElapsedTimer _sinceGrowth;
    bool _grew = false;
    QFrame* _p_bar = nullptr;
    QLabel* _p_barText = nullptr;
    QPushButton* _p_barRepair = nullptr;

    // The side panels: header, channels, cursors and breaks
    // (kvrl_reviewwindow_panels.cpp).
    void setupPanels();
    void fillHeaderSummary();
    void buildChannelPanel();
    void updateChannelPanel();
    void updateCursorTable();
    void fillBreakList();
    void applyChannelRange(int channel);

    QLabel* _p_header = nullptr;
    QWidget* _p_channelPanel = nullptr;
    struct tChannelRow
    {
        QCheckBox* p_visible = nullptr;
        QCheckBox* p_automatic = nullptr;
        QDoubleSpinBox* p_lower = nullptr;
        QDoubleSpinBox* p_upper = nullptr;
    };
    std::vector<tChannelRow> _channelRows;
    QTableWidget* _p_cursorTable = nullptr;
    QLabel* _p_breakSummary = nullptr;
    QTableWidget* _p_breakTable = nullptr;

    // The markers: their file, their panel and their lines in the plot
    // (kvrl_reviewwindow_markers.cpp).
    void setupMarkerPanel();
    void clearMarkers();
    void loadMarkers();
    // Reads the marker file again, changed or not.
    void reloadMarkers();
    void fillMarkerTable();
    void showMarkersInPlot();
    bool markersEditable(QString& why) const;
    bool writeMarkers(const std::vector<Marker>& markers);

    std::vector<Marker> _markers;
    bool _markerFileReadable = true;
    QString _markerError;
    QDateTime _markerStamp;
    qint64 _markerSize = -1;
    bool _fillingMarkers = false;
    QLabel* _p_markerNote = nullptr;
    QTableWidget* _p_markerTable = nullptr;
    QPushButton* _p_markerDelete = nullptr;

    // The export and the image (kvrl_reviewwindow_export.cpp).
    QString askSaveFileName(const QString& caption, const QString& proposal, const QString& filter);
    void showExportText(const QString& text);

    tAskSave _askSave;
    QString _exportText;
    bool _exporting = false;
};

} // namespace kvrl
