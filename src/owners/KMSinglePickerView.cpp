/*
 * A single-choice picker in a bottom sheet: it fills a picker with a string list, follows the row
 * the user lands on, and on the done button emits that index, its string and m_editItem. The
 * constructor slides the sheet in, and later calls only swap the list or move the selection.
 */
#include "KMSinglePickerView.h"

#include "Button.h"
#include "Pickers.h"

KMSinglePickerView::KMSinglePickerView(const QRectF &frame, const QStringList &dataSource)
    : KMBottomSheetView(frame), m_dataSource(dataSource)
{
    // Only a touch on the dimmed area itself closes the sheet.
    connect(this, &ui::View::tapped, this, &KMSinglePickerView::hidePickerView);

    m_pickerView = new ui::PickerView(this);
    m_pickerView->setRows(m_dataSource);
    if (!m_dataSource.isEmpty())
        m_pickerView->selectRow(0);
    connect(m_pickerView, &ui::PickerView::rowSelected, this,
            [this](int row) { m_currentIndex = row; });
    buildSheet(m_pickerView);
    connect(doneBtn(), &ui::View::tapped, this, &KMSinglePickerView::didClickDone);

    // Slides in from below.
    slideIn();
}

void KMSinglePickerView::configDataSource(const QStringList &dataSource)
{
    m_dataSource = dataSource;
    // Keeps the old choice inside the new list: index 5 with three rows becomes 2; with an empty
    // list it becomes 0 and no row is selected.
    m_currentIndex = qBound<qint64>(0, m_currentIndex, qMax<qint64>(0, m_dataSource.size() - 1));
    m_pickerView->setRows(m_dataSource);
    if (!m_dataSource.isEmpty())
        m_pickerView->selectRow(int(m_currentIndex));
}

void KMSinglePickerView::positeSelectWithIndex(qint64 index)
{
    if (index < 0 || index >= m_dataSource.size())
        return;
    m_currentIndex = index;
    m_pickerView->selectRow(int(index));
}

void KMSinglePickerView::showPickerView()
{
    slideIn();
}

void KMSinglePickerView::hidePickerView()
{
    slideOut();
}

void KMSinglePickerView::didClickDone()
{
    // With an empty list, index 0 is out of range, so done emits nothing.
    if (m_currentIndex < 0 || m_currentIndex >= m_dataSource.size())
        return;
    emit didClickDoneBlock(m_currentIndex, m_dataSource.at(int(m_currentIndex)), m_editItem);
}
