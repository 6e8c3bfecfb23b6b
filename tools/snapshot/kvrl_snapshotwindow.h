// The snapshot program's pictures of the main window and its dialogs: the window with sample projects
// in its recent-files list, its menus, the settings and sensor scaling dialogs, the message boxes, and
// the logger device's dialogs.

#ifndef KVRL_SNAPSHOTWINDOW_H
#define KVRL_SNAPSHOTWINDOW_H

#include <QString>
#include <QStringList>

namespace snapshot
{

// The window, its menus, the settings dialog (each tab, also with the channels only), the sensor
// scaling dialog with and without a device, the about box and a question, in one language.
void renderLanguage(const QString& language, const QStringList& projects);
// The logger device's dialogs: logging control, device data and the download's progress window.
void renderLoggerDialogs(const QString& language);

} // namespace snapshot

#endif // KVRL_SNAPSHOTWINDOW_H
