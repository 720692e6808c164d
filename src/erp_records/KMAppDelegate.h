#pragma once

#include <QString>

// What the ERP client needs of the app shell: the one way back to sign-in
// when the server ends the session, and a word to the staff member about a
// change whose screen has gone. The shell implements it; tests fake it.
class KMAppDelegate
{
public:
    virtual ~KMAppDelegate() = default;

    // The session-end alert: this title, no message, the single button "确定"
    // that does nothing more. Shown before the root switch, not waited for.
    virtual void showSessionEndAlert(const QString &title) = 0;
    // Ends the session (endErpSession(): nothing sent in it tells anything
    // any more, every running request is cancelled, the stored session goes)
    // and makes the sign-in screen the root.
    virtual void setupLoginViewController() = 0;
    // The outcome of a change the staff member confirmed on a screen that has
    // gone since: a toast over whatever screen they are on now, a success or
    // an error with `message`. One that must wait for a spinner on the window
    // is dropped if the session ends first.
    virtual void showChangeOutcome(const QString &message, bool succeeded) = 0;
};
