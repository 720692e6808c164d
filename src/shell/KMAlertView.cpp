/*
 * Wraps the platform alert view so that a click reaches one block together with a cancel flag.
 * Each new alert also takes the place of the app shell's current one.
 */
#include "KMAlertView.h"

#include "KMAppShell.h"

#include "Alerts.h"

KMAlertView::KMAlertView(const QString &title, const QString &message, ClickedBlock clickedBlock,
                         const QString &cancelButtonTitle, const QStringList &otherButtonTitles)
    : ui::AlertView(title, message, cancelButtonTitle, otherButtonTitles),
      m_clickedBlock(std::move(clickedBlock))
{
    connect(this, &ui::AlertView::clicked, this, &KMAlertView::alertView);
    if (KMAppShell *shell = appShell()) {
        // The earlier alert is dismissed before this one is recorded, so it does not stay open
        // beneath the new one. Without a shell, nothing is dismissed or recorded.
        if (ui::AlertView *previous = shell->currentAlertView())
            previous->dismiss();
        shell->setCurrentAlertView(this);
    }
}

void KMAlertView::alertView(int buttonIndex)
{
    // With no block, a click does nothing. The flag is true when the index equals the cancel
    // button's index.
    if (m_clickedBlock)
        m_clickedBlock(this, buttonIndex == cancelButtonIndex(), buttonIndex);
}
