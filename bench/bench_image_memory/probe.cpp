// The owner list with eight owners in real time, over the in-process ERP,
// with the app's picture loader fetching each owner's ticket-type icon from a
// TLS picture server on 127.0.0.1 (in a thread of its own). The icons are the
// PNG files of the folder given, "<n>.png" for the n-th owner; an empty
// argument gives owners without icons, the baseline. The screen is tall
// enough for every row to show at once, so all eight are asked for together.
// Prints one line:
//   before_kb peak_kb open_kb after_kb icons_fetched
// each the resident memory: before the list opens, at the most while it
// shows, when it has settled and after leaving it.
#include "AppTestWorld.h"
#include "ErpAnswers.h"

#include "ImageLoader.h"
#include "KMAccountArchive.h"
#include "KMCustomerListCell.h"
#include "KMCustomerModels.h"
#include "KMMyCustomerVC.h"
#include "NetworkAccess.h"
#include "ProcessMeters.h"
#include "TestTlsServer.h"

#include "ImageView.h"
#include "Label.h"
#include "NavigationController.h"
#include "Scheduler.h"
#include "Screen.h"
#include "TableView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kOwners = 8;
constexpr int kSettleMs = 1000;
constexpr int kShowLimitMs = 30000;
constexpr int kAfterMs = 2500;

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool runUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        runFor(5);
    }
    return true;
}

QJsonObject ownerPage(const QStringList &icons)
{
    QJsonArray list;
    for (int i = 0; i < kOwners; ++i)
        list.append(QJsonObject{
            {u"id"_s, QString::number(100000 + i)},
            {u"fair_id"_s, u"12"_s},
            {u"contacts_id"_s, QString::number(500000 + i)},
            {u"ticket_num"_s, QStringLiteral("WX2026%1").arg(i, 6, 10, QLatin1Char('0'))},
            {u"contacts_name"_s, QStringLiteral("业主%1").arg(i)},
            {u"contacts_mobile"_s, QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0'))},
            {u"send_time"_s, QString::number(1700000000 + i * 60)},
            {u"ico_url"_s, icons.value(i)},
            {u"fair_str"_s, u"2026春季家博会"_s},
            {u"s_employee_dep"_s, u"市场一部"_s},
        });
    return QJsonObject{
        {u"code"_s, 0},
        {u"msg"_s, u"成功"_s},
        {u"data"_s,
         QJsonObject{{u"page_total"_s, u"1"_s}, {u"page_size"_s, kOwners}, {u"list"_s, list}}}};
}

int iconsShown(ui::TableView *list)
{
    int shown = 0;
    for (ui::TableViewCell *cell : list->visibleCells()) {
        const auto *row = qobject_cast<KMCustomerListCell *>(cell);
        if (row && !row->ticketTypeImageView()->image().isNull())
            ++shown;
    }
    return shown;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = app.arguments().value(1);
    ui::Screen::setSize(QSizeF(375, 1800));

    AppTestWorld world;
    world.launchOnMainScreen(u"SID-BENCH"_s, u"SKEY-BENCH"_s);

    // The icons, served as they are from the folder.
    QHash<QByteArray, QByteArray> files;
    if (!folder.isEmpty()) {
        for (int i = 0; i < kOwners; ++i) {
            QFile file(QStringLiteral("%1/%2.png").arg(folder).arg(i));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "no icon %d in %s\n", i, qPrintable(folder));
                return 1;
            }
            files.insert("/icons/" + QByteArray::number(i) + ".png", file.readAll());
        }
    }
    QThread serverThread;
    auto *server = new TestTlsServer;
    server->setHandler([&files](const TestTlsServer::Request &request) {
        return TestTlsServer::Answer{200, "image/png", files.value(request.path), false};
    });
    server->moveToThread(&serverThread);
    QObject::connect(&serverThread, &QThread::finished, server, &QObject::deleteLater);
    serverThread.start();
    bool started = false;
    QMetaObject::invokeMethod(
        server, [&] { started = server->start(); }, Qt::BlockingQueuedConnection);
    if (!started) {
        std::fprintf(stderr, "no picture server\n");
        return 1;
    }
    QStringList icons;
    for (int i = 0; i < kOwners && !files.isEmpty(); ++i)
        icons << QStringLiteral("https://%1/icons/%2.png").arg(server->hostAndPort()).arg(i);

    // The app's own loader, in real time, with the app's cache folder.
    platform::Scheduler::setInstance(nullptr);
    platform::NetworkAccess network;
    platform::NetworkImageLoader loader;
    loader.setNetworkAccessManager(&network);
    loader.setTlsSource([certificate = server->certificate()] {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates({certificate});
        return tls;
    });
    platform::ImageLoader::setInstance(&loader);

    KMActivityListModel spring;
    spring.mId = u"12"_s;
    spring.fair_name = u"2026春季家博会"_s;
    spring.fairtype_id = u"1"_s;
    KMActivityListModel::archiveList({spring}, KMAccountArchive::kmPath_activityLimitListPath());
    world.erp.answerOk(u"sorvan.erp.appticket.get_fair"_s, testsupport::activityListJson({spring}));
    world.erp.once(u"sorvan.erp.appticket.my_ticket_list"_s,
                   testsupport::FakeErpTransport::json(ownerPage(icons)));
    runFor(kSettleMs);
    const long before = long(testsupport::residentMemoryBytes() / 1024);
    if (!testsupport::resetPeakMemory()) {
        std::fprintf(stderr, "cannot reset the peak\n");
        return 1;
    }

    QPointer<KMMyCustomerVC> screen = new KMMyCustomerVC;
    world.navigation()->pushViewController(screen, false);
    ui::TableView *list = screen->bottomTableView();
    if (!runUntil([&] { return list->numberOfRows(0) == kOwners; }, kShowLimitMs)) {
        std::fprintf(stderr, "the owners did not arrive\n");
        return 1;
    }
    if (!files.isEmpty() && !runUntil([&] { return iconsShown(list) == kOwners; }, kShowLimitMs)) {
        std::fprintf(stderr, "the icons did not show\n");
        return 1;
    }
    runFor(kSettleMs);
    const long open = long(testsupport::residentMemoryBytes() / 1024);
    const long peak = long(testsupport::peakMemoryBytes() / 1024);
    const int requests = int(server->requests().size());

    world.navigation()->popViewController(false);
    runFor(kAfterMs);
    const long after = long(testsupport::residentMemoryBytes() / 1024);
    std::printf("%ld %ld %ld %ld %d\n", before, peak, open, after, requests);
    std::fflush(stdout);
    platform::ImageLoader::setInstance(nullptr);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
