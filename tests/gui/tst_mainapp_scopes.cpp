// The main window's scope views: one per active channel in channel order, following the configuration,
// with the time axis on the last visible view. Driven through the window's actions and its views' check
// boxes.

// The tables below are written with plain literals; the program itself keeps every conversion explicit.
#undef QT_NO_CAST_FROM_ASCII

#include "kvrl_guitestenv.h"
#include "kvrl_livewindow.h"
#include "kvrl_modaldriver.h"
#include "kvrl_scopeplot.h"
#include "kvrl_scopewidget.h"

#include <QCheckBox>
#include <QLayout>
#include <QtTest>

using namespace kvrl;
using namespace kvrl::test;

namespace
{

// Reads the views in the order scopeViews() hands them out, so comparing the list checks order and
// count as well as the texts.
QStringList titles(const MainApp& window)
{
    QStringList result;
    for (ScopeWidget* view : window.scopeViews())
        result.append(view->title());
    return result;
}

QList<int> channelIds(const MainApp& window)
{
    QList<int> result;
    for (ScopeWidget* view : window.scopeViews())
        result.append(view->channelId());
    return result;
}

// One flag per view, hidden views included, so a position in the list stays the same while views
// are switched off and on.
QList<bool> timeAxes(const MainApp& window)
{
    QList<bool> result;
    for (ScopeWidget* view : window.scopeViews())
        result.append(view->plot()->timeAxisVisible());
    return result;
}

// The texts come from the layout rather than from the views, which makes the order on screen part
// of the check. Layout items without a widget, such as spacers, give a null pointer that the cast
// passes on and the loop skips. Without the layout the list is empty and the comparison fails
// instead of crashing.
QStringList checkBoxTexts(MainApp& window)
{
    QStringList result;
    QLayout* row = window.findChild<QLayout*>("layoutChannels");
    for (int i = 0; row && i < row->count(); ++i)
        if (auto* box = qobject_cast<QCheckBox*>(row->itemAt(i)->widget()))
            result.append(box->text());
    return result;
}

} // namespace

class TestMainAppScopes : public QObject
{
    Q_OBJECT

private:
    ModalDriver _driver;

private slots:
    void init();
    void cleanup();

    void scopeViewsFollowTheConfiguration();
    void timeAxisFollowsTheLastVisibleView();
    void clearViewsEmptiesEveryView();
};

void TestMainAppScopes::init()
{
    // Has to come before the test builds its window, so that no settings stored by an earlier test
    // reach it.
    GuiTestEnvironment::clearSettings();
    _driver.reset();
}

void TestMainAppScopes::cleanup()
{
    // No test in this class prepares an answer for a dialog, so both counts have to be zero.
    QCOMPARE(_driver.unexpected(), 0);
    QCOMPARE(_driver.pending(), 0);
}

