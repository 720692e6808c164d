#pragma once

#include "KMGiftModels.h"

#include "View.h"

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

// A white card for handing out one gift: its picture, name and count, and the
// two choices. No screen shows it at present. It only reports the choice; it
// neither hides nor changes on a tap.
class KMGiftDistributionTipView : public ui::View
{
    Q_OBJECT
public:
    static constexpr qreal kPicSide = 180;

    explicit KMGiftDistributionTipView(const QRectF &frame = {}, ui::View *superview = nullptr);

    KMGiftItem giftItem() const { return m_giftItem; }
    // Keeps the gift and shows it; nothing of an earlier gift stays.
    void configGift(const KMGiftItem &gift);
    QString currentCode() const { return m_currentCode; }
    // The code that found the gift, handed back with the choice.
    void setCurrentCode(const QString &code) { m_currentCode = code; }

    ui::Label *titleLabel() const { return m_titleLabel; }
    ui::ImageView *picView() const { return m_picView; }
    ui::Label *nameLabel() const { return m_nameLabel; }
    ui::Label *countLabel() const { return m_countLabel; }
    ui::Button *refuseButton() const { return m_refuseButton; }
    ui::Button *grantButton() const { return m_grantButton; }

    // The height the content needs at that width.
    QSizeF sizeThatFits(const QSizeF &size) const override;

signals:
    // "确认发放" (grant) or "暂不发放", with the current code and the prize id
    // of the gift given last.
    void opreateHandle(bool grant, const QString &code, const QString &prizeId);

protected:
    void layoutSubviews() override;

private:
    void setupViews();
    void refuseClicked();
    void refundClicked();
    // Lays everything out for the width and returns the content height.
    qreal layoutForWidth(qreal width, bool apply) const;

    KMGiftItem m_giftItem;
    QString m_currentCode;
    ui::Label *m_titleLabel = nullptr;
    ui::ImageView *m_picView = nullptr;
    ui::Label *m_nameLabel = nullptr;
    ui::Label *m_countLabel = nullptr;
    ui::View *m_lineView = nullptr;
    ui::Button *m_refuseButton = nullptr;
    ui::Button *m_grantButton = nullptr;
};
