// The review window's way out: the recording as CSV (the visible range or all of it), BDF+ or EDF+
// through the raw data file tool's export code, and the view as a PNG image.

#include "kvrl_log.h"
#include "kvrl_messagebox.h"
#include "kvrl_reviewexportjob.h"
#include "kvrl_reviewoverview.h"
#include "kvrl_reviewplot.h"
#include "kvrl_reviewwindow.h"
#include "kvrl_text.h"
#include "kvrl_zdfcsv.h"
#include "kvrl_zdfedf.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <unistd.h>

namespace kvrl
{

namespace
{

// Gives the suffix without its dot; onActionExport puts the dot in front, both for the proposed
// name and for a typed name without a suffix. A format that is neither BDF+ nor EDF+ counts as
// CSV.
const char* extensionOf(ReviewWindow::tExportFormat format)
{
    switch (format)
    {
    case ReviewWindow::ExportBdf:
        return "bdf";
    case ReviewWindow::ExportEdf:
        return "edf";
    default:
        return "csv";
    }
}

// The CSV through a QSaveFile: the writer's stream goes to the save file's own descriptor, and the
// file takes the name asked for only once it is whole.
bool writeCsvFile(const std::string& source, const std::string& target, const zdf::tCsvOptions& options,
                  const zdf::tProgress& progress, std::string& error)
{
    // The recording is opened before the target, so a source that cannot be read ends the export
    // before a temporary file exists.
    RawFileReader reader;
    if (!reader.open(source))
    {
        error = reader.errorText();
        return false;
    }
    // QSaveFile writes to a temporary file beside the target. A file that already has the target's
    // name keeps its content until commit().
    QSaveFile file(fromUtf8(target));
    if (!file.open(QIODevice::WriteOnly))
    {
        error = toUtf8(file.errorString());
        return false;
    }
    // fclose() below closes the descriptor under its stream, but the save file still needs its own
    // for commit(). The stream therefore gets a duplicate, which refers to the same open file.
    const int descriptor = ::dup(file.handle());
    std::FILE* out = descriptor < 0 ? nullptr : ::fdopen(descriptor, "wb");
    if (out == nullptr)
    {
        // Only a successful fdopen() hands the duplicate over to a stream. If it fails, nobody
        // else closes the descriptor.
        if (descriptor >= 0)
            ::close(descriptor);
        error = "cannot write the file";
        file.cancelWriting();
        return false;
    }
    zdf::tCsvResult result;
    const bool written = zdf::writeCsv(reader, options, out, progress, result, error);
    // fclose() writes out what the stream still buffers, so a full disk may show only here. It has
    // to run before commit(), or the file could take its final name without its last lines, and it
    // has to run after a failed write too, to release the stream.
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed)
    {
        // After a failed writeCsv() the text in error is left alone; only a failed close has no
        // text of its own yet.
        if (written)
            error = "cannot write the file";
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
    {
        error = toUtf8(file.errorString());
        return false;
    }
    return true;
}

// BDF+ or EDF+ as the tool writes it: the plan, the file under a name of its own, the read-back of
// every sample and annotation, then the name asked for.
bool writeEdfFile(const std::string& source, const std::string& target, bool bdf,
                  const std::vector<Marker>& markers, const zdf::tProgress& progress, std::string& error)
{
    // The same reader serves planning, writing and verifying, so it has to stay open until the
    // read-back is done.
    RawFileReader reader;
    if (!reader.open(source))
    {
        error = reader.errorText();
        return false;
    }
    // Three passes over the recording: planning, writing and reading back share the progress.
    auto phase = [&progress](int n)
    {
        // Pass n gets its own third of the whole: 50 of 100 done in pass 1 is reported as 150 of
        // 300. The answer of progress is handed back unchanged. The lambda keeps progress by
        // reference and must not outlive this call.
        return [&progress, n](uint64_t done, uint64_t total)
        { return progress(static_cast<uint64_t>(n) * total + done, 3 * total); };
    };
    zdf::tEdfPlan plan;
    // Planning comes before the partial file exists, so this failure has nothing to remove.
    if (!zdf::planEdf(reader, zdf::Physical, bdf, markers, phase(0), plan, error))
        return false;
    // The partial file lies in the target's directory, so the rename stays within one file system.
    // The process id keeps two processes that export to the same name apart: process 4711 writes
    // "a.bdf.part-4711" for "a.bdf".
    const std::string partial = target + ".part-" + std::to_string(::getpid());
    // Takes the outcome of the removals below. With it, remove() reports instead of throwing, and
    // a failed removal does not displace the error that ended the export.
    std::error_code ignored;
    if (!zdf::writeEdf(reader, plan, partial, phase(1), error))
    {
        std::filesystem::remove(std::filesystem::u8path(partial), ignored);
        return false;
    }
    // Verified under the partial name, so a file that does not match the recording never gets the
    // name asked for.
    if (!zdf::verifyEdf(reader, plan, partial, phase(2), error))
    {
        // exportRecording recognises a cancelled export by exactly this word. With the prefix in
        // front it would be shown as a failure.
        if (error != "cancelled")
            error = "the written file does not read back as written: " + error;
        std::filesystem::remove(std::filesystem::u8path(partial), ignored);
        return false;
    }
    std::error_code renameError;
    // An existing target is replaced only here, in one step, so an earlier export survives each
    // failure above. The strings hold UTF-8, hence u8path().
    std::filesystem::rename(std::filesystem::u8path(partial), std::filesystem::u8path(target), renameError);
    if (renameError)
    {
        error = renameError.message();
        std::filesystem::remove(std::filesystem::u8path(partial), ignored);
        return false;
    }
    return true;
}

// The export's choices: the format and, for CSV, the range.
class ExportChoiceDialog : public QDialog
{
public:
    ExportChoiceDialog(QWidget* parent, ReviewWindow::tExportFormat format, bool visibleOnly)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("reviewExportChoice"));
        setWindowTitle(ReviewWindow::tr("Exportieren"));
        auto* layout = new QVBoxLayout(this);
        auto* form = new QFormLayout();
        _p_format = new QComboBox(this);
        _p_format->setObjectName(QStringLiteral("reviewExportFormat"));
        _p_format->addItem(ReviewWindow::tr("CSV (Text, Werte in Einheiten)"), ReviewWindow::ExportCsv);
        _p_format->addItem(ReviewWindow::tr("BDF+ (24 Bit, jeder Wert exakt)"), ReviewWindow::ExportBdf);
        _p_format->addItem(ReviewWindow::tr("EDF+ (16 Bit)"), ReviewWindow::ExportEdf);
        // The entry is found by the format stored with it, not by its position, so the entries can
        // be reordered freely.
        _p_format->setCurrentIndex(_p_format->findData(format));
        form->addRow(ReviewWindow::tr("Format:"), _p_format);
        layout->addLayout(form);
        // Radio buttons with the same parent exclude each other: checking one unchecks the other.
        // That is why the code here only ever checks a button and never unchecks one.
        _p_visible = new QRadioButton(ReviewWindow::tr("Sichtbarer Bereich"), this);
        _p_visible->setObjectName(QStringLiteral("reviewExportVisible"));
        _p_whole = new QRadioButton(ReviewWindow::tr("Ganze Aufzeichnung"), this);
        _p_whole->setObjectName(QStringLiteral("reviewExportWhole"));
        (visibleOnly ? _p_visible : _p_whole)->setChecked(true);
        layout->addWidget(_p_visible);
        layout->addWidget(_p_whole);
        _p_note = new QLabel(this);
        _p_note->setObjectName(QStringLiteral("reviewExportNote"));
        _p_note->setWordWrap(true);
        _p_note->setMinimumWidth(360);
        layout->addWidget(_p_note);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // Connected only after the radio buttons and the note exist, because update() uses them
        // all. The format set above therefore raised no call, and update() is called once by hand.
        connect(_p_format, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { update(); });
        update();
    }

