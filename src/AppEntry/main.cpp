#include "AppDelegate.h"

#include "AppNetwork.h"
#include "KMAppConfig.h"

#include "CrashReporter.h"
#include "DialogPaymentClient.h"
#include "FrameSource.h"
#include "LocationService.h"
#include "Logger.h"
#include "PushClient.h"
#include "SecureStore.h"
#include "SettingsStore.h"
#include "UrlOpener.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QStandardPaths>

#include <memory>
#include <thread>

#include <fontconfig/fontconfig.h>

// The one place where the app's real services are chosen; tests build the
// same AppDelegate over fakes.
int main(int argc, char *argv[])
{
    // Reading the font configuration is the largest single cost of the first
    // frame; it runs beside the application's own set-up instead of after it.
    std::thread fontWarmUp([] { FcInit(); });
    QApplication app(argc, argv);
    fontWarmUp.join();
    // Settings, caches and the push inbox go to the app's own folders.
    QCoreApplication::setOrganizationName(QStringLiteral("sorvan"));
    QCoreApplication::setApplicationName(QStringLiteral("kemo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KEMO_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("索凡可莫"));
    // Before the configuration and the stored files are read: their faults
    // belong in the system log too.
    platform::SystemLogger log("sorvan-kemo");
    platform::Logger::setSink(&log);
    AppNetwork network;

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("索凡可莫 staff app"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption configOption(QStringLiteral("config"),
                                          QStringLiteral("Read the configuration from <path>."),
                                          QStringLiteral("path"));
    parser.addOption(configOption);
    const QCommandLineOption scanFramesOption(
        QStringLiteral("scan-frames"),
        QStringLiteral("Scan screens read the images of <path> (a folder or one image) instead of "
                       "the camera."),
        QStringLiteral("path"));
    parser.addOption(scanFramesOption);
    parser.process(app);
    if (parser.isSet(scanFramesOption))
        platform::FrameSourceFactory::setFramesPath(parser.value(scanFramesOption));
    const QString configPath =
        parser.isSet(configOption) ? parser.value(configOption) : KMAppConfig::defaultPath();
    KMAppConfig::setCurrent(KMAppConfig::load(configPath));

    platform::JsonSettingsStore settings(platform::SettingsStore::defaultPath());
    platform::SettingsStore::setInstance(&settings);
    platform::FileSecureStore secure(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
        QStringLiteral("/keychain.json"));
    platform::SecureStore::setInstance(&secure);
    platform::LoggingCrashReporter crashes;
    platform::CrashReporter::setInstance(&crashes);
    platform::LocalPushClient push(platform::LocalPushClient::defaultInboxFolder());
    platform::PushClient::setInstance(&push);
    platform::DialogPaymentClient payment;
    platform::PaymentClient::setInstance(&payment);
    platform::DesktopUrlOpener urls;
    platform::UrlOpener::setInstance(&urls);
    platform::FixedLocationService location;
    platform::LocationService::setInstance(&location);

    int status = 0;
    {
        AppDelegate delegate;
        delegate.application(AppDelegate::LaunchOptions{});
        status = app.exec();
    }
    platform::Logger::setSink(nullptr);
    platform::LocationService::setInstance(nullptr);
    platform::UrlOpener::setInstance(nullptr);
    platform::PaymentClient::setInstance(nullptr);
    platform::PushClient::setInstance(nullptr);
    platform::CrashReporter::setInstance(nullptr);
    platform::SecureStore::setInstance(nullptr);
    platform::SettingsStore::setInstance(nullptr);
    return status;
}
