#pragma once

#include "TableView.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

// The pop-up option list: a short list dropping out of a tapped control over
// a dimming cover on the key window, optionally with an arrow at the control.
// The owning screen makes one per purpose, sets its call-backs, keeps it (and
// deletes it when it goes) and shows it again on every tap of the control.
// All geometry is in key-window points, inside the screen less edgeInsets.
class QVBOptionSelectView : public ui::TableView, private ui::TableViewSource
{
    Q_OBJECT
public:
    // 0 below the anchor, 1 above, 2 to its left, 3 to its right.
    enum Direction : uint { Below = 0, Above = 1, Left = 2, Right = 3 };

    QVBOptionSelectView();
    ~QVBOptionSelectView() override;

    std::function<ui::TableViewCell *(const ui::IndexPath &)> cell;
    std::function<int()> rowNumber;
    std::function<float()> optionCellHeight;
    // Sets `cell` to the usual row: a plain cell showing text(row).
    void setRowTexts(std::function<QString(int row)> text);
    // The width at which those rows show each of `texts` whole.
    static double rowTextsWidth(const QStringList &texts);
    // The list a form row opens (a new owner's expo, pay type or gift, the
    // expo of the owner list, a checked ticket's type or count): `count`
    // rows 50 pt high showing text(row), hairlines across the whole width.
    static std::unique_ptr<QVBOptionSelectView> formRowList(std::function<QString(int row)> text,
                                                            std::function<int()> count);
    // Opens a formRowList with its arrow at the middle of `row`, as wide as
    // the screen less 15 pt on either side.
    void showAtFormRow(ui::View *row, uint direction);

    bool multiSelect = false;
    bool canEdit = false;
    double maxLine = 5;
    // Grows and shrinks along one axis only.
    bool vhShow = false;
    // 0: plain list; 1: with an arrow toward the anchor.
    uint optionType = 0;
    ui::EdgeInsets edgeInsets;

    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    QColor backColor() const { return m_backColor; }
    void setBackColor(const QColor &color);
    QColor coverColor() const { return m_coverColor; }
    void setCoverColor(const QColor &color);

    // `scale`: where along the target's edge the list opens (0 to 1).
    void showOffSetScale(double scale, double viewWidth, ui::View *targetView, uint direction);
    // Anchored at a point in key-window coordinates.
    void showTapPoint(const QPointF &point, double viewWidth, uint direction);
    // Without arrow, centred on a point.
    void showViewCenter(const QPointF &center, double viewWidth);
    void dismiss();
    // What the row's "删除" action does (only with canEdit).
    void deleteRow(const ui::IndexPath &path);

    // The view's frame in key-window coordinates.
    static QRectF targetView(ui::View *view);

    bool isShowing() const { return m_showView && m_showView->superview(); }
    uint diretionType() const { return m_diretionType; }
    ui::View *showView() const { return m_showView; }
    ui::View *cover() const { return m_cover; }
    double arrow_offset() const { return m_arrow_offset; }
    QRectF targetRect() const { return m_targetRect; }
    double target_scale() const { return m_target_scale; }
    QPointF point() const { return m_point; }
    double end_Line() const { return m_end_Line; }
    double cell_height() const { return m_cell_height; }
    double viewWidth() const { return m_viewWidth; }
    double viewHeight() const { return m_viewHeight; }
    double arrowHeight() const { return m_arrowHeight; }
    QPointF anchorPoint() const { return m_anchorPoint; }
    QPointF startPoint() const { return m_startPoint; }
    // Tip, far base end, near base end, in the container's coordinates.
    QPointF arrow1() const { return m_arrow1; }
    QPointF arrow2() const { return m_arrow2; }
    QPointF arrow3() const { return m_arrow3; }
    // The arrow drawn now, or nullptr.
    ui::View *arrowView() const;

signals:
    // At most one of these two per opening (multiSelect: one per tap).
    void selectedOption(const ui::IndexPath &path);
    // The cover was tapped; the list closes after this.
    void dismissAct();
    void removeOption(const ui::IndexPath &path);

private:
    // TableViewSource
    int numberOfRows(ui::TableView *, int) override;
    ui::TableViewCell *cellForRow(ui::TableView *, const ui::IndexPath &path) override;
    qreal heightForRow(ui::TableView *, const ui::IndexPath &) override;
    void didSelectRow(ui::TableView *, const ui::IndexPath &path) override;

    int rowCount() const;
    bool beforeShowWidth(double width, ui::View *target);
    void showByDiretionType(uint direction);
    void setDiretionType(uint direction);
    void showAndDraw();
    void drawArrow();
    QRectF shrunkFrame(const QRectF &full) const;
    void animationShow();

    double m_cornerRadius = 5;
    QColor m_backColor = Qt::white;
    QColor m_coverColor = QColor(0, 0, 0, int(0.3 * 255));
    uint m_diretionType = Below;
    // Whoever clears the window's pop-ups (signing out) may delete these.
    QPointer<ui::View> m_showView;
    QPointer<ui::View> m_cover;
    QPointer<ui::View> m_arrowView;
    double m_arrow_offset = 0;
    QPointer<ui::View> m_targetView;
    QRectF m_targetRect;
    double m_target_scale = 0;
    QPointF m_point;
    double m_end_Line = 0;
    double m_cell_height = 40;
    double m_viewWidth = 0;
    double m_viewHeight = 0;
    double m_arrowHeight = 0;
    QPointF m_anchorPoint;
    QPointF m_startPoint;
    double m_start_offSetX = 0;
    double m_start_offSetY = 0;
    QPointF m_arrow1;
    QPointF m_arrow2;
    QPointF m_arrow3;
    bool m_closing = false;
};
