// Precompiled for the tests and their support libraries: what the view
// system's header has, plus what <QtTest> drags in around its own headers.
// QtTest's headers stay out: they test QT_TESTCASE_BUILDDIR and the
// QT_*_LIB macros, which differ from test to test.
#include "KemoUiPch.h"

#include <QtCore/QtCore>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtGui/QRegion>
#include <QtGui/QVector2D>
#include <QtGui/QVector3D>
#include <QtGui/QVector4D>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkCookie>
#include <QtNetwork/QNetworkReply>
#include <QtWidgets/QSizePolicy>
