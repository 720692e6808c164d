#pragma once

#include "KMMoneyLabel.h"

#include "Button.h"
#include "Label.h"
#include "View.h"

// The turn-to-cash card of the scan screen: the expo, the owner's mobile, the
// refundable amount and the server's note over the camera picture, with
// "取消" and "转现金". It covers the whole screen, so nothing behind it can be
// touched, and only reports the choice; the request and removing the card
// are the scan screen's.
class KMTurnCashTipView : public ui::View
{
    Q_OBJECT

public:
    explicit KMTurnCashTipView(const QRectF &frame = {}, ui::View *superview = nullptr);

    // Fills the card. `ticketNum` is the number the server confirmed, handed
    // back by didClickFinishBtnBlock; it need not be the scanned text.
    void configTitle(const QString &title, const QString &phone, const QString &money,
                     const QString &desc, const QString &ticketNum);

    QString ticketNum() const { return m_ticketNum; }
    ui::View *containerView() const { return m_containerView; }
    ui::Label *titleLabel() const { return m_titleLabel; }
    ui::Label *phoneLabel() const { return m_phoneLabel; }
    KMMoneyLabel *moneyLabel() const { return m_moneyLabel; }
    ui::Label *descLabel() const { return m_descLabel; }
    ui::View *lineView() const { return m_lineView; }
    ui::Button *cancelBtn() const { return m_cancelBtn; }
    ui::Button *finishBtn() const { return m_finishBtn; }

signals:
    void didClickCancelBtnBlock();
    void didClickFinishBtnBlock(const QString &ticketNum);

protected:
    void layoutSubviews() override;

private:
    void commonInit();
    void didClickCancelBtn();
    void didClickSureBtn();

    QString m_ticketNum;
    ui::View *m_containerView = nullptr;
    ui::Label *m_titleLabel = nullptr;
    ui::Label *m_phoneLabel = nullptr;
    KMMoneyLabel *m_moneyLabel = nullptr;
    ui::Label *m_descLabel = nullptr;
    ui::View *m_lineView = nullptr;
    ui::Button *m_cancelBtn = nullptr;
    ui::Button *m_finishBtn = nullptr;
};
