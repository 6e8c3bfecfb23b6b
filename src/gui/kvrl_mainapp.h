#pragma once

#include <QMainWindow>

class QAction;

namespace kvrl
{

// The program's only top-level window.
class MainApp : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainApp(QWidget* parent = nullptr);
    ~MainApp() override;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void onActionQuit();

private:
    void retranslate();

    QMenu* _p_menuFile = nullptr;
    QAction* _p_actionQuit = nullptr;
};

} // namespace kvrl
