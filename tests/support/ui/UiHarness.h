#pragma once

#include "CoreFakes.h"
#include "FakeServices.h"
#include "UiDriver.h"
#include "VirtualScheduler.h"
#include "Window.h"

#include "SettingsStore.h"

#include <memory>

namespace testsupport {

// What a screen test needs around it: the 375 x 667 key window, shown
// offscreen; a virtual clock; animations off; an in-memory settings store;
// and fakes of the push, payment, crash-report, URL, location and picture
// services, installed as the app's instances until the harness goes.
class UiHarness
{
public:
    UiHarness();
    ~UiHarness();

    ui::Window *window() const { return m_window.get(); }
    VirtualScheduler &clock() { return m_clock; }
    // Moves virtual time, then runs posted events (deferred deletions...).
    void advance(qint64 ms);
    // Root screen of the window, shown at once.
    void setRoot(ui::ViewController *root);

    FakeUrlOpener &urls() { return m_urls; }
    FakePushClient &push() { return m_push; }
    FakePaymentClient &payment() { return m_payment; }
    FakeCrashReporter &crashes() { return m_crashes; }
    FakeLocationService &location() { return m_location; }
    FakeImageLoader &images() { return m_images; }
    RecordingLogger &log() { return m_log; }
    platform::MemorySettingsStore &settings() { return m_settings; }

private:
    VirtualScheduler m_clock;
    FakeUrlOpener m_urls;
    FakePushClient m_push;
    FakePaymentClient m_payment;
    FakeCrashReporter m_crashes;
    FakeLocationService m_location;
    FakeImageLoader m_images;
    RecordingLogger m_log;
    platform::MemorySettingsStore m_settings;
    std::unique_ptr<ui::Window> m_window;
};

} // namespace testsupport
