#pragma once

#include <QStringList>

class QWidget;

namespace kvrl
{
namespace test
{

// Checks of a window as it is laid out on screen, each returning one line per fault found.

// Texts cut off by their widget: labels, buttons, check and radio boxes, group box titles, tab titles,
// read-only text views that need a scroll bar and the placeholders of empty fields. Widgets that are not
// visible are skipped.
QStringList clippedTexts(QWidget* window);

// Tick labels of the scope views in the window: a label that does not lie wholly inside its view, two
// labels of one axis that touch, two value labels of different views that touch, and a value axis label
// (name and unit) longer than the plot is high.
QStringList axisLabelFaults(QWidget* window);

} // namespace test
} // namespace kvrl
