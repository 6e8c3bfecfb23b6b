// The snapshot program's pictures of the channel views: the window with 1, 4 and 8 channels over
// several time lines, and the window acquiring live from a virtual device.

#ifndef KVRL_SNAPSHOTVIEWS_H
#define KVRL_SNAPSHOTVIEWS_H

#include <QString>

namespace snapshot
{

// The window with the channel views of each combination of channel count and time line.
void renderChannelViews(const QString& language, const QString& workDir);
// The window connected to a virtual device, acquiring and recording with markers.
void renderLive(const QString& language, const QString& project);

} // namespace snapshot

#endif // KVRL_SNAPSHOTVIEWS_H
