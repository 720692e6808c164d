/*
 * Builds the forms shown under each follow-up result. The note view is a remark editor above a box
 * of SMS text. The attend form is four choice rows above a note, and the not-sure form is one
 * reason row above a note. Each form computes its height in sizeThatFits and emits
 * contentHeightChanged when its content changes, so the owner can re-run its layout; the two
 * larger forms forward their note view's signal.
 */
#include "KMVisitResultForms.h"

#include "KMMarkInputCell.h"
#include "KMVisitStyle.h"
#include "PlaceholderTextView.h"
#include "UIColor+QLKit.h"

#include "Font.h"

namespace {

constexpr qreal kRemarkHeight = 100;
constexpr qreal kFormRowHeight = 50;
constexpr qreal kFormTop = 8;
const QString kNotAnswered = QStringLiteral("未接听");

// Makes a titled choice row; the caller keeps the pointer.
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
    m_remarkView->setBorder(1, visitBoxBorder());
    m_remarkView->setCornerRadius(4);
    m_remarkView->setFont(ui::systemFont(15));
    m_remarkView->setPlaceholder(QStringLiteral("回访备注"));
    // The note draws its own border: its text keeps the inner margin of the
    // owner forms' note, whose box holds the text view that far in.
    m_remarkView->setTextInsets(m_remarkView->textInsets() + KMMarkInputCell::kTextMargins);

    // The SMS box is a plain bordered view whose label is inset by one margin on each side.
    m_smsBox = new ui::View({}, this);
    m_smsBox->setBackgroundColor(Qt::white);
    m_smsBox->setBorder(1, visitBoxBorder());
    m_smsBox->setCornerRadius(4);

    m_smsLabel = new ui::Label({}, m_smsBox);
    m_smsLabel->setFont(ui::systemFont(15));
    m_smsLabel->setTextColor(colorWithHexString(QStringLiteral("#333333")));
    // Zero lines lets the label wrap onto as many lines as the text needs.
    m_smsLabel->setNumberOfLines(0);
}

QString KMVisitNoteView::remark() const
{
    return m_remarkView->text();
}

void KMVisitNoteView::setExtendInfo(const QString &text)
{
    m_smsLabel->setText(text);
    // The layout runs at once and only then is the change announced, so an owner that measures on
    // the signal sees the new label.
    setNeedsLayout();
    layoutIfNeeded();
    emit contentHeightChanged();
}

void KMVisitNoteView::resetDataDisplay()
{
    m_remarkView->setText(QString());
    // Goes through setExtendInfo so that the height change is announced.
    setExtendInfo(QString());
}

QSizeF KMVisitNoteView::sizeThatFits(const QSizeF &size) const
{
    // The label sits one margin inside the box, which sits one margin inside the view, so its
    // width is the view width minus four margins: 375 gives 315.
    const qreal labelWidth = qMax<qreal>(0, size.width() - 2 * kVisitMargin - 2 * kVisitMargin);
    const qreal labelHeight = m_smsLabel->text().isEmpty()
                                  ? 0
                                  : m_smsLabel->sizeThatFits(QSizeF(labelWidth, 1e6)).height();
    // With no SMS text and a margin of 15 the height is 100 + 15 + 0 + 30 = 145; the last term is
    // the label's inset inside the box.
    return QSizeF(size.width(), kRemarkHeight + kVisitMargin + labelHeight + 2 * kVisitMargin);
}

void KMVisitNoteView::layoutSubviews()
{
    const qreal width = bounds().width();
    m_remarkView->setFrame(QRectF(kVisitMargin, 0, width - 2 * kVisitMargin, kRemarkHeight));
    const qreal boxTop = kRemarkHeight + kVisitMargin;
    // The box never gets shorter than its two insets, even when the view is.
    const qreal boxHeight = qMax<qreal>(2 * kVisitMargin, bounds().height() - boxTop);
    m_smsBox->setFrame(QRectF(kVisitMargin, boxTop, width - 2 * kVisitMargin, boxHeight));
    m_smsLabel->setFrame(QRectF(kVisitMargin, kVisitMargin,
                                qMax<qreal>(0, width - 4 * kVisitMargin),
                                boxHeight - 2 * kVisitMargin));
}

