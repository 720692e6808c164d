// Precompiled for the tests that link the view system (and with it Qt
// Widgets, Gui and Network): what the view system's header has, plus what
// <QtTest> drags in around its own headers for those modules.
#include "KemoTestCorePch.h"
#include "KemoUiPch.h"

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
