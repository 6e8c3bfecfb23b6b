// The review window's account of its file: whether the recording is whole, being written, cut short or
// shrunk; the bar above the view that says so; and the repair of a recording cut short.

#include "kvrl_log.h"
#include "kvrl_messagebox.h"
#include "kvrl_rawfilerepair.h"
#include "kvrl_reviewplot.h"
#include "kvrl_reviewwindow.h"
#include "kvrl_text.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

namespace kvrl
{

namespace
{

// A file that grew within this time is taken to be written still.
constexpr int growthQuiet = 3000;

} // namespace

// Builds the bar hidden and without texts; updateFileState decides when it shows, what it says and
// whether the repair button is part of it.
void ReviewWindow::setupBar(QWidget* parent)
{
    _p_bar = new QFrame(parent);
    _p_bar->setObjectName(QStringLiteral("reviewBar"));
    // The selector goes by object name, so the border is drawn around the frame alone and not
    // around the label and button inside it. Renaming the object without changing the selector
    // would lose the colours.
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
}

// Puts the account back to its start for another file. The growth timer may keep running, since
// beingWritten looks at it only when _grew is set.
void ReviewWindow::resetFileState()
{
    _fileState = FileChecking;
    _grew = false;
}

// Every growth restarts the timer, so a file that keeps growing counts as being written until
// growthQuiet has passed since the last time.
void ReviewWindow::noteGrowth()
{
    _grew = true;
    _sinceGrowth.start();
}

// The probe, where one is set, is asked first, and its yes is enough. Otherwise recent growth
// decides: 2900 ms after the last growth the file still counts as being written, at 3000 ms it no
// longer does. The answer can change through time alone, so the state shown is only as fresh as
// the last updateFileState.
bool ReviewWindow::beingWritten() const
{
    if (_probe && _probe(_path))
        return true;
    return _grew && _sinceGrowth.isValid() && _sinceGrowth.elapsed() < growthQuiet;
}

// Turns a reader's status into a sentence for the user. The reader's detail appears only where it
// adds something; for Closed and Ready, which are no failures, it is returned alone.
QString ReviewWindow::unreadableReason(const RawFileReader::tStatus status, const std::string& detail)
{
    const QString why = fromUtf8(detail);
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

// Collects every defect found, since one file can have several, and joins them with semicolons.
// The parts have no capital or full stop because updateFileState sets them into a sentence of its
// own.
QString ReviewWindow::problemText(const RawFileCheck& check) const
{
    QStringList parts;
    if (!check.aligned)
        parts << tr("der Datenteil beginnt nicht an einem Vielfachen von 8 Bytes (der Kopf ist beschädigt)");
    if (check.partialBytes != 0)
        parts << tr("der letzte Rahmen ist unvollständig (%1 Bytes)").arg(check.partialBytes);
    if (!check.countMatches())
    {
        // A zero count over existing frames is the mark of a recording that was never finished.
        // With 1200 frames in the file, a header count of 0 gives the first text and a count of
        // 1000 the second.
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

// Decides the state afresh on each call, and the first condition that holds wins: shrunk, being
// written, still being checked, then the result of the check. The bar, the repair action and the
// marker table all follow from that.
void ReviewWindow::updateFileState()
{
    if (_path.isEmpty())
        return;
    // Only the branch for a checked file that is not whole can set this again, so no repair is
    // offered while the file is growing or its check is running.
    _repairable = false;
    // Comes before the other tests because a file that became shorter no longer matches what was
    // mapped, whatever else is true of it.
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
        // No verdict yet, and an empty problem text keeps the bar hidden meanwhile.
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
            // Not whole does not always mean repairable: a file with nothing but gaps, or with a
            // wrong count other than zero, gets the bar without the button.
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

// Asks whether the bar is shown within this window. isVisible would be false as long as the window
// itself is not on screen. The cast is needed because isVisibleTo takes a non-const pointer;
// nothing is changed.
QString ReviewWindow::barText() const
{
    return _p_bar->isVisibleTo(const_cast<ReviewWindow*>(this)) ? _p_barText->text() : QString();
}

// Plans the repair, asks the user, closes the file, applies the plan and opens the file again.
// Whether the file is being written is asked once more here, since that may have changed after the
// button was last updated.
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
    // Only a plan with changes goes on past this switch; every other result ends in a message,
    // with the recording still open.
    switch (plan.result)
    {
    case RawFileRepair::tPlan::Unreadable:
        showMessageBox(QMessageBox::Warning, title,
                       tr("Die Reparatur kann die Datei nicht lesen (%1).").arg(fromUtf8(plan.errorText)),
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
    // Count and cut are independent of each other, so the question lists one or both.
    if (plan.patchCount)
        changes << tr("• die Anzahl im Kopf von %1 auf %2 setzen (Byte %3)")
                       .arg(fromUtf8(plan.countField.text))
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
    // Any answer but Yes, closing the box included, returns before anything is closed or written.
    if (showMessageBox(QMessageBox::Warning, title, question, QMessageBox::Yes | QMessageBox::No, this) !=
        QMessageBox::Yes)
        return;

    // The file is changed in place: unmapped first, opened anew afterwards.
    const QString path = _path;
    const ViewRange view = _p_plot->view();
    // Path and view were copied before this call, so that opening the file again does not depend
    // on what closing resets.
    closeRecording();
    std::string error;
    RawFileCheck result;
    // A failure does not return at once: the file has been closed, so it has to be opened again
    // either way, and the message follows after that.
    const bool repaired = RawFileRepair::apply(plan, error, result);
    appLog.select(repaired ? Log::Info : Log::Warning)
        << "review: repair of " << file << (repaired ? " done" : " failed: " + error) << std::endl;
    QString reason;
    // Without a readable file the window has nothing to show and closes. In that case the message
    // gives the reason for the failed opening, and an error of the repair stands only in the log.
    if (!openFile(path, reason))
    {
        showMessageBox(QMessageBox::Warning, title,
                       tr("Die Aufzeichnung kann nicht geöffnet werden:") + QStringLiteral("\n\n") + reason,
                       QMessageBox::StandardButtons(), this);
        close();
        return;
    }
    // Takes the user back to the stretch that was shown before the repair.
    _p_plot->showRange(view.begin(), view.end());
    if (!repaired)
        showMessageBox(QMessageBox::Warning, title,
                       tr("Die Reparatur ist fehlgeschlagen (%1).").arg(fromUtf8(error)),
                       QMessageBox::StandardButtons(), this);
    else
        statusBar()->showMessage(tr("Die Aufzeichnung ist repariert."), 4000);
}

} // namespace kvrl
