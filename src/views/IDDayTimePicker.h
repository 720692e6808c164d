#pragma once

#include "View.h"

#include "KMCustomerEditCellModel.h"

#include <functional>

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
class IDDayTimePicker : public ui::View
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
    ui::View *topView() const { return m_topView; }
    ui::Label *timeLabel() const { return m_timeLabel; }
    ui::Button *rightBtn() const { return m_rightBtn; }

protected:
    void layoutSubviews() override;

private:
    void createUI();
    void setRightButton(const QString &title, void (IDDayTimePicker::*action)());
    void didClickSelectHour();
    void didClickSelectDone();
    void placeSheet(qreal pickerDrop, qreal barDrop);
    static QDateTime startDate(const QString &defaultTimeS);

    PickerType m_pickerType;
    QString m_defaultTimeS;
    QString m_selectTimeStr;
    KMCustomerEditCellModelPtr m_editModel;
    ui::DatePicker *m_pickerView = nullptr;
    ui::View *m_topView = nullptr;
    ui::Label *m_timeLabel = nullptr;
    ui::Button *m_rightBtn = nullptr;
    qreal m_pickerDrop = 0;
    qreal m_barDrop = 0;
    bool m_offScreen = false;
};
