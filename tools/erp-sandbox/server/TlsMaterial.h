#pragma once

#include <QString>

struct TlsFiles
{
    QString caCertificate;
    QString caKey;
    QString serverCertificate;
    QString serverKey;
};

// A throwaway CA and a server certificate for 127.0.0.1 and localhost,
// made in `dir` on first use (keys owner-only) and reused while they load
// and have more than a day to live.
bool ensureTlsMaterial(const QString &dir, TlsFiles *files, QString *error);
