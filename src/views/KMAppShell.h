#pragma once

#include <QtGlobal>

class QString;

namespace ui {
class AlertView;
class ViewController;
} // namespace ui

// Full-screen overlays that screens lay on the key window carry this tag;
// the switch to sign-in removes every window subview tagged above 201708029.
inline constexpr qint64 KMOverlayViewTag = 201708030;

// What the screens and shared views need of the app shell: the switch to the
// signed-in stack, the one app alert shown at a time and the screens a
// feature opens above its own folder. The app delegate implements it.
// The delegate has one other door, KMAppDelegate through kemoDelegate(): the
// ERP client's, for a session's end and a change's outcome told after its
// screen has gone. A screen uses that door only where it ends the session
// itself, as the settings' sign-out does (setupLoginViewController); what
// the client already says, a screen asks of the client (KMChangeOutcome.h:
// a failure on the window, the sign-in again after a password change).
class KMAppShell
{
public:
    virtual ~KMAppShell() = default;

    virtual void setupMainViewController() = 0;
    // The alert made last by KMAlertView; null once it has gone.
    virtual ui::AlertView *currentAlertView() const = 0;
    virtual void setCurrentAlertView(ui::AlertView *alert) = 0;
    // A new-owner form that starts with `ticketNumber`, for the scan screen:
    // the owner forms open the scan screen, so it may not make them itself.
    virtual ui::ViewController *makeNewOwnerForm(const QString &ticketNumber) = 0;
};

// The installed shell; null when none is (screens shown alone in tests).
KMAppShell *appShell();
void setAppShell(KMAppShell *shell);
