/*
 * Keeps a paged table's page number and which request is out (m_out). reload() and loadMore()
 * start requests. beginArrival() and endArrival() bracket an answer, failed() rolls the page back,
 * and cleared() empties the list. The footer state and the table's refresh and load-more controls
 * follow from m_more and m_out.
 */
#include "KMListPager.h"

#include "TableView.h"
#include "ViewController.h"

KMListPager::KMListPager(ui::ViewController *screen, int pageSize, FailedFirstPage failedFirstPage)
    : m_screen(screen), m_pageSize(pageSize), m_failedFirstPage(failedFirstPage)
{}

void KMListPager::setTableView(ui::TableView *table)
{
    m_table = table;
    if (!table)
        return;
    // The footer stays hidden until an answer shows that more pages exist.
    table->addLoadMoreFooter();
    table->setLoadMoreHidden(!m_more);
}

KMListPager::Footer KMListPager::footer() const
{
    if (!m_more)
        return Footer::NoMore;
    return m_out == Out::NextPage ? Footer::Loading : Footer::Idle;
}

QObject *KMListPager::reload()
{
    // A failed page 1 goes back to the last page shown: a load-more still out
    // is dropped here and its page never shows.
    if (m_out == Out::NextPage)
        m_pageBeforeReload = m_page - 1;
    else if (m_out == Out::None)
        m_pageBeforeReload = m_page;
    m_page = 1;
    m_out = Out::FirstPage;
    return m_request.next(m_screen->requestReceiver());
}

QObject *KMListPager::loadMore()
{
    // While page 1 is out, no load-more starts: its page would extend a list about to be replaced.
    if (m_out == Out::FirstPage)
        return nullptr;
    if (!m_more || m_out == Out::NextPage) {
        // With no request out, only the spinner the user's pull started is stopped. A load-more
        // already out keeps its spinner until its answer.
        if (m_table && m_out != Out::NextPage)
            m_table->endLoadingMore();
        return nullptr;
    }
    ++m_page;
    m_out = Out::NextPage;
    return m_request.next(m_screen->requestReceiver());
}

bool KMListPager::beginArrival()
{
    const bool first = m_out == Out::FirstPage;
    m_out = Out::None;
    // A first page may have overtaken a load-more: whichever answer comes
    // ends both, so a footer left loading never stays so.
    endTableControls();
    return first;
}

void KMListPager::endArrival(int received, int pageTotal)
{
    // More exists only after a full page, and only below the page total when one is given (> 0).
    // With a page size of 20, receiving 20 on page 2 of 5 gives more; 12 items, or page 5 of 5,
    // give none.
    m_more = quint64(uint(received)) >= quint64(uint(m_pageSize)) &&
             (pageTotal <= 0 || m_page < pageTotal);
    if (m_table)
        m_table->reloadData();
    showFooter(m_more);
}

void KMListPager::failed()
{
    // A failed load-more steps back so the next loadMore() asks for the same page again.
    if (m_out == Out::NextPage)
        --m_page;
    else if (m_out == Out::FirstPage && m_failedFirstPage == FailedFirstPage::KeepsPlace)
        m_page = m_pageBeforeReload;
    m_out = Out::None;
    endTableControls();
}

void KMListPager::cleared()
{
    // An emptied list has nothing more to load, so the footer hides.
    m_more = false;
    if (m_table)
        m_table->reloadData();
    showFooter(false);
}

void KMListPager::endTableControls()
{
    if (!m_table)
        return;
    m_table->endRefreshing();
    m_table->endLoadingMore();
}

void KMListPager::showFooter(bool more)
{
    if (m_table)
        m_table->setLoadMoreHidden(!more);
}
