#include "kvrl_reviewwindow.h"

#include "kvrl_log.h"
#include "kvrl_messagebox.h"
#include "kvrl_rawfilerepair.h"
#include "kvrl_reviewoverview.h"
#include "kvrl_reviewplot.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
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

constexpr int progressInterval = 100;
// Until the preview is in, the window looks for it more often: the first
// overview comes from it.
constexpr int previewInterval = 10;
constexpr int followInterval = 500;
// The overview strip is drawn anew at most this often while the summary grows.
constexpr int overviewInterval = 250;
// A file that grew within this time is taken to be written still.
constexpr int growthQuiet = 3000;
// Zoom per key press.
constexpr double keyZoom = 1.5;

QString qText(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
}

} // namespace

ReviewWindow::ReviewWindow(QWidget* parent) : QMainWindow(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ReviewWindow"));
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

    _p_bar = new QFrame(left);
    _p_bar->setObjectName(QStringLiteral("reviewBar"));
    _p_bar->setStyleSheet(QStringLiteral("#reviewBar { background-color: rgb(255, 243, 205); "
                                         "border: 1px solid rgb(230, 200, 120); }"));
    auto* barLayout = new QHBoxLayout(_p_bar);
    barLayout->setContentsMargins(8, 4, 8, 4);
    _p_barText = new QLabel(_p_bar);
    _p_barText->setObjectName(QStringLiteral("reviewBarText"));
    _p_barText->setWordWrap(true);
    _p_barText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _p_barRepair = new QPushButton(_p_bar);
    _p_barRepair->setObjectName(QStringLiteral("reviewBarRepair"));
    barLayout->addWidget(_p_barText, 1);
    barLayout->addWidget(_p_barRepair);
    _p_bar->hide();
    connect(_p_barRepair, &QPushButton::clicked, this, &ReviewWindow::onActionRepair);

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
    _p_progress->setRange(0, 1000);
    _p_progress->setMaximumWidth(260);
    _p_position = new QLabel(this);
    _p_position->setObjectName(QStringLiteral("reviewPosition"));
    statusBar()->addWidget(_p_position, 1);
    statusBar()->addPermanentWidget(_p_progress);

    setupActions();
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
                const double half = _p_plot->view().span() / 2.0;
                _p_plot->showRange(tick - half, tick + half);
            });
    retranslate();
}

ReviewWindow::~ReviewWindow()
{
    // The views read the index while they exist; the index stops its pass first.
    _p_plot->setIndex(nullptr);
    _index.close();
}

void ReviewWindow::setupActions()
{
    _p_fileMenu = menuBar()->addMenu(QString());
    _p_fileMenu->setObjectName(QStringLiteral("reviewMenuFile"));
    _p_viewMenu = menuBar()->addMenu(QString());
    _p_viewMenu->setObjectName(QStringLiteral("reviewMenuView"));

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

void ReviewWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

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

QString ReviewWindow::unreadableReason(const RawFileReader::tStatus status, const std::string& detail)
{
    const QString why = qText(detail);
    switch (status)
    {
    case RawFileReader::CannotOpen:
        return tr("Die Datei lässt sich nicht lesen (%1).").arg(why);
    case RawFileReader::NotRawFile:
        return tr("Die Datei ist keine Aufzeichnung: ihr fehlt der Kopf einer Rohdatendatei.");
    case RawFileReader::TruncatedHeader:
        return tr("Die Datei endet mitten im Kopf der Aufzeichnung.");
    case RawFileReader::MissingTerminator:
        return tr("Der Kopf der Aufzeichnung ist nicht abgeschlossen: ihm fehlt die Zeile \" .data\".");
    case RawFileReader::InvalidHeader:
        return tr("Der Kopf der Aufzeichnung ist ungültig (%1).").arg(why);
    case RawFileReader::Closed:
    case RawFileReader::Ready:
        break;
    }
    return why;
}

ReviewWindow* ReviewWindow::open(const QString& path, QWidget* parent, const tRecordingProbe& probe)
{
    auto* window = new ReviewWindow(parent);
    window->setRecordingProbe(probe);
    QString reason;
    if (!window->openFile(path, reason))
    {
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
        _index.close();
        reason = tr("Der Kopf der Aufzeichnung nennt keine Abtastrate (sampleRate=0).");
        return false;
    }
    _path = path;
    appLog.select(Log::Info) << "review: opened " << file << " (" << _index.knownFrames() << " frames)"
                             << std::endl;
    startViewing();
    return true;
}

void ReviewWindow::closeRecording()
{
    _p_progressTimer->stop();
    _p_followTimer->stop();
    _p_plot->setIndex(nullptr);
    _index.close();
    _markers.clear();
    _path.clear();
}

void ReviewWindow::startViewing()
{
    const RawHeader& header = _index.map().header();
    bool ok = false;
    const QString stamp = qText(header.timestamp);
    const qint64 seconds = stamp.toLongLong(&ok);
    _startKnown = ok && !stamp.isEmpty() && stamp.at(0).isDigit() && seconds >= 0;
    _startSeconds = _startKnown ? seconds : 0;
    _firstIndex = _index.knownFrames() > 0 ? static_cast<uint32_t>(_index.map().frame(0)[0]) : 0;
    _p_actionClock->setEnabled(_startKnown);
    if (!_startKnown)
        _p_actionClock->setChecked(false);

    _p_plot->setIndex(&_index);
    _p_plot->setClockTime(_p_actionClock->isChecked(), _startSeconds);
    _p_overview->refresh();
    _fileState = FileChecking;
    _wasBuilt = false;
    _grew = false;
    _sinceOverview.start();
    buildChannelPanel();
    _markerSize = -2;
    loadMarkers();
    retranslate();
    _p_progress->setValue(0);
    _p_progress->show();
    _overviewFromPreview = false;
    _p_progressTimer->start(previewInterval);
    _p_followTimer->start();
    onTimerProgress();
}

bool ReviewWindow::beingWritten() const
{
    if (_probe && _probe(_path))
        return true;
    return _grew && _sinceGrowth.isValid() && _sinceGrowth.elapsed() < growthQuiet;
}

void ReviewWindow::onTimerProgress()
{
    const uint64_t known = _index.knownFrames();
    const uint64_t built = _index.builtFrames();
    _p_progress->setValue(known == 0 ? 1000 : static_cast<int>(1000.0 * static_cast<double>(built) / known));
    const bool done = _index.isBuilt();
    if (done && _wasBuilt)
        return;
    const bool previewArrived = !_overviewFromPreview && _index.hasPreview();
    if (previewArrived)
    {
        _overviewFromPreview = true;
        _p_progressTimer->setInterval(progressInterval);
    }
    else if (!_index.hasPreview())
        return;
    _p_plot->redrawTraces();
    if (done || previewArrived || _sinceOverview.elapsed() >= overviewInterval)
    {
        _p_overview->refresh();
        _sinceOverview.restart();
    }
    if (!done)
        return;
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
        _grew = true;
        _sinceGrowth.start();
        _wasBuilt = false;
        _p_progressTimer->start(progressInterval);
    }
    // Markers appended by the live recording.
    loadMarkers();
    const tFileState before = _fileState;
    updateFileState();
    if (added != 0 || before != _fileState)
    {
        _p_plot->redraw();
        _p_overview->refresh();
    }
}

