#include "IDDayTimePicker.h"

#include "UIView+QLKit.h"

#include "KMDateHelper.h"
#include "KMJsonText.h"

#include "Animation.h"
#include "Button.h"
#include "Font.h"
#include "Label.h"
#include "Pickers.h"

#include <QLocale>

namespace {
constexpr qreal kPickerHeight = 216;
constexpr qreal kBarHeight = 40;
constexpr qint64 kSlideMs = 200;

QString formatted(const QDateTime &moment, const QString &format)
{
    return QLocale::c().toString(moment, format);
}
} // namespace

IDDayTimePicker::IDDayTimePicker(const QRectF &frame, PickerType datePickerType,
                                 const QString &defaultTimeS)
    : ui::View(frame), m_pickerType(datePickerType), m_defaultTimeS(defaultTimeS)
{
    createUI();
    // Slides in from below.
    placeSheet(261, 256);
    showDayPickerView(true);
}

IDDayTimePicker::~IDDayTimePicker() = default;

QDateTime IDDayTimePicker::startDate(const QString &defaultTimeS)
{
    if (defaultTimeS.isEmpty())
        return QDateTime::currentDateTime();
    const bool hasDash = defaultTimeS.contains(QLatin1Char('-'));
    const bool hasColon = defaultTimeS.contains(QLatin1Char(':'));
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
    return parsed.isValid() ? parsed : QDateTime::currentDateTime();
}

void IDDayTimePicker::createUI()
{
    setBackgroundColor(QColor(0, 0, 0, int(0.4 * 255)));
    // A tap on the dimmed part closes the sheet; the sheet itself keeps its taps.
    connect(this, &ui::View::tapped, this, [this] { hideDayPickerView(true); });

    const ui::DatePicker::Mode mode =
        m_pickerType == PickerType::Time ? ui::DatePicker::Mode::Time : ui::DatePicker::Mode::Date;
    m_pickerView = new ui::DatePicker(mode, this);
    m_pickerView->setBackgroundColor(Qt::white);
    connect(m_pickerView, &ui::View::tapped, m_pickerView, [] {});
    m_pickerView->setDateTime(startDate(m_defaultTimeS));

    m_topView = new ui::View(QRectF(), this);
    m_topView->setBackgroundColor(Qt::white);
    connect(m_topView, &ui::View::tapped, m_topView, [] {});

    m_timeLabel = new ui::Label(QStringLiteral("选择日期"), m_topView);
    m_timeLabel->setFrame(QRectF(10, 0, 180, kBarHeight));
    m_timeLabel->setFont(ui::systemFont(16));
    m_timeLabel->setTextAlignment(Qt::AlignLeft);

    m_rightBtn = new ui::Button(ui::Button::Type::System, m_topView);
    m_rightBtn->setTitleColor(Qt::black);
    m_rightBtn->setTitleFont(ui::systemFont(16));
    m_rightBtn->setContentAlignment(Qt::AlignRight);
    m_rightBtn->setTitle(QStringLiteral("确定"));

    ui::View *line = initLineViewWithFrame(QRectF(0, 39.5, frame().width(), 0.5));
    line->setObjectName(QStringLiteral("IDDayTimePickerLine"));
    m_topView->addSubview(line);

    switch (m_pickerType) {
    case PickerType::Date:
    case PickerType::Time:
        setRightButton(QStringLiteral("完成"), &IDDayTimePicker::didClickSelectDone);
        break;
    case PickerType::DateThenTime:
        setRightButton(QStringLiteral("下一步"), &IDDayTimePicker::didClickSelectHour);
        break;
    default:
        setRightButton(QStringLiteral("确定"), &IDDayTimePicker::didClickSelectDone);
        break;
    }
}

void IDDayTimePicker::setRightButton(const QString &title, void (IDDayTimePicker::*action)())
{
    m_rightBtn->setTitle(title);
    // The button's one action changes from "next" to "done".
    disconnect(m_rightBtn, &ui::View::tapped, this, nullptr);
    connect(m_rightBtn, &ui::View::tapped, this, [this, action] { (this->*action)(); });
}

void IDDayTimePicker::layoutSubviews()
{
    const qreal width = frame().width();
    const qreal height = frame().height();
    m_pickerView->setFrame(QRectF(0, height - kPickerHeight + m_pickerDrop, width, kPickerHeight));
    m_topView->setFrame(
        QRectF(0, height - kPickerHeight - kBarHeight + m_barDrop, width, kBarHeight));
    m_rightBtn->setFrame(QRectF(width - 12 - 80, 0, 80, kBarHeight));
    if (ui::View *line = m_topView->findChild<ui::View *>(QStringLiteral("IDDayTimePickerLine")))
        line->setFrame(QRectF(0, 39.5, width, 0.5));
}

void IDDayTimePicker::placeSheet(qreal pickerDrop, qreal barDrop)
{
    m_pickerDrop = pickerDrop;
    m_barDrop = barDrop;
    layoutSubviews();
}

void IDDayTimePicker::showDayPickerView(bool)
{
    // Hiding moved the whole view down by its height; back in place at once.
    setTransform(QTransform());
    if (m_offScreen) {
        setFrameOrigin(frame().topLeft() - QPointF(0, frame().height()));
        m_offScreen = false;
    }
    const qreal pickerFrom = m_pickerDrop;
    const qreal barFrom = m_barDrop;
    ui::AnimationOptions options;
    options.curve = ui::AnimationCurve::EaseInOut;
    ui::Animation::run(
        this, QStringLiteral("sheet"), kSlideMs,
        [this, pickerFrom, barFrom](qreal t) {
            placeSheet(pickerFrom * (1 - t), barFrom * (1 - t));
        },
        {}, options);
}

void IDDayTimePicker::hideDayPickerView(bool)
{
    const qreal pickerFrom = m_pickerDrop;
    const qreal barFrom = m_barDrop;
    const qreal pickerTo = kPickerHeight;
    const qreal barTo = kPickerHeight + 45;
    ui::Animation::run(
        this, QStringLiteral("sheet"), kSlideMs,
        [this, pickerFrom, barFrom, pickerTo, barTo](qreal t) {
            placeSheet(pickerFrom + (pickerTo - pickerFrom) * t, barFrom + (barTo - barFrom) * t);
        },
        [this](bool finished) {
            if (!finished)
                return;
            if (!m_offScreen) {
                setFrameOrigin(frame().topLeft() + QPointF(0, frame().height()));
                m_offScreen = true;
            }
            m_selectTimeStr.clear();
        });
}

void IDDayTimePicker::refreshDefaultTime(const QString &seconds)
{
    m_defaultTimeS = seconds;
    const qint64 value = kmIntegerValue(seconds);
    m_pickerView->setDateTime(value > 0 ? QDateTime::fromSecsSinceEpoch(value)
                                        : QDateTime::currentDateTime());
}

void IDDayTimePicker::didClickSelectHour()
{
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
        m_selectTimeStr.append(QLatin1Char(' ') + formatted(picked, QStringLiteral("HH:mm")));
        break;
    default:
        break;
    }
    emit didSelectDateDoneBlock(m_pickerType, m_selectTimeStr,
                                QString::number(picked.toSecsSinceEpoch()), m_editModel);
}
