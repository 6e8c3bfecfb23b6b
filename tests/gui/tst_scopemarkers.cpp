// The markers of a scope chart: each line lies on its sample, moves left with the trace and leaves
// with it; clearing takes them away; a recording's markers are drawn solid, viewing markers dashed and
// grey; labels can be renamed.

#include "kvrl_scopefixture.h"
#include "kvrl_scopemarkers.h"
#include "kvrl_scopeplot.h"

#include <QImage>
#include <QtTest>

#include <cmath>

using namespace kvrl;

namespace
{

struct PlotFixture
{
    PlotFixture(uint32_t rate, float timeLine)
    {
        plot = new ScopePlot(&host);
        host.resize(1000, 300);
        host.show();
        plot->setSampleRate(rate);
        plot->setTimeLine(timeLine);
        sized = test::resizePlotArea(*plot, 500);
        plot->setAutoRange(false);
        plot->setValueRange(-1.0f, 1.0f);
    }

    void feed(uint64_t count)
    {
        for (uint64_t i = 0; i < count; ++i)
            plot->addSample(0.5f * std::sin(static_cast<float>(i) * 0.01f), true);
        plot->updatePlot();
    }

    double timeOf(uint64_t serial) const
    {
        double seconds = 1.0;
        return plot->markers()->timeOf(serial, seconds) ? seconds : 1.0;
    }

    // Rows of the plot area's column at the marker's time that show the colour.
    int rowsInColour(double seconds, const QColor& colour) const
    {
        plot->replot(QCustomPlot::rpImmediateRefresh);
        const QImage image = plot->grab().toImage();
        const int x = qRound(plot->xAxis->coordToPixel(seconds));
        const QRect area = plot->axisRect()->rect();
        int rows = 0;
        // Below the label, which hangs at the top.
        for (int y = area.top() + area.height() / 3; y < area.bottom(); ++y)
        {
            bool near = false;
            for (int dx = -1; dx <= 1 && !near; ++dx)
            {
                const QColor pixel(image.pixel(x + dx, y));
                near = std::abs(pixel.red() - colour.red()) < 40 &&
                       std::abs(pixel.green() - colour.green()) < 40 &&
                       std::abs(pixel.blue() - colour.blue()) < 40;
            }
            rows += near ? 1 : 0;
        }
        return rows;
    }

    int plotRows() const
    {
        const QRect area = plot->axisRect()->rect();
        return area.bottom() - (area.top() + area.height() / 3);
    }

    QWidget host;
    ScopePlot* plot = nullptr;
    bool sized = false;
};

const QColor storedColour(0xd9, 0x45, 0x2b);
const QColor viewedColour(0x80, 0x80, 0x80);

} // namespace

class TestScopeMarkers : public QObject
{
    Q_OBJECT

private slots:
    void markersMoveWithTheTraceAndLeaveWithIt_data();
    void markersMoveWithTheTraceAndLeaveWithIt();
    void markerOnAnEarlierSample();
    void clearingAndTimeLineTakeMarkersAway();
    void storedSolidViewedDashed();
    void renamedLabel();
};

void TestScopeMarkers::markersMoveWithTheTraceAndLeaveWithIt_data()
{
    QTest::addColumn<uint>("rate");
    QTest::addColumn<float>("timeLine");
    QTest::newRow("1000 Hz, 1 s") << 1000u << 1.0f;
    QTest::newRow("4000 Hz, 2 s") << 4000u << 2.0f;
    QTest::newRow("500 Hz, 10 s") << 500u << 10.0f;
}

void TestScopeMarkers::markersMoveWithTheTraceAndLeaveWithIt()
{
    QFETCH(uint, rate);
    QFETCH(float, timeLine);
    PlotFixture f(rate, timeLine);
    QVERIFY(f.sized);
    const uint64_t window = static_cast<uint64_t>(static_cast<float>(rate) * timeLine);

    f.feed(window / 3);
    f.plot->markers()->add(1, QStringLiteral("1"), ScopeMarkers::Stored);
    QCOMPARE(f.plot->markers()->count(), 1);
    QCOMPARE(f.timeOf(1), 0.0);
    QVERIFY(f.rowsInColour(0.0, storedColour) > f.plotRows() / 2);

    // The trace moves on by a quarter of the window: so does the marker.
    const uint64_t quarter = window / 4;
    f.feed(quarter);
    const double moved = -static_cast<double>(quarter) / rate;
    QCOMPARE(f.timeOf(1), moved);
    QVERIFY(f.rowsInColour(moved, storedColour) > f.plotRows() / 2);
    QCOMPARE(f.rowsInColour(0.0, storedColour), 0);

    // On the oldest sample the window holds it is still there; with the next sample it is gone.
    f.feed(window - 1 - quarter);
    QCOMPARE(f.timeOf(1), -static_cast<double>(window - 1) / rate);
    QCOMPARE(f.plot->itemCount(), 2);
    f.feed(1);
    QCOMPARE(f.plot->markers()->count(), 0);
    QCOMPARE(f.plot->itemCount(), 0);
    QCOMPARE(f.timeOf(1), 1.0);
}

