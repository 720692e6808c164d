#pragma once

#include "KMCustomerModels.h"

#include "TableView.h"

#include <QPointer>

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

// One owner of the staff member's list: name and "操作" in a bordered strip,
// then ticket number with its ticket-type icon, masked phone, owner id, expo
// and department, registration time, and when the owner last started the
// owner app.
class KMCustomerListCell : public ui::TableViewCell
{
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("KMCustomerListCell");

    explicit KMCustomerListCell(const QString &reuseIdentifier = kIdentifier);

    void configCustomerListCellWithModel(const KMCustomerModel &customer);

    ui::View *operateBgView() const { return m_operateBgView; }
    ui::Label *nameLabel() const { return m_nameLabel; }
    ui::Button *operateBtn() const { return m_operateBtn; }
    ui::Label *ticket_noLabel() const { return m_ticket_noLabel; }
    ui::ImageView *ticketTypeImageView() const { return m_ticketTypeImageView; }
    ui::Label *phoneLabel() const { return m_phoneLabel; }
    ui::Label *numberLabel() const { return m_numberLabel; }
    ui::Label *ownerLabel() const { return m_ownerLabel; }
    ui::Label *timeLabel() const { return m_timeLabel; }
    ui::ImageView *tipView() const { return m_tipView; }
    ui::Label *tipLabel() const { return m_tipLabel; }
    KMCustomerModel customerUser() const { return m_customerUser; }

signals:
    void didClickOperateBtnBlock(const KMCustomerModel &customer);

protected:
    void layoutSubviews() override;

private:
    void createUI();

    ui::View *m_operateBgView = nullptr;
    ui::Label *m_nameLabel = nullptr;
    ui::Button *m_operateBtn = nullptr;
    ui::Label *m_ticket_noLabel = nullptr;
    ui::ImageView *m_ticketTypeImageView = nullptr;
    ui::Label *m_phoneLabel = nullptr;
    ui::Label *m_numberLabel = nullptr;
    ui::Label *m_ownerLabel = nullptr;
    ui::Label *m_timeLabel = nullptr;
    ui::Label *m_captionLabel = nullptr;
    // Owned by the content view.
    QPointer<ui::ImageView> m_tipView;
    QPointer<ui::Label> m_tipLabel;
    qreal m_ticketLabelWidth = 80;
    KMCustomerModel m_customerUser;
};