QString ReviewWindow::problemText(const RawFileCheck& check) const
{
    QStringList parts;
    if (!check.aligned)
        parts << tr("der Datenteil beginnt nicht an einem Vielfachen von 8 Bytes (der Kopf ist beschädigt)");
    if (check.partialBytes != 0)
        parts << tr("der letzte Rahmen ist unvollständig (%1 Bytes)").arg(check.partialBytes);
    if (!check.countMatches())
    {
        if (check.headerCount == 0 && check.countedFrames != 0)
            parts << tr("die Anzahl im Kopf ist 0: die Aufzeichnung wurde nicht abgeschlossen "
                        "(%1 Rahmen im Datenteil)")
                         .arg(check.countedFrames);
        else
            parts << tr("die Anzahl im Kopf (%1) stimmt nicht mit den %2 gezählten Rahmen überein")
                         .arg(check.headerCount)
                         .arg(check.countedFrames);
    }
    if (check.gaps != 0)
        parts
            << tr("Lücken im Sample-Index: %1, fehlende Rahmen: %2").arg(check.gaps).arg(check.missingFrames);
    return parts.join(QStringLiteral("; "));
}

void ReviewWindow::updateFileState()
{
    if (_path.isEmpty())
        return;
    _repairable = false;
    if (_index.map().shrunk())
    {
        _fileState = FileShrunk;
        _problem = tr("Die Datei ist kürzer geworden, während sie offen war; die Ansicht folgt ihr nicht "
                      "mehr. Öffnen Sie sie neu.");
    }
    else if (beingWritten())
    {
        _fileState = FileBeingWritten;
        _problem =
            tr("Diese Aufzeichnung wird noch geschrieben; die Ansicht folgt ihr. Bis sie abgeschlossen "
               "ist, wird sie nur gelesen.");
    }
    else if (!_index.isBuilt())
    {
        _fileState = FileChecking;
        _problem.clear();
    }
    else
    {
        const RawFileCheck check = _index.check();
        if (check.whole())
        {
            _fileState = FileWhole;
            _problem.clear();
        }
        else
        {
            _fileState = FileNotWhole;
            _problem = tr("Diese Aufzeichnung ist nicht vollständig und wird nur gelesen: %1.")
                           .arg(problemText(check));
            // What the repair can mend: the count of a recording cut short, and a partial last frame.
            _repairable = (!check.countMatches() && check.headerCount == 0) || check.partialBytes != 0;
        }
    }
    _p_barText->setText(_problem);
    _p_bar->setVisible(!_problem.isEmpty());
    _p_barRepair->setVisible(_repairable);
    _p_actionRepair->setEnabled(_repairable);
    fillMarkerTable();
}

QString ReviewWindow::barText() const
{
    return _p_bar->isVisibleTo(const_cast<ReviewWindow*>(this)) ? _p_barText->text() : QString();
}

