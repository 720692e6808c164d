#pragma once

#include "View.h"

#include <functional>

namespace ui {
class Button;
} // namespace ui

// What the bottom-sheet pickers share: a view over the whole screen, dimmed,
// with a white bar (a button at its right, a separator under it) over a
// white picker at its bottom. The sheet slides up into place and down out of
// sight; once out, the whole view moves down by its own height, so nothing
// of it covers the screen until it slides in again. Taps on the bar and the
// picker stay theirs; what a tap on the dimmed part does is the derived
// class's choice.
//
// A derived picker makes its picker as a subview, hands it to buildSheet(),
// adds what else its bar shows and starts with slideIn().
class KMBottomSheetView : public ui::View
{
    Q_OBJECT
public:
    static constexpr qreal kBarHeight = 40;
    static constexpr qreal kPickerHeight = 216;

    ui::View *topView() const { return m_topView; }
    bool isSheetShown() const { return !m_offScreen; }

protected:
    explicit KMBottomSheetView(const QRectF &frame);

    // Puts the bar over `picker` and both below the bottom edge.
    void buildSheet(ui::View *picker);
    // The bar's button, titled "确定" until the derived class says otherwise.
    ui::Button *barButton() const { return m_barButton; }

    void slideIn();
    // `hidden` runs when the sheet has gone out of sight; not when a slide
    // in stops it first.
    void slideOut(std::function<void()> hidden = {});

    void layoutSubviews() override;

private:
    void placeSheet(qreal pickerDrop, qreal barDrop);
    void slide(qreal pickerTo, qreal barTo, std::function<void(bool)> completion);

    ui::View *m_picker = nullptr;
    ui::View *m_topView = nullptr;
    ui::Button *m_barButton = nullptr;
    ui::View *m_line = nullptr;
    // How far the picker and the bar are below their places.
    qreal m_pickerDrop = 0;
    qreal m_barDrop = 0;
    bool m_offScreen = false;
};
