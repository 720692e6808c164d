/*
 * Builds the search strip. The constructor creates a rounded search bar, connects each of its
 * events to one of the strip's signals, and places the bar with layoutSubviews. Most signals carry
 * the bar's current text; the strip keeps no state beyond the bar.
 */
#include "KMTopSearchView.h"

#include "UIView+QLKit.h"

#include "TextField.h"

KMTopSearchView::KMTopSearchView(const QRectF &frame, ui::View *superview)
    : ui::View(frame, superview)
{
    createUI();
}

void KMTopSearchView::createUI()
{
    setBackgroundColor(Qt::white);
    m_searchBar = new ui::SearchBar(this);
    m_searchBar->setPlaceholder(QStringLiteral("输入地点名称搜索"));
    m_searchBar->setBackgroundColor(Qt::white);
    m_searchBar->setClipsToBounds(true);
    m_searchBar->setBorder(1, km_lineColor());
    m_searchBar->setCornerRadius(20);
    connect(m_searchBar, &ui::SearchBar::textDidChange, this,
            &KMTopSearchView::searchBarTextDidChangedBlcok);
    connect(m_searchBar, &ui::SearchBar::editingDidBegin, this,
            [this] { emit searchBarBeginEditingBlock(m_searchBar->text()); });
    connect(m_searchBar, &ui::SearchBar::cancelButtonClicked, this,
            [this] { emit searchBarCancelClickBlock(m_searchBar->text()); });
    // The keyboard is dismissed before the signal goes out, so listeners hear the search with the
    // field no longer editing.
    connect(m_searchBar, &ui::SearchBar::searchButtonClicked, this, [this] {
        m_searchBar->textField()->resignFirstResponder();
        emit searchBarSearchClickBlock(m_searchBar->text());
    });
    // Unlike the other events, the end of editing reports an empty text rather than the bar's
    // contents.
    connect(m_searchBar, &ui::SearchBar::editingDidEnd, this,
            [this] { emit searchBarEndEditingBlock(QString()); });
    layoutSubviews();
}

void KMTopSearchView::layoutSubviews()
{
    const QRectF bounds = this->bounds();
    // The bar is 40 high, centred vertically, with 15 on each side, and its width never drops
    // below zero. For example, a 375×60 strip puts the bar at (15, 10), sized 345×40.
    m_searchBar->setFrame(
        QRectF(15, (bounds.height() - 40) / 2, qMax<qreal>(0, bounds.width() - 30), 40));
}
