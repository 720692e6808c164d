#pragma once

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
    int curPage() const { return m_curPage; }

    void loadData();
    void loadMoreData();

    int numberOfRows(ui::TableView *table, int section) override;
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override;

protected:
    void viewDidLayoutSubviews() override;

    void setupViews();
    // Sends pageKeys() with the subclass's request; the completion checks
    // isCurrent() and then calls pageArrived() or pageFailed().
    virtual void requestPage(quint64 request, bool loadMore) = 0;
    virtual int rowCount() const = 0;
    virtual QString rowTitle(int row) const = 0;
    virtual bool rowsDisclose() const { return false; }

    QVariantMap pageKeys() const;
    // Only the newest request's answer is shown, and only while the screen
    // is still in its navigation stack (a popped screen lives on until its
    // animation ends).
    bool isCurrent(quint64 request) const;
    void pageArrived(int received);
    void pageFailed(bool loadMore, const QString &message);
    // The completion of one page request: fills `rows` (replaced by page 1,
    // extended by load-more) when the answer is still current.
    template <class T> auto pageCompletion(quint64 request, bool loadMore, QList<T> &rows)
    {
        return [this, request, loadMore, &rows](const KMReply<QList<T>> &reply) {
            if (!isCurrent(request))
                return;
            if (!reply.ok) {
                pageFailed(loadMore, reply.message);
                return;
            }
            if (loadMore)
                rows += reply.value;
            else
                rows = reply.value;
            pageArrived(int(reply.value.size()));
        };
    }

private:
    void startRequest(bool loadMore);

    ui::TableView *m_tableView = nullptr;
    int m_curPage = 1;
    quint64 m_request = 0;
};
