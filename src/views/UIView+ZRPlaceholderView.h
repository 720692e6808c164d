#pragma once

#include "ImageView.h"
#include "Label.h"
#include "View.h"

#include <QPointer>

#include <functional>

// What a list shows in place of its rows.
enum class ZRPlaceholderType : qint64 {
    ZRPlaceholderTypeLoading = 0, // animated indicator; "正在请求，请稍后" or "加载中"
    ZRPlaceholderTypeFail = 1,    // the request's error message
    ZRPlaceholderTypeSuccess = 2, // the empty-list text: "暂无数据"...
};

// The standard content: the indicator picture above a short grey text.
class ZRPlaceholderView : public ui::View
{
    Q_OBJECT
public:
    ZRPlaceholderView(ZRPlaceholderType placeHolderType, const QString &title);
    static ZRPlaceholderView *placeholderViewWithType(ZRPlaceholderType type, const QString &title);

    ui::Label *titleLabel() const { return m_titleLabel; }
    ui::ImageView *indicatorImageView() const { return m_indicatorImageView; }
    ZRPlaceholderType placeholderType() const { return m_placeholderType; }
    // Loading animates the frames; failure and success show their picture;
    // other values keep the picture as it is, without animation.
    void setPlaceholderType(ZRPlaceholderType type);
    // The loading frames that exist, in order.
    static QStringList indicatorAnimationImages();

    QSizeF sizeThatFits(const QSizeF &size) const override;

protected:
    void layoutSubviews() override;
    bool event(QEvent *event) override;

private:
    void setupViews();
    QSizeF titleSize() const;

    ui::Label *m_titleLabel = nullptr;
    ui::ImageView *m_indicatorImageView = nullptr;
    ZRPlaceholderType m_placeholderType = ZRPlaceholderType::ZRPlaceholderTypeSuccess;
};

// The white cover laid over a view; it holds one content view, centred inside
// its insets. Nothing under it is tapped: with a tap action it takes the taps
// itself; without one it passes presses to the view it covers, so a list
// that scrolls under an empty overlay can still be pulled, while its rows
// below are not chosen.
class ZRPlaceholderContainer : public ui::View
{
    Q_OBJECT
public:
    // Cells a list adds after the overlay must not cover it: a higher
    // stacking band keeps the overlay above every later subview of the list.
    static constexpr int kStackingBand = 2;

    ZRPlaceholderContainer();

    ui::View *contentView() const { return m_contentView; }
    ui::View *placeHolderView() const { return m_placeHolderView; }
    // Null changes nothing.
    void setPlaceHolderView(ui::View *view);
    // Edges kept free around the content (left, top, right, bottom).
    ui::EdgeInsets contentEdgeInsets() const { return m_contentEdgeInsets; }
    void setContentEdgeInsets(const ui::EdgeInsets &insets) { m_contentEdgeInsets = insets; }
    // Runs on a tap; empty: taps do nothing.
    void setZr_containerTapHandle(std::function<void()> handle) { m_tapHandle = std::move(handle); }
    bool hasTapHandle() const { return bool(m_tapHandle); }
    // Drops the content shown before.
    void prepareForReuse();
    void setupConstraints();

protected:
    void layoutSubviews() override;
    bool handlesTaps() const override { return hasTapHandle(); }
    void handleTap() override;

private:
    ui::View *m_contentView;
    QPointer<ui::View> m_placeHolderView;
    ui::EdgeInsets m_contentEdgeInsets;
    std::function<void()> m_tapHandle;
};

// Covers `view` with the overlay; a second call while one is up reuses it.
// On a scroll view (lists) scrolling is off while the overlay is up.
void zr_showPlaceholderViewWithType(ui::View *view, ZRPlaceholderType type,
                                    std::function<void()> tapHandle);
void zr_showPlaceholderViewWithType(ui::View *view, ZRPlaceholderType type,
                                    const ui::EdgeInsets &edgeInset,
                                    std::function<void()> tapHandle);
void zr_showPlaceholderViewWithType(ui::View *view, ZRPlaceholderType type, const QString &title,
                                    std::function<void()> tapHandle);
void zr_showPlaceholderViewWithType(ui::View *view, ZRPlaceholderType type, const QString &title,
                                    const ui::EdgeInsets &edgeInset,
                                    std::function<void()> tapHandle);
// Any content view, which the overlay takes over; null does nothing.
void zr_showCustomPlaceholderView(ui::View *view, ui::View *content,
                                  std::function<void()> tapHandle);
void zr_showCustomPlaceholderView(ui::View *view, ui::View *content,
                                  const ui::EdgeInsets &edgeInset, std::function<void()> tapHandle);
// Takes the overlay off; a scroll view gets back the scrolling it had before
// the overlay. A view without an overlay is left as it is.
void zr_removePlaceholderView(ui::View *view);

// The overlay on `view`, when one is up.
ZRPlaceholderContainer *zr_placeholderContainer(ui::View *view);
// The scrolling flag kept while an overlay is up; false when none is kept.
bool zr_originalScrollEnabled(ui::View *view);
