#pragma once

#include "KMCheckTicketModels.h"

#include "ViewController.h"

#include <functional>
#include <optional>

// What a scanned code is for.
enum class KMCodeScanFromType : qint64 {
    KMCodeScanFromTypeReturnCode = 0,   // handed back through scannedHandle
    KMCodeScanFromTypeNewTicket = 1,    // opens the new-owner form with it
    KMCodeScanFromTypeOwnerGate = 2,    // checked at an owner gate
    KMCodeScanFromTypeCardGate = 3,     // checked at the card gate
    KMCodeScanFromTypeMerchantGate = 4, // checked at a merchant gate
    KMCodeScanFromTypeGift = 5,         // the owner's gifts
    KMCodeScanFromTypeTurnCash = 6,     // the ticket's balance to cash
};

// The camera screen. Openers set the mode, the gate and the title before it
// loads.
class KMCodeScanController : public ui::ViewController
{
    Q_OBJECT
public:
    explicit KMCodeScanController(QObject *parent = nullptr);

    KMCodeScanFromType codeScanFromType() const { return m_codeScanFromType; }
    void setCodeScanFromType(KMCodeScanFromType type) { m_codeScanFromType = type; }
    // The gate of the owner- and merchant-gate modes; none when the expo has none.
    std::optional<KMTicketEntrance> ticketEntrance() const { return m_ticketEntrance; }
    void setTicketEntrance(const std::optional<KMTicketEntrance> &gate) { m_ticketEntrance = gate; }
    // Read once, when the view loads.
    QString topBarTitle() const { return m_topBarTitle; }
    void setTopBarTitle(const QString &title) { m_topBarTitle = title; }

signals:
    // The code read in the return-code mode.
    void scannedHandle(const QString &code);

public:
protected:
    void viewDidLoad() override;

private:
    KMCodeScanFromType m_codeScanFromType = KMCodeScanFromType::KMCodeScanFromTypeReturnCode;
    std::optional<KMTicketEntrance> m_ticketEntrance;
    QString m_topBarTitle = QStringLiteral("扫一扫");
};
