#include "kvrl_mainapp.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>

namespace kvrl
{

MainApp::MainApp(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainAppClass"));
    resize(872, 800);
    setMinimumSize(400, 300);
    setWindowIcon(QIcon(QStringLiteral(":/MainApp/pix/mainframe.png")));

    _p_menuFile = menuBar()->addMenu(QString());
    _p_menuFile->setObjectName(QStringLiteral("menuDatei"));
    _p_actionQuit = _p_menuFile->addAction(QString());
    _p_actionQuit->setObjectName(QStringLiteral("actionQuit"));
    _p_actionQuit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    connect(_p_actionQuit, &QAction::triggered, this, &MainApp::onActionQuit);

    retranslate();
}

MainApp::~MainApp() = default;

void MainApp::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QMainWindow::changeEvent(event);
}

void MainApp::onActionQuit()
{
    close();
}

void MainApp::retranslate()
{
    setWindowTitle(QStringLiteral("Kavrel"));
    _p_menuFile->setTitle(tr("Datei"));
    _p_actionQuit->setText(tr("Beenden"));
}

} // namespace kvrl
