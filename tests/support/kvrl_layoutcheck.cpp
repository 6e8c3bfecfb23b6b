/*
 * Measures the laid-out widgets of a window and reports texts that do not fit, as readable lines;
 * an empty list means no fault was found. One entry point walks all child widgets and picks a
 * check by widget type. The other redraws each visible plot, recomputes where its tick labels lie
 * and tests them for overlap and clipping, first within a view and then between views. The helpers
 * only append to the caller's list, so one run gathers all faults instead of stopping at the
 * first. Sizes are read as they stand, so the window must have its final layout before the call.
 */
#include "kvrl_layoutcheck.h"

#include "kvrl_scopeplot.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

namespace kvrl
{
namespace test
{

namespace
{

// Gives class, object name and text, such as QLabel title "Start", so that a fault can be traced
// to its widget.
QString describe(const QWidget* widget, const QString& text)
{
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName() +
           QStringLiteral(" \"") + text + QStringLiteral("\"");
}

QString size(int width, int height)
{
    return QString::number(width) + QLatin1Char('x') + QString::number(height);
}

// The widest line of a text as the widget's font draws it, without mnemonic marks.
int textWidth(const QWidget* widget, QString text)
{
    // Removes each ampersand that no other one follows: "&File" becomes "File", and "A && B" keeps
    // one and becomes "A & B", as it is drawn.
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, widget->fontMetrics().horizontalAdvance(line));
    return widest;
}

void checkLabel(const QLabel* label, QStringList& faults)
{
    if (label->text().isEmpty())
        return;
    if (label->wordWrap())
    {
        // A wrapped label can trade width for height, so only the height it needs at its present
        // width counts.
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height())
            faults << describe(label, label->text()) + QStringLiteral(" needs ") + QString::number(needed) +
                          QStringLiteral(" px height, has ") + QString::number(label->height());
        return;
    }
    // Without wrapping the text cannot adapt, so both dimensions of the size hint must fit.
    const QSize needed = label->sizeHint();
    if (needed.width() > label->width() || needed.height() > label->height())
        faults << describe(label, label->text()) + QStringLiteral(" needs ") +
                      size(needed.width(), needed.height()) + QStringLiteral(", has ") +
                      size(label->width(), label->height());
}

void checkButton(const QAbstractButton* button, QStringList& faults)
{
    if (button->text().isEmpty())
        return;
    int needed = 0;
    // These are measured by their size hint because the indicator takes room beside the text.
    if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button))
    {
        // Indicator, spacing and text, as the style (and a style sheet) lays them out.
        needed = button->sizeHint().width();
    }
    else
    {
        // Text, margin and frame, as QStyle sizes a button's contents (without its minimum width).
        const QStyle* style = button->style();
        // The size hint would include the style's minimum width and report short texts that do
        // fit, so the parts are added up here. With a text of 50, a margin of 6 and a frame of 2
        // the button needs 50 + 6 + 2 * 2 = 60 pixels.
        needed = textWidth(button, button->text()) +
                 style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        // An icon stands beside the text and takes its width plus a gap of 4 pixels.
        if (!button->icon().isNull())
            needed += button->iconSize().width() + 4;
    }
    if (needed > button->width())
        faults << describe(button, button->text()) + QStringLiteral(" needs ") + QString::number(needed) +
                      QStringLiteral(" px width, has ") + QString::number(button->width());
}

void checkGroupBox(const QGroupBox* group, QStringList& faults)
{
    if (group->title().isEmpty())
        return;
    int needed = textWidth(group, group->title()) + 12;
    // A checkable group draws an indicator before its title, which takes room from the text.
    if (group->isCheckable())
        needed += group->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, group) +
                  group->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, group);
    if (needed > group->width())
        faults << describe(group, group->title()) + QStringLiteral(" needs ") + QString::number(needed) +
                      QStringLiteral(" px width, has ") + QString::number(group->width());
}

void checkTabBar(const QTabBar* tabs, QStringList& faults)
{
    // Each tab is measured on its own, as one narrow tab can cut its text while the bar as a whole
    // is wide enough.
    for (int i = 0; i < tabs->count(); ++i)
    {
        // Text and the padding the style adds around it.
        const int needed = textWidth(tabs, tabs->tabText(i)) +
                           tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
        if (tabs->tabRect(i).width() < needed)
            faults << describe(tabs, tabs->tabText(i)) + QStringLiteral(" tab is ") +
                          QString::number(tabs->tabRect(i).width()) + QStringLiteral(" px wide");
    }
}

