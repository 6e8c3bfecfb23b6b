/*
 * Runs a modal QMessageBox and maps standard buttons to the program's own words, through one
 * lookup that message boxes and dialogs share.
 */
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

    // Qt's own labels follow Qt's catalogue, which may be missing; the program's own are always there.
    for (QMessageBox::StandardButton standard : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
        if (QAbstractButton* button = box.button(standard))
            button->setText(standardButtonText(static_cast<QDialogButtonBox::StandardButton>(standard)));

    // exec() runs its own event loop until the box closes, so timers and signals are still served
    // while the caller waits here.
    box.exec();
    return box.standardButton(box.clickedButton());
}

QString standardButtonText(QDialogButtonBox::StandardButton button)
{
    // Both Qt enums give a standard button the same number, which is why showMessageBox() can cast
    // its values for this switch.
    switch (button)
    {
    case QDialogButtonBox::Ok:
        return QStringLiteral("OK");
    case QDialogButtonBox::Cancel:
        return QCoreApplication::translate("QObject", "Abbrechen");
    case QDialogButtonBox::Yes:
        return QCoreApplication::translate("QObject", "Ja");
    case QDialogButtonBox::No:
        return QCoreApplication::translate("QObject", "Nein");
    default:
        // A null string means there is no text of our own; a caller should then keep the button's
        // label.
        return QString();
    }
}

} // namespace kvrl
