/*
 * Runs one seeded session as a Qt Test check and filters debug messages out of the test's log.
 */
#include "kvrl_sessiontest.h"

#include "kvrl_guitestenv.h"
#include "kvrl_session.h"

#include <QtTest>

namespace kvrl::test
{

namespace
{

QtMessageHandler testHandler = nullptr;

void quietDebug(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Read once, at the first message; later changes to the variable have no effect.
    static const bool verbose = qEnvironmentVariableIsSet("KVRL_SESSION_VERBOSE");
    if (type == QtDebugMsg && !verbose)
        return;
    if (testHandler)
        testHandler(type, context, message);
}

} // namespace

void quietSessionDebug()
{
    // Keeps the handler that was installed before, to which quietDebug forwards what it lets
    // through.
    testHandler = qInstallMessageHandler(quietDebug);
}

void playSessionChecked(uint64_t seed, int steps, int budgetMs)
{
    GuiTestEnvironment::clearSettings();
    Session session(seed, GuiTestEnvironment::workPath() + QStringLiteral("/session-%1").arg(seed));
    const Session::tResult result = session.play(steps, budgetMs);
    // QVERIFY2 returns on failure, so without a device the findings are not reported.
    QVERIFY2(result.device, "the session's device did not come up");
    QVERIFY2(result.findings.isEmpty(),
             qPrintable(QStringLiteral("KVRL_SESSION_SEED=%1 replays this session:\n").arg(seed) +
                        result.findings.join(QLatin1Char('\n'))));
}

} // namespace kvrl::test