void TestMainAppScopes::scopeViewsFollowTheConfiguration()
{
    LiveWindow live;
    MainApp& window = live.window();
    // Titles count from one while channel ids count from zero: channel 0 reads "1: ch 0".
    QCOMPARE(titles(window), (QStringList{"1: ch 0", "2: ch 1", "3: ch 2", "4: ch 3"}));
    QCOMPARE(timeAxes(window), (QList<bool>{false, false, false, true}));
    QCOMPARE(checkBoxTexts(window), titles(window));
    QCOMPARE(window.scopeViews()[0]->plot()->name(), QString("1: ch 0"));
    QVERIFY(!window.scopeViews()[0]->plot()->autoRange());

    ScopeWidget* first = window.scopeViews()[0];
    // This single sample marks the view: the history size of 1 further down shows that the update
    // kept its data.
    first->addSample(0.5f);
    SmartPtr<Configuration> configuration = window.configuration();
    configuration->sampleRate = 2000;
    configuration->timeLine = 2.0f;
    // Channel 1 goes off, 5 and 7 come on: from 0, 1, 2, 3 the active set becomes 0, 2, 3, 5, 7.
    for (unsigned number : {1u, 5u, 7u})
    {
        Configuration::tChannel channel;
        QVERIFY(configuration->getChannel(number, channel));
        channel.active = number != 1;
        channel.name = "k" + std::to_string(number);
        channel.unit = "bar";
        channel.ref1Value = 20.0f; // slope 10, intercept 10
        channel.ref2Value = 0.0f;
        // The loop edits a local channel, so the changes reach the configuration only through this
        // call.
        configuration->setChannel(channel);
    }
    window.updateScopeViews();

    QCOMPARE(channelIds(window), (QList<int>{0, 2, 3, 5, 7}));
    QCOMPARE(titles(window), (QStringList{"1: ch 0", "3: ch 2", "4: ch 3", "6: k5", "8: k7"}));
    QCOMPARE(checkBoxTexts(window), titles(window));
    QCOMPARE(timeAxes(window), (QList<bool>{false, false, false, false, true}));
    // Views of channels still active keep their data and take the new timing.
    QCOMPARE(window.scopeViews()[0], first);
    QCOMPARE(first->plot()->historySize(), 1);
    QCOMPARE(first->plot()->sampleRate(), 2000u);
    ScopePlot* added = window.scopeViews()[4]->plot();
    // Axis label and check box read alike (the axis once took the bare name).
    QCOMPARE(added->name(), QString("8: k7"));
    QCOMPARE(added->unit(), QString("bar"));
    // A line with slope 10 and offset 10 gives 20 at input 1 and 0 at input -1, the two reference
    // values set above.
    QCOMPARE(added->slope(), 10.0f);
    QCOMPARE(added->offset(), 10.0f);
    QCOMPARE(added->timeLine(), 2.0f);
    QVERIFY(!added->autoRange());
    // Counts the window's child widgets, not its list of views, so a removed view that was never
    // deleted would show up here. The check retries because deletion may wait for the event loop.
    QTRY_COMPARE(window.findChildren<ScopeWidget*>().size(), 5);

    // A new project builds the views anew.
    live.trigger("actionNew");
    QCOMPARE(channelIds(window), (QList<int>{0, 1, 2, 3}));
    QCOMPARE(checkBoxTexts(window), titles(window));
    QTRY_COMPARE(window.findChildren<ScopeWidget*>().size(), 4);
}

void TestMainAppScopes::timeAxisFollowsTheLastVisibleView()
{
    LiveWindow live;
    MainApp& window = live.window();
    window.show();
    // Taken once and used throughout: hiding a view leaves it in the window's list, and the
    // configuration does not change here, so index and channel stay matched.
    QList<ScopeWidget*> views = window.scopeViews();
    QCOMPARE(views.size(), 4);

    // click() acts like a user's click, toggling the box and emitting its signals.
    views[3]->visibilityCheckBox()->click();
    QVERIFY(views[3]->isHidden());
    QCOMPARE(timeAxes(window), (QList<bool>{false, false, true, false}));
    views[0]->visibilityCheckBox()->click();
    views[1]->visibilityCheckBox()->click();
    // The last visible view cannot be hidden.
    views[2]->visibilityCheckBox()->click();
    QVERIFY(!views[2]->isHidden());
    // The box is checked as well as the view, since a box left unticked beside a visible view
    // would contradict it.
    QVERIFY(views[2]->visibilityCheckBox()->isChecked());
    QCOMPARE(timeAxes(window), (QList<bool>{false, false, true, false}));
    // Views 0 and 1 are still hidden; showing view 3 again takes the axis back from view 2.
    views[3]->visibilityCheckBox()->click();
    QCOMPARE(timeAxes(window), (QList<bool>{false, false, false, true}));
}

void TestMainAppScopes::clearViewsEmptiesEveryView()
{
    LiveWindow live;
    // Fills each view first, since a history of 0 would prove nothing about views that were empty
    // from the start.
    for (ScopeWidget* view : live.window().scopeViews())
        view->addSample(1.0f);
    live.trigger("actionClearScopeViews");
    for (ScopeWidget* view : live.window().scopeViews())
        QCOMPARE(view->plot()->historySize(), 0);
}

KVRL_GUITEST_MAIN(TestMainAppScopes)
#include "tst_mainapp_scopes.moc"
