/*
 * Keeps the app-wide idle-timer flag and status-bar style in two file-local globals. The setters
 * store a value as given, the getters read it back, and reset restores the timer to on and the
 * style to Default.
 */
#include "Application.h"

namespace ui {

namespace {
bool g_idleTimerDisabled = false;
StatusBarStyle g_statusBarStyle = StatusBarStyle::Default;
} // namespace

bool Application::isIdleTimerDisabled()
{
    return g_idleTimerDisabled;
}

void Application::setIdleTimerDisabled(bool disabled)
{
    g_idleTimerDisabled = disabled;
}

StatusBarStyle Application::statusBarStyle()
{
    return g_statusBarStyle;
}

void Application::setStatusBarStyle(StatusBarStyle style)
{
    g_statusBarStyle = style;
}

void Application::reset()
{
    g_idleTimerDisabled = false;
    g_statusBarStyle = StatusBarStyle::Default;
}

} // namespace ui
