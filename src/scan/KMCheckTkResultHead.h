#pragma once

#include "KMCheckTicketModels.h"

#include "TableView.h"
#include "View.h"

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

class KMCheckTkDisplayCellView;

// The head of the check result: the state banner, the gift banner when
// gifts wait, four rows of owner and ticket data and the ticket's earlier
// checks. Built once from the record it is made with.
class KMCheckTkResultHead : public ui::View, private ui::TableViewSource
{
    Q_OBJECT
public:
    KMCheckTkResultHead(const QRectF &frame, const KMCheckTicketResultModel &resultModel);
    ~KMCheckTkResultHead() override;

    // Banner and tip picture for a check's ticket_state and contacts_state.
    static QString stateImageName(const QString &ticketState, const QString &contactsState);
    static QString tipImageName(const QString &ticketState, const QString &contactsState);
    // 58 without entries, one 25-pt row per entry up to four under a 33-pt
    // title; more scroll.
    static qreal historyBoxHeight(qsizetype entries);

    KMCheckTicketResultModel resultModel() const { return m_resultModel; }

    ui::ImageView *stateImageView() const { return m_stateImageView; }
    ui::ImageView *tipImageView() const { return m_tipImageView; }
    // Null unless the check failed.
    ui::Button *errorBtn() const { return m_errorBtn; }
    // Null without gifts.
    ui::View *giftBannerView() const { return m_giftBannerView; }
    ui::Label *giftTitleLabel() const { return m_giftTitleLabel; }
    ui::Label *giftCountLabel() const { return m_giftCountLabel; }
    ui::Button *getTicketBtn() const { return m_getTicketBtn; }
    QList<KMCheckTkDisplayCellView *> displayRows() const { return m_displayRows; }
    ui::View *historyBoxView() const { return m_historyBoxView; }
    // Null without history; the empty label otherwise.
    ui::TableView *historyTableView() const { return m_historyTableView; }
    ui::Label *noHistoryLabel() const { return m_noHistoryLabel; }

signals:
    // "查看原因" and "查看礼品".
    void didClickErrorBtnBlock();
    void didClickGetTicketBlock();

private:
    int numberOfRows(ui::TableView *, int) override;
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override;
    qreal heightForRow(ui::TableView *, const ui::IndexPath &) override { return 25; }

    void createUI();
    void createStateBanner(qreal width);
    void createGiftBanner(qreal width);
    void createDisplayRows(qreal width, qreal top);
    void createHistoryBox(qreal width, qreal top);

    KMCheckTicketResultModel m_resultModel;
    ui::ImageView *m_stateImageView = nullptr;
    ui::ImageView *m_tipImageView = nullptr;
    ui::Button *m_errorBtn = nullptr;
    ui::View *m_giftBannerView = nullptr;
    ui::Label *m_giftTitleLabel = nullptr;
    ui::Label *m_giftCountLabel = nullptr;
    ui::Button *m_getTicketBtn = nullptr;
    QList<KMCheckTkDisplayCellView *> m_displayRows;
    ui::View *m_historyBoxView = nullptr;
    ui::TableView *m_historyTableView = nullptr;
    ui::Label *m_noHistoryLabel = nullptr;
};
