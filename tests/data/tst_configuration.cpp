// Measurement configuration: defaults, channel limits, two-point scaling and
// the reference-counted handle.

#include "kvrl_configuration.h"
#include "kvrl_logcapture.h"

#include <QtTest>

using kvrl::Configuration;
using kvrl::SmartPtr;
using kvrl::test::LogCapture;

namespace
{

// Counts its own deletions so handle lifetimes can be checked.
class Counted : public kvrl::RefCount<Counted>
{
public:
    // The counter is borrowed, so it must outlive every handle to the object. The tests declare it
    // before their handles for that reason.
    explicit Counted(int* deletions) : _p_deletions(deletions) {}
    // Runs when the last handle lets go, so the caller's counter tells a single deletion from none
    // or two.
    ~Counted() override { ++*_p_deletions; }

private:
    int* _p_deletions;
};

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void freshConfigurationIsEmpty();
    void resetGivesEightDefaultChannels();
    void ninthChannelIsRefused();
    void getAndSetChannel();
    void transformation_data();
    void transformation();
    void referenceValues_data();
    void referenceValues();
    void sampleConversion_data();
    void sampleConversion();
    void handleAssignments();
    void lastHandleDeletesOnce();
};

void TestConfiguration::freshConfigurationIsEmpty()
{
    Configuration c;
    QCOMPARE(c.channelCount(), 0u);
    QCOMPARE(c.sampleRate, 1000u);
    QCOMPARE(c.storageDir, std::string("Traces"));
    QCOMPARE(c.timeLine, 10.0f);
    QVERIFY(c.measurementName.empty());
}

void TestConfiguration::resetGivesEightDefaultChannels()
{
    Configuration c;
    // Both fields are moved off their defaults first, otherwise the checks after reset() could
    // pass without it touching them.
    c.measurementName = "old";
    c.sampleRate = 4000;
    c.reset();
    QCOMPARE(c.channelCount(), 8u);
    QCOMPARE(c.activeChannelCount(), 4u);
    QVERIFY(c.measurementName.empty());
    QCOMPARE(c.sampleRate, 1000u);
    unsigned n = 0;
    for (const Configuration::tChannel& ch : c.channels())
    {
        QCOMPARE(ch.number, n);
        // Channels 0 to 3 are on and 4 to 7 are off, which is where the active count of 4 comes
        // from.
        QCOMPARE(ch.active, n < 4);
        QCOMPARE(ch.name, "ch " + std::to_string(n));
        QCOMPARE(ch.unit, std::string("Volt"));
        QCOMPARE(ch.gain, 1.0f);
        // Neither start value is the expected result, so the comparisons also prove that both
        // outputs were written.
        float scal = 0;
        float intercept = 5;
        QVERIFY(ch.transformation(scal, intercept));
        QCOMPARE(scal, 1.0f);
        QCOMPARE(intercept, 0.0f);
        ++n;
    }
}

void TestConfiguration::ninthChannelIsRefused()
{
    LogCapture log;
    Configuration c;
    c.reset();
    Configuration::tChannel extra;
    extra.number = 3;
    extra.name = "extra";
    c.addChannel(extra);
    QCOMPARE(c.channelCount(), 8u);
    QVERIFY(log.contains("[warning] ignore channel definition, max count of channels reached!\r\n"));
}

void TestConfiguration::getAndSetChannel()
{
    Configuration c;
    c.reset();
    Configuration::tChannel ch;
    // The channel is copied into ch, so the edits below reach the configuration only through
    // setChannel().
    QVERIFY(c.getChannel(5, ch));
    QCOMPARE(ch.name, std::string("ch 5"));
    ch.active = true;
    ch.name = "Force";
    ch.gain = 4;
    // The number that getChannel() filled in, 5, selects the channel to be replaced.
    QVERIFY(c.setChannel(ch));
    Configuration::tChannel back;
    QVERIFY(c.getChannel(5, back));
    QVERIFY(back.active);
    QCOMPARE(back.name, std::string("Force"));
    QCOMPARE(back.gain, 4.0f);

    Configuration::tChannel untouched;
    untouched.name = "keep";
    // Numbers run from 0 to 7, so 8 is the first one past the end. A failed lookup must leave the
    // caller's object as it was.
    QVERIFY(!c.getChannel(8, untouched));
    QCOMPARE(untouched.name, std::string("keep"));
    untouched.number = 9;
    QVERIFY(!c.setChannel(untouched));
}

