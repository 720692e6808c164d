#pragma once

#include "KMListPager.h"
#include "KMReply.h"

#include "TableView.h"
#include "ViewController.h"

#include <QVariantMap>

// What the customer source list and the channel list of one source share: a
// plain list of names, 30 a page, with pull-to-refresh and load-more.
class SVCustomListController : public ui::ViewController, public ui::TableViewSource
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 30;

    explicit SVCustomListController(QObject *parent = nullptr);

    ui::TableView *tableView() const { return m_tableView; }
    // The page last asked for, from 1.
    int curPage() const { return m_pager.page(); }

    void loadData();
    void loadMoreData();

    int numberOfRows(ui::TableView *table, int section) override;
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override;

protected:
    void viewDidLayoutSubviews() override;

    void setupViews();
    // Sends pageKeys() with the subclass's request to `receiver`, with
    // pageCompletion() as its completion.
    virtual void requestPage(QObject *receiver) = 0;
    virtual int rowCount() const = 0;
    virtual QString rowTitle(int row) const = 0;
    virtual bool rowsDisclose() const { return false; }

    QVariantMap pageKeys() const;
    void pageFailed(const QString &message);
    // The completion of one page request: fills `rows` (replaced by page 1,
    // extended by load-more).
    template <class T> auto pageCompletion(QList<T> &rows)
    {
        return [this, &rows](const KMReply<QList<T>> &reply) {
            if (!reply.ok) {
                pageFailed(reply.message);
                return;
            }
            m_pager.arrived(rows, reply.value);
            pageArrived();
        };
    }

private:
    void pageArrived();

    ui::TableView *m_tableView = nullptr;
    // A pull overtaking a load-more (or the other way round) leaves the older
    // answer unread, so pages never mix.
    KMListPager m_pager{this, kPageSize};
};
