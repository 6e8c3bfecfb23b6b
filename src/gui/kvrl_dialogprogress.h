#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class QCloseEvent;
class QKeyEvent;

namespace Ui
{
class DlgProgress;
}

namespace kvrl
{

// A modal window with a message, a percentage bar and one button, shown while a long device operation
// runs. It never closes itself and the user cannot close it: the button only reports the click, and the
// opener decides whether that means abort or close. The opener ends the window by destroying it, which
// also ends exec().
class DialogProgress : public QDialog
{
    Q_OBJECT

public:
    explicit DialogProgress(QWidget* parent);
    ~DialogProgress() override;

    void setText(const QString& text);
    QString text() const;
    void setButtonText(const QString& text);
    QString buttonText() const;
    // Shows the value, limited to 0..100.
    void setProgress(int32_t progress);

    // Centred on the opener's window.
    int exec() override;

signals:
    void onButtonClicked();

public slots:
    // The button: reports the click and leaves the window open.
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Ui::DlgProgress* _p_ui;
};

} // namespace kvrl
