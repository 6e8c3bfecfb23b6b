#pragma once

#include <QDialogButtonBox>
#include <QMessageBox>

class QString;
class QWidget;

namespace kvrl
{

// Shows a modal message box and returns the button the user pressed (NoButton when the box was closed
// some other way). Every window of the program reports to the user through this one function, so all
// boxes look alike: fixed size, and Yes, No and Cancel labelled in the current language. With no buttons
// given the box offers OK.
QMessageBox::StandardButton showMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                           QMessageBox::StandardButtons buttons, QWidget* parent);

// The program's text for a standard button (OK, Cancel, Yes, No) in the current language; empty for
// other buttons. Message boxes and dialogs label their buttons alike with it.
QString standardButtonText(QDialogButtonBox::StandardButton button);

} // namespace kvrl