void ReviewWindow::onActionRepair()
{
    // Not under an export, which reads the file meanwhile.
    if (_path.isEmpty() || !_repairable || beingWritten() || _exporting)
        return;
    RawFileRepair::tOptions options;
    // A partial last frame holds no sample anyone can read; the repair cuts it.
    options.truncate = true;
    const std::string file = _path.toUtf8().toStdString();
    const RawFileRepair::tPlan plan = RawFileRepair::plan(file, options);
    const QString title = QObject::tr("Achtung");
    switch (plan.result)
    {
    case RawFileRepair::tPlan::Unreadable:
        showMessageBox(QMessageBox::Warning, title,
                       tr("Die Reparatur kann die Datei nicht lesen (%1).").arg(qText(plan.errorText)),
                       QMessageBox::StandardButtons(), this);
        return;
    case RawFileRepair::tPlan::NothingToDo:
        showMessageBox(QMessageBox::Information, title, tr("Die Reparatur findet nichts zu ändern."),
                       QMessageBox::StandardButtons(), this);
        return;
    case RawFileRepair::tPlan::Refused:
    {
        QString why;
        switch (plan.refusalKind)
        {
        case RawFileRepair::tPlan::CountNotZero:
            why = tr("Die Anzahl im Kopf ist nicht 0, also wurde die Aufzeichnung nicht abgebrochen; welche "
                     "Anzahl stimmt, lässt sich nicht sagen.");
            break;
        case RawFileRepair::tPlan::NoCountField:
            why = tr("Der Kopf hat keine Zeile \"numSamples=\" für die Anzahl.");
            break;
        case RawFileRepair::tPlan::CountTooLarge:
            why = tr("Die Anzahl passt nicht in das Feld des Kopfes (32 Bit).");
            break;
        default:
            why = tr("Das Feld für die Anzahl im Kopf ist zu kurz.");
            break;
        }
        showMessageBox(QMessageBox::Warning, title,
                       tr("Die Aufzeichnung kann nicht repariert werden.") + QStringLiteral("\n\n") + why,
                       QMessageBox::StandardButtons(), this);
        return;
    }
    case RawFileRepair::tPlan::Changes:
        break;
    }

    // The dry run, as the question.
    QStringList changes;
    if (plan.patchCount)
        changes << tr("• die Anzahl im Kopf von %1 auf %2 setzen (Byte %3)")
                       .arg(qText(plan.countField.text))
                       .arg(plan.check.countedFrames)
                       .arg(plan.countField.offset);
    if (plan.cut)
        changes << tr("• den unvollständigen letzten Rahmen abschneiden (%1 Bytes; Dateigröße %2 → %3 Bytes)")
                       .arg(plan.check.partialBytes)
                       .arg(plan.fileSize)
                       .arg(plan.wholeSize);
    QString question = tr("Die Reparatur würde:") + QLatin1Char('\n') + changes.join(QLatin1Char('\n'));
    if (plan.check.gaps != 0)
        question += QStringLiteral("\n\n") + tr("Die Lücken im Sample-Index bleiben (%1): Rahmen ändert die "
                                                "Reparatur nicht.")
                                                 .arg(plan.check.gaps);
    question += QStringLiteral("\n\n") + tr("Sonst bleibt die Datei, wie sie ist. Jetzt reparieren?");
    if (showMessageBox(QMessageBox::Warning, title, question, QMessageBox::Yes | QMessageBox::No, this) !=
        QMessageBox::Yes)
        return;

    // The file is changed in place: unmapped first, opened anew afterwards.
    const QString path = _path;
    const ViewRange view = _p_plot->view();
    closeRecording();
    std::string error;
    RawFileCheck result;
    const bool repaired = RawFileRepair::apply(plan, error, result);
    appLog.select(repaired ? Log::Info : Log::Warning)
        << "review: repair of " << file << (repaired ? " done" : " failed: " + error) << std::endl;
    QString reason;
    if (!openFile(path, reason))
    {
        showMessageBox(QMessageBox::Warning, title,
                       tr("Die Aufzeichnung kann nicht geöffnet werden:") + QStringLiteral("\n\n") + reason,
                       QMessageBox::StandardButtons(), this);
        close();
        return;
    }
    _p_plot->showRange(view.begin(), view.end());
    if (!repaired)
        showMessageBox(QMessageBox::Warning, title,
                       tr("Die Reparatur ist fehlgeschlagen (%1).").arg(qText(error)),
                       QMessageBox::StandardButtons(), this);
    else
        statusBar()->showMessage(tr("Die Aufzeichnung ist repariert."), 4000);
}

void ReviewWindow::onActionClockTime(bool on)
{
    _p_plot->setClockTime(on && _startKnown, _startSeconds);
    updateCursorTable();
    fillBreakList();
    fillMarkerTable();
}

void ReviewWindow::onViewChanged()
{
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
    _p_position->setText(std::isnan(tick) ? QString() : _p_plot->timeText(tick));
    updateCursorTable();
}

void ReviewWindow::onCursorsChanged()
{
    updateCursorTable();
}

} // namespace kvrl
