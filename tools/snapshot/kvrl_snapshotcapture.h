// The snapshot program's means of taking pictures: where they go, how many could not be taken, and the
// grabs of windows, modal dialogs and menus the offscreen platform needs.

#ifndef KVRL_SNAPSHOTCAPTURE_H
#define KVRL_SNAPSHOTCAPTURE_H

#include <QPixmap>
#include <QString>

#include <functional>

class QWidget;

namespace kvrl
{
class MainApp;
}

namespace snapshot
{

// The folder the pictures go to, and the pictures that could not be taken or written.
extern QString outputDir;
extern int failures;

// Writes the picture to <outputDir>/<name>.png and prints its path.
void save(const QPixmap& picture, const QString& name);
// Lets the widgets lay themselves out and paint.
void settle();
// The window's picture under a caption strip with its icon and title.
QPixmap withTitleBar(QWidget& window);
// Runs open(), which blocks in a modal loop, and grabs the modal window it shows (or hands it to whileOpen).
void grabModal(const QString& name, const std::function<void()>& open,
               const std::function<void(QWidget*)>& whileOpen = nullptr);
// All menus of the window side by side, each as it drops down, under its own name.
void grabMenus(kvrl::MainApp& window, const QString& name);
// Runs the event loop until done() holds or timeoutMs have passed.
bool waitFor(const std::function<bool()>& done, int timeoutMs);
// Triggers the window's action of that object name.
void trigger(kvrl::MainApp& window, const char* name);

} // namespace snapshot

#endif // KVRL_SNAPSHOTCAPTURE_H
