// The sandbox's method handlers: a parameter text as a signed-in demo
// account sends it, its "method" choosing the handler, against the demo data
// as shipped (every input starts from the same data).

#include "FuzzSupport.h"

#include "DemoStore.h"
#include "ErpMethods.h"
#include "ErpWire.h"
#include "SessionBook.h"

#include <cstdlib>

namespace {

const DemoStore &demoData()
{
    static const DemoStore store = [] {
        DemoStore loaded;
        QString error;
        if (!loaded.load(QStringLiteral(ERP_SANDBOX_DATA_DIR), &error)) {
            qWarning("demo data: %s", qPrintable(error));
            std::abort();
        }
        return loaded;
    }();
    return store;
}

const SessionBook::Session &demoSession()
{
    static SessionBook sessions;
    static const SessionBook::Session session =
        sessions.open(QStringLiteral("13800000001"), QStringLiteral("fuzz-device"));
    return session;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::init();
    const auto params = erpwire::parseParamText(fuzzsupport::bytes(data, size));
    if (!params)
        return 0;
    const erpwire::DecodedCall request{{}, *params};
    const QString method = request.method();
    for (const MethodEntry &entry : methodTable()) {
        if (method != QLatin1String(entry.name))
            continue;
        DemoStore store = demoData();
        SessionBook::Session session = demoSession();
        const std::function<void(const QString &)> log = [](const QString &) {};
        MethodCall call{store, session, request, log};
        entry.handler(call);
        break;
    }
    return 0;
}
