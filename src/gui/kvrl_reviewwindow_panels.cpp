// The review window's side panels: the header, the channels, the cursors and the breaks.

#include "kvrl_reviewplot.h"
#include "kvrl_reviewwindow.h"
#include "kvrl_text.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace kvrl
{

namespace
{

// Caps the rows of the break table, not the count in the summary above it. The rows shown are the
// first entries of the index's own list, so a row number is also a position in that list, which
// jumpToBreak relies on.
constexpr size_t shownBreaks = 2000;

// Header numbers as the header writes them: six significant digits, a point.
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

// One line of the header table. Label and value are both escaped, because the result goes into a
// rich text label and a name or comment from the file may hold < or &. The two-argument arg()
// fills both places in one pass, so a "%2" inside the label is left as it is.
QString row(const QString& label, const QString& value)
{
    return QStringLiteral("<tr><td style='padding-right:12px'><b>%1</b></td><td>%2</td></tr>")
        .arg(label.toHtmlEscaped(), value.toHtmlEscaped());
}

// A value in the channel's unit with the digits that tell one converter count from the next.
QString valueText(double value, double perCount)
{
    // The slope of a channel may be negative; only its size decides the digits.
    const double step = std::fabs(perCount);
    // The decimals are the power of ten just fine enough for one count: a step of 0.0003 gives
    // -log10 = 3.52, rounded up to 4 decimals, while a step of 20 gives -1 and is clamped to 0. A
    // step of zero, infinity or NaN says nothing about the resolution and gets 6.
    const int decimals = step > 0.0 && std::isfinite(step)
                             ? std::clamp(static_cast<int>(std::ceil(-std::log10(step))), 0, 9)
                             : 6;
    return QString::number(value, 'f', decimals);
}

} // namespace

// Creates the tabs' widgets once, empty and with blank tab titles; the fill, build and update
// methods below put content into them and need the pointers set here. The order of the addTab
// calls is the order of the tabs, with the marker panel coming after the breaks. Each widget has a
// Qt parent, which deletes it.
void ReviewWindow::setupPanels()
{
    auto* headerScroll = new QScrollArea(_p_tabs);
    headerScroll->setWidgetResizable(true);
    _p_header = new QLabel(headerScroll);
    _p_header->setObjectName(QStringLiteral("reviewHeader"));
    _p_header->setWordWrap(true);
    _p_header->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _p_header->setTextFormat(Qt::RichText);
    _p_header->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _p_header->setMargin(6);
    headerScroll->setWidget(_p_header);
    _p_tabs->addTab(headerScroll, QString());

    auto* channelScroll = new QScrollArea(_p_tabs);
    channelScroll->setWidgetResizable(true);
    _p_channelPanel = new QWidget(channelScroll);
    _p_channelPanel->setObjectName(QStringLiteral("reviewChannels"));
    channelScroll->setWidget(_p_channelPanel);
    _p_tabs->addTab(channelScroll, QString());

    _p_cursorTable = new QTableWidget(_p_tabs);
    _p_cursorTable->setObjectName(QStringLiteral("reviewCursorTable"));
    _p_cursorTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row label, mouse, cursor A, cursor B and their difference, the columns updateCursorTable
    // writes by number. The count has to be set before section 0 is given its own resize mode,
    // since that section must exist by then.
    _p_cursorTable->setColumnCount(5);
    _p_cursorTable->verticalHeader()->hide();
    _p_cursorTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The label column is taken out of the automatic sizing, so that a long channel name does not
    // push the values aside. This has to follow the call for the whole header, which would
    // overwrite it.
    _p_cursorTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    _p_cursorTable->horizontalHeader()->resizeSection(0, 140);
    _p_tabs->addTab(_p_cursorTable, QString());

    auto* breaks = new QWidget(_p_tabs);
    auto* breakLayout = new QVBoxLayout(breaks);
    _p_breakSummary = new QLabel(breaks);
    _p_breakSummary->setObjectName(QStringLiteral("reviewBreakSummary"));
    _p_breakSummary->setWordWrap(true);
    _p_breakTable = new QTableWidget(breaks);
    _p_breakTable->setObjectName(QStringLiteral("reviewBreakTable"));
    _p_breakTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _p_breakTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    _p_breakTable->setColumnCount(4);
    _p_breakTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    breakLayout->addWidget(_p_breakSummary);
    breakLayout->addWidget(_p_breakTable, 1);
    // The clicked row goes on unchanged as an index into the break list. That holds as long as the
    // table keeps the order in which fillBreakList filled it, so turning on sorting would need
    // another way to find the break.
    connect(_p_breakTable, &QTableWidget::cellClicked, this, [this](int row, int) { jumpToBreak(row); });
    _p_tabs->addTab(breaks, QString());

    setupMarkerPanel();
}

// Writes the whole header tab anew as one piece of HTML: a table of facts about the file, then a
// paragraph for each channel. What the header claims and what was counted in the file stand in
// separate rows, so a difference between them can be seen.
void ReviewWindow::fillHeaderSummary()
{
    const RawFileMap& map = _index.map();
    const RawHeader& header = map.header();
    const RawFileReader& reader = map.reader();
    // One copy serves all rows below, so that the frame count, the partial bytes and the duration
    // belong to the same state of the check.
    const RawFileCheck check = _index.check();
    QString html = QStringLiteral("<table>");
    html += row(tr("Datei"), _path);
    html += row(tr("Größe"), tr("%1 Bytes").arg(map.fileSize()));
    html += row(tr("Abtastrate"), tr("%1 Hz").arg(header.sampleRate));
    html += row(tr("Mittelung"), QString::number(header.nAverage));
    // The start is given in UTC and, in brackets, in the local time of this computer. Without a
    // usable start time the header's own timestamp text is shown instead.
    if (_startKnown)
        html +=
            row(tr("Beginn"), QDateTime::fromSecsSinceEpoch(_startSeconds, Qt::UTC).toString(Qt::ISODate) +
                                  QStringLiteral(" (") +
                                  QDateTime::fromSecsSinceEpoch(_startSeconds, Qt::LocalTime)
                                      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                                  QStringLiteral(")"));
    else
        html += row(tr("Beginn"), tr("unbekannt (timestamp=%1)").arg(fromUtf8(header.timestamp)));
    html += row(tr("Erzeuger"), fromUtf8(reader.creator()));
    html += row(tr("Gerät"), fromUtf8(reader.identification()));
    html += row(tr("Messung"), fromUtf8(header.name));
    if (!header.comment.empty())
        html += row(tr("Kommentar"), fromUtf8(header.comment));
    html += row(tr("Kanäle"), QString::number(header.channels.size()));
    html += row(tr("Daten ab"), tr("Byte %1").arg(map.bodyOffset()) +
                                    (map.reader().aligned() ? QString() : tr(" (kein Vielfaches von 8)")));
    html += row(tr("Rahmen"), tr("%1 Wörter = %2 Bytes: Index, dann ein Wert je Kanal")
                                  .arg(map.frameWords())
                                  .arg(map.frameBytes()));
    html += row(tr("Anzahl im Kopf"), QString::number(check.headerCount));
    html += row(tr("Rahmen in der Datei"), QString::number(check.frames));
    if (check.partialBytes != 0)
        html += row(tr("Unvollständiger Rahmen"), tr("%1 Bytes am Ende").arg(check.partialBytes));
    // The duration is that of the frames present in the file: 30000 frames at 1000 Hz give 30 s.
    // Time missing in breaks of the sample index is not added.
    html += row(tr("Dauer"), tr("%1 s").arg(number(static_cast<double>(check.frames) / header.sampleRate)));
    html += row(tr("Marken"), QString::number(_markers.size()));
    html += QStringLiteral("</table><p>");
    for (size_t k = 0; k < header.channels.size(); ++k)
    {
        const RawHeader::tChannel& c = header.channels[k];
        // Here and in the texts below, escaping comes after the file's names and units are filled
        // in, and the tags are added outside it. Markup placed inside the translated text would
        // therefore appear as plain characters.
        html += QStringLiteral("<b>%1</b><br>")
                    .arg(tr("Kanal %1: %2").arg(k).arg(fromUtf8(c.name)).toHtmlEscaped());
        html +=
            tr("physikalischer Kanal %1, Einheit „%2“, Verstärkung %3, Bereich %4 … %5 V, Skalierung %6 · V "
               "+ %7, Referenzen %8 / %9 V")
                .arg(c.physicalChannel)
                .arg(fromUtf8(c.unit))
                .arg(number(c.gain))
                .arg(number(c.yMin))
                .arg(number(c.yMax))
                .arg(number(c.scal))
                .arg(number(c.intercept))
                .arg(number(c.ref1))
                .arg(number(c.ref2))
                .toHtmlEscaped();
        if (!c.comment.empty())
            html += QStringLiteral("<br>") + tr("Kommentar: %1").arg(fromUtf8(c.comment)).toHtmlEscaped();
        html += QStringLiteral("<br><br>");
    }
    html += QStringLiteral("</p>");
    _p_header->setText(html);
}

// Builds the rows of the channel tab from nothing for the channels the plot has now, so the plot
// must know its channels first. Every row starts visible and automatic, and updateChannelPanel
// then adds the texts and the plot's actual visibility.
void ReviewWindow::buildChannelPanel()
{
    // The old layout has to go first, because a widget takes no second one. Deleting a layout
    // leaves its widgets alive, so they are deleted separately.
    delete _p_channelPanel->layout();
    // Only direct children are listed: deleting one also deletes what is inside it, such as the
    // line edit of a spin box, and a recursive list would then hold dangling pointers.
    for (QWidget* child : _p_channelPanel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
    // The rows hold plain pointers to the widgets just deleted.
    _channelRows.clear();
    auto* grid = new QGridLayout(_p_channelPanel);
    for (int k = 0; k < _p_plot->channelCount(); ++k)
    {
        tChannelRow r;
        r.p_visible = new QCheckBox(_p_channelPanel);
        r.p_visible->setObjectName(QStringLiteral("reviewChannelVisible%1").arg(k));
        r.p_visible->setChecked(true);
        r.p_automatic = new QCheckBox(_p_channelPanel);
        r.p_automatic->setObjectName(QStringLiteral("reviewChannelAutomatic%1").arg(k));
        r.p_automatic->setChecked(true);
        r.p_lower = new QDoubleSpinBox(_p_channelPanel);
        r.p_upper = new QDoubleSpinBox(_p_channelPanel);
        for (QDoubleSpinBox* box : {r.p_lower, r.p_upper})
        {
            // Numbers with a point, as everywhere in the program.
            box->setLocale(QLocale::c());
            box->setRange(-1e12, 1e12);
            box->setDecimals(6);
            // A value counts when its entry is finished, not at every key, so the plot does not
            // jump through the ranges of a half-typed number.
            box->setKeyboardTracking(false);
            // Disabled also means that the channel has no range of its own yet; applyChannelRange
            // reads it that way.
            box->setEnabled(false);
        }
        r.p_lower->setObjectName(QStringLiteral("reviewChannelLower%1").arg(k));
        r.p_upper->setObjectName(QStringLiteral("reviewChannelUpper%1").arg(k));
        const int line = 2 * k;
        grid->addWidget(r.p_visible, line, 0, 1, 3);
        grid->addWidget(r.p_automatic, line + 1, 0);
        grid->addWidget(r.p_lower, line + 1, 1);
        grid->addWidget(r.p_upper, line + 1, 2);
        // The handlers are connected after the initial setChecked and setRange calls, which would
        // otherwise fire them before this row is in _channelRows. When the plot refuses to hide a
        // channel, ticking the box again sends a second toggled signal, which asks the plot to
        // show the channel it still shows.
        connect(r.p_visible, &QCheckBox::toggled, this,
                [this, k](bool on)
                {
                    // The last visible channel stays.
                    if (!_p_plot->setChannelVisible(k, on))
                        _channelRows[static_cast<size_t>(k)].p_visible->setChecked(true);
                });
        connect(r.p_automatic, &QCheckBox::toggled, this, [this, k](bool) { applyChannelRange(k); });
        connect(r.p_lower, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                [this, k](double) { applyChannelRange(k); });
        connect(r.p_upper, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                [this, k](double) { applyChannelRange(k); });
        _channelRows.push_back(r);
    }
    // The empty line after the last channel takes the spare height and keeps the rows together at
    // the top.
    grid->setRowStretch(2 * _p_plot->channelCount(), 1);
    updateChannelPanel();
}

// Passes a row's settings to the plot; the automatic box and both limits all end here. The enabled
// state of the boxes still tells the previous mode on entry, so it must be changed only after the
// test below.
void ReviewWindow::applyChannelRange(int channel)
{
    const tChannelRow& r = _channelRows[static_cast<size_t>(channel)];
    const bool automatic = r.p_automatic->isChecked();
    // True only on the change from automatic to an own range. Later edits find the boxes enabled
    // and keep what was typed; going back to automatic disables them, so the next change takes
    // over the range shown at that time.
    if (!automatic && r.p_lower->isEnabled() == false)
    {
        // Own range from here: it starts as the range shown now.
        const QCPRange shown = _p_plot->valueRange(channel);
        // Without the blockers the first setValue would call this method again while the other box
        // still holds its old limit, and the plot would be given a mixed range.
        const QSignalBlocker lower(r.p_lower);
        const QSignalBlocker upper(r.p_upper);
        r.p_lower->setValue(shown.lower);
        r.p_upper->setValue(shown.upper);
    }
    r.p_lower->setEnabled(!automatic);
    r.p_upper->setEnabled(!automatic);
    _p_plot->setChannelRange(channel, automatic, r.p_lower->value(), r.p_upper->value());
}

// Brings texts and visibility boxes in line with the plot and leaves the range settings alone. The
// loop stops at the shorter of rows and channels, so it stays within both while their numbers
// differ.
void ReviewWindow::updateChannelPanel()
{
    for (int k = 0; k < static_cast<int>(_channelRows.size()) && k < _p_plot->channelCount(); ++k)
    {
        const ReviewPlot::tChannel& c = _p_plot->channel(k);
        tChannelRow& r = _channelRows[static_cast<size_t>(k)];
        // setChecked would otherwise emit toggled and send the plot's own state back to it as a
        // user's choice.
        const QSignalBlocker block(r.p_visible);
        r.p_visible->setText(tr("Kanal %1: %2 [%3]").arg(k).arg(c.name, c.unit));
        r.p_visible->setChecked(c.visible);
        r.p_automatic->setText(tr("automatisch"));
        r.p_automatic->setToolTip(tr("Der Wertebereich folgt dem sichtbaren Teil; ausgeschaltet gilt der "
                                     "eigene Bereich daneben."));
    }
}

// Refills the cursor table: the time in row 0, then a row for each channel. Cursor positions are
// first turned into frames, and times, values and differences are all read from those frames.
void ReviewWindow::updateCursorTable()
{
    if (_path.isEmpty())
        return;
    const int channels = _p_plot->channelCount();
    _p_cursorTable->setRowCount(channels + 1);
    _p_cursorTable->setHorizontalHeaderLabels({QString(), tr("Maus"), tr("A"), tr("B"), tr("B − A")});
    // Items are made on first use and kept, and text is written only where it differs, so an
    // update touches just the cells that change.
    auto set = [this](int r, int c, const QString& text)
    {
        QTableWidgetItem* item = _p_cursorTable->item(r, c);
        if (!item)
            _p_cursorTable->setItem(r, c, item = new QTableWidgetItem);
        if (item->text() != text)
            item->setText(text);
    };
    set(0, 0, tr("Zeit"));
    for (int k = 0; k < channels; ++k)
    {
        const ReviewPlot::tChannel& c = _p_plot->channel(k);
        set(k + 1, 0, QStringLiteral("%1 [%2]").arg(c.name, c.unit));
        _p_cursorTable->item(k + 1, 0)->setToolTip(tr("Kanal %1: %2 [%3]").arg(k).arg(c.name, c.unit));
    }

    // In the order of columns 1 to 3. NaN stands for a cursor that is not set; a position that is
    // set but has no frame lies in a break. Both leave found false, so the time row asks for NaN
    // again to tell them apart.
    const double ticks[3] = {_p_plot->hoverTick(), _p_plot->cursorTick(0), _p_plot->cursorTick(1)};
    uint64_t frames[3] = {0, 0, 0};
    bool found[3] = {false, false, false};
    for (int i = 0; i < 3; ++i)
        found[i] = !std::isnan(ticks[i]) && _index.frameAt(ticks[i], frames[i]);
    for (int i = 0; i < 3; ++i)
    {
        // The time of the frame under the cursor (its sample's start), or the
        // place in a break.
        const QString time = std::isnan(ticks[i]) ? QString()
                             : found[i] ? _p_plot->timeText(static_cast<double>(_index.tickOf(frames[i])))
                                        : _p_plot->timeText(ticks[i]) + tr(" (Lücke)");
        set(0, i + 1, time);
        for (int k = 0; k < channels; ++k)
        {
            // Word 0 of a frame is its sample index, so channel k is word 1 + k. The frame number
            // may be used only where found is true.
            const int32_t word = found[i] ? _index.map().frame(frames[i])[1 + k] : 0;
            set(k + 1, i + 1,
                found[i] ? valueText(_p_plot->physical(k, word), _p_plot->channel(k).slope) : QString());
        }
    }
    // Differences of the two cursors.
    const bool both = found[1] && found[2];
    // Taken between the starts of the two frames, not between the raw cursor positions, so that it
    // agrees with the times shown under A and B.
    const double seconds =
        both ? _p_plot->secondsOf(static_cast<double>(_index.tickOf(frames[2]) - _index.tickOf(frames[1])))
             : 0.0;
    set(0, 4, both ? QString::number(seconds, 'f', 6) + tr(" s") : QString());
    // Runs even without both cursors, so that old differences are replaced by empty cells.
    for (int k = 0; k < channels; ++k)
    {
        QString text;
        if (both)
        {
            const double a = _p_plot->physical(k, _index.map().frame(frames[1])[1 + k]);
            const double b = _p_plot->physical(k, _index.map().frame(frames[2])[1 + k]);
            text = valueText(b - a, _p_plot->channel(k).slope);
        }
        set(k + 1, 4, text);
    }
}

// Fills the summary and the table from the index. A count of zero means an unbroken index only
// once the index is built; until then the summary says that the check is still running.
void ReviewWindow::fillBreakList()
{
    std::vector<RecordingTimeline::tBreak> breaks = _index.breaks();
    // A table of a few thousand rows is all anyone reads; the count says how many there are.
    if (breaks.size() > shownBreaks)
        breaks.resize(shownBreaks);
    const uint64_t count = _index.breakCount();
    const RawFileCheck check = _index.check();
    if (count == 0)
        _p_breakSummary->setText(_index.isBuilt() ? tr("Der Sample-Index läuft ohne Lücke durch.")
                                                  : tr("Die Aufzeichnung wird noch geprüft."));
    else
    {
        QString text =
            tr("Lücken im Sample-Index: %1, fehlende Rahmen: %2.").arg(count).arg(check.missingFrames);
        // With 5000 breaks the table has 2000 rows, and the summary names both numbers.
        if (breaks.size() < count)
            text += QLatin1Char(' ') + tr("Die Liste zeigt die ersten %1.").arg(breaks.size());
        _p_breakSummary->setText(text);
    }
    _p_breakTable->setHorizontalHeaderLabels({tr("Zeit"), tr("Rahmen"), tr("Index"), tr("Art")});
    // Surplus rows of an earlier, longer list are dropped here; the items of the remaining rows
    // are reused and overwritten.
    _p_breakTable->setRowCount(static_cast<int>(breaks.size()));
    for (size_t i = 0; i < breaks.size(); ++i)
    {
        const RecordingTimeline::tBreak& b = breaks[i];
        QString kind;
        if (b.gap.step > 1)
            kind = tr("fehlende Rahmen: %1").arg(b.gap.missing());
        else if (b.gap.step == 0)
            kind = tr("Index wiederholt");
        else
            kind = tr("Index springt um %1 zurück").arg(-b.gap.step);
        // A jump forward to which the timeline gave no empty ticks: the remark explains why frames
        // are missing but no gap is to be seen in the view.
        if (b.gap.step > 1 && b.emptyTicks == 0)
            kind += tr(" (zu weit für verlorene Rahmen: keine Zeit)");
        const QString cells[4] = {_p_plot->timeText(static_cast<double>(b.tick)),
                                  QString::number(b.gap.frame),
                                  QStringLiteral("%1 → %2").arg(b.gap.previousIndex).arg(b.gap.index), kind};
        for (int c = 0; c < 4; ++c)
        {
            QTableWidgetItem* item = _p_breakTable->item(static_cast<int>(i), c);
            if (!item)
                _p_breakTable->setItem(static_cast<int>(i), c, item = new QTableWidgetItem);
            item->setText(cells[c]);
        }
    }
}

// Shows the break of a clicked table row. The row is checked against the list as it is now, since
// a click may name a row the index no longer has.
void ReviewWindow::jumpToBreak(int row)
{
    const std::vector<RecordingTimeline::tBreak> breaks = _index.breaks();
    if (row < 0 || static_cast<size_t>(row) >= breaks.size())
        return;
    const RecordingTimeline::tBreak& b = breaks[static_cast<size_t>(row)];
    // The break with a little on either side.
    const double width = std::max<double>(2.0 * b.emptyTicks + 2.0 * _index.sampleRate(), 20.0);
    // The tick of a break is the end of its empty stretch, so the middle lies half the stretch
    // before it. At 1000 Hz, 500 empty ticks ending at 10000 give a width of 3000 around 9750,
    // which shows 8250 to 11250: one second on either side of the break. The floor of 20 ticks
    // matters only at very low rates.
    const double middle = static_cast<double>(b.tick) - b.emptyTicks / 2.0;
    _p_plot->showRange(middle - width / 2.0, middle + width / 2.0);
}

} // namespace kvrl
