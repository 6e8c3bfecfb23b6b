#include "kvrl_devdialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kvrl
{

devdialog::devdialog(const QStringList& labels, QWidget* parent) : QDialog(parent)
{
    QGridLayout* grid = new QGridLayout(this);

    QGroupBox* group = new QGroupBox(tr("Select Device"), this);
    group->setObjectName(QStringLiteral("groupBoxDevices"));
    QVBoxLayout* column = new QVBoxLayout(group);
    for (const QString& label : labels)
    {
        // Sharing the group box as parent makes the buttons exclude one another.
        QRadioButton* button = new QRadioButton(label, group);
        column->addWidget(button);
        _radioButtons.append(button);
    }
    if (!_radioButtons.isEmpty())
        _radioButtons.first()->setChecked(true);
    grid->addWidget(group, 0, 0);

    QPushButton* ok = new QPushButton(tr("&ok"), this);
    ok->setObjectName(QStringLiteral("pushButtonOk"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    QDialogButtonBox* buttons = new QDialogButtonBox(Qt::Vertical, this);
    buttons->addButton(ok, QDialogButtonBox::ActionRole);
    grid->addWidget(buttons, 0, 1);

    setWindowTitle(tr("zelquarin"));
}

devdialog::~devdialog() = default;

int devdialog::choosePort(const QList<tPortInfo>& candidates, QWidget* parent)
{
    QStringList labels;
    for (const tPortInfo& port : candidates)
    {
        QString label = port.manufacturer + QStringLiteral("(") + port.description + QStringLiteral(",") +
                        port.description + QStringLiteral(",") + QChar(u'\r') + QStringLiteral(")") +
                        QStringLiteral(" at ") + port.portName;
        if (port.busy)
            label += QStringLiteral(" busy");
        labels.append(label);
    }
    devdialog dialog(labels, parent);
    dialog.exec();
    return dialog.selectedIndex();
}

int devdialog::selectedIndex() const
{
    // The result ignores how the dialog was closed: dismissing it still yields the checked port.
    int selected = 0;
    for (int i = 0; i < _radioButtons.size(); ++i)
    {
        if (_radioButtons.at(i)->isChecked())
            selected = i;
    }
    return selected;
}

} // namespace kvrl
