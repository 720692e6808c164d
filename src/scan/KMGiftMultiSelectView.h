#pragma once

#include "KMGiftModels.h"

#include "TableView.h"
#include "View.h"

#include <QList>
#include <QPointer>
#include <QString>

namespace ui {
class Button;
class Label;
} // namespace ui

// The owner's gifts after a lookup, on a dimmed full-screen card: one row
// per gift with its state, a hand-out button on the gifts that may still be
// handed out, and a close button under the card. The view only reports taps;
// its owner shows, hides and refills it.
class KMGiftMultiSelectView : public ui::View, private ui::TableViewSource
{
    Q_OBJECT
public:
    static const QString kCellIdentifier;

    explicit KMGiftMultiSelectView(const QRectF &frame = {}, ui::View *superview = nullptr);
    ~KMGiftMultiSelectView() override;

    QList<KMGiftItem> giftItems() const { return m_giftItems; }
    // A list equal to the one held changes nothing; another one is kept, sizes
    // the list (90 a gift, at most 360) and reloads it.
    void setGiftItems(const QList<KMGiftItem> &giftItems);
    QString currentCode() const { return m_currentCode; }
    // The code that found the gifts, handed back with a hand-out.
    void setCurrentCode(const QString &code) { m_currentCode = code; }
    // Changes the state of the gifts with that prize id; the rows show it
    // after the next reloadData().
    void setGiftStatus(const QString &prizeId, qint64 status);
    void reloadData();

    ui::TableView *tableView() const { return m_tableView; }
    ui::View *cardView() const { return m_cardView; }
    ui::Button *closeButton() const { return m_closeButton; }

signals:
    // grant true: a gift that may be handed out was tapped, with the current
    // code. grant false: the list was closed (no gift, empty code).
    void opreateHandle(bool grant, const KMGiftItem &gift, const QString &code);

protected:
    void layoutSubviews() override;

private:
    int numberOfRows(ui::TableView *table, int section) override;
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override;
    qreal heightForRow(ui::TableView *table, const ui::IndexPath &path) override;
    qreal heightForHeader(ui::TableView *table, int section) override;
    ui::View *viewForHeader(ui::TableView *table, int section) override;

    void setupViews();
    void refuseClicked();
    void rowButtonClicked(int row);

    QList<KMGiftItem> m_giftItems;
    QString m_currentCode;
    bool m_itemsGiven = false;
    // Until the first list is given.
    qreal m_listHeight = 200;
    ui::View *m_cardView = nullptr;
    ui::Label *m_titleLabel = nullptr;
    QPointer<ui::TableView> m_tableView;
    ui::Button *m_closeButton = nullptr;
};
