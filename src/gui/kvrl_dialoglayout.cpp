/*
 * Rebuilds a button row in the platform's order and sizes a dialog to its texts. A dialog using
 * both needs the row done first, since new labels can change the size its layout asks for.
 */
#include "kvrl_dialoglayout.h"

#include "kvrl_messagebox.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace kvrl
{

QDialogButtonBox* placeDialogButtons(QBoxLayout* row, QPushButton* ok, QPushButton* cancel)
{
    // Taking the items out leaves the buttons alone; the spacers go.
    while (QLayoutItem* item = row->takeAt(0))
        delete item;
    auto* box = new QDialogButtonBox(Qt::Horizontal);
    box->setObjectName(QStringLiteral("buttonBox"));
    if (ok)
    {
        ok->setText(standardButtonText(QDialogButtonBox::Ok));
        box->addButton(ok, QDialogButtonBox::AcceptRole);
    }
    if (cancel)
    {
        cancel->setText(standardButtonText(QDialogButtonBox::Cancel));
        box->addButton(cancel, QDialogButtonBox::RejectRole);
    }
    row->addWidget(box);
    return box;
}

void fitDialogSize(QDialog* dialog)
{
    QLayout* layout = dialog->layout();
    if (!layout)
        return;
    // Read first, because the next line sets the minimum to zero.
    const QSize designed = dialog->minimumSize();
    dialog->setMinimumSize(0, 0);
    dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    layout->activate();
    // The width is settled first, as wrapped text can need more height when narrower: designed 300
    // and needed 340 give 340, and the height is asked for 340.
    const int width = std::max(designed.width(), layout->totalMinimumSize().width());
    const int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                   : layout->totalMinimumSize().height();
    dialog->setFixedSize(width, std::max(designed.height(), needed));
}

} // namespace kvrl
