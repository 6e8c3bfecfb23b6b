/*
 * Polls for the active modal window every 10 ms and hands each new one to the next queued handler.
 * Timers also fire inside nested modal loops, so this works while the test itself is blocked in
 * exec(). A window still active at the poll after its handler is closed, unless letStay() has
 * exempted it.
 */
#include "kvrl_modaldriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>

namespace kvrl
{
namespace test
{

ModalDriver::ModalDriver()
{
    _timer.setInterval(10);
    connect(&_timer, &QTimer::timeout, this, &ModalDriver::poll);
    _timer.start();
}

ModalDriver::~ModalDriver() = default;

void ModalDriver::onNext(std::function<void(QWidget*)> handler)
{
    _handlers.enqueue(std::move(handler));
}

void ModalDriver::letStay(const char* className, std::function<void(QWidget*)> handler)
{
    onNext(
        [this, className, handler](QWidget* modal)
        {
            if (!modal->inherits(className))
            {
                ++_unexpected;
                return;
            }
            // Exempted before the handler runs, as the handler may start a loop in which poll()
            // runs again. Without the entry, the window would also take another handler on
            // becoming active again after a window above it.
            _staying.append(modal);
            if (handler)
                handler(modal);
        });
}

void ModalDriver::answer(QMessageBox::StandardButton button)
{
    onNext(
        [this, button](QWidget* modal)
        {
            recordBox(modal,
                      [button](QMessageBox* box)
                      {
                          // A box without this button is not pressed at all; the next poll closes
                          // it.
                          if (QAbstractButton* pressed = box->button(button))
                              pressed->click();
                      });
        });
}

void ModalDriver::answerWithEscape()
{
    onNext([this](QWidget* modal)
           { recordBox(modal, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }); });
}

void ModalDriver::reset()
{
    _handlers.clear();
    _boxes.clear();
    _staying.clear();
    _unexpected = 0;
}

void ModalDriver::recordBox(QWidget* modal, std::function<void(QMessageBox*)> press)
{
    QMessageBox* box = qobject_cast<QMessageBox*>(modal);
    if (!box)
    {
        ++_unexpected;
        return;
    }
    tMessageBox seen;
    seen.icon = box->icon();
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.buttons = box->standardButtons();
    // Texts are kept in the order buttons() gives, custom buttons included, which
    // standardButtons() does not cover.
    for (QAbstractButton* button : box->buttons())
        seen.buttonTexts.append(button->text());
    seen.flags = box->windowFlags();
    _boxes.append(seen);
    press(box);
}

void ModalDriver::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || _staying.contains(modal))
        return;

    if (modal == _handled)
    {
        // The handler left its window open: close it so the test goes on.
        if (QDialog* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        return;
    }
    // Set before the handler is called and also when none is queued, so the next poll closes a
    // window nobody handled. As a QPointer it turns null when the window is destroyed, so a new
    // window at the same address is not mistaken for it.
    _handled = modal;

    if (_handlers.isEmpty())
    {
        ++_unexpected;
        return;
    }
    // Removed from the queue before the call, so a window opened by the handler gets the handler
    // after it.
    std::function<void(QWidget*)> handler = _handlers.dequeue();
    handler(modal);
}

} // namespace test
} // namespace kvrl
