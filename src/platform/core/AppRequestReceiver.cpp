/*
 * Hands out one shared receiver object, created on first use as a child of the application.
 */
#include "AppRequestReceiver.h"

#include <QCoreApplication>
#include <QPointer>

namespace platform {

namespace {
QPointer<QObject> g_appRequestReceiver;
} // namespace

QObject *appRequestReceiver()
{
    // The QPointer turns null once the receiver is deleted, so the next call makes a fresh one.
    if (!g_appRequestReceiver) {
        g_appRequestReceiver = new QObject(QCoreApplication::instance());
        g_appRequestReceiver->setObjectName(QStringLiteral("appRequestReceiver"));
    }
    return g_appRequestReceiver;
}

} // namespace platform
