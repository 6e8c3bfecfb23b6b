/*
 * Lays out widgets like words in a text, each at its size hint, starting a new row when the next
 * one would cross the right edge. arrange serves both as a dry run for heightForWidth and, from
 * setGeometry, to place the items. The list owns its items until takeAt hands one to the caller.
 */
#include "kvrl_flowlayout.h"

#include <QWidget>

#include <algorithm>

namespace kvrl
{

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent)
{
    setSpacing(spacing);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    _items.append(item);
}

int FlowLayout::count() const
{
    return _items.size();
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // value gives null for an index out of range, which ends Qt's loops over a layout.
    return _items.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= _items.size())
        return nullptr;
    return _items.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item; the height then follows from heightForWidth.
    QSize size;
    for (const QLayoutItem* item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // All items in one row.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : _items)
    {
        if (item->isEmpty())
            continue;
        width += (width > 0 ? spacing() : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    // The height is passed on only if it differs, as setting it causes another layout pass.
    const int height = arrange(rect, true);
    // The rows this width needs become the owner's minimum height, so that layouts which do not ask
    // for the height at a given width (a main window's) still leave room for every row.
    if (QWidget* owner = parentWidget())
        if (owner->minimumHeight() != height)
            owner->setMinimumHeight(height);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : _items)
    {
        // Hidden widgets take neither room nor spacing.
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint();
        // QRect's right() is x + width - 1, hence the + 1: in a width of 100, items of 60 and 40
        // without spacing share a row. An item wider than the area stays first in its row instead
        // of leaving an empty one above.
        if (x > area.x() && x + size.width() > area.right() + 1)
        {
            x = area.x();
            y += rowHeight + spacing();
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + spacing();
        rowHeight = std::max(rowHeight, size.height());
    }
    // y already contains the top margin, so only the bottom one is added.
    return y + rowHeight - rect.y() + contentsMargins().bottom();
}

} // namespace kvrl
