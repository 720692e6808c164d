#pragma once

#include "KMPoiInfo.h"
#include "KMReply.h"

#include <QList>
#include <QString>

class QObject;

// The two map look-ups (not ERP calls). A reply's code is 0 on success and
// -1 otherwise; it reaches its completion only while `context` lives.
namespace KMBaseReq {

void other_requestForPoiSearchWithLocationCoorDinate(const KMCoordinate &coordinate,
                                                     QObject *context,
                                                     KMFinishPoiBlock finishBlock);
void other_requestforSearchWithCity(const QString &city, const QString &keyS, int count,
                                    QObject *context,
                                    KMFinishResultBlock<QList<KMPoiInfo>> finishBlock);

} // namespace KMBaseReq