    ReviewWindow::tExportFormat format() const
    {
        return static_cast<ReviewWindow::tExportFormat>(_p_format->currentData().toInt());
    }
    // The range counts for CSV only; with the other formats the answer is false whatever the
    // buttons show.
    bool visibleOnly() const { return format() == ReviewWindow::ExportCsv && _p_visible->isChecked(); }

private:
    // Hides QWidget::update(): an unqualified update() in this class adapts the buttons and the
    // note and does not ask for a repaint.
    void update()
    {
        // The standard formats hold a recording from its start: they take it whole. The range chosen
        // for CSV comes back with CSV.
        const bool csv = format() == ReviewWindow::ExportCsv;
        // Whether the button is enabled tells which kind of format was chosen before: enabled
        // means CSV. Going from CSV with the visible range to BDF+ stores the choice and checks
        // the whole recording; going on to EDF+ takes neither branch, so the stored choice
        // survives; going back to CSV restores it.
        if (!csv && _p_visible->isEnabled())
        {
            // Must be read before the other button is checked, since that unchecks this one.
            _visibleChosen = _p_visible->isChecked();
            _p_whole->setChecked(true);
        }
        else if (csv && !_p_visible->isEnabled())
        {
            (_visibleChosen ? _p_visible : _p_whole)->setChecked(true);
        }
        // Has to follow the tests above, which still need the state of the previous format.
        _p_visible->setEnabled(csv);
        switch (format())
        {
        case ReviewWindow::ExportBdf:
            _p_note->setText(ReviewWindow::tr("BDF+ hält jeden Wert des Wandlers exakt und die Marken als "
                                              "Annotationen; es wird immer die ganze Aufzeichnung "
                                              "exportiert."));
            break;
        case ReviewWindow::ExportEdf:
            // The figures in the text belong together: half of 256 steps is 128, and 128 of the
            // 2^24 steps of a 24-bit range are 1/131072 of it.
            _p_note->setText(ReviewWindow::tr("EDF+ hält nur 16 der 24 Bit des Wandlers: ein Schritt in der "
                                              "Datei sind 256 Schritte des Wandlers, jeder Wert liegt "
                                              "höchstens einen halben Schritt (1/131072 des Bereichs) neben "
                                              "dem aufgezeichneten. BDF+ hält jeden Wert exakt. Es wird "
                                              "immer die ganze Aufzeichnung exportiert."));
            break;
        default:
            _p_note->setText(ReviewWindow::tr("CSV mit einer Zeile je Rahmen, Zeit in Sekunden ab dem Start, "
                                              "Werte in den Einheiten der Kanäle und den Marken in der "
                                              "letzten Spalte."));
            break;
        }
        // The note's lines differ from format to format.
        adjustSize();
    }

