#pragma once

#include "kvrl_markersession.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class QAction;
class QLineEdit;
class QMainWindow;
class QMenu;
class QToolBar;

namespace kvrl
{

class ScopeWidget;

// The main window's markers: the "Marke setzen" action (tool bar, Bearbeiten menu, Ctrl+M), enabled
// while acquisition runs, the tool bar field for their texts, the status bar messages and the markers
// drawn in the live views. The bookkeeping is a MarkerSession; the owner of acquisition tells this
// object when acquisition and recording start and stop and hands over each batch of frames.
//
// The field: text typed before a marker is placed becomes its text. A marker placed with the field
// empty makes the field ask for its text ("Text für Marke 3"): Enter gives it (a stored marker's
// sidecar is rewritten), Escape leaves the marker without. Nothing here is modal, and placing a marker
// costs acquisition nothing but one short append to the sidecar.
class MarkerControl : public QObject
{
    Q_OBJECT

public:
    using tViews = std::function<QList<ScopeWidget*>()>;

    // The action goes into the tool bar and the menu right after `after`; the field follows the action
    // in the tool bar. views gives the live views as they are now.
    MarkerControl(QMainWindow* window, QToolBar* toolBar, QMenu* menu, QAction* after, tViews views);
    ~MarkerControl() override;

    void acquisitionStarted(uint32_t sampleRate);
    // The recording goes to recordingPath (its markers to the sidecar beside it).
    void recordingStarted(const std::string& recordingPath);
    void recordingStopped();
    // Acquisition has ended, and with it any recording.
    void acquisitionStopped();
    // After each batch of frames handed out: the first and last frame's index word and the count.
    void framesHandedOut(uint32_t firstIndex, uint32_t lastIndex, uint64_t frames)
    {
        if (_session.running())
            bindWaiting(_session.framesHandedOut(firstIndex, lastIndex, frames));
    }
    void retranslate();

    QAction* action() const { return _p_action; }
    QLineEdit* field() const { return _p_field; }
    const MarkerSession& session() const { return _session; }
    // The marker the field asks the text for; 0 when it asks for none.
    uint64_t askedSerial() const { return _askedSerial; }

public slots:
    // Places a marker on the frame handed out last, with the field's text if there is one.
    void placeMarker();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onFieldReturnPressed();
    void bindWaiting(const std::vector<MarkerSession::tBound>& bound);
    void show(const MarkerSession::tEntry& entry, uint64_t framesBack);
    void reportPlaced(const MarkerSession::tEntry& entry, bool storeFailed);
    void reportDropped(const std::vector<MarkerSession::tEntry>& dropped);
    void ask(uint64_t serial);
    void endQuestion();
    // Ends the question when its marker is no longer known.
    void checkQuestion();
    void updatePlaceholder();
    static QString label(const MarkerSession::tEntry& entry);
    void showMessage(const QString& text, int milliseconds);

    QMainWindow* _p_window;
    QAction* _p_action = nullptr;
    QLineEdit* _p_field = nullptr;
    tViews _views;
    MarkerSession _session;
    uint64_t _askedSerial = 0;
    std::string _lastSidecar; // of the last recording, for messages after it ended
};

} // namespace kvrl
