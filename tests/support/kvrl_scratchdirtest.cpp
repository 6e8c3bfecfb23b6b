/*
 * Swaps in a new temporary directory before each test, deleting the previous one.
 */
#include "kvrl_scratchdirtest.h"

#include <QtTest>

namespace kvrl::test
{

void ScratchDirTest::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
}

} // namespace kvrl::test
