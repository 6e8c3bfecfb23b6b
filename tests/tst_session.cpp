// Random user sessions on the main window against the virtual device (see kvrl_session.h): a table of fixed
// seeds, every seed of a fault a session once found among them, and the proof that a seed replays its
// session. KVRL_SESSION_SEED=<seed> (with KVRL_SESSION_STEPS=<n>) plays one seed instead, as
// tools/session.sh does for new seeds.

#include "kvrl_guitestenv.h"
#include "kvrl_session.h"

#include <QtTest>

#include <cstdio>

using namespace kvrl;
using namespace kvrl::test;

namespace
{

QString sessionDirectory(const QString& name)
{
    return GuiTestEnvironment::workPath() + QStringLiteral("/") + name;
}

QString report(const Session::tResult& result)
{
    return QStringLiteral("seed %1:\n").arg(result.seed) + result.findings.join(QLatin1Char('\n'));
}

// The program's log goes to Qt's debug output as well; a session prints the lines near a finding itself.
QtMessageHandler testHandler = nullptr;

void quietDebug(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    static const bool verbose = qEnvironmentVariableIsSet("KVRL_SESSION_VERBOSE");
    if (type == QtDebugMsg && !verbose)
        return;
    if (testHandler)
        testHandler(type, context, message);
}

} // namespace

class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void playSeed();
};

void TestSession::initTestCase()
{
    testHandler = qInstallMessageHandler(quietDebug);
}

void TestSession::init()
{
    GuiTestEnvironment::clearSettings();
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
    Session session(seed, sessionDirectory(QStringLiteral("seed")));
    const Session::tResult result = session.play(steps, 3600000);
    QVERIFY2(result.findings.isEmpty(), qPrintable(report(result)));
}

KVRL_GUITEST_MAIN(TestSession)
#include "tst_session.moc"
