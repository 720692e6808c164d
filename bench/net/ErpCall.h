#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <QVariantMap>

class QNetworkAccessManager;

// ERP calls as the app puts them on the wire, for the network benchmarks and
// measurements: the same form body, headers and TLS, sent straight through a
// network access manager, so that only the transport is measured.

// A staff member's categorisation of a checked ticket (a change), with a
// note that differs per call.
QVariantMap categorizeParams(int serial);
// The form body of a call: enciphered, and signed when `skey` is set.
QByteArray erpCallBody(const QVariantMap &params, const QString &sid, const QString &skey);
// The POST of an ERP call to `url`, with the transfer time-out the app uses.
QNetworkRequest erpCallRequest(const QUrl &url, const QSslConfiguration &tls);
// The answer's "code", or -1 when the body is no ERP answer.
int erpAnswerCode(const QByteArray &body);
// Posts and waits (at most `waitMs`) for the whole answer; false with the
// reason in `error` when it fails or does not come.
bool postAndWait(QNetworkAccessManager &network, const QNetworkRequest &request,
                 const QByteArray &body, QByteArray *answer, QString *error, int waitMs = 10000);
