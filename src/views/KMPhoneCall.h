#pragma once

#include "UIView+KMHUD.h"

#include <QString>

namespace ui {
class View;
}

// Dials `number` through the desktop's handler for tel: links. Only a plain
// number (an optional "+" and digits) leaves the app; anything else, or no
// handler, dials nothing and says "无法拨打该号码" on `view`. Returns whether
// the link was handed over.
bool km_callNumber(ui::View *view, const QString &number, double toastSeconds = kToastSeconds);
// What km_callNumber says when it dials nothing.
QString kmCannotDialText();

// A refusal may come without a message; the toast must still say something.
QString kmFailureText(const QString &message);
