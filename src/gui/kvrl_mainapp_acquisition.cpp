// The acquisition half of the main window: device connection, live data path, recording and the scope
// views.

#include "kvrl_mainapp.h"
#include "ui_kvrl_mainapp.h"

#include "kvrl_assert.h"

namespace kvrl
{

void MainApp::onTimerUpdate()
{
    // Acquisition is added separately.
}

void MainApp::onBtnClickedDataAcquisitionStart()
{
    // Acquisition is added separately.
}

void MainApp::onBtnClickedDataAcquisitionRecord()
{
    // Acquisition is added separately.
}

void MainApp::onActionHardwareLogger()
{
    // Acquisition is added separately.
}

void MainApp::onActionClearScopeViews()
{
    // Acquisition is added separately.
}

void MainApp::onScopeVisibilityChanged()
{
    // Acquisition is added separately.
}

void MainApp::createScopeViews()
{
    KVRL_ASSERT(_configuration.valid(), "invalid configuration!");
    deleteScopeViews();
    // Acquisition is added separately: one view per active channel goes into layoutScopes here.
    repaint();
}

void MainApp::updateScopeViews()
{
    KVRL_ASSERT(_configuration.valid(), "invalid configuration!");
    // Acquisition is added separately.
}

void MainApp::deleteScopeViews()
{
    // Acquisition is added separately: the views are taken out of layoutScopes and deleted here.
    _scopeViews.clear();
}

void MainApp::prepareDataStorage()
{
    // Acquisition is added separately.
}

} // namespace kvrl
