// The sample projects the snapshot program shows: the two in the recent-files list, the live one and
// those of the channel views.

#ifndef KVRL_SNAPSHOTPROJECTS_H
#define KVRL_SNAPSHOTPROJECTS_H

#include "kvrl_configuration.h"
#include "kvrl_smartptr.h"

namespace snapshot
{

// Four named channels with units at 2000 Hz, the third amplified, the first scaled.
kvrl::SmartPtr<kvrl::Configuration> sampleConfiguration(const char* name);
// All eight channels at the top rate, over a short time window so that the traces show their shape.
kvrl::SmartPtr<kvrl::Configuration> liveConfiguration();
// The first `channels` channels active, named as users name them (the first one long), over the given
// time line.
kvrl::SmartPtr<kvrl::Configuration> viewsConfiguration(int channels, float timeLine);

} // namespace snapshot

#endif // KVRL_SNAPSHOTPROJECTS_H
