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

using namespace Qt::StringLiterals;

namespace {

constexpr int kRows = 500;

// Mixed as the ERP sends them: ids and times sometimes numbers, sometimes texts.
QByteArray ownerPageAnswer()
{
    QJsonArray list;
    for (int i = 0; i < kRows; ++i) {
        QJsonObject owner{
            {u"id"_s, i % 2 ? QJsonValue(100000 + i) : QJsonValue(QString::number(100000 + i))},
            {u"fair_id"_s, u"12"_s},
            {u"contacts_id"_s, QString::number(500000 + i)},
            {u"ticket_num"_s, QStringLiteral("WX2026%1").arg(i, 6, 10, QLatin1Char('0'))},
            {u"contacts_name"_s, QStringLiteral("业主%1").arg(i)},
            {u"contacts_mobile"_s, QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0'))},
            {u"send_time"_s, 1700000000 + i * 60},
            {u"fairtype_id"_s, u"1"_s},
            {u"ico_url"_s, u"https://img.example.com/ticket/shopping.png"_s},
            {u"ticket_address"_s, QStringLiteral("杭州市西湖区文一路%1号").arg(i)},
            {u"fair_str"_s, QStringLiteral("2026春季家博会")},
            {u"s_employee_dep"_s, QStringLiteral("市场一部")},
            {u"hztapp_restart_time"_s, QString::number(1700000000 + i)},
            {u"remark"_s, u"unused by the list"_s},
        };
        list.append(owner);
    }
    const QJsonObject answer{
        {u"code"_s, 0},
        {u"msg"_s, QStringLiteral("成功")},
        {u"data"_s,
         QJsonObject{{u"page_total"_s, u"10"_s}, {u"page_size"_s, kRows}, {u"list"_s, list}}}};
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

// What the list request does with an answer: check it, then build the page.
void BM_OwnerPage_AnswerToRecords(benchmark::State &state)
{
    const QByteArray body = ownerPageAnswer();
    for (auto _ : state) {
        QList<KMCustomerModel> owners;
        KMBaseParser::parserUtilityWithData(body, [&owners](uint, qint64, const QJsonObject &json,
                                                            const QString &) {
            owners =
                KMCustomerModel::listFromJson(json.value(u"data"_s).toObject().value(u"list"_s));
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
    const QJsonValue list = QJsonDocument::fromJson(ownerPageAnswer())
                                .object()
                                .value(u"data"_s)
                                .toObject()
                                .value(u"list"_s);
    for (auto _ : state)
        benchmark::DoNotOptimize(KMCustomerModel::listFromJson(list));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_OwnerPage_RecordsOnly)->Unit(benchmark::kMicrosecond);

// The masked numbers the rows show, derived on each display.
void BM_OwnerPage_MaskedMobiles(benchmark::State &state)
{
    const QList<KMCustomerModel> owners =
        KMCustomerModel::listFromJson(QJsonDocument::fromJson(ownerPageAnswer())
                                          .object()
                                          .value(u"data"_s)
                                          .toObject()
                                          .value(u"list"_s));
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
