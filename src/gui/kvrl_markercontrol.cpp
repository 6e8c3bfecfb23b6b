/*
 * Lets the user place numbered markers during an acquisition and give each a text in a tool bar
 * field. The markers live in the acquisition loop's session; a marker appears in the views at
 * once, or, if the session reports it as waiting, when the loop signals that it is bound. The
 * field has two roles, told apart by _askedSerial: at 0 its text is meant for the next marker,
 * otherwise it answers the question for the marker with that serial. Each state change of the loop
 * updates the action and ends a question whose marker the session no longer knows.
 */
#include "kvrl_markercontrol.h"

#include "kvrl_acquisitionloop.h"
#include "kvrl_scopemarkers.h"
#include "kvrl_scopeplot.h"
#include "kvrl_scopewidget.h"
#include "kvrl_text.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include <algorithm>

namespace kvrl
{

namespace
{

// Times in milliseconds; a failure stays longest, for 10 seconds.
const int placedMessageMs = 3000;
const int viewedMessageMs = 5000;
const int failureMessageMs = 10000;
// A short text: a marker's label in the views shows little more.
const int maxTextLength = 200;

// These texts are only marked for the catalogues here; translated() looks them up at each use, so
// they follow a change of language.
const char* const actionText = QT_TRANSLATE_NOOP("MarkerControl", "Marke setzen");
// The action's tool tip says before a marker is placed whether it will be stored.
const char* const idleActionTip =
    QT_TRANSLATE_NOOP("MarkerControl", "Marke setzen (während der Datenerfassung)");
const char* const viewingActionTip =
    QT_TRANSLATE_NOOP("MarkerControl", "Marke setzen: wird nur angezeigt, nicht gespeichert (es wird nicht "
                                       "aufgezeichnet)");
const char* const recordingActionTip =
    QT_TRANSLATE_NOOP("MarkerControl", "Marke setzen: wird mit der Aufnahme gespeichert");
const char* const idlePlaceholder = QT_TRANSLATE_NOOP("MarkerControl", "Text der nächsten Marke");
const char* const askingPlaceholder = QT_TRANSLATE_NOOP("MarkerControl", "Text für Marke %1");
const char* const fieldToolTip =
    QT_TRANSLATE_NOOP("MarkerControl", "Vor dem Setzen getippt: der Text der nächsten Marke.\n"
                                       "Nach einer Marke ohne Text: ihr Text (Eingabe übernimmt ihn, "
                                       "Escape lässt sie ohne Text).");
const char* const storedText = QT_TRANSLATE_NOOP("MarkerControl", "Marke %1 gesetzt.");
const char* const viewedText =
    QT_TRANSLATE_NOOP("MarkerControl", "Marke %1 gesetzt. Sie wird nur angezeigt, nicht gespeichert: es wird "
                                       "nicht aufgezeichnet.");
const char* const storeFailedText =
    QT_TRANSLATE_NOOP("MarkerControl", "Marke %1 konnte nicht in %2 gespeichert werden.");
const char* const textFailedText =
    QT_TRANSLATE_NOOP("MarkerControl", "Der Text der Marke %1 konnte nicht in %2 gespeichert werden.");
const char* const droppedText =
    QT_TRANSLATE_NOOP("MarkerControl", "Marke %1 wurde verworfen: nach ihr kam kein Frame mehr.");

QString translated(const char* text)
{
    // The context must be the one named in QT_TRANSLATE_NOOP above, or the lookup fails and the
    // German source text is returned.
    return QCoreApplication::translate("MarkerControl", text);
}

// The action after `after` among actions, or nullptr when `after` is the last (or missing).
QAction* following(const QList<QAction*>& actions, QAction* after)
{
    const int at = actions.indexOf(after);
    return at >= 0 && at + 1 < actions.size() ? actions.at(at + 1) : nullptr;
}

} // namespace

// The loop is the QObject parent and deletes this object; the action belongs to the window and the
// field to the tool bar.
MarkerControl::MarkerControl(QMainWindow* window, QToolBar* toolBar, QMenu* menu, QAction* after,
                             AcquisitionLoop* loop)
    : QObject(loop), _p_window(window), _p_loop(loop)
{
    setObjectName(QStringLiteral("markerControl"));

    _p_action = new QAction(QIcon(QStringLiteral(":/MainApp/pix/marker.png")), QString(), window);
    _p_action->setObjectName(QStringLiteral("actionMarker"));
    _p_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    // Stays disabled until followAcquisition sees a running session.
    _p_action->setEnabled(false);
    connect(_p_action, &QAction::triggered, this, &MarkerControl::placeMarker);

    // Action and field are both inserted before the same neighbour, which gives the order `after`,
    // action, field. A null neighbour makes Qt append both, in the same order.
    QAction* before = following(toolBar->actions(), after);
    toolBar->insertAction(before, _p_action);
    _p_field = new QLineEdit(toolBar);
    _p_field->setObjectName(QStringLiteral("markerText"));
    _p_field->setMaxLength(maxTextLength);
    _p_field->setClearButtonEnabled(false);
    _p_field->installEventFilter(this);
    toolBar->insertWidget(before, _p_field);
    connect(_p_field, &QLineEdit::returnPressed, this, &MarkerControl::onFieldReturnPressed);

    // The menu shows the same action object, so text, shortcut and enabled state are kept in one
    // place.
    menu->insertAction(following(menu->actions(), after), _p_action);

    connect(loop, &AcquisitionLoop::onAcquisitionStateChanged, this, &MarkerControl::followAcquisition);
    connect(loop, &AcquisitionLoop::onMarkerBound, this, &MarkerControl::onMarkerBound);
    connect(loop, &AcquisitionLoop::onMarkerDropped, this, &MarkerControl::onMarkerDropped);
    // Comes last because it sets texts on both the action and the field and measures the field's
    // font.
    retranslate();
}

MarkerControl::~MarkerControl() = default;

const MarkerSession& MarkerControl::session() const
{
    return _p_loop->markers();
}

void MarkerControl::followAcquisition()
{
    const MarkerSession& session = _p_loop->markers();
    // A question left from an earlier acquisition is not carried into this one.
    if (session.running() && !_running)
        endQuestion();
    // Updated only after the comparison above, which needs the previous state: a change from
    // stopped to running ends the question, while a further change during a running acquisition
    // leaves it open.
    _running = session.running();
    _p_action->setEnabled(_running);
    updateActionTip();
    // The path is kept after the recording ends, as a message about a marker that could not be
    // stored may still need it.
    if (session.recording())
        _lastSidecar = session.sidecarPath();
    // A new stretch may have made the asked marker unknown.
    checkQuestion();
}

// Places a marker with the field's text, or without one and then asks for it. The text is read
// before endQuestion, which empties the field if a question was open.
void MarkerControl::placeMarker()
{
    MarkerSession& session = _p_loop->markers();
    if (!session.running())
        return;
    // Typed beforehand, the field's text is the new marker's; an open question ends without it.
    const QString text = _p_field->text().trimmed();
    MarkerSession::tEntry entry;
    const MarkerSession::tOutcome outcome = session.place(toUtf8(text), entry);
    // Leaves before the field is touched, so a typed text is not lost.
    if (outcome == MarkerSession::NotRunning)
        return;
    endQuestion();
    if (text.isEmpty())
        ask(entry.serial);
    else
        _p_field->clear();
    // A waiting marker is neither shown nor reported yet; onMarkerBound does both later, or
    // onMarkerDropped reports its loss.
    if (outcome != MarkerSession::Waiting)
    {
        show(entry, 0);
        reportPlaced(entry, outcome == MarkerSession::StoreFailed);
    }
}

// Completes what placeMarker left open for a waiting marker. The entry is looked up afresh, so it
// carries a text entered in the meantime; a serial the session no longer knows is ignored.
void MarkerControl::onMarkerBound(quint64 serial, quint64 framesBack, bool storeFailed)
{
    if (const MarkerSession::tEntry* entry = _p_loop->markers().find(serial))
    {
        show(*entry, framesBack);
        reportPlaced(*entry, storeFailed);
    }
}

void MarkerControl::show(const MarkerSession::tEntry& entry, uint64_t framesBack)
{
    const ScopeMarkers::tStyle style = entry.stored ? ScopeMarkers::Stored : ScopeMarkers::Viewed;
    for (ScopeWidget* view : _p_loop->views())
        view->plot()->markers()->add(entry.serial, label(entry), style, framesBack);
}

void MarkerControl::reportPlaced(const MarkerSession::tEntry& entry, bool storeFailed)
{
    const QString number = QString::number(entry.number);
    // Failure is tested first, so it is reported whatever the entry's stored flag says.
    if (storeFailed)
        showMessage(translated(storeFailedText).arg(number, fromUtf8(_lastSidecar)), failureMessageMs);
    else if (entry.stored)
        showMessage(translated(storedText).arg(number), placedMessageMs);
    else
        showMessage(translated(viewedText).arg(number), viewedMessageMs);
}

// The views need no tidying, as a waiting marker has not been added to them. The question is
// checked because it may have been about this marker.
void MarkerControl::onMarkerDropped(unsigned number)
{
    showMessage(translated(droppedText).arg(number), failureMessageMs);
    checkQuestion();
}

void MarkerControl::onFieldReturnPressed()
{
    // Without a question, a typed text waits for the next marker.
    if (_askedSerial == 0)
        return;
    // Serial and text are copied first: endQuestion sets _askedSerial to 0 and empties the field.
    const uint64_t serial = _askedSerial;
    const QString text = _p_field->text().trimmed();
    endQuestion();
    _p_field->clearFocus();
    if (text.isEmpty())
        return;
    MarkerSession& session = _p_loop->markers();
    if (!session.find(serial))
        return;
    const bool written = session.setText(serial, toUtf8(text));
    // The marker holds its text in any case; the views show it.
    if (const MarkerSession::tEntry* entry = session.find(serial))
    {
        for (ScopeWidget* view : _p_loop->views())
        {
            // Only a view whose setLabel reports success is redrawn. A marker still waiting is in
            // no view yet and gets its text through label() when it is bound.
            if (view->plot()->markers()->setLabel(serial, label(*entry)))
                view->plot()->replot();
        }
        if (!written)
            showMessage(
                translated(textFailedText).arg(QString::number(entry->number), fromUtf8(_lastSidecar)),
                failureMessageMs);
    }
}

bool MarkerControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _p_field && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
    {
        // Escape leaves the asked marker without a text, or drops a text typed for the next one.
        endQuestion();
        _p_field->clear();
        _p_field->clearFocus();
        // Returning true ends the handling here, so the field does not see the key press.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void MarkerControl::ask(uint64_t serial)
{
    _askedSerial = serial;
    // Blanks alone count as no text in placeMarker, and endQuestion leaves them in place when no
    // question was open; the new question must start with an empty field.
    _p_field->clear();
    updatePlaceholder();
    _p_field->setFocus(Qt::OtherFocusReason);
}

// May be called without an open question; then only the placeholder is refreshed. The serial is
// tested before it is reset, and reset before updatePlaceholder reads it.
void MarkerControl::endQuestion()
{
    // What the user typed while the field asked belonged to the question; a text typed for the next
    // marker stays.
    if (_askedSerial != 0)
        _p_field->clear();
    _askedSerial = 0;
    updatePlaceholder();
}

void MarkerControl::checkQuestion()
{
    if (_askedSerial != 0 && !_p_loop->markers().find(_askedSerial))
        endQuestion();
}

void MarkerControl::updatePlaceholder()
{
    // The lookup can fail even with a serial set; the field then shows the idle placeholder.
    const MarkerSession::tEntry* asked = _askedSerial != 0 ? _p_loop->markers().find(_askedSerial) : nullptr;
    _p_field->setPlaceholderText(asked ? translated(askingPlaceholder).arg(asked->number)
                                       : translated(idlePlaceholder));
}

void MarkerControl::updateActionTip()
{
    const MarkerSession& session = _p_loop->markers();
    const char* tip = idleActionTip;
    if (session.running())
        tip = session.recording() ? recordingActionTip : viewingActionTip;
    _p_action->setToolTip(translated(tip));
}

// Can be called again at any time: an open question stays open and its placeholder keeps the
// marker's number.
void MarkerControl::retranslate()
{
    _p_action->setText(translated(actionText));
    updateActionTip();
    _p_field->setToolTip(translated(fieldToolTip));
    updatePlaceholder();

    // Wide enough for either placeholder in this language (up to five-digit marker numbers), as the
    // field's frame and margins leave room for text.
    const QFontMetrics metrics(_p_field->font());
    const int text = std::max(metrics.horizontalAdvance(translated(idlePlaceholder)),
                              metrics.horizontalAdvance(translated(askingPlaceholder).arg(88888)));
    const int frame = _p_field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, _p_field);
    const QMargins margins = _p_field->textMargins();
    // A text 150 pixels wide with a frame of 2 and no margins gives 150 + 4 + 12 = 166 pixels.
    _p_field->setFixedWidth(text + 2 * frame + margins.left() + margins.right() + 12);
}

// Marker 7 is labelled "7" without a text and "7: start" with the text "start".
QString MarkerControl::label(const MarkerSession::tEntry& entry)
{
    const QString number = QString::number(entry.number);
    return entry.marker.text.empty() ? number : number + QStringLiteral(": ") + fromUtf8(entry.marker.text);
}

void MarkerControl::showMessage(const QString& text, int milliseconds)
{
    // A new message replaces the one on show, even if its time is not up.
    _p_window->statusBar()->showMessage(text, milliseconds);
}

} // namespace kvrl
