#pragma once

#include "kvrl_livewindow.h"
#include "kvrl_markerfile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QLineEdit;
class QWidget;

namespace kvrl
{
class MarkerControl;

namespace test
{

// Markers in the live window: projects of their own that record into a directory of their name, the
// marker field typed into as the user does, and the recordings and marker files they leave.

// How long the device may take to deliver what a test waits for.
constexpr int generousMs = 10000;

// The status text of a marker placed while only viewing; %1 is its number.
extern const QString viewedText;

// A project of its own with the listed channels active, recording into the directory of its name next
// to it; returns the project's path.
QString writeProject(const QString& name, uint32_t rate, const QList<unsigned>& active,
                     float timeLine = 10.0f);
QString recordingDirectory(const QString& name);
// Opens the project in the window as the user does.
bool openProject(LiveWindow& live, const QString& path);
QStringList recordings(const QString& directory);
// The index words of a recording's frames, in file order.
std::vector<uint32_t> frameIndices(const QString& path);
std::vector<Marker> storedMarkers(const QString& recording);
// Every marker lies on a frame of the recording, at the time of the frames recorded before that one.
QString misplacedMarkers(const QString& recording, uint32_t rate, const std::vector<Marker>& markers);

MarkerControl* markerControl(LiveWindow& live);
QLineEdit* field(LiveWindow& live);
// Waits until every view holds count more samples than now.
bool samplesPass(LiveWindow& live, uint64_t count);
// Types the text into the widget key by key, letters beyond ASCII as a keyboard layout sends them.
void type(QWidget* widget, const QString& text);
// Places a marker, with text typed into the field first when it is not empty.
void place(LiveWindow& live, const QString& text = QString());
// The markers the views show: each view's count, all of them equal.
int shownInEveryView(LiveWindow& live);
// A project of its own (writeProject), opened and recording from the device until the views hold 100
// samples.
bool startRecording(LiveWindow& live, const QString& name, uint32_t rate, const QList<unsigned>& active,
                    float timeLine = 10.0f);

} // namespace test
} // namespace kvrl