    QComboBox* _p_format;
    QRadioButton* _p_visible;
    QRadioButton* _p_whole;
    QLabel* _p_note;
    // The CSV range while another format is chosen; it has a meaning only as long as _p_visible is
    // disabled.
    bool _visibleChosen = false;
};

} // namespace

bool ReviewWindow::sameFile(const QString& a, const QString& b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    // Compares the names alone, so it also works for files that do not exist yet.
    if (first.absoluteFilePath() == second.absoluteFilePath())
        return true;
    // Catches one file reached by two names, for example through a symbolic link.
    // canonicalFilePath() is empty for a missing file, so without the exists() tests two different
    // missing files would count as the same.
    return first.exists() && second.exists() && first.canonicalFilePath() == second.canonicalFilePath();
}

QString ReviewWindow::askSaveFileName(const QString& caption, const QString& proposal, const QString& filter)
{
    // A function set here answers in place of the file dialog and gets the same arguments. Both
    // callers take an empty answer as a cancelled choice.
    if (_askSave)
        return _askSave(caption, proposal, filter);
    return QFileDialog::getSaveFileName(this, caption, proposal, filter);
}

void ReviewWindow::showExportText(const QString& text)
{
    // Kept as well because the status bar drops the message after ten seconds.
    _exportText = text;
    statusBar()->showMessage(text, 10000);
}

void ReviewWindow::onActionExport()
{
    if (_path.isEmpty() || _exporting)
        return;
    // Starts with CSV, and with the visible range when the view shows only a part of the
    // recording.
    ExportChoiceDialog choice(this, ExportCsv, !_p_plot->view().showsAll());
    if (choice.exec() != QDialog::Accepted)
        return;
    const tExportFormat format = choice.format();
    const QString extension = QString::fromLatin1(extensionOf(format));
    const QFileInfo source(_path);
    // completeBaseName() drops only the last suffix: "run.2.raw" is proposed as "run.2.csv", in
    // the recording's own directory.
    const QString proposal =
        source.dir().filePath(source.completeBaseName() + QStringLiteral(".") + extension);
    QString filter;
    switch (format)
    {
    case ExportBdf:
        filter = tr("BDF+-Dateien (*.bdf)");
        break;
    case ExportEdf:
        filter = tr("EDF+-Dateien (*.edf)");
        break;
    default:
        filter = tr("CSV-Dateien (*.csv)");
        break;
    }
    QString target = askSaveFileName(tr("Exportieren"), proposal, filter);
    if (target.isEmpty())
        return;
    // Only a name without a suffix is completed: "a" becomes "a.csv", while "a.txt" stays as
    // typed. The content follows the chosen format, not the suffix.
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".") + extension;
    exportRecording(target, format, choice.visibleOnly());
}