// An empty field's placeholder must fit (a typed text scrolls, as fields do).
void checkLineEdit(const QLineEdit* edit, QStringList& faults)
{
    // A field that holds text does not show its placeholder, so there is nothing to measure.
    if (!edit->text().isEmpty() || edit->placeholderText().isEmpty())
        return;
    // The text room as QLineEdit paints it: the style's contents rectangle less the text margins and
    // the field's own 2 pixels on either side.
    QStyleOptionFrame option;
    // Takes over the widget's state, font and palette; the rectangle and the frame width are set
    // separately because the style derives the contents rectangle from them.
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    // The 4 is the 2 pixels on both sides: contents 100 wide with no text margins leave 96 for the
    // placeholder.
    const int room = contents.width() - margins.left() - margins.right() - 4;
    const int needed = textWidth(edit, edit->placeholderText());
    if (needed > room)
        faults << describe(edit, edit->placeholderText()) + QStringLiteral(" needs ") +
                      QString::number(needed) + QStringLiteral(" px width, has ") + QString::number(room);
}

void checkTextView(const QTextEdit* view, QStringList& faults)
{
    // The scroll bar's range is zero while the whole document fits into the view, so a maximum
    // above zero means that some lines are hidden.
    if (view->verticalScrollBar()->maximum() > 0)
        faults << describe(view, view->toPlainText().left(40)) + QStringLiteral(" needs a scroll bar");
}

// A widget that sticks out of its parent is cut off there (a scroll area's contents excepted).
void checkInsideParent(const QWidget* widget, QStringList& faults)
{
    const QWidget* parent = widget->parentWidget();
    // A window of its own is not clipped by its parent, even when it has one.
    if (!parent || widget->isWindow())
        return;
    // The first test covers widgets inside the viewport, whose parent is the scroll area; the
    // second covers the viewport and other direct children. A parent without a parent of its own
    // is fine, as qobject_cast gives null for null.
    if (qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) ||
        qobject_cast<const QAbstractScrollArea*>(parent))
        return;
    // The geometry is in the parent's coordinates, so it can be compared directly with the
    // parent's own rectangle, which starts at 0,0.
    if (!parent->rect().contains(widget->geometry()))
        faults << describe(widget, QString()) + QStringLiteral(" at ") +
                      size(widget->geometry().width(), widget->geometry().height()) + QLatin1Char('+') +
                      QString::number(widget->x()) + QLatin1Char('+') + QString::number(widget->y()) +
                      QStringLiteral(" sticks out of ") + describe(parent, QString()) + QStringLiteral(" ") +
                      size(parent->width(), parent->height());
}

struct tTickLabel
{
    // tickLabels() fills this in the plot's coordinates; axisLabelFaults() moves it to the
    // window's before views are compared.
    QRect rect; // in the window's coordinates
    QString text;
    // The view that draws the label, which tells pairs within one view from pairs across two.
    const QWidget* view;
};

// The tick labels an axis draws, in the plot's coordinates, placed as QCustomPlot places them: beside
// the axis behind the outer tick length and the label padding, centred on the tick.
QList<tTickLabel> tickLabels(const ScopePlot* plot, const QCPAxis* axis)
{
    QList<tTickLabel> labels;
    const QFontMetrics metrics(axis->tickLabelFont());
    const QRect area = plot->axisRect()->rect();
    const int distance = std::max(axis->tickLengthOut(), 0) + axis->tickLabelPadding();
    const QVector<double> ticks = axis->tickVector();
    const QVector<QString> texts = axis->tickVectorLabels();
    for (int i = 0; i < ticks.size() && i < texts.size(); ++i)
    {
        // The tick vector can hold ticks just outside the visible range, and those are not drawn.
        if (!axis->range().contains(ticks[i]))
            continue;
        const int pixel = qRound(axis->coordToPixel(ticks[i]));
        // The empty rectangle with TextDontClip yields the natural size of the text, line breaks
        // included.
        const QRect bounds = metrics.boundingRect(QRect(0, 0, 0, 0), Qt::TextDontClip, texts[i]);
        QRect rect(QPoint(0, 0), bounds.size());
        if (axis->axisType() == QCPAxis::atLeft)
        {
            // QRect's right edge is its last pixel, hence the 1: with the area starting at 60 and
            // a distance of 8 the label ends at 51, leaving pixels 52 to 59 free.
            rect.moveRight(area.left() - 1 - distance);
            rect.moveTop(pixel - bounds.height() / 2);
        }
        else
        {
            // Any axis other than the left one is placed as a bottom axis, with its labels below
            // the plot area.
            rect.moveLeft(pixel - bounds.width() / 2);
            rect.moveTop(area.bottom() + 1 + distance);
        }
        labels.append({rect, texts[i], plot});
    }
    return labels;
}

QString place(const tTickLabel& label)
{
    // Written as width x height + x + y, such as 30x12+5+40; a label beyond the left or top edge
    // shows a negative number after the plus.
    return QStringLiteral("\"") + label.text + QStringLiteral("\" at ") +
           size(label.rect.width(), label.rect.height()) + QLatin1Char('+') +
           QString::number(label.rect.x()) + QLatin1Char('+') + QString::number(label.rect.y());
}

