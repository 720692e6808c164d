#pragma once

#include "KMCheckTicketModels.h"

#include "TableView.h"

namespace ui {
class Label;
}

// One earlier check of a ticket in the result head's history box: its
// number, whether a deposit was refunded then, and when.
class KMCTRecordCell : public ui::TableViewCell
{
    Q_OBJECT
public:
    explicit KMCTRecordCell(const QString &reuseIdentifier = {});

    // `index`: the check's number, counted from the first check.
    void configCTRecordCellWithModel(const KMCheckTicketHistoryModel &model, qint64 index);

    ui::Label *ctCountLabel() const { return m_ctCountLabel; }
    ui::Label *refundTipLabel() const { return m_refundTipLabel; }
    ui::Label *ctDateLabel() const { return m_ctDateLabel; }

protected:
    void layoutSubviews() override;

private:
    ui::Label *m_ctCountLabel;
    ui::Label *m_refundTipLabel;
    ui::Label *m_ctDateLabel;
};
