// Random user sessions on the main window against the virtual device (see kvrl_session.h), played from a
// table of fixed seeds; tst_session holds the seeds of the faults sessions found. Each row is a replayable
// session: KVRL_SESSION_SEED=<seed> KVRL_SESSION_STEPS=<steps> ./tst_session playSeed plays it alone.

#include "kvrl_guitestenv.h"
#include "kvrl_sessiontest.h"

#include <QtTest>

using namespace kvrl;
using namespace kvrl::test;

class TestSessionSeeds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sessions_data();
    void sessions();
};

void TestSessionSeeds::initTestCase()
{
    quietSessionDebug();
}

void TestSessionSeeds::sessions_data()
{
    QTest::addColumn<qulonglong>("seed");
    QTest::addColumn<int>("steps");
    for (qulonglong seed : {101ull, 202ull, 303ull, 404ull})
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed << 12;
}

void TestSessionSeeds::sessions()
{
    QFETCH(qulonglong, seed);
    QFETCH(int, steps);
    playSessionChecked(seed, steps);
}

KVRL_GUITEST_MAIN(TestSessionSeeds)
#include "tst_session_seeds.moc"
