#pragma once

#include "kvrl_sessionmodel.h"

#include <QString>

namespace kvrl::test
{

class Session;

// The invariants a session checks after every step: no window left open, the window shows what the model
// expects (project, file name, recent files, language, views, acquisition, the entries offered), the device
// follows the open project and streams exactly while the window acquires, frames keep arriving while it
// acquires, and the log holds no sign of corrupted data. A difference is a finding; the model then takes
// the window's state, so that one fault is reported once.
void checkWindow(Session& session);
// The virtual device's converter set-up equals the window's configuration (rate, channels, gains).
bool checkDeviceFollows(Session& session, const QString& when);
// While the window acquires, its views and its recorder grow.
void checkFramesFlow(Session& session);
// A recording that was closed: the file tool verifies it, its header is the set-up it was recorded with,
// and every frame is the device's for its index.
void checkRecording(Session& session, const tExpectedRecording& recording);
// A download: whole when it completed, its header the logger's layout, every frame the logger's.
void checkDownload(Session& session, const QString& path, const tSessionEvent& ended);
// A project file that was saved reads back as the session saved it.
void checkSavedProject(Session& session, const QString& path);

} // namespace kvrl::test
