#pragma once

#include "kvrl_sessionmodel.h"

#include <QList>

#include <vector>

namespace kvrl::test
{

class Session;

// One thing a user does. weight says how likely the step is now (0: the user cannot do it now, by the
// session's model); run does it, waits until the window has settled and brings the model up to date.
struct tSessionStep
{
    const char* name;
    int (*weight)(Session& session);
    void (*run)(Session& session);
};

// The steps on projects, settings, language, sensor scaling and restarts (kvrl_sessionprojectsteps.cpp).
std::vector<tSessionStep> projectSteps();
// The steps on acquisition, recording, the logger and the device's plug (kvrl_sessiondevicesteps.cpp).
std::vector<tSessionStep> deviceSteps();

// What the dialogs that ran did to the project and the device, whichever step opened them: a take-over
// changes the project, a download is checked, an unexpected window is a finding.
void applyEvents(Session& session, const QList<tSessionEvent>& events);
// The text of a message box among the events that equals the program's text; null if none.
const tSessionEvent* findBox(const QList<tSessionEvent>& events, const char* context, const char* source);
// Stops acquisition when the window acquires, and checks what was recorded.
void stopAcquisition(Session& session);

} // namespace kvrl::test