KMVisitAttendView::KMVisitAttendView(ui::View *superview) : ui::View({}, superview)
{
    m_attendTimeView = optionRow(QStringLiteral("参加时间"), this);
    m_attendCountView = optionRow(QStringLiteral("参加人数"), this);
    m_trafficView = optionRow(QStringLiteral("交通方式"), this);
    m_busLineView = optionRow(QStringLiteral("大把路线"), this);
    // The bus row starts hidden; updateBusLineDisplay shows it.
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
    // Emitted because showing or hiding the bus row changes the form's height.
    emit contentHeightChanged();
}

void KMVisitAttendView::resetDataDisplay()
{
    // Each of these writes emits optionTitleChanged, including the empty text.
    m_attendTimeView->setOptionTitle(QString());
    m_attendCountView->setOptionTitle(QString());
    m_trafficView->setOptionTitle(QString());
    m_busLineView->setOptionTitle(QString());
    m_noteView->resetDataDisplay();
}

qreal KMVisitAttendView::busLineHeight() const
{
    // A hidden row takes no height, so the note moves up into its place.
    return m_busLineView->isHidden() ? 0 : kFormRowHeight;
}

QSizeF KMVisitAttendView::sizeThatFits(const QSizeF &size) const
{
    const qreal noteHeight = m_noteView->sizeThatFits(QSizeF(size.width(), 0)).height();
    // With the bus row hidden and an empty note: 8 + 150 + 0 + 15 + 145 + 15 = 333; the trailing
    // margin counts in the size but not in the layout.
    return QSizeF(size.width(), kFormTop + 3 * kFormRowHeight + busLineHeight() + kVisitMargin +
                                    noteHeight + kVisitMargin);
}

void KMVisitAttendView::layoutSubviews()
{
    const qreal width = bounds().width();
    qreal top = kFormTop;
    for (KMVisitOptionView *row :
         {m_attendTimeView.get(), m_attendCountView.get(), m_trafficView.get()}) {
        row->setFrame(QRectF(0, top, width, kFormRowHeight));
        top += kFormRowHeight;
    }
    // The hidden bus row still gets a frame, with zero height.
    m_busLineView->setFrame(QRectF(0, top, width, busLineHeight()));
    top += busLineHeight() + kVisitMargin;
    m_noteView->setFrame(
        QRectF(0, top, width, m_noteView->sizeThatFits(QSizeF(width, 0)).height()));
}

KMVisitNotSureView::KMVisitNotSureView(ui::View *superview) : ui::View({}, superview)
{
    m_reasonOptionView = optionRow(QStringLiteral("回访结果"), this);
    // Preset so the form never starts without a reason.
    m_reasonOptionView->setOptionTitle(kNotAnswered);
    m_noteView = new KMVisitNoteView(this);
    connect(m_noteView, &KMVisitNoteView::contentHeightChanged, this,
            &KMVisitNotSureView::contentHeightChanged);
}

void KMVisitNotSureView::resetDataDisplay()
{
    // A reset returns to the preset, not to an empty row.
    m_reasonOptionView->setOptionTitle(kNotAnswered);
    m_noteView->resetDataDisplay();
}

QSizeF KMVisitNotSureView::sizeThatFits(const QSizeF &size) const
{
    const qreal noteHeight = m_noteView->sizeThatFits(QSizeF(size.width(), 0)).height();
    // With an empty note: 8 + 50 + 15 + 145 + 15 = 233.
    return QSizeF(size.width(),
                  kFormTop + kFormRowHeight + kVisitMargin + noteHeight + kVisitMargin);
}

void KMVisitNotSureView::layoutSubviews()
{
    const qreal width = bounds().width();
    m_reasonOptionView->setFrame(QRectF(0, kFormTop, width, kFormRowHeight));
    const qreal top = kFormTop + kFormRowHeight + kVisitMargin;
    m_noteView->setFrame(
        QRectF(0, top, width, m_noteView->sizeThatFits(QSizeF(width, 0)).height()));
}
