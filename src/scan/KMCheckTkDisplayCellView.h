#pragma once

#include "View.h"

namespace ui {
class ImageView;
class Label;
} // namespace ui

// One labelled row of the check result's head: a grey title, the value, an
// optional picture after the value, and at the right end a picture, a text,
// or a text written on the picture. Built once.
class KMCheckTkDisplayCellView : public ui::View
{
    Q_OBJECT
public:
    // Empty image names leave those pictures out.
    KMCheckTkDisplayCellView(const QRectF &frame, const QString &title, const QString &content,
                             const QString &indicatorImage, const QString &rightImage,
                             const QString &subContent, bool bottomLine);

    // 15-pt texts on screens wider than 320 points, else 13.
    static bool isBigScreen();

    ui::Label *leftTitleLabel() const { return m_leftTitleLabel; }
    ui::Label *leftContentLabel() const { return m_leftContentLabel; }
    ui::Label *rightContentLabel() const { return m_rightContentLabel; }
    // Null when the row has no such picture.
    ui::ImageView *indicatorImage() const { return m_indicatorImage; }
    ui::ImageView *rightImage() const { return m_rightImage; }
    ui::View *bottomLineView() const { return m_bottomLine; }

protected:
    void layoutSubviews() override;

private:
    ui::Label *m_leftTitleLabel;
    ui::Label *m_leftContentLabel;
    ui::Label *m_rightContentLabel;
    ui::ImageView *m_indicatorImage = nullptr;
    ui::ImageView *m_rightImage = nullptr;
    ui::View *m_bottomLine = nullptr;
};
