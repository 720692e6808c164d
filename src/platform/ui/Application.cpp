#include "Application.h"

namespace ui {

namespace {
bool s_idleTimerDisabled = false;
StatusBarStyle s_statusBarStyle = StatusBarStyle::Default;
} // namespace

bool Application::isIdleTimerDisabled()
{
    return s_idleTimerDisabled;
}

void Application::setIdleTimerDisabled(bool disabled)
{
    s_idleTimerDisabled = disabled;
}

StatusBarStyle Application::statusBarStyle()
{
    return s_statusBarStyle;
}

void Application::setStatusBarStyle(StatusBarStyle style)
{
    s_statusBarStyle = style;
}

void Application::reset()
{
    s_idleTimerDisabled = false;
    s_statusBarStyle = StatusBarStyle::Default;
}

} // namespace ui
