/*
 * Builds the app's alert and sends every button tap to one stored call-back. Making one also
 * registers it with the installed shell as the current alert, dismissing whichever alert was
 * registered before.
 */
#include "KMAlertView.h"

#include "KMAppShell.h"

#include "Alerts.h"

KMAlertView::KMAlertView(const QString &title, const QString &message, const QObject *receiver,
                         ClickedBlock clickedBlock, const QString &cancelButtonTitle,
                         const QStringList &otherButtonTitles)
    : ui::AlertView(title, message, cancelButtonTitle, otherButtonTitles)
{
    setClickedBlock(receiver, std::move(clickedBlock));
    connect(this, &ui::AlertView::clicked, this, &KMAlertView::alertView);
    // With no shell installed, as when screens are shown alone in tests, nothing is registered and
    // no earlier alert is closed.
    if (KMAppShell *shell = appShell()) {
        if (ui::AlertView *previous = shell->currentAlertView())
            previous->dismiss();
        shell->setCurrentAlertView(this);
    }
}

void KMAlertView::setClickedBlock(const QObject *receiver, ClickedBlock block)
{
    Q_ASSERT(!block || receiver);
    m_receiver = const_cast<QObject *>(receiver);
    m_clickedBlock = std::move(block);
}

void KMAlertView::alertView(int buttonIndex)
{
    // The receiver sits in a QPointer, so it reads null once destroyed and the block is skipped.
    // Cancel is found by comparing with cancelButtonIndex(), so every button keeps its own index.
    if (m_clickedBlock && m_receiver)
        m_clickedBlock(this, buttonIndex == cancelButtonIndex(), buttonIndex);
}
