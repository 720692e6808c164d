/*
 * A bottom sheet with a date picker that slides in as soon as it is built. The picker type chooses
 * the mode and the right button. Date and Time finish in one step, while DateThenTime first stores
 * the date, switches the picker to time and rewires the button to done. didClickSelectDone appends
 * the last part to m_selectTimeStr and emits it with the picked moment's epoch seconds and
 * m_editModel. A tap outside the sheet slides it out and clears the stored text.
 */
#include "IDDayTimePicker.h"

#include "KMDateHelper.h"
#include "KMJsonText.h"

#include "Button.h"
#include "Font.h"
#include "Label.h"
#include "Pickers.h"

#include <QLocale>

namespace {
QString formatted(const QDateTime &moment, const QString &format)
{
    // The C locale keeps digits and layout the same whatever the device's language.
    return QLocale::c().toString(moment, format);
}
} // namespace

IDDayTimePicker::IDDayTimePicker(const QRectF &frame, PickerType datePickerType,
                                 const QString &defaultTimeS)
    : KMBottomSheetView(frame), m_pickerType(datePickerType), m_defaultTimeS(defaultTimeS)
{
    createUI();
    // Slides in from below.
    showDayPickerView(true);
}

IDDayTimePicker::~IDDayTimePicker() = default;

QDateTime IDDayTimePicker::startDate(const QString &defaultTimeS)
{
    // Empty text starts the picker at the current time.
    if (defaultTimeS.isEmpty())
        return QDateTime::currentDateTime();
    const bool hasDash = defaultTimeS.contains(QLatin1Char('-'));
    const bool hasColon = defaultTimeS.contains(QLatin1Char(':'));
    // The format code passed to KMDateHelper depends on which separators appear: '-' and ':' give
    // 0, only '-' gives 1, only ':' gives 3; text with neither falls back to the current time.
    qint64 type = -1;
    if (hasDash && hasColon)
        type = 0;
    else if (hasDash)
        type = 1;
    else if (hasColon)
        type = 3;
    if (type < 0)
        return QDateTime::currentDateTime();
    const QDateTime parsed = KMDateHelper::helperForDateWithTimeS(defaultTimeS, type);
    // Text that fails to parse also falls back to the current time.
    return parsed.isValid() ? parsed : QDateTime::currentDateTime();
}

void IDDayTimePicker::createUI()
{
    // A tap on the dimmed part closes the sheet; the sheet itself keeps its taps.
    connect(this, &ui::View::tapped, this, [this] { hideDayPickerView(true); });

    // Only Time opens in time mode; Date and DateThenTime open on the date.
    const ui::DatePicker::Mode mode =
        m_pickerType == PickerType::Time ? ui::DatePicker::Mode::Time : ui::DatePicker::Mode::Date;
    m_pickerView = new ui::DatePicker(mode, this);
    m_pickerView->setDateTime(startDate(m_defaultTimeS));
    buildSheet(m_pickerView);

    m_timeLabel = new ui::Label(QStringLiteral("选择日期"), topView());
    m_timeLabel->setFrame(QRectF(10, 0, 180, kBarHeight));
    m_timeLabel->setFont(ui::systemFont(16));
    m_timeLabel->setTextAlignment(Qt::AlignLeft);

    switch (m_pickerType) {
    case PickerType::Date:
    case PickerType::Time:
        setRightButton(QStringLiteral("完成"), &IDDayTimePicker::didClickSelectDone);
        break;
    case PickerType::DateThenTime:
        setRightButton(QStringLiteral("下一步"), &IDDayTimePicker::didClickSelectHour);
        break;
    // Any other type gets "确定" and done, which appends nothing and emits the stored text
    // unchanged.
    default:
        setRightButton(QStringLiteral("确定"), &IDDayTimePicker::didClickSelectDone);
        break;
    }
}

void IDDayTimePicker::setRightButton(const QString &title, void (IDDayTimePicker::*action)())
{
    rightBtn()->setTitle(title);
    // The button's one action changes from "next" to "done".
    disconnect(rightBtn(), &ui::View::tapped, this, nullptr);
    connect(rightBtn(), &ui::View::tapped, this, [this, action] { (this->*action)(); });
}

void IDDayTimePicker::showDayPickerView(bool)
{
    slideIn();
}

void IDDayTimePicker::hideDayPickerView(bool)
{
    // The stored text is cleared after the slide-out, so a later selection starts from empty text.
    slideOut([this] { m_selectTimeStr.clear(); });
}

void IDDayTimePicker::refreshDefaultTime(const QString &seconds)
{
    m_defaultTimeS = seconds;
    // The text is read as epoch seconds; a value of 0 or below shows the current time.
    const qint64 value = kmIntegerValue(seconds);
    m_pickerView->setDateTime(value > 0 ? QDateTime::fromSecsSinceEpoch(value)
                                        : QDateTime::currentDateTime());
}

void IDDayTimePicker::didClickSelectHour()
{
    // The date is stored first, and done then adds " HH:mm", giving "yyyy-MM-dd HH:mm".
    m_selectTimeStr.append(formatted(m_pickerView->dateTime(), QStringLiteral("yyyy-MM-dd")));
    m_pickerView->setMode(ui::DatePicker::Mode::Time);
    setRightButton(QStringLiteral("完成"), &IDDayTimePicker::didClickSelectDone);
}

void IDDayTimePicker::didClickSelectDone()
{
    const QDateTime picked = m_pickerView->dateTime();
    switch (m_pickerType) {
    case PickerType::Date:
        m_selectTimeStr.append(formatted(picked, QStringLiteral("yyyy-MM-dd")));
        break;
    case PickerType::Time:
        m_selectTimeStr.append(formatted(picked, QStringLiteral("HH:mm")));
        break;
    case PickerType::DateThenTime:
        // The leading space joins the time onto the date already stored.
        m_selectTimeStr.append(QLatin1Char(' ') + formatted(picked, QStringLiteral("HH:mm")));
        break;
    default:
        break;
    }
    // Along with the text, the epoch seconds of the same picked moment are sent, and m_editModel
    // is passed on unchanged.
    emit didSelectDateDoneBlock(m_pickerType, m_selectTimeStr,
                                QString::number(picked.toSecsSinceEpoch()), m_editModel);
}
