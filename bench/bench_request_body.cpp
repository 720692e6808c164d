// From a parameter dictionary to the form body of an ERP call: parameter
// text, signature, cipher with a fresh key, Base64, form encoding.
#include "CoreFakes.h"
#include "IDNetWorking.h"
#include "KMRequestContext.h"
#include "KMUser.h"
#include "SecureStore.h"
#include "SettingsStore.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

void signIn()
{
    KMUser *user = kemoUser();
    user->setSid(QStringLiteral("5f2b8c1e9a7d4e3f"));
    user->setSkey(QStringLiteral("c0ffee00c0ffee00"));
}

void BM_TypicalCall(benchmark::State &state)
{
    signIn();
    const KMRequestContext request = KMRequestContext::erp(QString());
    const QVariantMap params{{"method", "sorvan.erp.scene.tickets_review"},
                             {"ticket_num", "KM20261212000123"},
                             {"entrance_id", 3},
                             {"source", "1"},
                             {"bar_code", "0"},
                             {"refund", "0"}};
    for (auto _ : state)
        benchmark::DoNotOptimize(IDNetWorking::formBody(request, params));
}
BENCHMARK(BM_TypicalCall);

void BM_EightKilobyteCall(benchmark::State &state)
{
    signIn();
    const KMRequestContext request = KMRequestContext::erp(QString());
    QVariantMap params{{"method", "sorvan.erp.appcustomer.edit"}};
    for (int i = 0; i < 64; ++i)
        params.insert(QStringLiteral("field_%1").arg(i), QString(120, QLatin1Char('x')));
    for (auto _ : state)
        benchmark::DoNotOptimize(IDNetWorking::formBody(request, params));
}
BENCHMARK(BM_EightKilobyteCall);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    platform::MemorySettingsStore settings;
    platform::SettingsStore::setInstance(&settings);
    testsupport::MemorySecureStore secure;
    platform::SecureStore::setInstance(&secure);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
