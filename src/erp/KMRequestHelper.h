#pragma once

#include <QObject>
#include <QString>

// Uploads the account's push registration id, one upload at a time,
// retrying until the server takes it.
class KMRequestHelper : public QObject
{
    Q_OBJECT

public:
    static KMRequestHelper *sharedInstance();

    bool isRequesting() const { return m_isRequesting; }
    void setIsRequesting(bool value) { m_isRequesting = value; }
    int syncRandomTime() const { return m_syncRandomTime; }
    void setSyncRandomTime(int value) { m_syncRandomTime = value; }

    // Starts an upload when a password was typed in this run, an id is known
    // and no upload is under way.
    void setRegid();
    void retryRequestSysn();
    // Seconds before the next attempt: 1 for the first three retries, 2 for
    // the next seven, then 3 to 10.
    double getSyncRandomTime() const;

private:
    KMRequestHelper() = default;

    bool m_isRequesting = false;
    int m_syncRandomTime = 0;
};
