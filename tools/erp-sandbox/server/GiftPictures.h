#pragma once

#include "ErpService.h"

#include <QString>

// The demo gift pictures, "GET /gifts/<n>.png", read from the "gifts" folder
// of the demo data. The gift rows name them as "https://127.0.0.1/gifts/<n>.png";
// the ERP's answers carry the running sandbox's port (ErpService::setOrigin).
class GiftPictures
{
public:
    explicit GiftPictures(QString folder);

    static bool handles(const QString &path);
    HttpReply get(const QString &path) const;

private:
    QString m_folder;
};
