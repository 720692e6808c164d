#include "KMVisitResultForms.h"

#include "PlaceholderTextView.h"
#include "UIColor+QLKit.h"

#include "Font.h"

namespace {

constexpr qreal kMargin = 15;
constexpr qreal kRemarkHeight = 100;
constexpr qreal kRowHeight = 50;
constexpr qreal kFormTop = 8;
const QString kNotAnswered = QStringLiteral("未接听");

QColor boxBorder()
{
    return colorWithHexString(QStringLiteral("#F8F8F8"));
}

KMVisitOptionView *optionRow(const QString &title, ui::View *superview)
{
    auto *row = new KMVisitOptionView(superview);
    row->setTitle(title);
    return row;
}

} // namespace

KMVisitNoteView::KMVisitNoteView(ui::View *superview) : ui::View({}, superview)
{
    m_remarkView = new PlaceholderTextView(this);
    m_remarkView->setBackgroundColor(Qt::white);
    m_remarkView->setBorder(1, boxBorder());
    m_remarkView->setCornerRadius(4);
    m_remarkView->setFont(ui::systemFont(15));
    m_remarkView->setPlaceholder(QStringLiteral("回访备注"));

    m_smsBox = new ui::View({}, this);
    m_smsBox->setBackgroundColor(Qt::white);
    m_smsBox->setBorder(1, boxBorder());
    m_smsBox->setCornerRadius(4);

    m_smsLabel = new ui::Label({}, m_smsBox);
    m_smsLabel->setFont(ui::systemFont(15));
    m_smsLabel->setTextColor(colorWithHexString(QStringLiteral("#333333")));
    m_smsLabel->setNumberOfLines(0);
}

QString KMVisitNoteView::remark() const
{
    return m_remarkView->text();
}

void KMVisitNoteView::setExtendInfo(const QString &text)
{
    m_smsLabel->setText(text);
    setNeedsLayout();
    layoutIfNeeded();
    emit contentHeightChanged();
}

void KMVisitNoteView::resetDataDisplay()
{
    m_remarkView->setText(QString());
    setExtendInfo(QString());
}

QSizeF KMVisitNoteView::sizeThatFits(const QSizeF &size) const
{
    const qreal labelWidth = qMax<qreal>(0, size.width() - 2 * kMargin - 2 * kMargin);
    const qreal labelHeight = m_smsLabel->text().isEmpty()
                                  ? 0
                                  : m_smsLabel->sizeThatFits(QSizeF(labelWidth, 1e6)).height();
    return QSizeF(size.width(), kRemarkHeight + kMargin + labelHeight + 2 * kMargin);
}

void KMVisitNoteView::layoutSubviews()
{
    const qreal width = bounds().width();
    m_remarkView->setFrame(QRectF(kMargin, 0, width - 2 * kMargin, kRemarkHeight));
    const qreal boxTop = kRemarkHeight + kMargin;
    const qreal boxHeight = qMax<qreal>(2 * kMargin, bounds().height() - boxTop);
    m_smsBox->setFrame(QRectF(kMargin, boxTop, width - 2 * kMargin, boxHeight));
    m_smsLabel->setFrame(
        QRectF(kMargin, kMargin, qMax<qreal>(0, width - 4 * kMargin), boxHeight - 2 * kMargin));
}

KMVisitAttendView::KMVisitAttendView(ui::View *superview) : ui::View({}, superview)
{
    m_attendTimeView = optionRow(QStringLiteral("参加时间"), this);
    m_attendCountView = optionRow(QStringLiteral("参加人数"), this);
    m_trafficView = optionRow(QStringLiteral("交通方式"), this);
    m_busLineView = optionRow(QStringLiteral("大把路线"), this);
    m_busLineView->setVisible(false);
    m_noteView = new KMVisitNoteView(this);
    connect(m_noteView, &KMVisitNoteView::contentHeightChanged, this,
            &KMVisitAttendView::contentHeightChanged);
}

void KMVisitAttendView::updateBusLineDisplay(bool show)
{
    m_busLineView->setVisible(show);
    setNeedsLayout();
    layoutIfNeeded();
    emit contentHeightChanged();
}

void KMVisitAttendView::resetDataDisplay()
{
    m_attendTimeView->setOptionTitle(QString());
    m_attendCountView->setOptionTitle(QString());
    m_trafficView->setOptionTitle(QString());
    m_busLineView->setOptionTitle(QString());
    m_noteView->resetDataDisplay();
}

qreal KMVisitAttendView::busLineHeight() const
{
    return m_busLineView->isHidden() ? 0 : kRowHeight;
}

QSizeF KMVisitAttendView::sizeThatFits(const QSizeF &size) const
{
    const qreal noteHeight = m_noteView->sizeThatFits(QSizeF(size.width(), 0)).height();
    return QSizeF(size.width(),
                  kFormTop + 3 * kRowHeight + busLineHeight() + kMargin + noteHeight + kMargin);
}

void KMVisitAttendView::layoutSubviews()
{
    const qreal width = bounds().width();
    qreal top = kFormTop;
    for (KMVisitOptionView *row :
         {m_attendTimeView.get(), m_attendCountView.get(), m_trafficView.get()}) {
        row->setFrame(QRectF(0, top, width, kRowHeight));
        top += kRowHeight;
    }
    m_busLineView->setFrame(QRectF(0, top, width, busLineHeight()));
    top += busLineHeight() + kMargin;
    m_noteView->setFrame(
        QRectF(0, top, width, m_noteView->sizeThatFits(QSizeF(width, 0)).height()));
}

KMVisitNotSureView::KMVisitNotSureView(ui::View *superview) : ui::View({}, superview)
{
    m_reasonOptionView = optionRow(QStringLiteral("回访结果"), this);
    m_reasonOptionView->setOptionTitle(kNotAnswered);
    m_noteView = new KMVisitNoteView(this);
    connect(m_noteView, &KMVisitNoteView::contentHeightChanged, this,
            &KMVisitNotSureView::contentHeightChanged);
}

void KMVisitNotSureView::resetDataDisplay()
{
    m_reasonOptionView->setOptionTitle(kNotAnswered);
    m_noteView->resetDataDisplay();
}

QSizeF KMVisitNotSureView::sizeThatFits(const QSizeF &size) const
{
    const qreal noteHeight = m_noteView->sizeThatFits(QSizeF(size.width(), 0)).height();
    return QSizeF(size.width(), kFormTop + kRowHeight + kMargin + noteHeight + kMargin);
}

void KMVisitNotSureView::layoutSubviews()
{
    const qreal width = bounds().width();
    m_reasonOptionView->setFrame(QRectF(0, kFormTop, width, kRowHeight));
    const qreal top = kFormTop + kRowHeight + kMargin;
    m_noteView->setFrame(
        QRectF(0, top, width, m_noteView->sizeThatFits(QSizeF(width, 0)).height()));
}
