#pragma once

#include "LatestRequest.h"

#include <QList>
#include <QPointer>

namespace ui {
class TableView;
class ViewController;
} // namespace ui

// What every paged list of the app shares: the page counter, one page request
// out at a time, the step back after a failed page, page 1 replacing the rows
// and later pages adding to them, the table's pull and load-more footer, and
// the end of the data.
//
// The screen sends each page itself, with the keys of its own request: it asks
// reload() or loadMore() for the receiver of the request and reads page() for
// the number to send; the answer goes to arrived() or failed(), and the screen
// adds what else it shows (overlays, toasts, totals).
class KMListPager
{
public:
    // The footer: offering the next page, asking it, or gone (no more data).
    enum class Footer { Idle, Loading, NoMore };
    // Where the counter stands after a page 1 that failed while rows stay.
    enum class FailedFirstPage {
        // At 1: the next load-more asks page 2, whatever rows stay shown.
        StartsOver,
        // Where it was: the next load-more asks the page after the rows shown.
        KeepsPlace,
    };

    KMListPager(ui::ViewController *screen, int pageSize,
                FailedFirstPage failedFirstPage = FailedFirstPage::StartsOver);
    KMListPager(const KMListPager &) = delete;
    KMListPager &operator=(const KMListPager &) = delete;

    // The list the pager drives; it gets a load-more footer, hidden until a
    // full page came.
    void setTableView(ui::TableView *table);
    ui::TableView *tableView() const { return m_table; }

    // A page that holds fewer rows is the last one. The comparison is unsigned:
    // a size of 0 (an answer without one) makes every page full.
    int pageSize() const { return m_pageSize; }
    void setPageSize(int pageSize) { m_pageSize = pageSize; }

    // The page last asked for (the one out while a request is), from 1.
    int page() const { return m_page; }
    // The page a load-more would ask now: the one after the last full page.
    int nextPage() const { return m_more ? m_page + 1 : m_page; }
    Footer footer() const;
    bool isLoading() const { return m_out != Out::None; }

    // Page 1 (the first load, a pull, a new search): any load-more still out
    // is dropped. Returns the receiver to send the request with.
    QObject *reload();
    // The next page; nullptr (and nothing to send) when there is none, or while
    // page 1 is out: its answer decides what comes next.
    QObject *loadMore();
    // The answer to the page out. Page 1 replaces `rows`, a later page adds to
    // them; the table reloads, and only then shows the footer if more can come
    // (against the old rows it could be in sight and ask at once). `pageTotal`,
    // when the answer gives one, also ends the data at its last page.
    template <class T> void arrived(QList<T> &rows, const QList<T> &received, int pageTotal = 0)
    {
        if (beginArrival())
            rows = received;
        else
            rows += received;
        endArrival(int(received.size()), pageTotal);
    }
    // The page out failed: the counter steps back, so the next load-more asks
    // the same page again; the rows stay.
    void failed();
    // Empties the list (rows of another choice must not stay): no footer until
    // a page fills it again.
    template <class T> void clear(QList<T> &rows)
    {
        rows.clear();
        cleared();
    }

private:
    enum class Out { None, FirstPage, NextPage };
    bool beginArrival();
    void endArrival(int received, int pageTotal);
    void cleared();
    void endTableControls();
    void showFooter(bool more);

    ui::ViewController *m_screen;
    QPointer<ui::TableView> m_table;
    int m_pageSize;
    FailedFirstPage m_failedFirstPage;
    int m_page = 1;
    int m_pageBeforeReload = 1;
    bool m_more = false;
    Out m_out = Out::None;
    platform::LatestRequest m_request;
};
