#pragma once

#include "kvrl_modaldriver.h"
#include "kvrl_recording.h"

#include <QObject>
#include <QString>

#include <cstdint>

namespace kvrl
{
class ReviewWindow;
}

namespace kvrl::test
{

// How long a review window may take to check and index a recording.
constexpr int builtTimeout = 20000;

uint32_t activeChannels(const tRecordingSetup& setup);

// The kinds of recording a review window opens.
enum tKind
{
    Recorder,
    Download,
    CutShort,
    PartialFrame,
    Gap
};

// A file of the kind, 20000 frames (the gap drops 300 of them); empty when it could not be written.
QString makeFile(tKind kind, uint32_t& frames);

// Waits until the window has checked its file.
void waitChecked(ReviewWindow* window);

// A test class of review windows: message boxes answered by a modal driver that must have been used up
// after each test function, and every review window left open deleted.
class ReviewWindowTest : public QObject
{
    Q_OBJECT

protected:
    ModalDriver _driver;

private slots:
    void init();
    void cleanup();
};

} // namespace kvrl::test
