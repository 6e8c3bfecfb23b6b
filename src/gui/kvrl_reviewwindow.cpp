// The review window itself: its frame and actions, the recording it opens, and following the recording
// as it grows.

#include "kvrl_reviewwindow.h"

#include "kvrl_log.h"
#include "kvrl_messagebox.h"
#include "kvrl_reviewoverview.h"
#include "kvrl_reviewplot.h"
#include "kvrl_text.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace kvrl
{

namespace
{

// Milliseconds between two looks at the index while its summary is being built and the preview is
// already in. onTimerProgress switches to this pace.
constexpr int progressInterval = 100;
// Until the preview is in, the window looks for it more often: the first
// overview comes from it.
constexpr int previewInterval = 10;
// Milliseconds between two looks at the file for new frames, new markers and a changed file state.
// The timer runs from startViewing until closeRecording.
constexpr int followInterval = 500;
// The overview strip is drawn anew at most this often while the summary grows.
constexpr int overviewInterval = 250;
// Zoom per key press.
constexpr double keyZoom = 1.5;

} // namespace

// Builds the window without a recording. The order matters: the widgets and actions must exist
// before the signals are connected and before retranslate gives them their texts. Opening a file
// is left to openFile, since it can fail and a constructor returns nothing.
ReviewWindow::ReviewWindow(QWidget* parent) : QMainWindow(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ReviewWindow"));
    // Closing the window deletes it, so it must live on the heap, and a pointer from open() is
    // dangling once the user has closed the window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(QStringLiteral(":/MainApp/pix/recording_open.png")));
    resize(1280, 860);

    auto* central = new QWidget(this);
    auto* splitter = new QSplitter(Qt::Horizontal, central);
    splitter->setObjectName(QStringLiteral("reviewSplitter"));
    auto* left = new QWidget(splitter);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    // Has to come before the column is filled, because _p_bar is null until then.
    setupBar(left);

    _p_overview = new ReviewOverview(left);
    _p_plot = new ReviewPlot(left);
    _p_plot->setMinimumSize(300, 200);
    _p_overview->setPlot(_p_plot);
    column->addWidget(_p_bar);
    column->addWidget(_p_overview);
    column->addWidget(_p_plot, 1);
    splitter->addWidget(left);

    _p_tabs = new QTabWidget(splitter);
    _p_tabs->setObjectName(QStringLiteral("reviewTabs"));
    splitter->addWidget(_p_tabs);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({820, 460});
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(6, 6, 6, 6);
    centralLayout->addWidget(splitter);
    setCentralWidget(central);

    _p_progress = new QProgressBar(this);
    _p_progress->setObjectName(QStringLiteral("reviewProgress"));
    // Thousandths rather than percent, so the bar moves in finer steps; onTimerProgress scales its
    // value to this range.
    _p_progress->setRange(0, 1000);
    _p_progress->setMaximumWidth(260);
    _p_position = new QLabel(this);
    _p_position->setObjectName(QStringLiteral("reviewPosition"));
    statusBar()->addWidget(_p_position, 1);
    statusBar()->addPermanentWidget(_p_progress);

    setupActions();
    // The panels have to end up in the tab order header, channels, cursors, breaks, markers,
    // because retranslate names the tabs by position.
    setupPanels();

    _p_progressTimer = new QTimer(this);
    _p_progressTimer->setInterval(progressInterval);
    connect(_p_progressTimer, &QTimer::timeout, this, &ReviewWindow::onTimerProgress);
    _p_followTimer = new QTimer(this);
    _p_followTimer->setInterval(followInterval);
    connect(_p_followTimer, &QTimer::timeout, this, &ReviewWindow::onTimerFollow);

    connect(_p_plot, &ReviewPlot::hoverChanged, this, &ReviewWindow::onHoverChanged);
    connect(_p_plot, &ReviewPlot::cursorsChanged, this, &ReviewWindow::onCursorsChanged);
    connect(_p_plot, &ReviewPlot::viewChanged, this, &ReviewWindow::onViewChanged);
    connect(_p_plot, &ReviewPlot::channelsChanged, this, &ReviewWindow::onChannelsChanged);
    connect(_p_overview, &ReviewOverview::centreRequested, this,
            [this](double tick)
            {
                // Keeps the zoom and moves only the centre: with 2000 ticks in view, a request for
                // tick 5000 shows 4000 to 6000.
                const double half = _p_plot->view().span() / 2.0;
                _p_plot->showRange(tick - half, tick + half);
            });
    // With no path set yet this gives the fixed texts and leaves the panels unfilled.
    retranslate();
}

// _index is a member and is destroyed before the base class deletes the child widgets. Without the
// reset the plot would for a while hold a pointer to an index that is gone.
ReviewWindow::~ReviewWindow()
{
    // The views read the index while they exist; the index stops its pass first.
    _p_plot->setIndex(nullptr);
    _index.close();
}

// Creates the menus and actions without texts; retranslate sets those, so that a language change
// goes the same way as the first start.
void ReviewWindow::setupActions()
{
    _p_fileMenu = menuBar()->addMenu(QString());
    _p_fileMenu->setObjectName(QStringLiteral("reviewMenuFile"));
    _p_viewMenu = menuBar()->addMenu(QString());
    _p_viewMenu->setObjectName(QStringLiteral("reviewMenuView"));

    // The slot may be a member function or a lambda. The signal's checked flag is passed on to
    // slots that take it, as onActionClockTime does, and dropped for the others.
    auto make = [this](QMenu* menu, const char* name, const QKeySequence& keys, auto slot)
    {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        if (!keys.isEmpty())
            action->setShortcut(keys);
        menu->addAction(action);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    _p_actionExport = make(_p_fileMenu, "actionReviewExport", QKeySequence(Qt::CTRL | Qt::Key_E),
                           &ReviewWindow::onActionExport);
    _p_actionImage = make(_p_fileMenu, "actionReviewImage", QKeySequence(), &ReviewWindow::onActionSaveImage);
    _p_fileMenu->addSeparator();
    _p_actionRepair = make(_p_fileMenu, "actionReviewRepair", QKeySequence(), &ReviewWindow::onActionRepair);
    _p_fileMenu->addSeparator();
    _p_actionClose = make(_p_fileMenu, "actionReviewClose", QKeySequence::Close, &QWidget::close);

    _p_actionFit =
        make(_p_viewMenu, "actionReviewFit", QKeySequence(Qt::Key_F), [this] { _p_plot->fitAll(); });
    _p_actionZoomIn = make(_p_viewMenu, "actionReviewZoomIn", QKeySequence(Qt::Key_Plus),
                           [this] { _p_plot->zoomBy(keyZoom); });
    // The reciprocal of the zoom-in factor, about 0.667, makes the two keys counterparts.
    _p_actionZoomOut = make(_p_viewMenu, "actionReviewZoomOut", QKeySequence(Qt::Key_Minus),
                            [this] { _p_plot->zoomBy(1.0 / keyZoom); });
    _p_actionLeft =
        make(_p_viewMenu, "actionReviewLeft", QKeySequence(Qt::Key_Left), [this] { _p_plot->panBy(-0.1); });
    _p_actionRight =
        make(_p_viewMenu, "actionReviewRight", QKeySequence(Qt::Key_Right), [this] { _p_plot->panBy(0.1); });
    _p_actionStart =
        make(_p_viewMenu, "actionReviewStart", QKeySequence(Qt::Key_Home), [this] { _p_plot->toStart(); });
    _p_actionEnd =
        make(_p_viewMenu, "actionReviewEnd", QKeySequence(Qt::Key_End), [this] { _p_plot->toEnd(); });
    // The keypad's and the shifted keys zoom as well.
    _p_actionZoomIn->setShortcuts({QKeySequence(Qt::Key_Plus),
                                   QKeySequence(Qt::KeypadModifier | Qt::Key_Plus),
                                   QKeySequence(Qt::Key_Equal)});
    // setShortcuts replaces the key that make has set, so the plain key has to be in the list
    // again.
    _p_actionZoomOut->setShortcuts(
        {QKeySequence(Qt::Key_Minus), QKeySequence(Qt::KeypadModifier | Qt::Key_Minus)});
    _p_viewMenu->addSeparator();
    _p_actionClock = make(_p_viewMenu, "actionReviewClock", QKeySequence(), &ReviewWindow::onActionClockTime);
    _p_actionClock->setCheckable(true);
    _p_actionClearCursors = make(_p_viewMenu, "actionReviewClearCursors", QKeySequence(Qt::Key_Escape),
                                 [this] { _p_plot->clearCursors(); });
    for (QAction* action : actions())
        action->setShortcutContext(Qt::WindowShortcut);
}

// Qt sends LanguageChange when a translator is installed or removed, so open windows change their
// language without being reopened.
void ReviewWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// Sets every text that does not depend on a recording, then, with one open, refills the panels,
// whose contents hold translated words too. startViewing relies on this second part for the first
// filling, so the index, the start time and the file state must be set up before the call.
void ReviewWindow::retranslate()
{
    setWindowTitle(_path.isEmpty() ? tr("Aufzeichnung")
                                   : tr("Aufzeichnung – %1").arg(QFileInfo(_path).fileName()));
    _p_fileMenu->setTitle(tr("Datei"));
    _p_viewMenu->setTitle(tr("Ansicht"));
    _p_actionExport->setText(tr("Exportieren..."));
    _p_actionImage->setText(tr("Ansicht als PNG speichern..."));
    _p_actionRepair->setText(tr("Reparieren..."));
    _p_actionClose->setText(tr("Schließen"));
    _p_actionFit->setText(tr("Alles zeigen"));
    _p_actionZoomIn->setText(tr("Vergrößern"));
    _p_actionZoomOut->setText(tr("Verkleinern"));
    _p_actionLeft->setText(tr("Nach links"));
    _p_actionRight->setText(tr("Nach rechts"));
    _p_actionStart->setText(tr("Zum Anfang"));
    _p_actionEnd->setText(tr("Zum Ende"));
    _p_actionClock->setText(tr("Uhrzeit statt Sekunden"));
    _p_actionClearCursors->setText(tr("Cursor entfernen"));
    _p_barRepair->setText(tr("Reparieren..."));
    // The progress bar itself replaces %p by the percentage; the last percent sign is shown as it
    // is.
    _p_progress->setFormat(tr("Übersicht %p %"));
    _p_plot->setToolTip(tr("Mausrad: Zoom; Ziehen: Verschieben; rechte Taste oder Umschalt ziehen: Bereich "
                           "vergrößern; Klick: Cursor setzen; Doppelklick: alles zeigen"));
    _p_tabs->setTabText(0, tr("Kopf"));
    _p_tabs->setTabText(1, tr("Kanäle"));
    _p_tabs->setTabText(2, tr("Cursor"));
    _p_tabs->setTabText(3, tr("Lücken"));
    _p_tabs->setTabText(4, tr("Marken"));
    if (!_path.isEmpty())
    {
        fillHeaderSummary();
        updateChannelPanel();
        updateCursorTable();
        fillBreakList();
        fillMarkerTable();
        updateFileState();
        // The time axis label.
        _p_plot->setClockTime(_p_plot->clockTime(), _startSeconds);
    }
}

// The probe is set before openFile, because opening already works out the file state. The window
// is shown only after success, so a failed attempt never flashes up.
ReviewWindow* ReviewWindow::open(const QString& path, QWidget* parent, const tRecordingProbe& probe)
{
    auto* window = new ReviewWindow(parent);
    window->setRecordingProbe(probe);
    QString reason;
    if (!window->openFile(path, reason))
    {
        // The window was never shown or closed, so WA_DeleteOnClose does not apply and it is
        // deleted by hand. The reason is a string of its own and outlives it.
        delete window;
        showMessageBox(QMessageBox::Warning, QObject::tr("Achtung"),
                       tr("Die Aufzeichnung kann nicht geöffnet werden:") + QStringLiteral("\n\n  ") + path +
                           QStringLiteral("\n\n") + reason,
                       QMessageBox::StandardButtons(), parent);
        return nullptr;
    }
    window->show();
    return window;
}

// The recording shown before is closed first, so after a failure the window is empty rather than
// back on the old file. _path is set once both checks have passed.
bool ReviewWindow::openFile(const QString& path, QString& reason)
{
    closeRecording();
    const std::string file = path.toUtf8().toStdString();
    if (!_index.open(file))
    {
        reason = unreadableReason(_index.map().status(), _index.map().errorText());
        appLog.select(Log::Warning) << "review: cannot open " << file << ": " << _index.map().errorText()
                                    << std::endl;
        return false;
    }
    if (_index.sampleRate() == 0)
    {
        // The index did open here, so it is closed again to leave the same state as the failure
        // above.
        _index.close();
        reason = tr("Der Kopf der Aufzeichnung nennt keine Abtastrate (sampleRate=0).");
        return false;
    }
    // Must be set before startViewing: retranslate fills the panels, and onTimerFollow does its
    // work, only with a path that is not empty.
    _path = path;
    appLog.select(Log::Info) << "review: opened " << file << " (" << _index.knownFrames() << " frames)"
                             << std::endl;
    startViewing();
    return true;
}

// The timers stop first so that no tick meets a half-closed recording, and the plot lets go of the
// index before it closes. openFile also calls this when nothing is open yet.
void ReviewWindow::closeRecording()
{
    _p_progressTimer->stop();
    _p_followTimer->stop();
    _p_plot->setIndex(nullptr);
    _index.close();
    clearMarkers();
    _path.clear();
}

void ReviewWindow::startViewing()
{
    const RawHeader& header = _index.map().header();
    bool ok = false;
    const QString stamp = fromUtf8(header.timestamp);
    const qint64 seconds = stamp.toLongLong(&ok);
    // The stamp counts as a start time only if it is a plain decimal number of seconds. The digit
    // test turns down a leading sign: "1700000000" is taken, "+1700000000" is not, though
    // toLongLong would parse it.
    _startKnown = ok && !stamp.isEmpty() && stamp.at(0).isDigit() && seconds >= 0;
    _startSeconds = _startKnown ? seconds : 0;
    // A recording without frames has no frame 0 to read, so its first index is taken as 0.
    _firstIndex = _index.knownFrames() > 0 ? static_cast<uint32_t>(_index.map().frame(0)[0]) : 0;
    _p_actionClock->setEnabled(_startKnown);
    if (!_startKnown)
        _p_actionClock->setChecked(false);

    _p_plot->setIndex(&_index);
    // setChecked above does not emit triggered, so onActionClockTime did not run and the plot has
    // to be told here.
    _p_plot->setClockTime(_p_actionClock->isChecked(), _startSeconds);
    _p_overview->refresh();
    // Comes before retranslate, which calls updateFileState and would otherwise start from the
    // state of the recording before.
    resetFileState();
    _wasBuilt = false;
    _sinceOverview.start();
    buildChannelPanel();
    reloadMarkers();
    retranslate();
    _p_progress->setValue(0);
    _p_progress->show();
    _overviewFromPreview = false;
    _p_progressTimer->start(previewInterval);
    _p_followTimer->start();
    // Called at once instead of after the first interval. It stays last because it may stop the
    // timer and hide the bar that were just started.
    onTimerProgress();
}

// Polls the index and brings the views up to date in stages: nothing until the preview is in, then
// the traces at each tick, and once the summary is built a last full redraw with the breaks and
// the file state. After that the timer stops itself until the file grows.
void ReviewWindow::onTimerProgress()
{
    const uint64_t known = _index.knownFrames();
    const uint64_t built = _index.builtFrames();
    // No frames count as complete, which also avoids dividing by zero. With 3000 of 12000 frames
    // built the value is 250, shown as 25 %.
    _p_progress->setValue(known == 0 ? 1000 : static_cast<int>(1000.0 * static_cast<double>(built) / known));
    const bool done = _index.isBuilt();
    if (done && _wasBuilt)
        return;
    // True once per opened recording, since the flag is set right below and cleared in
    // startViewing.
    const bool previewArrived = !_overviewFromPreview && _index.hasPreview();
    if (previewArrived)
    {
        _overviewFromPreview = true;
        _p_progressTimer->setInterval(progressInterval);
    }
    else if (!_index.hasPreview())
        return;
    _p_plot->redrawTraces();
    // The strip skips ticks while the summary grows: at 100 ms per tick and a 250 ms limit it is
    // drawn about every third tick. The preview's arrival and the end of the pass are drawn
    // regardless.
    if (done || previewArrived || _sinceOverview.elapsed() >= overviewInterval)
    {
        _p_overview->refresh();
        _sinceOverview.restart();
    }
    if (!done)
        return;
    // Makes later ticks return early; onTimerFollow clears it when frames are added, so that this
    // final part runs again for them.
    _wasBuilt = true;
    _p_progress->hide();
    _p_progressTimer->stop();
    _p_plot->redraw();
    fillBreakList();
    updateFileState();
}

void ReviewWindow::onTimerFollow()
{
    if (_path.isEmpty())
        return;
    const uint64_t added = _index.refresh();
    if (added != 0)
    {
        // Noted before updateFileState below, so the state is worked out with the growth already
        // known.
        noteGrowth();
        _wasBuilt = false;
        _p_progressTimer->start(progressInterval);
    }
    // Markers appended by the live recording.
    loadMarkers();
    // Kept to tell whether the state changed, because a change calls for a redraw even when no
    // frames were added.
    const tFileState before = _fileState;
    updateFileState();
    if (added != 0 || before != _fileState)
    {
        _p_plot->redraw();
        _p_overview->refresh();
    }
}

void ReviewWindow::onActionClockTime(bool on)
{
    // The clock needs a known start time; without one the axis stays at seconds from the start.
    // The tables are refilled because their time texts follow the same choice.
    _p_plot->setClockTime(on && _startKnown, _startSeconds);
    updateCursorTable();
    fillBreakList();
    fillMarkerTable();
}

void ReviewWindow::onViewChanged()
{
    // A repaint is enough when the view moves; refresh is kept for changes to the recording or the
    // channels.
    _p_overview->update();
    updateCursorTable();
}

void ReviewWindow::onChannelsChanged()
{
    updateChannelPanel();
    _p_overview->refresh();
}

void ReviewWindow::onHoverChanged(double tick)
{
    // NaN means there is no hover position, and the label is cleared.
    _p_position->setText(std::isnan(tick) ? QString() : _p_plot->timeText(tick));
    updateCursorTable();
}

void ReviewWindow::onCursorsChanged()
{
    updateCursorTable();
}

} // namespace kvrl
