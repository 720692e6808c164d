#pragma once

#include "SandboxProcess.h"

#include <QObject>
#include <QTemporaryDir>

// The base of a test of the whole app against one sandbox process, started
// for the test case with its state, and HOME, in folders of the test's own.
class SandboxAppTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

protected:
    SandboxProcess &sandbox() { return m_sandbox; }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_state;
    SandboxProcess m_sandbox;
};
