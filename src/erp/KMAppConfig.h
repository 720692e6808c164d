#pragma once

#include <QString>
#include <QStringList>

// Deployment values read from an INI file (`--config PATH`, else the user's
// config folder). Nothing secret is compiled into the app.
//
//   [erp]   host=erp.example.com[:port]  ca_bundle=PATH
//           client_certificate=PATH.p12  client_certificate_passphrase=TEXT
//   [map]   base=https://HOST  key=TEXT
//           tiles=https://HOST/PATH/{z}/{x}/{y}.png (web-map tiles; none: a plain grid)
//   [crash] app_id=TEXT
//   [network] plain_http_hosts=HOST,HOST  hosts meant to be reached over plain
//           http (pictures, tiles, the map base); by default every one of
//           them goes over https, and an http map base or tile address is
//           dropped with an error in the log
struct KMAppConfig
{
    QString erpHost;
    QString caBundlePath;
    QString clientCertificatePath;
    QString clientCertificatePassphrase;
    QString mapBase;
    QString mapKey;
    QString mapTiles;
    QString crashAppId;
    QStringList plainHttpHosts; // lower case

    bool allowsPlainHttp(const QString &host) const;

    // The ERP web service's base URL: "https://" + host + "/kmapi/".
    QString erpBaseUrl() const;

    // Missing file or keys leave the fields empty; relative paths are taken
    // from the file's own folder.
    static KMAppConfig load(const QString &path);
    static QString defaultPath();

    static const KMAppConfig &current();
    static void setCurrent(const KMAppConfig &config);
};
