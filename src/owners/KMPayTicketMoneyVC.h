#pragma once

#include "Button.h"
#include "Controls.h"
#include "ImageView.h"
#include "Label.h"
#include "LatestRequest.h"
#include "ViewController.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>

class KMAlertView;

// Collects the deposit of an outreach ticket that has just been registered.
// The registration sets the four ticket values before pushing it.
//
// The owner pays by scanning the QR code of a server-made order, or the
// promoter pays on the owner's behalf through the payment client. A push, a
// payment-client result and the screen's own polling all end in the server's
// word: only a "paid" answer to the pay-state request ends the deposit, and
// from then on nothing on the screen acts on the order any more.
class KMPayTicketMoneyVC : public ui::ViewController
{
    Q_OBJECT
public:
    // Seconds from an order id to the first poll, between the polls up to
    // the 11th, and after that; no poll after the 51st.
    static constexpr qint64 kFirstPollMs = 30 * 1000;
    static constexpr qint64 kShortPollMs = 5 * 1000;
    static constexpr qint64 kLongPollMs = 10 * 1000;
    static constexpr int kShortPolls = 10;
    static constexpr int kMaxPolls = 51;

    explicit KMPayTicketMoneyVC(QObject *parent = nullptr);

    QString ticket_num() const { return m_ticket_num; }
    void setTicket_num(const QString &value) { m_ticket_num = value; }
    QString ticket_id() const { return m_ticket_id; }
    void setTicket_id(const QString &value) { m_ticket_id = value; }
    QString fair_id() const { return m_fair_id; }
    void setFair_id(const QString &value) { m_fair_id = value; }
    QString ticket_price() const { return m_ticket_price; }
    void setTicket_price(const QString &value) { m_ticket_price = value; }

    // 0: the payment app ("支付宝支付"), 1: the messaging app ("微信支付").
    uint payMoneyType() const { return m_payMoneyType; }
    // The order of the QR code now shown; empty while there is none.
    QString oderId() const { return m_oderId; }
    void setOderId(const QString &orderId);
    // Every order id the screen was given, each followed by ",".
    QString allOrderIds() const { return m_allOrderIds; }
    int reqCount() const { return m_reqCount; }
    bool isPaid() const { return m_paid; }

    ui::SegmentedControl *payTypeControl() const { return m_payTypeControl; }
    ui::Label *remindLabel() const { return m_remindLabel; }
    ui::ImageView *codeImageView() const { return m_codeImageView; }
    ui::ImageView *payTypeImageView() const { return m_payTypeImageView; }
    ui::Label *refreshLabel() const { return m_refreshLabel; }
    ui::Button *payOnBehalfBtn() const { return m_payOnBehalfBtn; }

    void cancelHandle();
    void didChangePayType(int index);
    void payOnBehalfBtnClick();
    void didTapRefresh();
    void requestForTicketCode();
    void requestForTicketCodeRefresh();
    void requestForOrderPayState();

signals:
    // The deposit is paid: the questions the screen asked about the unpaid
    // order close without an answer.
    void orderPaid(QPrivateSignal);

protected:
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

private:
    void configNavigationItem();
    void createUI();
    void configRemindeLabel();
    ui::View *hudView() const;
    void showAlert(KMAlertView *alert);
    // The answers "付款" and "确定" to the screen's questions; only they call
    // these, so neither runs once the deposit is paid (see showAlert()).
    void didAgreePayOnBehalf();
    void cancelTicket();
    void showCode(const QString &text, int side);
    void stopPolling();
    void schedulePoll(QObject *chain, qint64 delayMs);
    void askPayState();
    void pushArrived(const QString &orderId, const QString &payState, const QString &party);
    void payResultArrived(const QVariantMap &result);
    void payOrderSuccess();

    QString m_ticket_num;
    QString m_ticket_id;
    QString m_fair_id;
    QString m_ticket_price;
    uint m_payMoneyType = 0;
    QString m_oderId;
    QString m_allOrderIds;
    int m_reqCount = 0;
    bool m_paid = false;

    // One polling chain per screen, its waiting poll timed with the chain's
    // receiver: a new order id or the screen going out of sight drops it, so
    // an answer of an older chain schedules nothing (but may still tell that
    // the deposit is paid).
    platform::LatestRequest m_pollChain;
    // The payment client's results, heard from the first on-behalf payment on.
    QMetaObject::Connection m_payResults;

    QPointer<ui::SegmentedControl> m_payTypeControl;
    QPointer<ui::Label> m_remindLabel;
    QPointer<ui::ImageView> m_codeImageView;
    QPointer<ui::ImageView> m_payTypeImageView;
    QPointer<ui::Label> m_refreshLabel;
    QPointer<ui::Button> m_payOnBehalfBtn;
};
