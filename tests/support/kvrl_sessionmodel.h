#pragma once

#include "kvrl_sessionsetup.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// What a user session expects: the changes a user makes in the dialogs, the dialogs' outcomes as the
// session's dialog agent reports them, and the state the main window must show after each step.
namespace kvrl::test
{

// Changes made in the settings dialog (the main one, or the one of a take-over, which has no measurement
// tab).
struct tSettingsEdit
{
    struct tChannelEdit
    {
        unsigned number = 0;
        int active = -1; // -1 unchanged, else the new state
        float gain = 0;  // 0 unchanged
        QString name;    // empty unchanged
    };
    uint32_t rate = 0; // 0 unchanged
    std::vector<tChannelEdit> channels;
    QString timeLine; // as typed; empty unchanged

    void applyTo(tSetUp& setUp) const;
    bool leavesNoChannel(const tSetUp& setUp) const;
    QString describe() const;
};

// The fields of the sensor scaling dialog as they stood when it was left.
struct tSensorEdit
{
    unsigned channel = 0;
    QString name;
    QString unit;
    QString ref1;
    QString ref2;
    QString value1;
    QString value2;
    QStringList actions; // what was done in it, for the step log

    // The channel as OK stores it.
    void applyTo(tSetUp& setUp) const;
};

// What a logger held when a download began, as the virtual device reports it.
struct tLoggedData
{
    uint32_t rate = 0;
    std::vector<unsigned> channels;
    std::vector<uint32_t> gains; // of the listed channels
    uint64_t frames = 0;
};

// One thing that happened in a modal window while a step ran.
struct tSessionEvent
{
    enum tKind
    {
        Box,            // a message box: text, answer
        Settings,       // the settings dialog was left: accepted, edit, takeOver
        Sensor,         // the sensor scaling dialog was left: accepted, sensor
        LoggingControl, // the logging control dialog was left: text says what was done
        DeviceData,     // the device data dialog was opened (accepted false) or left (accepted true)
        FileChosen,     // a file chooser was answered: text is the path
        DownloadEnded,  // a progress window was closed: text is what it said, aborted
        Unplugged,      // the agent unplugged the device in the middle of a dialog
        Unexpected,     // a window the agent does not know: text is its class
        Problem,        // the agent saw something wrong in a dialog: text says what
        DeviceChecked   // the device object checked the device and read a logger's set-up anew
    };
    tKind kind = Box;
    QString text;
    int answer = 0; // the QMessageBox::StandardButton pressed
    bool accepted = false;
    bool takeOver = false;
    bool aborted = false;
    tSettingsEdit settings;
    tSensorEdit sensor;
    tLoggedData logged; // DownloadEnded, DeviceData: what the logger held
    tSetUp offered;     // DeviceData, take-over Settings: the set-up the device object holds for the logged data
    bool offeredValid = false;

    QString describe() const;
};

// A recording the window makes, with the set-up it must have been recorded with.
struct tExpectedRecording
{
    QString path;
    tSetUp setUp;
};

// The state the session expects the window to be in.
struct SessionModel
{
    tSetUp project = tSetUp::defaults();
    QString projectPath; // as the window names it; empty when it has none
    bool untitled = true;
    bool modified = false;
    QStringList recent;
    // Every project file the session knows of, as reading it must give.
    QMap<QString, tSetUp> files;
    bool english = false;
    bool acquiring = false;
    bool recording = false;
    tExpectedRecording openRecording;
    // Take-overs accepted since the device object last read the logger's set-up: the settings dialog of a
    // take-over edits the set-up the device object holds in place.
    std::vector<tSettingsEdit> takeOverEdits;

    void openedFile(const QString& path);
    void savedFile(const QString& path);
    void newProject(const QString& untitledName);
    void closedProject();
    void addRecent(const QString& path);
};

} // namespace kvrl::test
