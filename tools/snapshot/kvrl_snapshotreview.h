// The snapshot program's pictures of the review window, of recordings it makes for them.

#ifndef KVRL_SNAPSHOTREVIEW_H
#define KVRL_SNAPSHOTREVIEW_H

#include <QString>

namespace snapshot
{

// The review window of a recording: the whole of it with two cursors, a zoom down to single samples,
// each side panel, the export's choices, and a recording cut short with its bar.
void renderReview(const QString& language, const QString& workDir);

} // namespace snapshot

#endif // KVRL_SNAPSHOTREVIEW_H