bool ReviewWindow::exportRecording(const QString& path, tExportFormat format, bool visibleOnly)
{
    // Tested here again, since the dialogs in onActionExport run event loops of their own and the
    // state may have changed meanwhile.
    if (_path.isEmpty() || _exporting)
        return false;
    const QString title = QObject::tr("Achtung");
    // Both the recording and its marker file are ruled out as targets. This has to be settled
    // before the job starts, because a finished export replaces whatever has the target's name.
    if (sameFile(path, _path) || sameFile(path, fromUtf8(MarkerFile::pathFor(toUtf8(_path)))))
    {
        showMessageBox(QMessageBox::Warning, title,
                       tr("Der Export würde die Aufzeichnung selbst überschreiben."),
                       QMessageBox::StandardButtons(), this);
        return false;
    }
    const std::string source = toUtf8(_path);
    const std::string target = toUtf8(path);
    // The export reads the file on its own, in its own thread: it needs nothing of the window but
    // these copies.
    const std::vector<Marker> markers = _markers;
    ReviewExportJob::tWork work;
    if (format == ExportCsv)
    {
        zdf::tCsvOptions options;
        options.values = zdf::Physical;
        options.utc = _startKnown;
        options.startSeconds = _startSeconds;
        // While no frame is known there is nothing to look the view's edges up in, and the options
        // keep the range they were created with.
        if (visibleOnly && _index.knownFrames() > 0)
        {
            // The edges of the view are fractional ticks. For a view from 10.4 to 20.0 the first
            // frame is looked up from tick 10, the end from 20.0 without rounding.
            const ViewRange& view = _p_plot->view();
            // The frames whose tick lies in the view, also one it shows only in part at its left edge.
            options.firstFrame = _index.frameAtOrAfter(std::floor(view.begin()));
            options.endFrame = _index.frameAtOrAfter(view.end());
            // When the view lies behind the last known frame, firstFrame is not a frame the index
            // holds, and tickOf() must not be asked for it.
            options.firstTick =
                options.firstFrame < _index.knownFrames() ? _index.tickOf(options.firstFrame) : 0;
        }
        work = [source, target, options, markers](const ReviewExportJob::tReport& report, std::string& error)
        {
            // The captured options are const inside the lambda, so the pointer goes into a copy.
            // It is set here and not before the capture so that it points at the markers this
            // lambda itself holds. Without markers it is null.
            zdf::tCsvOptions withMarkers = options;
            withMarkers.p_markers = markers.empty() ? nullptr : &markers;
            return writeCsvFile(source, target, withMarkers, report, error);
        };
    }
    else
    {
        const bool bdf = format == ExportBdf;
        work = [source, target, bdf, markers](const ReviewExportJob::tReport& report, std::string& error)
        { return writeEdfFile(source, target, bdf, markers, report, error); };
    }

    // Locks out a second export while the job runs. It is reset directly after run(), before the
    // message boxes; a return in between would block exporting for the rest of the window's life.
    _exporting = true;
    bool cancelled = false;
    std::string error;
    const QString name = QFileInfo(path).fileName();
    const bool done = ReviewExportJob::run(this, tr("Exportiere %1...").arg(name), work, cancelled, error);
    _exporting = false;
    if (done)
    {
        appLog.select(Log::Info) << "review: exported " << source << " to " << target << std::endl;
        showExportText(tr("Exportiert: %1").arg(QDir::toNativeSeparators(path)));
        return true;
    }
    // A cancel can arrive as the flag or as the error text "cancelled" from the writing code.
    // Neither is logged or shown in a message box.
    if (cancelled || error == "cancelled")
    {
        showExportText(tr("Export abgebrochen."));
        return false;
    }
    appLog.select(Log::Warning) << "review: export of " << source << " to " << target << " failed: " << error
                                << std::endl;
    showExportText(tr("Export fehlgeschlagen."));
    showMessageBox(QMessageBox::Warning, title,
                   tr("Der Export nach %1 ist fehlgeschlagen (%2).")
                       .arg(QDir::toNativeSeparators(path), fromUtf8(error)),
                   QMessageBox::StandardButtons(), this);
    return false;
}

void ReviewWindow::onActionSaveImage()
{
    // Does not look at _exporting: the picture comes from the widgets and not from the raw data
    // file.
    if (_path.isEmpty())
        return;
    const QFileInfo source(_path);
    QString target = askSaveFileName(
        tr("Ansicht als PNG speichern"),
        source.dir().filePath(source.completeBaseName() + QStringLiteral(".png")), tr("PNG-Bilder (*.png)"));
    if (target.isEmpty())
        return;
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".png");
    saveViewImage(target);
}

bool ReviewWindow::saveViewImage(const QString& path)
{
    // The overview strip above the channels, as the window shows them.
    const QRect area = _p_overview->geometry().united(_p_plot->geometry());
    const QImage image = _p_plot->parentWidget()->grab(area).toImage();
    QSaveFile file(path);
    // The chain stops at the first step that fails. Without commit() the QSaveFile drops its
    // temporary file when it is destroyed, so an existing picture of that name stays as it was.
    if (!image.isNull() && file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit())
    {
        showExportText(tr("Gespeichert: %1").arg(QDir::toNativeSeparators(path)));
        return true;
    }
    const QString reason =
        file.errorString().isEmpty() ? tr("das Bild kann nicht geschrieben werden") : file.errorString();
    showMessageBox(QMessageBox::Warning, QObject::tr("Achtung"),
                   tr("Die Ansicht kann nicht als %1 gespeichert werden (%2).")
                       .arg(QDir::toNativeSeparators(path), reason),
                   QMessageBox::StandardButtons(), this);
    return false;
}

} // namespace kvrl
