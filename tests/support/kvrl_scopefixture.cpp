#include "kvrl_scopefixture.h"

#include "kvrl_scopeplot.h"
#include "kvrl_scopewidget.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kvrl::test
{

ScopeRow::ScopeRow(int viewCount) : _configuration(new Configuration), _p_host(new QWidget)
{
    auto* column = new QVBoxLayout(_p_host.get());
    _p_controls = new QHBoxLayout;
    _p_scopes = new QVBoxLayout;
    column->addLayout(_p_controls);
    column->addLayout(_p_scopes);
    for (int i = 0; i < viewCount; ++i)
    {
        auto* view = new ScopeWidget(_p_controls, _configuration);
        view->setChannelId(i);
        view->setTitle(QStringLiteral("%1: ch %2").arg(i + 1).arg(i));
        _p_scopes->addWidget(view);
        _views.append(view);
    }
    _p_host->resize(700, 200 * viewCount + 40);
    _p_host->show();
}

ScopeRow::~ScopeRow()
{
    _p_host.reset();
    // The views hand their check boxes to deleteLater.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool resizePlotArea(ScopePlot& plot, int width, int height)
{
    // The left margin follows the value axis labels, so the outer size may
    // need a second try.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        plot.replot();
        const int area = plot.axisRect()->rect().width();
        if (area == width)
            return true;
        plot.resize(plot.width() + width - area, height);
    }
    plot.replot();
    return plot.axisRect()->rect().width() == width;
}

} // namespace kvrl::test
