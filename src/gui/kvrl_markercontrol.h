#pragma once

#include "kvrl_markersession.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <string>

class QAction;
class QLineEdit;
class QMainWindow;
class QMenu;
class QToolBar;

namespace kvrl
{

class AcquisitionLoop;

// The main window's markers: the "Marke setzen" action (tool bar, Bearbeiten menu, Ctrl+M), enabled
// while acquisition runs, the tool bar field for their texts, the status bar messages and the markers
// drawn in the live views. The bookkeeping is the acquisition loop's MarkerSession, which the loop keeps
// in step with acquisition, its recordings and the frames it hands out; this object follows the loop's
// reports.
//
// The field: text typed before a marker is placed becomes its text. A marker placed with the field
// empty makes the field ask for its text ("Text für Marke 3"): Enter gives it (a stored marker's
// sidecar is rewritten), Escape leaves the marker without. Nothing here is modal, and placing a marker
// costs acquisition nothing but one short append to the sidecar.
class MarkerControl : public QObject
{
    Q_OBJECT

public:
    // The action goes into the tool bar and the menu right after `after`; the field follows the action
    // in the tool bar. A Qt child of the loop, whose markers it shows in the loop's views: it goes with
    // the loop.
    MarkerControl(QMainWindow* window, QToolBar* toolBar, QMenu* menu, QAction* after, AcquisitionLoop* loop);
    ~MarkerControl() override;

    void retranslate();

    QAction* action() const { return _p_action; }
    QLineEdit* field() const { return _p_field; }
    const MarkerSession& session() const;
    // The marker the field asks the text for; 0 when it asks for none.
    uint64_t askedSerial() const { return _askedSerial; }

public slots:
    // Places a marker on the frame handed out last, with the field's text if there is one.
    void placeMarker();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onFieldReturnPressed();
    // The loop's reports.
    void followAcquisition();
    void onMarkerBound(quint64 serial, quint64 framesBack, bool storeFailed);
    void onMarkerDropped(unsigned number);

    void show(const MarkerSession::tEntry& entry, uint64_t framesBack);
    void reportPlaced(const MarkerSession::tEntry& entry, bool storeFailed);
    void ask(uint64_t serial);
    void endQuestion();
    // Ends the question when its marker is no longer known.
    void checkQuestion();
    void updatePlaceholder();
    void updateActionTip();
    static QString label(const MarkerSession::tEntry& entry);
    void showMessage(const QString& text, int milliseconds);

    QMainWindow* _p_window;
    QAction* _p_action = nullptr;
    QLineEdit* _p_field = nullptr;
    AcquisitionLoop* _p_loop;
    bool _running = false; // acquisition ran at the loop's last report
    uint64_t _askedSerial = 0;
    std::string _lastSidecar; // of the last recording, for messages after it ended
};

} // namespace kvrl
