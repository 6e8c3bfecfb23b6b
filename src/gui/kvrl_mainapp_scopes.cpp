// The scope views of the main window: one per active channel, stacked in the channel area, with their
// visibility check boxes in the channel control row.

#include "kvrl_mainapp.h"
#include "ui_kvrl_mainapp.h"

#include "kvrl_assert.h"
#include "kvrl_log.h"
#include "kvrl_scopeplot.h"
#include "kvrl_scopewidget.h"
#include "kvrl_text.h"

#include <algorithm>

namespace kvrl
{

// Builds the view and puts it at the bottom of the column, but does not enter it in _scopeViews:
// the caller appends it and gives its plot unit, sample rate and time line. The channel id set
// here is the key by which updateScopeViews finds the view again.
ScopeWidget* MainApp::createScopeView(const Configuration::tChannel& channel)
{
    auto* view = new ScopeWidget(_p_ui->channelControls->layout(), _configuration);
    connect(view, &ScopeWidget::onScopeVisibilityChanged, this, &MainApp::onScopeVisibilityChanged);
    connect(view, &ScopeWidget::onScopeChannelChanged, this, &MainApp::onScopeChannelChanged);
    view->setAcquisition(_p_acquisition);
    view->setChannelId(static_cast<int32_t>(channel.number));
    view->setTitle(ScopeWidget::channelTitle(channel));
    _p_ui->layoutScopes->addWidget(view);
    // However small the window, one view shows whole; the others are reached by scrolling.
    _p_ui->scrollAreaScopes->setMinimumHeight(view->minimumSizeHint().height());
    return view;
}

// Starts from nothing: the old views go with their plots, and each active channel gets a new view
// in configuration order. Used where the whole project changes; updateScopeViews keeps the views
// that still apply.
void MainApp::createScopeViews()
{
    KVRL_ASSERT(_configuration.valid(), "invalid configuration!");
    // This also hands the acquisition an empty list, so it has no views until setViews below
    // passes the complete new one.
    deleteScopeViews();

    for (const Configuration::tChannel& channel : _configuration->channels())
    {
        if (!channel.active)
            continue;
        ScopeWidget* view = createScopeView(channel);
        ScopePlot* plot = view->plot();
        plot->setUnit(fromUtf8(channel.unit));
        plot->setSampleRate(_configuration->sampleRate);
        plot->setTimeLine(_configuration->timeLine);
        plot->setAutoRange(false);
        float scal = 1.0f;
        float intercept = 0.0f;
        // The identity (1, 0) is not passed on: a channel without a transformation leaves the new
        // plot as it was created.
        if (channel.transformation(scal, intercept))
            plot->setTransformation(scal, intercept);
        plot->setTimeAxisVisible(false);
        _scopeViews.append(view);
    }
    // Only the bottom view shows the time axis.
    if (!_scopeViews.isEmpty())
        _scopeViews.last()->plot()->setTimeAxisVisible(true);
    _p_acquisition->setViews(_scopeViews);
    repaint();
}

// Fits the views to an edited configuration in three steps: drop the views of inactive channels,
// add or refresh one per active channel, then put the column in channel order. With views 1 and 3
// and channel 2 newly active, the list goes from 1, 3 to 1, 3, 2 and is sorted to 1, 2, 3.
void MainApp::updateScopeViews()
{
    KVRL_ASSERT(_configuration.valid(), "invalid configuration!");

    // A copy, because the loop removes entries from _scopeViews while it runs.
    const QList<ScopeWidget*> views = _scopeViews;
    for (ScopeWidget* view : views)
    {
        Configuration::tChannel channel;
        if (!_configuration->getChannel(static_cast<unsigned>(view->channelId()), channel))
        {
            appLog.select(Log::Error) << "unexpected channel id detected: " << view->channelId() << std::endl;
            continue;
        }
        if (!channel.active)
        {
            _p_ui->layoutScopes->removeWidget(view);
            // Out of sight at once: the view stays a child of the channel area until it is deleted.
            view->hide();
            view->removeVisibilityCheckBox();
            view->deleteLater();
            // The list goes to the acquisition below and must not keep a view that is about to be
            // deleted.
            _scopeViews.removeOne(view);
        }
    }

    for (const Configuration::tChannel& channel : _configuration->channels())
    {
        if (!channel.active)
            continue;
        auto found = std::find_if(_scopeViews.begin(), _scopeViews.end(),
                                  [&channel](const ScopeWidget* view)
                                  { return view->channelId() == static_cast<int32_t>(channel.number); });
        ScopeWidget* view = nullptr;
        if (found == _scopeViews.end())
        {
            view = createScopeView(channel);
            view->plot()->setAutoRange(false);
            _scopeViews.append(view);
        }
        else
        {
            view = *found;
        }
        view->setChannelId(static_cast<int32_t>(channel.number));
        view->setTitle(ScopeWidget::channelTitle(channel));

        ScopePlot* plot = view->plot();
        plot->setUnit(fromUtf8(channel.unit));
        plot->setSampleRate(_configuration->sampleRate);
        plot->setTimeLine(_configuration->timeLine);
        plot->refresh();
        float scal = 1.0f;
        float intercept = 0.0f;
        if (channel.transformation(scal, intercept))
            plot->setTransformation(scal, intercept);
    }

    // Rebuild the column and the control row in channel order.
    for (ScopeWidget* view : qAsConst(_scopeViews))
    {
        // Taking a widget out of the layout neither deletes nor hides it. addWidget appends, so
        // adding all views again in sorted order gives the column its order; the check boxes are
        // created anew for the same reason.
        _p_ui->layoutScopes->removeWidget(view);
        view->removeVisibilityCheckBox();
    }
    std::stable_sort(_scopeViews.begin(), _scopeViews.end(),
                     [](const ScopeWidget* a, const ScopeWidget* b)
                     { return a->channelId() < b->channelId(); });
    for (ScopeWidget* view : qAsConst(_scopeViews))
    {
        view->plot()->setTimeAxisVisible(false);
        _p_ui->layoutScopes->addWidget(view);
        view->createVisibilityCheckBox();
        // A kept view was built with the configuration of its time, and takeOverDeviceSetup puts
        // another object in its place before it calls here.
        view->setConfiguration(_configuration);
    }
    if (!_scopeViews.isEmpty())
        _scopeViews.last()->plot()->setTimeAxisVisible(true);
    _p_acquisition->setViews(_scopeViews);
    repaint();
}

void MainApp::deleteScopeViews()
{
    // Searched by parentage, not taken from _scopeViews: this also finds a view that has left the
    // list but still waits for its deletion. Calling deleteLater on it again is allowed.
    const QList<ScopeWidget*> views = findChildren<ScopeWidget*>();
    for (ScopeWidget* view : views)
    {
        _p_ui->layoutScopes->removeWidget(view);
        // Out of sight at once, with its check box: deletion waits for the event loop.
        view->hide();
        view->removeVisibilityCheckBox();
        view->deleteLater();
    }
    _scopeViews.clear();
    // The acquisition must let go of the views before the event loop deletes them.
    _p_acquisition->setViews(_scopeViews);
}

// Moves the time axis to the lowest view still shown. With three views and the third hidden it
// goes to the second; with all hidden no plot has it.
void MainApp::onScopeVisibilityChanged()
{
    ScopeWidget* lastVisible = nullptr;
    for (ScopeWidget* view : qAsConst(_scopeViews))
    {
        // isHidden asks about the view itself; isVisible would also be false while a parent is not
        // shown.
        if (!view->isHidden())
            lastVisible = view;
        view->plot()->setTimeAxisVisible(false);
    }
    if (lastVisible)
        lastVisible->plot()->setTimeAxisVisible(true);
}

void MainApp::onScopeChannelChanged()
{
    // From here on New, Open and Close ask before they discard the project.
    markModified();
}

void MainApp::onActionClearScopeViews()
{
    // Hidden views are emptied as well; the views themselves and the configuration stay.
    for (ScopeWidget* view : qAsConst(_scopeViews))
        view->plot()->clearData();
}

} // namespace kvrl
