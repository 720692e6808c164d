#pragma once

#include "Alerts.h"

#include <QPointer>
#include <QStringList>

#include <functional>

// The system alert with one call-back for all its buttons. Only one is on
// screen at a time: making a new one closes the one made before, without
// running that one's call-back.
class KMAlertView : public ui::AlertView
{
    Q_OBJECT

public:
    using ClickedBlock = std::function<void(KMAlertView *alert, bool isCancel, int buttonIndex)>;

    // With a cancel title the cancel button has index 0 and the others follow
    // from 1. The block runs only while `receiver` lives, like a connection;
    // both may be null. The caller then calls show().
    KMAlertView(const QString &title, const QString &message, const QObject *receiver,
                ClickedBlock clickedBlock, const QString &cancelButtonTitle,
                const QStringList &otherButtonTitles = {});

    ClickedBlock clickedBlock() const { return m_clickedBlock; }
    void setClickedBlock(const QObject *receiver, ClickedBlock block);

    // A tap on the button at `buttonIndex`.
    void alertView(int buttonIndex);

private:
    QPointer<QObject> m_receiver;
    ClickedBlock m_clickedBlock;
};
