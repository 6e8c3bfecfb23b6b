// The review window's markers: read from the recording's marker file, shown as lines and listed, renamed
// and deleted by rewriting the marker file as a whole.

#include "kvrl_log.h"
#include "kvrl_messagebox.h"
#include "kvrl_reviewplot.h"
#include "kvrl_reviewwindow.h"
#include "kvrl_text.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kvrl
{

void ReviewWindow::setupMarkerPanel()
{
    // The parents given here own the widgets, so nothing has to be deleted by hand.
    auto* markers = new QWidget(_p_tabs);
    auto* markerLayout = new QVBoxLayout(markers);
    _p_markerNote = new QLabel(markers);
    _p_markerNote->setObjectName(QStringLiteral("reviewMarkerNote"));
    _p_markerNote->setWordWrap(true);
    _p_markerTable = new QTableWidget(markers);
    _p_markerTable->setObjectName(QStringLiteral("reviewMarkerTable"));
    // The columns are time, index and text, and only the text can be edited. Column titles, button
    // text and note are filled in by fillMarkerTable, together with the rows.
    _p_markerTable->setColumnCount(3);
    _p_markerTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    _p_markerTable->setSelectionMode(QAbstractItemView::SingleSelection);
    _p_markerTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    _p_markerTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    _p_markerTable->horizontalHeader()->setStretchLastSection(true);
    _p_markerDelete = new QPushButton(markers);
    _p_markerDelete->setObjectName(QStringLiteral("reviewMarkerDelete"));
    markerLayout->addWidget(_p_markerNote);
    markerLayout->addWidget(_p_markerTable, 1);
    markerLayout->addWidget(_p_markerDelete, 0, Qt::AlignRight);
    connect(_p_markerTable, &QTableWidget::itemChanged, this, &ReviewWindow::onMarkerItemChanged);
    connect(_p_markerTable, &QTableWidget::cellClicked, this, &ReviewWindow::onMarkerCellClicked);
    connect(_p_markerDelete, &QPushButton::clicked, this, &ReviewWindow::onActionDeleteMarker);
    _p_tabs->addTab(markers, QString());
}

void ReviewWindow::clearMarkers()
{
    // Empties the list alone. The remembered size and time stay, so loadMarkers would not refill
    // it from an unchanged file; reloadMarkers reads in any case.
    _markers.clear();
}

double ReviewWindow::markerTick(const Marker& marker) const
{
    // The marker's sample index counted from the first frame's, across a wrap of the 32-bit index.
    return static_cast<double>(static_cast<int32_t>(marker.sampleIndex - _firstIndex));
}

void ReviewWindow::loadMarkers()
{
    if (_path.isEmpty())
        return;
    const std::string sidecar = MarkerFile::pathFor(_path.toUtf8().toStdString());
    const QFileInfo info(fromUtf8(sidecar));
    // Read again only when the file changed (the live recording appends to it).
    const qint64 size = info.exists() ? info.size() : -1;
    const QDateTime stamp = info.exists() ? info.lastModified() : QDateTime();
    if (size == _markerSize && stamp == _markerStamp)
        return;
    // Remembered before the reading, so a file that cannot be read is not tried again at each
    // look, only once its size or time has changed.
    _markerSize = size;
    _markerStamp = stamp;
    _markers.clear();
    // The result of an earlier reading must not linger. A missing marker file counts as readable
    // and simply has no markers.
    _markerFileReadable = true;
    _markerError.clear();
    if (size >= 0)
    {
        MarkerFile::tContent content;
        std::string error;
        // Skipped lines only add a remark to the note, and the markers that were read stay in use.
        // A failed reading also clears _markerFileReadable, which makes markersEditable refuse
        // changes.
        if (MarkerFile::read(sidecar, content, error))
        {
            _markers = content.markers;
            if (!content.skipped.empty())
                _markerError =
                    tr("%1 Zeilen der Markendatei ohne Marke übersprungen (die erste: Zeile %2, %3).")
                        .arg(content.skipped.size())
                        .arg(content.skipped.front().line)
                        .arg(fromUtf8(content.skipped.front().reason));
        }
        else
        {
            _markerFileReadable = false;
            _markerError = tr("Die Markendatei lässt sich nicht lesen (%1).").arg(fromUtf8(error));
        }
    }
    // Also reached when the file is missing or unreadable, so that old lines and rows disappear.
    showMarkersInPlot();
    fillMarkerTable();
}

void ReviewWindow::reloadMarkers()
{
    // No size a file has: the next look reads it.
    _markerSize = -2;
    // The value also differs from the -1 of a missing file, so a marker file deleted in the
    // meantime is noticed too.
    loadMarkers();
}

void ReviewWindow::showMarkersInPlot()
{
    // The lines keep the order of _markers, because jumpToMarker passes an index into that list on
    // to the plot.
    std::vector<ReviewPlot::tMarkerLine> lines;
    for (const Marker& marker : _markers)
        lines.push_back({markerTick(marker), fromUtf8(marker.text)});
    _p_plot->setMarkers(lines);
}

bool ReviewWindow::markersEditable(QString& why) const
{
    // The first condition that applies supplies the reason, and why stays untouched when the
    // answer is true. FileChecking has to be tested before the general test against FileWhole, or
    // its own text would never appear.
    if (!_markerFileReadable)
        why = _markerError;
    else if (_fileState == FileBeingWritten || beingWritten())
        why = tr("Die Aufzeichnung wird noch geschrieben: ihre Marken lassen sich erst danach ändern.");
    else if (_fileState == FileChecking)
        why = tr("Die Aufzeichnung wird noch geprüft.");
    else if (_fileState != FileWhole)
        why = tr("Die Aufzeichnung ist nicht vollständig und wird nur gelesen.");
    else
        return true;
    return false;
}

void ReviewWindow::fillMarkerTable()
{
    // Markers may be loaded before setupMarkerPanel has created the table.
    if (!_p_markerTable)
        return;
    QString why;
    const bool editable = markersEditable(why);
    // Setting texts and flags raises itemChanged just as typing does. Without this flag
    // onMarkerItemChanged would take each filled text cell for a rename by the user.
    _fillingMarkers = true;
    _p_markerTable->setHorizontalHeaderLabels({tr("Zeit"), tr("Index"), tr("Text")});
    // Row i shows _markers[i], and the click, rename and delete handlers use the row as that
    // index. Sorting the table would break this.
    _p_markerTable->setRowCount(static_cast<int>(_markers.size()));
    for (size_t i = 0; i < _markers.size(); ++i)
    {
        const Marker& marker = _markers[i];
        const QString cells[3] = {_p_plot->timeText(markerTick(marker)), QString::number(marker.sampleIndex),
                                  fromUtf8(marker.text)};
        for (int c = 0; c < 3; ++c)
        {
            QTableWidgetItem* item = _p_markerTable->item(static_cast<int>(i), c);
            // Items from an earlier filling are reused; only new rows have none yet. The table
            // owns the items it is given.
            if (!item)
                _p_markerTable->setItem(static_cast<int>(i), c, item = new QTableWidgetItem);
            item->setText(cells[c]);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (c == 2 && editable)
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
        }
    }
    _fillingMarkers = false;
    _p_markerDelete->setText(tr("Löschen"));
    _p_markerDelete->setEnabled(editable && !_markers.empty());
    QString note;
    if (_markers.empty())
        note = tr("Die Aufzeichnung hat keine Marken.");
    else
        note = editable ? tr("Ein Klick zeigt die Marke; ein Doppelklick auf den Text benennt sie um.")
                        : tr("Ein Klick zeigt die Marke.");
    // For an unreadable file why is already the text of _markerError, so the else keeps it from
    // appearing twice.
    if (!editable && !why.isEmpty())
        note += QLatin1Char(' ') + why;
    else if (!_markerError.isEmpty())
        note += QLatin1Char(' ') + _markerError;
    _p_markerNote->setText(note);
}

bool ReviewWindow::writeMarkers(const std::vector<Marker>& markers)
{
    QString why;
    // Asked again at the moment of writing, as the file's state may have changed since the table
    // was filled.
    if (!markersEditable(why))
    {
        showMessageBox(QMessageBox::Information, QObject::tr("Achtung"), why, QMessageBox::StandardButtons(),
                       this);
        // Puts the stored text back into a cell the user has just edited; the same is done after a
        // failed write.
        fillMarkerTable();
        return false;
    }
    const std::string sidecar = MarkerFile::pathFor(_path.toUtf8().toStdString());
    // Another window of the same recording may have changed the file since it was read here.
    MarkerFile::tContent current;
    std::string error;
    // The file is replaced as a whole, so it must still hold exactly what was read here; otherwise
    // the rewrite would drop the other side's changes. A failed reading is treated the same way.
    if (!MarkerFile::read(sidecar, current, error) || current.markers != _markers)
    {
        reloadMarkers();
        showMessageBox(QMessageBox::Information, QObject::tr("Achtung"),
                       tr("Die Markendatei wurde inzwischen geändert; die Marken sind neu gelesen. Bitte "
                          "versuchen Sie es noch einmal."),
                       QMessageBox::StandardButtons(), this);
        return false;
    }
    if (!MarkerFile::write(sidecar, markers, error))
    {
        appLog.select(Log::Warning) << "review: cannot rewrite marker file " << sidecar << ": " << error
                                    << std::endl;
        showMessageBox(
            QMessageBox::Warning, QObject::tr("Achtung"),
            tr("Die Marken konnten nicht gespeichert werden (%1). Die Markendatei ist unverändert.")
                .arg(fromUtf8(error)),
            QMessageBox::StandardButtons(), this);
        fillMarkerTable();
        return false;
    }
    appLog.select(Log::Info) << "review: rewrote marker file " << sidecar << " with " << markers.size()
                             << " markers" << std::endl;
    // Taken over only after the file is written, so the list never runs ahead of the file.
    _markers = markers;
    // Remembers the file as just written, so the next loadMarkers does not read our own change
    // again.
    const QFileInfo info(fromUtf8(sidecar));
    _markerSize = info.size();
    _markerStamp = info.lastModified();
    showMarkersInPlot();
    fillMarkerTable();
    fillHeaderSummary();
    return true;
}

bool ReviewWindow::renameMarker(int marker, const QString& text)
{
    if (marker < 0 || static_cast<size_t>(marker) >= _markers.size())
        return false;
    // Changed in a copy, because writeMarkers compares _markers with the file; a change made in
    // place would look like a change from outside.
    std::vector<Marker> markers = _markers;
    markers[static_cast<size_t>(marker)].text = text.toUtf8().toStdString();
    // An edit that leaves the text as it was counts as done and does not touch the file.
    if (markers == _markers)
        return true;
    return writeMarkers(markers);
}

bool ReviewWindow::deleteMarker(int marker)
{
    if (marker < 0 || static_cast<size_t>(marker) >= _markers.size())
        return false;
    QString why;
    // Called only for its refusal: writeMarkers finds the same obstacle, shows the reason and
    // returns false. This way the user is not asked about a deletion that cannot happen.
    if (!markersEditable(why))
        return writeMarkers(_markers);
    const QString question =
        tr("Die Marke „%1“ löschen?").arg(fromUtf8(_markers[static_cast<size_t>(marker)].text));
    if (showMessageBox(QMessageBox::Warning, QObject::tr("Achtung"), question,
                       QMessageBox::Yes | QMessageBox::No, this) != QMessageBox::Yes)
        return false;
    std::vector<Marker> markers = _markers;
    markers.erase(markers.begin() + marker);
    return writeMarkers(markers);
}

void ReviewWindow::jumpToMarker(int marker)
{
    if (marker < 0 || static_cast<size_t>(marker) >= _markers.size())
        return;
    const double tick = markerTick(_markers[static_cast<size_t>(marker)]);
    // The zoom stays as it is and the marker moves to the centre. The 0.5 aims at the middle of
    // the marker's tick: tick 100 with a span of 40 shows 80.5 to 120.5.
    const double half = _p_plot->view().span() / 2.0;
    _p_plot->setHighlightedMarker(marker);
    _p_plot->showRange(tick + 0.5 - half, tick + 0.5 + half);
}

void ReviewWindow::onMarkerItemChanged(QTableWidgetItem* item)
{
    // Lets only edits by the user through, and only those in the text column.
    if (_fillingMarkers || item->column() != 2)
        return;
    renameMarker(item->row(), item->text());
}

void ReviewWindow::onMarkerCellClicked(int row, int)
{
    jumpToMarker(row);
}

void ReviewWindow::onActionDeleteMarker()
{
    // currentRow() is -1 when no row is current.
    const int row = _p_markerTable->currentRow();
    if (row >= 0)
        deleteMarker(row);
}

} // namespace kvrl
