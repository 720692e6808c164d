// Precompiled for the targets that link Qt Gui but not Widgets.
#include "KemoCorePch.h"

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>
