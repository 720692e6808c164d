// Precompiled for the tests that do not link the view system, whatever else
// they link: Qt Core's common headers, plus what <QtTest> drags in around
// its own headers. QtTest's headers stay out: they test QT_TESTCASE_BUILDDIR
// and the QT_*_LIB macros, which differ from test to test.
#include "KemoCorePch.h"

#include <QtCore/QtCore>
