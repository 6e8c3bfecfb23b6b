#pragma once

#include <QTemporaryDir>
#include <QtTest>

namespace kvrl
{
namespace test
{

// Brings the application core up as the program does (Qt application, German catalogue, settings
// identity), but inside a private working directory and against a private settings store, so a test
// never reads or writes the user's log, projects or settings.
class GuiTestEnvironment
{
public:
    GuiTestEnvironment(int& argc, char** argv);
    ~GuiTestEnvironment();

    // The private working directory; tests put their files here.
    static QString workPath();
    // Empties the settings store, as on a first start.
    static void clearSettings();

private:
    QTemporaryDir _dir;
};

// A path in the test's working directory.
QString workFile(const QString& name);

} // namespace test
} // namespace kvrl

// A Qt Test main for tests that need the core: the environment lives around the whole test run.
#define KVRL_GUITEST_MAIN(TestObject)                                                                        \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        kvrl::test::GuiTestEnvironment environment(argc, argv);                                              \
        TestObject test;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
