// Random user sessions on the main window against the virtual device (see kvrl_session.h): every seed with
// which a session once found a fault, and the proof that a seed replays its session. KVRL_SESSION_SEED=<seed>
// (with KVRL_SESSION_STEPS=<n>, 40 by default) plays one seed instead, as tools/session.sh does for new
// seeds. tst_session_seeds plays a table of further fixed seeds.
//
// A seed plays the same steps as long as the session's steps and weights stay as they are; each fault found
// also has a test of its own next to the code it concerns, and these rows keep its session as a random
// session of the same shape.

#include "kvrl_guitestenv.h"
#include "kvrl_session.h"
#include "kvrl_sessiontest.h"

#include <QtTest>

using namespace kvrl;
using namespace kvrl::test;

class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void replaysItsSession();
    void findings_data();
    void findings();
    void playSeed();
};

void TestSession::initTestCase()
{
    quietSessionDebug();
}

// The same seed plays the same steps with the same choices, in another directory and after another
// session ran in the same process.
void TestSession::replaysItsSession()
{
    const uint64_t seed = 20261230;
    const int steps = 10;
    QList<QStringList> choices;
    for (const QString& name : {QStringLiteral("first"), QStringLiteral("second")})
    {
        GuiTestEnvironment::clearSettings();
        Session session(seed, GuiTestEnvironment::workPath() + QStringLiteral("/replay-") + name);
        const Session::tResult result = session.play(steps, 120000);
        QVERIFY2(result.findings.isEmpty(), qPrintable(result.findings.join(QLatin1Char('\n'))));
        QCOMPARE(result.choices.size(), steps + 2);
        choices.append(result.choices);
    }
    QCOMPARE(choices.at(1), choices.at(0));
}

void TestSession::findings_data()
{
    QTest::addColumn<qulonglong>("seed");
    QTest::addColumn<int>("steps");
    // Each row: the seed, the steps it takes to the fault, and the fault.
    QTest::newRow("seed 1: a record that saved first took frames of the stream before") << 1ull << 15;
    QTest::newRow("seed 4169186565: after a take-over New reset the logged data's set-up")
        << 4169186565ull << 30;
    QTest::newRow("seed 1017: the file chooser's name field had the focus and kept its proposal")
        << 1017ull << 3;
    QTest::newRow("seed 1014: a take-over after a download; a saved calibration opened rounded to 6 digits")
        << 1014ull << 30;
    QTest::newRow("seed 1045: a device armed for its button was armed again through a disabled box")
        << 1045ull << 2;
    QTest::newRow("seed 1110: the end answered the question before quitting with No four times")
        << 1110ull << 2;
}

void TestSession::findings()
{
    QFETCH(qulonglong, seed);
    QFETCH(int, steps);
    playSessionChecked(seed, steps);
}

void TestSession::playSeed()
{
    bool ok = false;
    const qulonglong seed = qEnvironmentVariable("KVRL_SESSION_SEED").toULongLong(&ok);
    if (!ok)
        QSKIP("KVRL_SESSION_SEED names no seed");
    const int steps = qEnvironmentVariableIsSet("KVRL_SESSION_STEPS")
                          ? qEnvironmentVariableIntValue("KVRL_SESSION_STEPS")
                          : 40;
    playSessionChecked(seed, steps, 3600000);
}

KVRL_GUITEST_MAIN(TestSession)
#include "tst_session.moc"
