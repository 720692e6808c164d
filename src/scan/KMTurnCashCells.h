#pragma once

#include "KMCustomerModels.h"
#include "KMMoneyLabel.h"
#include "KMTurnCashRecordItem.h"

#include "ImageView.h"
#include "Label.h"
#include "TableView.h"

// A row of the activity menu: the expo's name, blue with a check mark when
// it is the current one.
class KMTurnCashActivityCell : public ui::TableViewCell
{
    Q_OBJECT
public:
    static const QString kIdentifier;

    KMTurnCashActivityCell();

    void configActivityCell(const KMActivityListModel &activity, bool isSelected);
    ui::Label *titleLabel() const { return m_titleLabel; }
    ui::ImageView *statusView() const { return m_statusView; }

protected:
    void layoutSubviews() override;

private:
    ui::Label *m_titleLabel;
    ui::ImageView *m_statusView;
};

// A row of the record list: the owner's mobile, when the turn was made and
// the amount.
class KMTurnCashRecordCell : public ui::TableViewCell
{
    Q_OBJECT
public:
    static const QString kIdentifier;

    KMTurnCashRecordCell();

    void configRecordItem(const KMTurnCashRecordItem &item);
    ui::Label *phoneLabel() const { return m_phoneLabel; }
    ui::Label *timeLabel() const { return m_timeLabel; }
    KMMoneyLabel *amountLabel() const { return m_amountLabel; }

protected:
    void layoutSubviews() override;

private:
    ui::Label *m_phoneLabel;
    ui::Label *m_timeLabel;
    KMMoneyLabel *m_amountLabel;
};
