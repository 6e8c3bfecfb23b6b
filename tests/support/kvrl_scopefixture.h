#pragma once

#include "kvrl_configuration.h"

#include <QList>
#include <QWidget>

#include <memory>

class QHBoxLayout;
class QVBoxLayout;

namespace kvrl
{
class ScopePlot;
class ScopeWidget;
} // namespace kvrl

namespace kvrl::test
{

// Stands in for the main window's channel views: a shown window with a
// control row that receives the visibility check boxes and a column of
// scope views below it.
class ScopeRow
{
public:
    explicit ScopeRow(int viewCount);
    ~ScopeRow();

    QWidget* host() const { return _p_host.get(); }
    QHBoxLayout* controls() const { return _p_controls; }
    QVBoxLayout* scopes() const { return _p_scopes; }
    ScopeWidget* view(int index) const { return _views.at(index); }
    const QList<ScopeWidget*>& views() const { return _views; }
    const SmartPtr<Configuration>& configuration() const { return _configuration; }

private:
    SmartPtr<Configuration> _configuration;
    std::unique_ptr<QWidget> _p_host;
    QHBoxLayout* _p_controls = nullptr;
    QVBoxLayout* _p_scopes = nullptr;
    QList<ScopeWidget*> _views;
};

// Resizes a plot that is a child of a shown widget until its plot area is
// `width` pixels wide; false when that cannot be reached.
bool resizePlotArea(ScopePlot& plot, int width, int height = 160);

} // namespace kvrl::test
