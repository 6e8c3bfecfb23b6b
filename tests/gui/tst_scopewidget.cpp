// The scope view as a whole: its form, the visibility check box in the
// control row, the automatic range button, channel settings and texts.

#include "kvrl_scopefixture.h"
#include "kvrl_scopeplot.h"
#include "kvrl_scopewidget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

using namespace kvrl;

namespace
{

// Exercises ScopeWidget together with the row of check boxes that lies outside it. Tests click a
// box or button, or send mouse events to the plot, and then compare the view, its box and the
// plot's mode, which must agree whichever side started the change. The controls inside the view
// are looked up by object name, so renaming them in the form makes the lookup return null. Other
// tests take the control row away, recreate the boxes, or apply a channel's name, unit and
// reference points to a plot that already holds samples.
QCheckBox* autoRangeButton(const ScopeWidget* view)
{
    return view->findChild<QCheckBox*>(QStringLiteral("checkBoxAutoRange"));
}

QCheckBox* sensorButton(const ScopeWidget* view)
{
    return view->findChild<QCheckBox*>(QStringLiteral("checkBoxSensorAdjust"));
}

void sendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestScopeWidget : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row.
    void cleanup();
    void formAndControls();
    void viewWithoutControlRowHasNoCheckBox();
    void titleNamesCheckBoxAndValueAxis();
    void lastVisibleViewCannotBeHidden();
    void autoRangeButtonFollowsButtonAndMouse();
    void checkBoxesAreRecreatedChecked();
    void viewOutlivesItsControlRow();
    void channelSettingsAfterSensorScaling_data();
    void channelSettingsAfterSensorScaling();
    void textsInBothLanguages_data();
    void textsInBothLanguages();
    void samplesAreKeptInTheHistory();
};

