#pragma once

#include "KMBottomSheetView.h"
#include "KMCustomerEditCellModel.h"

#include <QStringList>

namespace ui {
class PickerView;
} // namespace ui

// A bottom sheet with one wheel of texts under a bar with "确定", over a
// dimmed background. Made once by its screen and then slid in and out; it
// keeps its list, position and row model until given new ones. "确定" leaves
// the sheet up: the screen closes it once the choice has been accepted.
class KMSinglePickerView : public KMBottomSheetView
{
    Q_OBJECT
public:
    KMSinglePickerView(const QRectF &frame, const QStringList &dataSource);

    QStringList dataSource() const { return m_dataSource; }
    // The entry "确定" reports; always inside the list, 0 for an empty one.
    qint64 currentIndex() const { return m_currentIndex; }
    KMCustomerEditCellModelPtr editItem() const { return m_editItem; }
    void setEditItem(const KMCustomerEditCellModelPtr &item) { m_editItem = item; }

    // A shorter list pulls the position back onto its last entry.
    void configDataSource(const QStringList &dataSource);
    // An index outside the list (a search that found nothing) is ignored.
    void positeSelectWithIndex(qint64 index);
    void showPickerView();
    void hidePickerView();
    bool isPickerShown() const { return isSheetShown(); }

    ui::PickerView *pickerView() const { return m_pickerView; }
    ui::Button *doneBtn() const { return barButton(); }

signals:
    // Not emitted for an empty list: there is nothing to report.
    void didClickDoneBlock(qint64 index, const QString &text,
                           const KMCustomerEditCellModelPtr &editItem);

private:
    void didClickDone();

    QStringList m_dataSource;
    qint64 m_currentIndex = 0;
    KMCustomerEditCellModelPtr m_editItem;
    ui::PickerView *m_pickerView = nullptr;
};
