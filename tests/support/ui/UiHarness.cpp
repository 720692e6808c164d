/*
 * Builds and tears down the app-wide state a screen test runs against. The constructor turns
 * animations off, resets the application, fixes the input language and points each platform
 * service and the logger at the harness's own fakes, and only then creates and shows the window.
 * The destructor removes the window, settles, then clears those instances and turns animations
 * back on.
 */
#include "UiHarness.h"

#include "Animation.h"
#include "Application.h"
#include "AppRequestReceiver.h"
#include "Screen.h"
#include "TextInput.h"

namespace testsupport {

UiHarness::UiHarness()
{
    ui::Animation::setEnabled(false);
    ui::Application::reset();
    ui::InputMethod::setPrimaryLanguage(QStringLiteral("en-US"));
    // The installed instances are addresses of this harness's members, so they stay valid only
    // while the harness lives; the destructor sets each one back to null.
    platform::UrlOpener::setInstance(&m_urls);
    platform::PushClient::setInstance(&m_push);
    platform::PaymentClient::setInstance(&m_payment);
    platform::CrashReporter::setInstance(&m_crashes);
    platform::LocationService::setInstance(&m_location);
    platform::ImageLoader::setInstance(&m_images);
    platform::Logger::setSink(&m_log);
    platform::SettingsStore::setInstance(&m_settings);
    m_window = std::make_unique<ui::Window>();
    m_window->makeKeyAndVisible();
}

UiHarness::~UiHarness()
{
    // The app's requests end with this test's app, before its window: an
    // answer would otherwise toast on no window, or reach the next test.
    delete platform::appRequestReceiver();
    m_window.reset();
    // Settling after the window is gone lets the work it left behind run while the fakes are still
    // installed.
    settle();
    platform::UrlOpener::setInstance(nullptr);
    platform::PushClient::setInstance(nullptr);
    platform::PaymentClient::setInstance(nullptr);
    platform::CrashReporter::setInstance(nullptr);
    platform::LocationService::setInstance(nullptr);
    platform::ImageLoader::setInstance(nullptr);
    platform::Logger::setSink(nullptr);
    platform::SettingsStore::setInstance(nullptr);
    ui::Animation::setEnabled(true);
}

void UiHarness::advance(qint64 ms)
{
    m_clock.advance(ms);
    settle();
}

void UiHarness::setRoot(ui::ViewController *root)
{
    m_window->setRootViewController(root);
    settle();
}

} // namespace testsupport