void TestConfiguration::transformation_data()
{
    QTest::addColumn<float>("ref1");
    QTest::addColumn<float>("ref2");
    QTest::addColumn<float>("ref1Value");
    QTest::addColumn<float>("ref2Value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<float>("scal");
    QTest::addColumn<float>("intercept");
    // The slope is (30 - 10) / (1.5 - 0.5) = 20 and the intercept is 10 - 20 * 0.5 = 0.
    QTest::newRow("0.5..1.5 -> 10..30") << 0.5f << 1.5f << 10.0f << 30.0f << true << 20.0f << 0.0f;
    // The first reference may be the larger one: (-1 - 1) / (-1 - 1) is still 1.
    QTest::newRow("identity") << 1.0f << -1.0f << 1.0f << -1.0f << true << 1.0f << 0.0f;
    // The slope is (104 - 100) / (2 - 0) = 2, and the reference at 0 gives the intercept of 100
    // directly.
    QTest::newRow("offset") << 0.0f << 2.0f << 100.0f << 104.0f << true << 2.0f << 100.0f;
    // With no distance between the references there is no slope. Rows that fail expect -3 and -4,
    // the values transformation() puts into the outputs beforehand.
    QTest::newRow("equal references") << 0.7f << 0.7f << 1.0f << 2.0f << false << -3.0f << -4.0f;
    QTest::newRow("below 1e-7 apart") << 1.0f << 1.00000005f << 1.0f << 2.0f << false << -3.0f << -4.0f;
}

void TestConfiguration::transformation()
{
    QFETCH(float, ref1);
    QFETCH(float, ref2);
    QFETCH(float, ref1Value);
    QFETCH(float, ref2Value);
    QFETCH(bool, ok);
    QFETCH(float, scal);
    QFETCH(float, intercept);

    LogCapture log;
    Configuration::tChannel ch;
    ch.ref1 = ref1;
    ch.ref2 = ref2;
    ch.ref1Value = ref1Value;
    ch.ref2Value = ref2Value;
    // These must match the scal and intercept columns of the failing rows, which check that a
    // refusal writes neither output.
    float outScal = -3.0f;
    float outIntercept = -4.0f;
    QCOMPARE(ch.transformation(outScal, outIntercept), ok);
    QCOMPARE(outScal, scal);
    QCOMPARE(outIntercept, intercept);
    // Checked in both directions: a refusal must log the warning, and a valid pair must not.
    QCOMPARE(log.contains("[warning] invalid transformation reference detected"), !ok);
}

void TestConfiguration::referenceValues_data()
{
    QTest::addColumn<float>("scal");
    QTest::addColumn<float>("intercept");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<float>("value1");
    QTest::addColumn<float>("value2");
    // The references are fixed at 0.5 and 1.5 in the test, so the values are 20 * 0.5 = 10 and 20
    // * 1.5 = 30. This is the inverse of the first transformation row.
    QTest::newRow("slope 20") << 20.0f << 0.0f << true << 10.0f << 30.0f;
    // 2 * 0.5 + 100 = 101 and 2 * 1.5 + 100 = 103.
    QTest::newRow("slope 2 offset 100") << 2.0f << 100.0f << true << 101.0f << 103.0f;
    // A refused slope leaves the outputs alone, so this row and the infinite ones expect the 7 and
    // 8 set before the call.
    QTest::newRow("slope 0") << 0.0f << 1.0f << false << 7.0f << 8.0f;
    QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << 0.0f << false << 7.0f << 8.0f;
    QTest::newRow("-infinite") << -std::numeric_limits<float>::infinity() << 0.0f << false << 7.0f << 8.0f;
}

void TestConfiguration::referenceValues()
{
    QFETCH(float, scal);
    QFETCH(float, intercept);
    QFETCH(bool, ok);
    QFETCH(float, value1);
    QFETCH(float, value2);
    float out1 = 7.0f;
    float out2 = 8.0f;
    QCOMPARE(Configuration::tChannel::referenceValues(scal, intercept, 0.5f, 1.5f, out1, out2), ok);
    QCOMPARE(out1, value1);
    QCOMPARE(out2, value2);
}

void TestConfiguration::sampleConversion_data()
{
    QTest::addColumn<qint32>("word");
    QTest::addColumn<float>("gain");
    QTest::addColumn<float>("volts");
    QTest::newRow("zero") << qint32(0) << 1.0f << 0.0f;
    // The upper three bytes hold 8388607 of 8388608 steps, which is about 2.3999997 and within the
    // tolerance of 2.4.
    QTest::newRow("positive full scale") << qint32(0x7fffff00) << 1.0f << 2.4f;
    QTest::newRow("negative full scale") << qint32(0x80000000) << 1.0f << -2.4f;
    QTest::newRow("low byte ignored") << qint32(0x000001ff) << 1.0f << 2.861023e-7f;
    // The gain divides the result: 2.4 / 4 = 0.6.
    QTest::newRow("gain 4") << qint32(0x7fffff00) << 4.0f << 0.6f;
}

void TestConfiguration::sampleConversion()
{
    QFETCH(qint32, word);
    QFETCH(float, gain);
    QFETCH(float, volts);
    QVERIFY(qAbs(kvrl::sampleToVolts(word, gain) - volts) <= 1e-6f);
}

void TestConfiguration::handleAssignments()
{
    int deletions = 0;
    SmartPtr<Counted> first(new Counted(&deletions));
    SmartPtr<Counted> second(first);
    // The count lives in the object itself, so both handles report the same number.
    QCOMPARE(first->refCount(), 2);

    // Assigning an empty handle gives up one reference only. The object stays alive through
    // second.
    first = SmartPtr<Counted>();
    QVERIFY(!first.valid());
    QVERIFY(second.valid());
    QCOMPARE(second->refCount(), 1);
    QCOMPARE(deletions, 0);

    // With a count of 1, an assignment that released the old object before taking the new one
    // would delete it here.
    second = second; // self-assignment keeps the object
    QVERIFY(second.valid());
    QCOMPARE(second->refCount(), 1);
    QCOMPARE(deletions, 0);

    SmartPtr<Counted> other(new Counted(&deletions));
    second = other; // releases the first object
    QCOMPARE(deletions, 1);
    QCOMPARE(other->refCount(), 2);
}

void TestConfiguration::lastHandleDeletesOnce()
{
    int deletions = 0;
    {
        SmartPtr<Counted> a(new Counted(&deletions));
        {
            SmartPtr<Counted> b = a;
            // Starts out empty, so the assignment below has no old object to release.
            SmartPtr<Counted> c;
            c = b;
            QCOMPARE(a->refCount(), 3);
        }
        QCOMPARE(deletions, 0);
        QCOMPARE(a->refCount(), 1);
    }
    // The counter sits outside the block so that it can still be read after the last handle is
    // gone.
    QCOMPARE(deletions, 1);
    SmartPtr<Counted> empty(nullptr);
    QVERIFY(!empty.valid());
}

// Needs no display. The moc output has to be included below because the Q_OBJECT class is defined
// in this source file.
QTEST_GUILESS_MAIN(TestConfiguration)
#include "tst_configuration.moc"
