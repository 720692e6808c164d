/*
 * Starts one sandbox for the whole test case, with HOME and its state in temporary folders, and
 * requires it to exit with 0.
 */
#include "SandboxAppTest.h"

#include <QtTest>

void SandboxAppTest::initTestCase()
{
    QVERIFY(m_state.isValid());
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toUtf8());
    QVERIFY2(m_sandbox.start(m_state.path()), qPrintable(m_sandbox.error()));
}

void SandboxAppTest::cleanupTestCase()
{
    QCOMPARE(m_sandbox.stop(), 0);
}
