#include "kvrl_dialogprogress.h"
#include "ui_kvrl_dialogprogress.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include <algorithm>

namespace kvrl
{

// Customised window hints: a title bar without close button or system menu.
DialogProgress::DialogProgress(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), _p_ui(new Ui::DlgProgress)
{
    _p_ui->setupUi(this);
    connect(_p_ui->pushButtonOk, &QPushButton::clicked, this, &DialogProgress::accept);
}

DialogProgress::~DialogProgress()
{
    delete _p_ui;
}

void DialogProgress::setText(const QString& text)
{
    _p_ui->displayText->setText(text);
}

QString DialogProgress::text() const
{
    return _p_ui->displayText->text();
}

void DialogProgress::setButtonText(const QString& text)
{
    _p_ui->pushButtonOk->setText(text);
}

QString DialogProgress::buttonText() const
{
    return _p_ui->pushButtonOk->text();
}

void DialogProgress::setProgress(int32_t progress)
{
    _p_ui->progressBar->setValue(std::clamp(progress, 0, 100));
}

void DialogProgress::keyPressEvent(QKeyEvent* event)
{
    // Escape would reject the dialog behind the opener's back.
    if (event->key() == Qt::Key_Escape)
    {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

int DialogProgress::exec()
{
    if (QWidget* parent = parentWidget())
    {
        const QWidget* window = parent->window();
        const QRect frame = window->frameGeometry();
        move(frame.x() + (window->width() - 1) / 2 - (width() - 1) / 2,
             frame.y() + (window->height() - 1) / 2 - (height() - 1) / 2);
    }
    return QDialog::exec();
}

void DialogProgress::accept()
{
    emit onButtonClicked();
}

void DialogProgress::closeEvent(QCloseEvent* event)
{
    // The window has no close button, but a window manager may still offer to close it (Alt+F4). Closing
    // it would end exec() while the operation runs on with nothing left to abort it or report its end.
    event->ignore();
}

} // namespace kvrl