void TestScopeWidget::cleanup()
{
    // Objects released with deleteLater() wait for an event loop that a test does not run. Asking
    // for DeferredDelete explicitly destroys them here, so none reaches the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestScopeWidget::formAndControls()
{
    test::ScopeRow row(1);
    ScopeWidget* view = row.view(0);
    QCOMPARE(view->objectName(), QStringLiteral("Scope"));

    QCheckBox* autoRange = autoRangeButton(view);
    QVERIFY(autoRange);
    QVERIFY(autoRange->isCheckable());
    QVERIFY(!autoRange->isChecked());
    QVERIFY(autoRange->styleSheet().contains(QStringLiteral(":/MainApp/pix/chart_search.png")));

    // Sensor scaling opens its dialog on a click; the button itself keeps no state.
    QCheckBox* sensor = sensorButton(view);
    QVERIFY(sensor);
    // A box that is not checkable still emits clicked(), which is all that opening a dialog needs,
    // and it can never stay behind in a checked state.
    QVERIFY(!sensor->isCheckable());
    QVERIFY(sensor->isEnabled());

    auto* scopeLayout = view->findChild<QLayout*>(QStringLiteral("scopeLayout"));
    QVERIFY(scopeLayout);
    QVERIFY(scopeLayout->indexOf(view->plot()) >= 0);

    QCheckBox* box = view->visibilityCheckBox();
    QVERIFY(box);
    QVERIFY(row.controls()->indexOf(box) >= 0);
    QVERIFY(box->isChecked());
    QCOMPARE(box->text(), QStringLiteral("1: ch 0"));
    QVERIFY(box->styleSheet().contains(QStringLiteral(":/MainApp/pix/window_down.png")));
}

// The control row is optional. With a null layout, creating and removing the box must do nothing,
// while the title still has to be stored.
void TestScopeWidget::viewWithoutControlRowHasNoCheckBox()
{
    SmartPtr<Configuration> configuration(new Configuration);
    ScopeWidget view(nullptr, configuration);
    QVERIFY(!view.visibilityCheckBox());
    view.createVisibilityCheckBox();
    QVERIFY(!view.visibilityCheckBox());
    view.setTitle(QStringLiteral("2: ch 1"));
    QCOMPARE(view.title(), QStringLiteral("2: ch 1"));
    view.removeVisibilityCheckBox();
    // The two references are the local pointer and the one the view holds.
    QCOMPARE(configuration->refCount(), 2);
}

void TestScopeWidget::titleNamesCheckBoxAndValueAxis()
{
    test::ScopeRow row(1);
    ScopeWidget* view = row.view(0);
    view->plot()->setUnit(QStringLiteral("V"));
    view->setTitle(QStringLiteral("3: Kraft"));
    QCOMPARE(view->visibilityCheckBox()->text(), QStringLiteral("3: Kraft"));
    // The axis label is the title, a line break and the unit. Setting the title must therefore
    // keep the unit that was set before it.
    QCOMPARE(view->plot()->yAxis->label(), QStringLiteral("3: Kraft\nV"));
}

// At least one view stays shown. With views 0 and 1 hidden, view 2 refuses; once view 0 is back,
// view 2 may go and view 0 becomes the one that refuses. The rule thus depends on what is shown at
// the moment and not on a fixed view.
void TestScopeWidget::lastVisibleViewCannotBeHidden()
{
    test::ScopeRow row(3);
    QList<QSharedPointer<QSignalSpy>> spies;
    for (ScopeWidget* view : row.views())
    {
        // QSignalSpy cannot be copied, so the list holds shared pointers to the spies.
        spies.append(QSharedPointer<QSignalSpy>::create(view, &ScopeWidget::onScopeVisibilityChanged));
        QVERIFY(spies.last()->isValid());
    }
    auto box = [&row](int i) { return row.view(i)->visibilityCheckBox(); };

    box(0)->click();
    box(1)->click();
    // isHidden() reports the view's own state. isVisible() would also depend on whether the parent
    // window is shown.
    QVERIFY(row.view(0)->isHidden());
    QVERIFY(row.view(1)->isHidden());
    QCOMPARE(spies[0]->count(), 1);
    QCOMPARE(spies[1]->count(), 1);

    // The last one refuses and its box stays checked.
    box(2)->click();
    QVERIFY(!row.view(2)->isHidden());
    QVERIFY(box(2)->isChecked());
    // A refused click must stay silent, otherwise listeners would record a view as hidden that is
    // still on screen.
    QCOMPARE(spies[2]->count(), 0);

    box(0)->click();
    QVERIFY(!row.view(0)->isHidden());
    QVERIFY(box(0)->isChecked());
    QCOMPARE(spies[0]->count(), 2);

    box(2)->click();
    QVERIFY(row.view(2)->isHidden());
    box(0)->click();
    QVERIFY(!row.view(0)->isHidden());
    QVERIFY(box(0)->isChecked());

    // Called directly, the slot applies the same rule.
    row.view(0)->onBtnToggledScopeVisible(false);
    QVERIFY(!row.view(0)->isHidden());
    QVERIFY(box(0)->isChecked());
}

void TestScopeWidget::autoRangeButtonFollowsButtonAndMouse()
{
    test::ScopeRow row(1);
    ScopeWidget* view = row.view(0);
    ScopePlot* plot = view->plot();
    // Starting from a known mode makes the first click below mean switching on.
    plot->setAutoRange(false);
    QCheckBox* button = autoRangeButton(view);

    button->click();
    QVERIFY(button->isChecked());
    QVERIFY(plot->autoRange());
    button->click();
    QVERIFY(!plot->autoRange());

    const QPoint centre = plot->axisRect()->rect().center();
    QTest::mouseDClick(plot, Qt::LeftButton, Qt::NoModifier, centre);
    QVERIFY(plot->autoRange());
    // The button was not clicked here: the plot changed its own mode, and the button has to follow
    // it. The drag below checks the opposite direction.
    QVERIFY(button->isChecked());

    sendMouse(plot, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    sendMouse(plot, QEvent::MouseMove, centre + QPoint(0, 20), Qt::LeftButton);
    sendMouse(plot, QEvent::MouseButtonRelease, centre + QPoint(0, 20), Qt::NoButton);
    QVERIFY(!plot->autoRange());
    QVERIFY(!button->isChecked());
}

void TestScopeWidget::checkBoxesAreRecreatedChecked()
{
    test::ScopeRow row(2);
    row.view(0)->visibilityCheckBox()->click();
    QVERIFY(row.view(0)->isHidden());

    QList<QPointer<QCheckBox>> old;
    for (ScopeWidget* view : row.views())
    {
        // Guarded pointers turn null when the boxes are destroyed, which makes the deferred
        // deletion observable.
        old.append(view->visibilityCheckBox());
        view->removeVisibilityCheckBox();
        QVERIFY(!view->visibilityCheckBox());
    }
    // The boxes have to leave the layout at once, although the objects themselves live until the
    // deferred deletion is processed.
    QCOMPARE(row.controls()->count(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!old[0] && !old[1]);

    for (ScopeWidget* view : row.views())
        view->createVisibilityCheckBox();
    QCOMPARE(row.controls()->count(), 2);
    // A checked box belongs to a shown view.
    QVERIFY(row.view(0)->visibilityCheckBox()->isChecked());
    // View 0 was hidden when its box was removed. The new box starts checked, so the view has to
    // be shown again or the two would disagree.
    QVERIFY(!row.view(0)->isHidden());

    // Checks that a recreated box is connected again. View 0 is shown, so hiding view 1 is
    // allowed.
    row.view(1)->visibilityCheckBox()->click();
    QVERIFY(row.view(1)->isHidden());
}

// Regression: a view destroyed after the control row it put its check box in
// used the deleted layout and box.
void TestScopeWidget::viewOutlivesItsControlRow()
{
    SmartPtr<Configuration> configuration(new Configuration);
    auto* controlRow = new QWidget;
    auto* controls = new QHBoxLayout(controlRow);
    auto* view = new ScopeWidget(controls, configuration);
    QPointer<QCheckBox> box = view->visibilityCheckBox();
    QVERIFY(box);
    // Placing the box in the layout makes the row's widget its parent. Deleting that widget
    // therefore deletes both the box and the layout while the view lives on.
    QCOMPARE(box->parentWidget(), controlRow);

    delete controlRow;
    QVERIFY(!box);
    QVERIFY(!view->visibilityCheckBox());
    // The layout is gone as well, so a request for a new box has to be ignored as it is for a view
    // that never had a row.
    view->createVisibilityCheckBox();
    QVERIFY(!view->visibilityCheckBox());
    delete view;
    // Only the local reference is left, which shows that the view gave up its own on destruction.
    QCOMPARE(configuration->refCount(), 1);
}

void TestScopeWidget::channelSettingsAfterSensorScaling_data()
{
    QTest::addColumn<float>("ref2");
    QTest::addColumn<float>("slope");
    QTest::addColumn<float>("offset");

    // The points 0 -> 5 and 1 -> 15 give slope (15 - 5) / (1 - 0) = 10 and offset 5. In the second
    // row both points lie at 0, the divisor would be zero, and the scaling 2 and -1 set earlier
    // has to survive.
    QTest::newRow("usable reference points") << 1.0f << 10.0f << 5.0f;
    QTest::newRow("coinciding reference points keep the scaling") << 0.0f << 2.0f << -1.0f;
}

void TestScopeWidget::channelSettingsAfterSensorScaling()
{
    QFETCH(float, ref2);
    QFETCH(float, slope);
    QFETCH(float, offset);

    test::ScopeRow row(3);
    Configuration::tChannel channel;
    channel.number = 2;
    channel.active = true;
    channel.name = "Druck";
    channel.unit = "bar";
    channel.ref1 = 0.0f;
    channel.ref1Value = 5.0f;
    channel.ref2 = ref2;
    channel.ref2Value = 15.0f;
    for (uint32_t n = 0; n < Configuration::maxChannels; ++n)
    {
        // Channels are added in order of their number, so the prepared one ends up third and
        // matches view 2.
        Configuration::tChannel c;
        c.number = n;
        row.configuration()->addChannel(n == 2 ? channel : c);
    }

    ScopeWidget* view = row.view(2);
    // Values that differ from the results expected in the first row, so a scaling that was kept
    // can be told from one that was replaced.
    view->plot()->setTransformation(2.0f, -1.0f);
    view->plot()->setUnit(QStringLiteral("V"));
    for (int i = 0; i < 20000; ++i)
        view->addSample(0.5f);
    view->applyChannelSettings();

    // One labelling rule: the number stays after a sensor scaling (it was once dropped).
    QCOMPARE(view->title(), QStringLiteral("3: Druck"));
    QCOMPARE(view->visibilityCheckBox()->text(), QStringLiteral("3: Druck"));
    // Name and unit are taken over in both rows; coinciding reference points hold back only the
    // scaling.
    QCOMPARE(view->plot()->yAxis->label(), QStringLiteral("3: Druck\nbar"));
    QCOMPARE(view->plot()->slope(), slope);
    QCOMPARE(view->plot()->offset(), offset);
    view->plot()->replot();
    // The samples were added before the settings, so columns that already exist must be shown with
    // the current scaling: 10 * 0.5 + 5 = 10 in the first row, 2 * 0.5 - 1 = 0 in the second.
    QCOMPARE(view->plot()->maxColumns().last(), slope * 0.5f + offset);
}

void TestScopeWidget::textsInBothLanguages_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("autoRangeTip");
    QTest::addColumn<QString>("sensorTip");

    QTest::newRow("German") << QStringLiteral(":/lang/lang_de.qm")
                            << QStringLiteral("Anzeige automatisch anpassen")
                            << QStringLiteral("Signal skalieren");
    QTest::newRow("English") << QStringLiteral(":/lang/lang_en.qm") << QStringLiteral("Auto-fit")
                             << QStringLiteral("Scale sensor signal");
}

void TestScopeWidget::textsInBothLanguages()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, autoRangeTip);
    QFETCH(QString, sensorTip);

    test::ScopeRow row(1);
    ScopeWidget* view = row.view(0);
    QTranslator translator;
    QVERIFY(translator.load(catalogue));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // The texts are looked up during this call, so the catalogue has to be installed before it.
    // Afterwards they are plain strings, and the translator can be removed before the comparisons,
    // where a failure returns early.
    view->retranslate();
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(autoRangeButton(view)->toolTip(), autoRangeTip);
    QCOMPARE(sensorButton(view)->toolTip(), sensorTip);
    QCOMPARE(view->windowTitle(), QStringLiteral("Scope"));
}

void TestScopeWidget::samplesAreKeptInTheHistory()
{
    test::ScopeRow row(1);
    ScopeWidget* view = row.view(0);
    view->addSample(0.25f);
    view->addSample(-0.5f);
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    QCOMPARE(view->plot()->rawHistory(), (QVector<float>{0.25f, -0.5f}));
}

QTEST_MAIN(TestScopeWidget)
#include "tst_scopewidget.moc"
