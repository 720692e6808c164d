// One page of the promoter's owner list: from the answer body to the owner
// records the list screen shows, at 500 rows (the biggest page a promoter
// scrolls to with the search cleared).
#include "KMBaseParser.h"
#include "KMCustomerModels.h"
#include "SettingsStore.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 500;

// Mixed as the ERP sends them: ids and times sometimes numbers, sometimes texts.
QByteArray ownerPageAnswer()
{
    QJsonArray list;
    for (int i = 0; i < kRows; ++i) {
        QJsonObject owner{
            {"id", i % 2 ? QJsonValue(100000 + i) : QJsonValue(QString::number(100000 + i))},
            {"fair_id", "12"},
            {"contacts_id", QString::number(500000 + i)},
            {"ticket_num", QStringLiteral("WX2026%1").arg(i, 6, 10, QLatin1Char('0'))},
            {"contacts_name", QStringLiteral("业主%1").arg(i)},
            {"contacts_mobile", QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0'))},
            {"send_time", 1700000000 + i * 60},
            {"fairtype_id", "1"},
            {"ico_url", "https://img.example.com/ticket/shopping.png"},
            {"ticket_address", QStringLiteral("杭州市西湖区文一路%1号").arg(i)},
            {"fair_str", QStringLiteral("2026春季家博会")},
            {"s_employee_dep", QStringLiteral("市场一部")},
            {"hztapp_restart_time", QString::number(1700000000 + i)},
            {"remark", "unused by the list"},
        };
        list.append(owner);
    }
    const QJsonObject answer{
        {"code", 0},
        {"msg", QStringLiteral("成功")},
        {"data", QJsonObject{{"page_total", "10"}, {"page_size", kRows}, {"list", list}}}};
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

// What the list request does with an answer: check it, then build the page.
void BM_OwnerPage_AnswerToRecords(benchmark::State &state)
{
    const QByteArray body = ownerPageAnswer();
    for (auto _ : state) {
        QList<KMCustomerModel> owners;
        KMBaseParser::parserUtilityWithData(
            body, [&owners](uint, qint64, const QJsonObject &json, const QString &) {
                owners = KMCustomerModel::listFromJson(json.value("data").toObject().value("list"));
            });
        benchmark::DoNotOptimize(owners);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_OwnerPage_AnswerToRecords)->Unit(benchmark::kMicrosecond);

// The record building alone, from an answer already parsed.
void BM_OwnerPage_RecordsOnly(benchmark::State &state)
{
    const QJsonValue list =
        QJsonDocument::fromJson(ownerPageAnswer()).object().value("data").toObject().value("list");
    for (auto _ : state)
        benchmark::DoNotOptimize(KMCustomerModel::listFromJson(list));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_OwnerPage_RecordsOnly)->Unit(benchmark::kMicrosecond);

// The masked numbers the rows show, derived on each display.
void BM_OwnerPage_MaskedMobiles(benchmark::State &state)
{
    const QList<KMCustomerModel> owners = KMCustomerModel::listFromJson(
        QJsonDocument::fromJson(ownerPageAnswer()).object().value("data").toObject().value("list"));
    for (auto _ : state) {
        for (const KMCustomerModel &owner : owners)
            benchmark::DoNotOptimize(owner.contacts_mobile_secret());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_OwnerPage_MaskedMobiles)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    platform::MemorySettingsStore settings;
    platform::SettingsStore::setInstance(&settings);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