void checkOverlaps(const QList<tTickLabel>& labels, const QString& what, QStringList& faults)
{
    // Starting j behind i visits each pair once and never compares a label with itself. Rectangles
    // must share a pixel to count: one ending at 9 and one starting at 10 do not.
    for (int i = 0; i < labels.size(); ++i)
        for (int j = i + 1; j < labels.size(); ++j)
            if (labels[i].rect.intersects(labels[j].rect))
                faults << what + QStringLiteral(": ") + place(labels[i]) + QStringLiteral(" touches ") +
                              place(labels[j]);
}

} // namespace

QStringList clippedTexts(QWidget* window)
{
    QStringList faults;
    const QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (const QWidget* widget : widgets)
    {
        // isVisibleTo() asks whether a widget would show along with the window, so the window
        // itself need not be on screen. Widgets belonging to another window, such as a child
        // dialog, are left out.
        if (!widget->isVisibleTo(window) || widget->window() != window)
            continue;
        checkInsideParent(widget, faults);
        // A tool button is also a QAbstractButton, so it must be tested before the general button
        // branch, which would report the undrawn text of icon-only buttons.
        if (const auto* tool = qobject_cast<const QToolButton*>(widget))
        {
            // Tool bar buttons show their icon; their text is the tool tip.
            if (tool->toolButtonStyle() != Qt::ToolButtonIconOnly)
                checkButton(tool, faults);
        }
        else if (const auto* label = qobject_cast<const QLabel*>(widget))
            checkLabel(label, faults);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            checkButton(button, faults);
        else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            checkGroupBox(group, faults);
        else if (const auto* tabs = qobject_cast<const QTabBar*>(widget))
            checkTabBar(tabs, faults);
        else if (const auto* view = qobject_cast<const QTextEdit*>(widget))
            checkTextView(view, faults);
        else if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            checkLineEdit(edit, faults);
    }
    return faults;
}

QStringList axisLabelFaults(QWidget* window)
{
    QStringList faults;
    QList<tTickLabel> valueLabels;
    QList<ScopePlot*> plots = window->findChildren<ScopePlot*>();
    // findChildren() does not return the window itself, so a plot passed in directly is added by
    // hand.
    if (auto* self = qobject_cast<ScopePlot*>(window))
        plots.prepend(self);
    for (ScopePlot* plot : plots)
    {
        if (!plot->isVisibleTo(window))
            continue;
        // Ticks, label texts and the axis rectangle are worked out during a replot; without it the
        // check would measure an earlier size or range.
        plot->replot();
        const QString name = QStringLiteral("view \"") + plot->name() + QStringLiteral("\"");

        QList<tTickLabel> values = tickLabels(plot, plot->yAxis);
        // A hidden time axis gives an empty list, so the overlap and clipping checks below pass
        // over it.
        QList<tTickLabel> times =
            plot->timeAxisVisible() ? tickLabels(plot, plot->xAxis) : QList<tTickLabel>();
        if (values.isEmpty())
            faults << name + QStringLiteral(": no value label");
        // A single time label shows a position but no scale, so at least two are required.
        if (plot->timeAxisVisible() && times.size() < 2)
            faults << name + QStringLiteral(": fewer than two time labels");
        checkOverlaps(values, name + QStringLiteral(" value axis"), faults);
        checkOverlaps(times, name + QStringLiteral(" time axis"), faults);
        for (const QList<tTickLabel>* axis : {&values, &times})
            for (const tTickLabel& label : *axis)
                if (!plot->rect().contains(label.rect))
                    faults << name + QStringLiteral(": label ") + place(label) +
                                  QStringLiteral(" is cut off by the view ") +
                                  size(plot->width(), plot->height());

        // The value axis label is drawn turned by 90 degrees, so the length of each line runs
        // along the plot's height.
        const QFontMetrics metrics(plot->yAxis->labelFont());
        for (const QString& line : plot->yAxis->label().split(QLatin1Char('\n')))
            if (metrics.horizontalAdvance(line) > plot->axisRect()->height())
                faults << name + QStringLiteral(": axis label line \"") + line +
                              QStringLiteral("\" is longer than the plot is high (") +
                              QString::number(plot->axisRect()->height()) + QStringLiteral(" px)");

        // Each plot counts from its own corner, so labels of two views can only be compared after
        // moving them to window coordinates. This has to follow the checks above, which need plot
        // coordinates.
        const QPoint offset = plot->mapTo(window, QPoint(0, 0));
        for (tTickLabel& label : values)
        {
            label.rect.translate(offset);
            valueLabels.append(label);
        }
    }
    // Labels of different views must not touch either (one view's top label and the next view's bottom
    // label once merged).
    for (int i = 0; i < valueLabels.size(); ++i)
        for (int j = i + 1; j < valueLabels.size(); ++j)
            if (valueLabels[i].view != valueLabels[j].view &&
                valueLabels[i].rect.intersects(valueLabels[j].rect))
                faults << QStringLiteral("value labels of two views: ") + place(valueLabels[i]) +
                              QStringLiteral(" touches ") + place(valueLabels[j]);
    return faults;
}

} // namespace test
} // namespace kvrl
