#pragma once

#include "CoreFakes.h"
#include "KMCustomerModels.h"
#include "SandboxProcess.h"
#include "SettingsStore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

class KMAppDelegate;

namespace sandboxcatalogue {

inline const QString kFair = QStringLiteral("301");

// What one catalogue operation handed its caller: the flag, the message and
// the results as the screens get them, laid out as JSON so that a table can
// name the fields it expects.
struct Report
{
    bool done = false;
    bool ok = false;
    QString msg;
    QJsonObject seen;
};

using Finish = std::function<void(bool ok, const QString &msg, const QJsonObject &seen)>;
using Operation = std::function<void(const Finish &)>;

// A missing text stays missing instead of becoming "".
QJsonValue text(const QString &value);
QJsonObject textsOf(std::initializer_list<std::pair<const char *, QString>> fields);
QJsonObject triple(const char *a, const QString &first, const char *b, const QString &second,
                   const char *c, const QString &third);

template <class T, class F> QJsonArray arrayOf(const QList<T> &list, F toJson)
{
    QJsonArray array;
    for (const T &item : list)
        array.append(toJson(item));
    return array;
}

// An owner of the lists as the answers' own keys name its fields.
QJsonObject toJson(const KMCustomerModel &c);

// The values at `path`: "a/b" names one, "rows/*/name" the "name" of every
// element of "rows" (none when "rows" is empty), "rows/0" the first element.
QList<QJsonValue> valuesAt(const QJsonValue &root, const QString &path);
// The one value at `path`; undefined when there is not exactly one.
QJsonValue valueAt(const QJsonValue &root, const QString &path);
// `prefix` before each of `fields`.
QStringList each(const QString &prefix, const QStringList &fields);

} // namespace sandboxcatalogue

Q_DECLARE_METATYPE(sandboxcatalogue::Operation)

// The request catalogue, through the app's real HTTPS stack, against the
// sandbox process: the base of one test per request class. The test case
// starts the sandbox and signs in as the demo staff member; a session end
// is a fault of the run, not something to go through.
class SandboxCatalogueTest : public QObject
{
    Q_OBJECT

public:
    SandboxCatalogueTest();
    ~SandboxCatalogueTest() override;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

protected:
    // An operations table's columns (operation, filled, expected), and one row
    // of it run: the operation answers, every `filled` path holds a value a
    // screen can show, and each `expected` path holds its value.
    static void addOperationColumns();
    void verifyOperationRow();
    // Runs the operation and waits (bounded) for its report.
    sandboxcatalogue::Report run(const sandboxcatalogue::Operation &operation);
    // Each path names at least one value, and each is one a screen can show.
    void verifyFields(const QJsonObject &seen, const QStringList &paths);
    void verifyValues(const QJsonObject &seen, const QJsonObject &expected);
    // When the test case began, in Unix seconds: the sandbox's stamps are later.
    qint64 startSeconds() const { return m_startSeconds; }

private:
    QTemporaryDir m_state;
    SandboxProcess m_sandbox;
    platform::MemorySettingsStore m_settings;
    testsupport::MemorySecureStore m_secure;
    QStringList m_sessionEnds;
    std::unique_ptr<KMAppDelegate> m_delegate;
    QNetworkAccessManager m_network;
    qint64 m_startSeconds = 0;
};
