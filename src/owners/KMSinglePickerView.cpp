#include "KMSinglePickerView.h"

#include "UIView+QLKit.h"

#include "Animation.h"
#include "Button.h"
#include "Font.h"
#include "Pickers.h"

namespace {
constexpr qreal kPickerHeight = 216;
constexpr qreal kBarHeight = 40;
constexpr qint64 kSlideMs = 200;
} // namespace

KMSinglePickerView::KMSinglePickerView(const QRectF &frame, const QStringList &dataSource)
    : ui::View(frame), m_dataSource(dataSource)
{
    setBackgroundColor(QColor(0, 0, 0, int(0.4 * 255)));
    // Only a touch on the dimmed area itself closes the sheet.
    connect(this, &ui::View::tapped, this, &KMSinglePickerView::hidePickerView);

    m_pickerView = new ui::PickerView(this);
    m_pickerView->setBackgroundColor(Qt::white);
    m_pickerView->setRows(m_dataSource);
    if (!m_dataSource.isEmpty())
        m_pickerView->selectRow(0);
    connect(m_pickerView, &ui::View::tapped, m_pickerView, [] {});
    connect(m_pickerView, &ui::PickerView::rowSelected, this,
            [this](int row) { m_currentIndex = row; });

    m_topView = new ui::View(QRectF(), this);
    m_topView->setBackgroundColor(Qt::white);
    connect(m_topView, &ui::View::tapped, m_topView, [] {});
    m_line = initLineViewWithFrame(QRectF(0, 39.5, frame.width(), 0.5));
    m_topView->addSubview(m_line);

    m_doneBtn = new ui::Button(ui::Button::Type::System, m_topView);
    m_doneBtn->setTitle(QStringLiteral("确定"));
    m_doneBtn->setTitleColor(Qt::black);
    m_doneBtn->setTitleFont(ui::systemFont(16));
    m_doneBtn->setContentAlignment(Qt::AlignRight);
    connect(m_doneBtn, &ui::View::tapped, this, &KMSinglePickerView::didClickDone);

    // Slides in from below.
    placeSheet(261, 256);
    slide(0, 0, {});
}

void KMSinglePickerView::layoutSubviews()
{
    const qreal width = frame().width();
    const qreal height = frame().height();
    m_pickerView->setFrame(QRectF(0, height - kPickerHeight + m_pickerDrop, width, kPickerHeight));
    m_topView->setFrame(
        QRectF(0, height - kPickerHeight - kBarHeight + m_barDrop, width, kBarHeight));
    m_doneBtn->setFrame(QRectF(width - 12 - 80, 0, 80, kBarHeight));
    m_line->setFrame(QRectF(0, 39.5, width, 0.5));
}

void KMSinglePickerView::placeSheet(qreal pickerDrop, qreal barDrop)
{
    m_pickerDrop = pickerDrop;
    m_barDrop = barDrop;
    layoutSubviews();
}

void KMSinglePickerView::slide(qreal pickerTo, qreal barTo, std::function<void(bool)> completion)
{
    const qreal pickerFrom = m_pickerDrop;
    const qreal barFrom = m_barDrop;
    ui::AnimationOptions options;
    options.curve = ui::AnimationCurve::EaseInOut;
    ui::Animation::run(
        this, QStringLiteral("sheet"), kSlideMs,
        [this, pickerFrom, barFrom, pickerTo, barTo](qreal t) {
            placeSheet(pickerFrom + (pickerTo - pickerFrom) * t, barFrom + (barTo - barFrom) * t);
        },
        std::move(completion), options);
}

void KMSinglePickerView::configDataSource(const QStringList &dataSource)
{
    m_dataSource = dataSource;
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
    if (m_offScreen) {
        setFrameOrigin(frame().topLeft() - QPointF(0, frame().height()));
        m_offScreen = false;
    }
    slide(0, 0, {});
}

void KMSinglePickerView::hidePickerView()
{
    slide(kPickerHeight, kPickerHeight + 45, [this](bool finished) {
        if (!finished || m_offScreen)
            return;
        setFrameOrigin(frame().topLeft() + QPointF(0, frame().height()));
        m_offScreen = true;
    });
}

void KMSinglePickerView::didClickDone()
{
    if (m_currentIndex < 0 || m_currentIndex >= m_dataSource.size())
        return;
    emit didClickDoneBlock(m_currentIndex, m_dataSource.at(int(m_currentIndex)), m_editItem);
}
