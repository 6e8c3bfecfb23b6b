// What the dialogs of a step did, whichever step opened them.

#include "kvrl_sessionsteps.h"

#include "kvrl_session.h"
#include "kvrl_sessionchecks.h"

#include "kvrl_datastorage.h"

#include <QAction>

namespace kvrl::test
{

namespace
{

struct tLayout
{
    uint32_t rate = 0;
    std::vector<unsigned> channels;
    std::vector<uint32_t> gains;

    bool operator==(const tLayout& other) const
    {
        return rate == other.rate && channels == other.channels && gains == other.gains;
    }
};

tLayout layoutOf(const tSetUp& setUp)
{
    tLayout layout;
    layout.rate = setUp.rate;
    layout.channels = setUp.activeNumbers();
    for (unsigned channel : layout.channels)
        layout.gains.push_back(static_cast<uint32_t>(setUp.channel(channel).gain));
    return layout;
}

// The set-up the device data dialog offers is the one the logger logged with, changed by the take-overs
// accepted since the device object last read it (a download reads it again, so any later part of them).
void checkOfferedSetUp(Session& session, const tSessionEvent& opened)
{
    if (!opened.offeredValid)
        return;
    const tLoggedData& logged = opened.logged;
    tSetUp device = tSetUp::defaults();
    device.rate = logged.rate;
    for (Configuration::tChannel& channel : device.channels)
        channel.active = false;
    for (size_t k = 0; k < logged.channels.size(); ++k)
    {
        device.channel(logged.channels[k]).active = true;
        device.channel(logged.channels[k]).gain = static_cast<float>(logged.gains[k]);
    }
    const tLayout offered = layoutOf(opened.offered);
    const std::vector<tSettingsEdit>& edits = session.model().takeOverEdits;
    for (size_t from = 0; from <= edits.size(); ++from)
    {
        tSetUp edited = device;
        for (size_t k = from; k < edits.size(); ++k)
            edits[k].applyTo(edited);
        if (layoutOf(edited) == offered)
            return;
    }
    session.finding(QStringLiteral("the device data dialog offers %1 as the logger's set-up; it logged %2")
                        .arg(opened.offered.describe(), device.describe()));
}

} // namespace

const tSessionEvent* findBox(const QList<tSessionEvent>& events, const char* context, const char* source)
{
    const QString text = Session::text(context, source);
    for (const tSessionEvent& event : events)
    {
        if (event.kind == tSessionEvent::Box && event.text == text)
            return &event;
    }
    return nullptr;
}

void applyEvents(Session& session, const QList<tSessionEvent>& events)
{
    SessionModel& model = session.model();
    bool inDeviceData = false;
    bool taken = false;
    tSetUp takenOver;
    bool downloaded = false; // a download ran in the device data dialog since it opened or the last take-over
    QString chosen;
    for (const tSessionEvent& event : events)
    {
        switch (event.kind)
        {
        case tSessionEvent::Unexpected:
            session.finding(QStringLiteral("an unexpected window opened: ") + event.text);
            break;
        case tSessionEvent::Problem:
            session.finding(event.text);
            break;
        case tSessionEvent::DeviceData:
            if (!event.accepted)
            {
                inDeviceData = true;
                taken = false;
                downloaded = false;
                takenOver = event.offered;
                checkOfferedSetUp(session, event);
            }
            else if (inDeviceData)
            {
                inDeviceData = false;
                // The device's channels and rate; the project keeps its name, directory and time line.
                if (taken)
                {
                    takenOver.name = model.project.name;
                    takenOver.dir = model.project.dir;
                    takenOver.timeLine = model.project.timeLine;
                    model.project = takenOver;
                    model.modified = true;
                }
            }
            break;
        case tSessionEvent::Settings:
            if (event.takeOver)
            {
                // A download since the device data dialog opened (or since the last take-over) may have read
                // the logger's set-up anew: then the take-over edits that one, and the edits before it are
                // gone.
                if (downloaded && event.offeredValid && !differences(takenOver, event.offered).isEmpty())
                {
                    takenOver = event.offered;
                    model.takeOverEdits.clear();
                }
                downloaded = false;
                // OK edits the device's set-up in place; the last take-over decides whether it is taken.
                taken = event.accepted;
                if (event.accepted)
                {
                    event.settings.applyTo(takenOver);
                    model.takeOverEdits.push_back(event.settings);
                }
            }
            break;
        case tSessionEvent::DeviceChecked:
            model.takeOverEdits.clear();
            break;
        case tSessionEvent::FileChosen:
            chosen = event.text;
            break;
        case tSessionEvent::DownloadEnded:
            downloaded = inDeviceData;
            if (!chosen.isEmpty())
                checkDownload(session, chosen, event);
            chosen.clear();
            break;
        default:
            break;
        }
    }
}

void stopAcquisition(Session& session)
{
    SessionModel& model = session.model();
    if (session.live().window().acquisitionState() == MainApp::AcquisitionRunning)
    {
        session.live().trigger("actionAcquisitionStart");
        session.settle();
        applyEvents(session, session.takeEvents());
    }
    model.acquiring = false;
    if (model.recording && !session.live().window().isRecording())
    {
        model.recording = false;
        checkRecording(session, model.openRecording);
    }
}

} // namespace kvrl::test
