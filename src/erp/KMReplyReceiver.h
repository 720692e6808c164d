#pragma once

#include <QPointer>

class QNetworkReply;
class QObject;

// The receiver of one catalogue request as its completions see it. The answer
// is handed on only while the receiver lives; a watched reply (a read's) is
// aborted when the receiver goes, so whoever drops a receiver stops its reads
// without keeping them. A small child of the receiver stands in for it: it
// goes with the receiver whatever its kind (a widget's children go before its
// own QPointers clear), and the end of the request takes it away.
class KMReplyReceiver
{
public:
    explicit KMReplyReceiver(QObject *receiver);

    // The reply to abort when the receiver goes; nullptr when nothing was sent.
    void watch(QNetworkReply *reply) const;
    // Called once the request has ended, however: true when its answer may be
    // handed on, which is once, while the receiver lives.
    bool take() const;

private:
    QPointer<QObject> m_stand;
};
