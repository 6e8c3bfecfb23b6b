#pragma once

#include <QDialogButtonBox>

class QBoxLayout;
class QDialog;
class QPushButton;

namespace kvrl
{

// Moves a dialog's OK and Cancel buttons (either may be null) out of their row into a button box that
// orders them as the platform does, labels them with the program's standard texts (standardButtonText)
// and replaces whatever else the row held (spacers). The buttons keep their names and connections.
// Returns the box.
QDialogButtonBox* placeDialogButtons(QBoxLayout* row, QPushButton* ok, QPushButton* cancel);

// Fixes a dialog that its form gives a fixed size to that size or, where the texts of the current
// language need more room, to the size its layout asks for: every text stays whole, in any language.
void fitDialogSize(QDialog* dialog);

} // namespace kvrl
