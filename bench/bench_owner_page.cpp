// One page of the promoter's owner list: from the answer body to the owner
// records the list screen shows, and then the list itself taking them (its
// reload and layout), at 500 rows (the biggest page a promoter scrolls to
// with the search cleared) and at 5,000.
#include "AppTestWorld.h"
#include "ErpAnswers.h"

#include "KMAccountArchive.h"
#include "KMBaseParser.h"
#include "KMCustomerModels.h"
#include "KMMyCustomerVC.h"

#include "NavigationController.h"
#include "SettingsStore.h"
#include "TableView.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPageRows = 500;
constexpr int kLongListRows = 5000;
const QString kOwners = u"sorvan.erp.appticket.my_ticket_list"_s;
const QString kActivities = u"sorvan.erp.appticket.get_fair"_s;
// The parser's settings; a screen's test world brings its own and leaves none.
platform::MemorySettingsStore g_settings;

// Mixed as the ERP sends them: ids and times sometimes numbers, sometimes texts.
// Owners `first` to `first + rows - 1`.
QJsonObject ownerPageAnswer(int rows, int first = 0)
{
    QJsonArray list;
    for (int i = first; i < first + rows; ++i) {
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
    return QJsonObject{
        {u"code"_s, 0},
        {u"msg"_s, QStringLiteral("成功")},
        {u"data"_s,
         QJsonObject{{u"page_total"_s, u"10"_s}, {u"page_size"_s, rows}, {u"list"_s, list}}}};
}

QByteArray ownerPageBody(int rows)
{
    return QJsonDocument(ownerPageAnswer(rows)).toJson(QJsonDocument::Compact);
}

// What the list request does with an answer: check it, then build the page.
void BM_OwnerPage_AnswerToRecords(benchmark::State &state)
{
    platform::SettingsStore::setInstance(&g_settings);
    const int rows = int(state.range(0));
    const QByteArray body = ownerPageBody(rows);
    for (auto _ : state) {
        QList<KMCustomerModel> owners;
        KMBaseParser::parserUtilityWithData(body, [&owners](uint, qint64, const QJsonObject &json,
                                                            const QString &) {
            owners =
                KMCustomerModel::listFromJson(json.value(u"data"_s).toObject().value(u"list"_s));
        });
        benchmark::DoNotOptimize(owners);
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_OwnerPage_AnswerToRecords)
    ->Arg(kPageRows)
    ->Arg(kLongListRows)
    ->Unit(benchmark::kMicrosecond);

// The record building alone, from an answer already parsed.
void BM_OwnerPage_RecordsOnly(benchmark::State &state)
{
    const QJsonValue list = ownerPageAnswer(kPageRows).value(u"data"_s).toObject().value(u"list"_s);
    for (auto _ : state)
        benchmark::DoNotOptimize(KMCustomerModel::listFromJson(list));
    state.SetItemsProcessed(state.iterations() * kPageRows);
}
BENCHMARK(BM_OwnerPage_RecordsOnly)->Unit(benchmark::kMicrosecond);

// The masked numbers the rows show, derived on each display.
void BM_OwnerPage_MaskedMobiles(benchmark::State &state)
{
    const QList<KMCustomerModel> owners = KMCustomerModel::listFromJson(
        ownerPageAnswer(kPageRows).value(u"data"_s).toObject().value(u"list"_s));
    for (auto _ : state) {
        for (const KMCustomerModel &owner : owners)
            benchmark::DoNotOptimize(owner.contacts_mobile_secret());
    }
    state.SetItemsProcessed(state.iterations() * kPageRows);
}
BENCHMARK(BM_OwnerPage_MaskedMobiles)->Unit(benchmark::kMicrosecond);

// The owner list screen holding that many owners, arrived through its own
// requests in pages of 500 (a page of 5,000 would pass the size the app takes
// of an answer): its table reloads (row heights of every owner, the cells of
// the rows in sight bound anew) and lays itself out again.
void BM_OwnerPage_ListReloadAndLayout(benchmark::State &state)
{
    const int rows = int(state.range(0));
    AppTestWorld world;
    world.launchOnMainScreen(u"SID-BENCH"_s, u"SKEY-BENCH"_s);

    KMActivityListModel spring;
    spring.mId = u"12"_s;
    spring.fair_name = u"2026春季家博会"_s;
    spring.fairtype_id = u"1"_s;
    KMActivityListModel::archiveList({spring}, KMAccountArchive::kmPath_activityLimitListPath());
    world.erp.answerOk(kActivities, testsupport::activityListJson({spring}));
    world.erp.once(kOwners, testsupport::FakeErpTransport::json(ownerPageAnswer(kPageRows)));
    QPointer<KMMyCustomerVC> screen = new KMMyCustomerVC;
    world.navigation()->pushViewController(screen, false);
    world.advance(400);
    ui::TableView *list = screen ? screen->bottomTableView() : nullptr;
    for (int first = kPageRows; list && first < rows; first += kPageRows) {
        world.erp.once(kOwners,
                       testsupport::FakeErpTransport::json(ownerPageAnswer(kPageRows, first)));
        emit list->loadMoreTriggered();
        world.advance(400);
    }
    if (!list || screen->bottomDataSource().size() != rows || list->numberOfRows(0) != rows) {
        state.SkipWithError("the owner page did not reach the list");
        return;
    }

    for (auto _ : state) {
        list->reloadData();
        list->setNeedsLayout();
        list->layoutIfNeeded();
    }
    state.SetItemsProcessed(state.iterations() * rows);
    // The rows in sight were bound: a list that bound none measured nothing.
    if (!list->cellForRow({0, 0}) || list->contentSize().height() < rows * 190.0)
        state.SkipWithError("the list shows no owners");
}
BENCHMARK(BM_OwnerPage_ListReloadAndLayout)
    ->Arg(kPageRows)
    ->Arg(kLongListRows)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The screen keeps its activity archive under the documents folder.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + u"/.config"_s).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + u"/.local/share"_s).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + u"/.cache"_s).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
