#pragma once

namespace ui {

enum class StatusBarStyle { Default, LightContent };

// What a phone keeps for the whole app: whether the screen may dim and lock
// while nobody touches it, and the colour of the status bar's text. The
// desktop has neither; screens set them as on a phone, and tests read them.
class Application
{
public:
    static bool isIdleTimerDisabled();
    static void setIdleTimerDisabled(bool disabled);
    static StatusBarStyle statusBarStyle();
    static void setStatusBarStyle(StatusBarStyle style);
    // Back to the timer on and the default style.
    static void reset();
};

} // namespace ui
