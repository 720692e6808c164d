#pragma once

#include "IDConstStrings.h"

#include <QString>

// A refusal may come without a message; the toast must still say something.
inline QString kmFailureText(const QString &message)
{
    return message.isEmpty() ? IDConstStringRequestFailed : message;
}
