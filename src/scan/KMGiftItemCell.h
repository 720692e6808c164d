#pragma once

#include "KMGiftModels.h"

#include "TableView.h"

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

// One gift of the gift list: its picture, name and count, and the hand-out
// button whose look follows the gift's state.
class KMGiftItemCell : public ui::TableViewCell
{
    Q_OBJECT
public:
    static constexpr qreal kRowHeight = 90;
    // Shown until the gift's picture has come, and for good when its
    // address is no http or https address.
    static const QString kPlaceholderImage;

    explicit KMGiftItemCell(const QString &reuseIdentifier = {});

    // Every part of the look is set from this gift's own state, so a
    // recycled row keeps nothing of the gift it showed before.
    void configGift(const KMGiftItem &gift);

    ui::ImageView *picView() const { return m_picView; }
    ui::Label *titleLabel() const { return m_titleLabel; }
    ui::Label *countLabel() const { return m_countLabel; }
    ui::Label *tipLabel() const { return m_tipLabel; }
    ui::Button *operateBtn() const { return m_operateBtn; }

signals:
    // The row's button was tapped, whatever the gift's state.
    void opreateClickedHandle();

protected:
    void layoutSubviews() override;

private:
    void operateBtnClicked();

    ui::ImageView *m_picView;
    ui::Label *m_titleLabel;
    ui::Label *m_countLabel;
    ui::Label *m_tipLabel;
    ui::Button *m_operateBtn;
    ui::View *m_line;
    // State 2 centres its hint between the button and the count's line.
    bool m_tipUnderButton = false;
};
