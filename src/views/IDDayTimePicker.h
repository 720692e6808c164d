#pragma once

#include "KMBottomSheetView.h"
#include "KMCustomerEditCellModel.h"

namespace ui {
class Button;
class DatePicker;
class Label;
} // namespace ui

// The bottom sheet for picking a date (type 0), a time (1) or a date and then
// a time (2), over a dimmed screen. The screen adds it over its own view,
// keeps it, and shows and hides it by moving it; a tap on the dimmed part
// hides it. Confirming hands over the collected text and the moment's Unix
// seconds; the picker stays up until the screen hides it.
class IDDayTimePicker : public KMBottomSheetView
{
    Q_OBJECT
public:
    enum class PickerType : int { Date = 0, Time = 1, DateThenTime = 2 };

    // `defaultTimeS` is a date text ("2018-08-03", "09:05", "2018-08-03 09:05")
    // or empty for now.
    IDDayTimePicker(const QRectF &frame, PickerType datePickerType, const QString &defaultTimeS);
    ~IDDayTimePicker() override;

    PickerType pickerType() const { return m_pickerType; }
    QString defaultTimeS() const { return m_defaultTimeS; }
    // What has been collected since the sheet was last hidden.
    QString selectTimeStr() const { return m_selectTimeStr; }

    KMCustomerEditCellModelPtr editModel() const { return m_editModel; }
    void setEditModel(const KMCustomerEditCellModelPtr &model) { m_editModel = model; }

    // (picker type, text, Unix seconds as decimal text, the attached row model).
    // The seconds are 64-bit: a 32-bit count would run out in 2038.
signals:
    void didSelectDateDoneBlock(PickerType pickerType, const QString &text,
                                const QString &unixSeconds,
                                const KMCustomerEditCellModelPtr &editModel);

public:
    void showDayPickerView(bool animated = true);
    void hideDayPickerView(bool animated = true);
    // Unix seconds as text; 0, negative or no number shows now.
    void refreshDefaultTime(const QString &seconds);

    ui::DatePicker *pickerView() const { return m_pickerView; }
    ui::Label *timeLabel() const { return m_timeLabel; }
    ui::Button *rightBtn() const { return barButton(); }

private:
    void createUI();
    void setRightButton(const QString &title, void (IDDayTimePicker::*action)());
    void didClickSelectHour();
    void didClickSelectDone();
    static QDateTime startDate(const QString &defaultTimeS);

    PickerType m_pickerType;
    QString m_defaultTimeS;
    QString m_selectTimeStr;
    KMCustomerEditCellModelPtr m_editModel;
    ui::DatePicker *m_pickerView = nullptr;
    ui::Label *m_timeLabel = nullptr;
};
