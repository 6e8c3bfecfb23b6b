#pragma once

#include "kvrl_portinfo.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QRadioButton;

namespace kvrl
{

// Lets the user pick one of several candidate device ports: one radio button
// per port label, the first one checked, and an OK button.
class devdialog : public QDialog
{
    Q_OBJECT

public:
    explicit devdialog(const QStringList& labels, QWidget* parent = nullptr);
    ~devdialog() override;

    // Index of the checked port, 0 when none is checked.
    int selectedIndex() const;

    // Asks the user which of the candidate ports to open, in a modal dialog with one labelled button per
    // port; returns its index. The device object's port chooser in the program.
    static int choosePort(const QList<tPortInfo>& candidates, QWidget* parent);

private:
    QList<QRadioButton*> _radioButtons;
};

} // namespace kvrl