void TestScopeMarkers::markerOnAnEarlierSample()
{
    PlotFixture f(1000, 1.0f);
    f.feed(300);
    // A marker whose frame came first in a batch lies where that frame is.
    f.plot->markers()->add(1, QStringLiteral("1"), ScopeMarkers::Stored, 39);
    QCOMPARE(f.timeOf(1), -0.039);
    // Nothing for a sample the plot does not hold.
    f.plot->markers()->add(2, QStringLiteral("2"), ScopeMarkers::Stored, 300);
    QCOMPARE(f.plot->markers()->count(), 1);
    PlotFixture empty(1000, 1.0f);
    empty.plot->markers()->add(3, QStringLiteral("3"), ScopeMarkers::Viewed);
    QCOMPARE(empty.plot->markers()->count(), 0);
}

void TestScopeMarkers::clearingAndTimeLineTakeMarkersAway()
{
    PlotFixture f(1000, 2.0f);
    f.feed(2000);
    f.plot->markers()->add(1, QStringLiteral("old"), ScopeMarkers::Stored);
    f.feed(1500);
    f.plot->markers()->add(2, QStringLiteral("new"), ScopeMarkers::Viewed);
    f.feed(100);
    QCOMPARE(f.plot->markers()->count(), 2);

    // A resize keeps each on its sample; a shorter time line lets the older one leave.
    QVERIFY(test::resizePlotArea(*f.plot, 320));
    QCOMPARE(f.timeOf(1), -1.6);
    f.plot->setTimeLine(1.0f);
    QCOMPARE(f.plot->markers()->count(), 1);
    QCOMPARE(f.timeOf(2), -0.1);

    f.plot->clearData();
    QCOMPARE(f.plot->markers()->count(), 0);
    QCOMPARE(f.plot->itemCount(), 0);
    // A marker after clearing lies on the new trace.
    f.feed(10);
    f.plot->markers()->add(3, QStringLiteral("3"), ScopeMarkers::Stored, 9);
    QCOMPARE(f.timeOf(3), -0.009);
}

void TestScopeMarkers::storedSolidViewedDashed()
{
    PlotFixture f(1000, 1.0f);
    f.feed(1000);
    f.plot->markers()->add(1, QStringLiteral("1"), ScopeMarkers::Stored, 700);
    f.plot->markers()->add(2, QStringLiteral("1"), ScopeMarkers::Viewed, 300);
    QVERIFY(!f.plot->markers()->isDashed(1));
    QVERIFY(f.plot->markers()->isDashed(2));

    const int rows = f.plotRows();
    const int solid = f.rowsInColour(-0.7, storedColour);
    QVERIFY2(solid > rows * 9 / 10, qPrintable(QStringLiteral("%1 of %2").arg(solid).arg(rows)));
    QCOMPARE(f.rowsInColour(-0.7, viewedColour), 0);
    // Grey with gaps, and nowhere the recording's colour.
    const int dashed = f.rowsInColour(-0.3, viewedColour);
    QVERIFY2(dashed > rows / 4 && dashed < rows * 9 / 10,
             qPrintable(QStringLiteral("%1 of %2").arg(dashed).arg(rows)));
    QCOMPARE(f.rowsInColour(-0.3, storedColour), 0);
}

void TestScopeMarkers::renamedLabel()
{
    PlotFixture f(1000, 1.0f);
    f.feed(100);
    ScopeMarkers* markers = f.plot->markers();
    markers->add(5, QStringLiteral("3"), ScopeMarkers::Stored);
    QVERIFY(markers->setLabel(5, QStringLiteral("3: Ventil offen")));
    QCOMPARE(markers->labelOf(5), QStringLiteral("3: Ventil offen"));
    QVERIFY(!markers->setLabel(6, QStringLiteral("none")));

    // On screen a long text is shortened; the marker keeps it whole.
    const QString longText = QStringLiteral("3: ") + QString(300, QLatin1Char('x'));
    QVERIFY(markers->setLabel(5, longText));
    QCOMPARE(markers->labelOf(5), longText);
    const QString shown = markers->shownLabelOf(5);
    QVERIFY(shown.size() < longText.size());
    QVERIFY(shown.startsWith(QStringLiteral("3: xxx")));
}

QTEST_MAIN(TestScopeMarkers)
#include "tst_scopemarkers.moc"
