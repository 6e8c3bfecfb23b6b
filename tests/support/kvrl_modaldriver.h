#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace kvrl
{
namespace test
{

// Handles modal windows from a timer, so a test never waits on a modal loop. Each modal window that
// opens takes the next queued handler; a window that opens with no handler queued is counted as
// unexpected and closed. A handler that leaves its window open gets it closed as well.
class ModalDriver : public QObject
{
public:
    struct tMessageBox
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QStringList buttonTexts;
        Qt::WindowFlags flags;
    };

    ModalDriver();
    ~ModalDriver() override;

    // Runs handler on the next modal window.
    void onNext(std::function<void(QWidget* modal)> handler);
    // The next modal window is one of the class given (its meta-object name, such as "QDialog") that stays
    // open while the test works on it (a dialog that runs further windows, a progress window): it is left
    // alone from then on, also when it is the active modal window again after a window above it closed.
    // The handler, if any, runs on it first. A window of another class counts as unexpected and is closed.
    void letStay(const char* className, std::function<void(QWidget* modal)> handler = nullptr);
    // The next modal window must be a message box: records it and presses the given button.
    void answer(QMessageBox::StandardButton button);
    // The next modal window must be a message box: records it and presses Escape.
    void answerWithEscape();

    // Message boxes answered so far, oldest first.
    const QList<tMessageBox>& boxes() const { return _boxes; }
    int pending() const { return _handlers.size(); }
    int unexpected() const { return _unexpected; }
    void reset();

private:
    void poll();
    void recordBox(QWidget* modal, std::function<void(QMessageBox*)> press);

    QTimer _timer;
    QQueue<std::function<void(QWidget*)>> _handlers;
    QList<tMessageBox> _boxes;
    QPointer<QWidget> _handled;
    QList<QPointer<QWidget>> _staying;
    int _unexpected = 0;
};

} // namespace test
} // namespace kvrl
