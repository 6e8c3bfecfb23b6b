#include "kvrl_messagebox.h"

#include <QAbstractButton>
#include <QCoreApplication>

namespace kvrl
{

QMessageBox::StandardButton showMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                           QMessageBox::StandardButtons buttons, QWidget* parent)
{
    if (buttons == QMessageBox::NoButton)
        buttons = QMessageBox::Ok;

    QMessageBox box(icon, title, text, buttons, parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    // Qt's own labels follow the Qt catalogue, which the program does not ship.
    if (QAbstractButton* yes = box.button(QMessageBox::Yes))
        yes->setText(QCoreApplication::translate("QObject", "Ja"));
    if (QAbstractButton* no = box.button(QMessageBox::No))
        no->setText(QCoreApplication::translate("QObject", "Nein"));
    if (QAbstractButton* cancel = box.button(QMessageBox::Cancel))
        cancel->setText(QCoreApplication::translate("QObject", "Abbrechen"));

    box.exec();
    return box.standardButton(box.clickedButton());
}

} // namespace kvrl
