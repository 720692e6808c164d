/*
 * Builds the three owner-form row cells and the shared progress display. The text cell sizes its
 * title label when configured and lays the value out to its right. The sub-text cell keeps that
 * title and stacks the value over a smaller grey sub line. The progress cell counts the
 * comma-separated entries of its model's content and shows them against a total through
 * kmShowProgressCount. Configuring stores the model and texts and then asks for layout, so the
 * frames are set in layoutSubviews.
 */
#include "KMCustomerEditCells.h"

#include "UIColor+QLKit.h"
#include "UIView+QLKit.h"

#include "IDBaseStringHelper.h"

#include "Font.h"
#include "Screen.h"

namespace {

const QColor kEditCellGrey(128, 128, 128);
constexpr qreal kTitleLeft = 15;
constexpr qreal kTitleHeight = 25;
constexpr qreal kEditCellGap = 5;
constexpr qreal kRightInset = 15;

// Long titles are held to the screen width less 100 points, so the value
// always keeps some room.
qreal titleWidth(const QString &title)
{
    const QSizeF room(ui::Screen::width() - 100, kTitleHeight);
    return IDBaseStringHelper::calculateTextSize(title, room, 15).width() + 1;
}

} // namespace

void kmShowProgressCount(ui::ProgressView *bar, ui::Label *label, int ticked, int total)
{
    // With no known total the bar is emptied and the count is shown against "?", so 3 ticks give
    // "3/?". This branch also keeps the division below from dividing by zero.
    if (total < 1) {
        bar->setProgress(0);
        label->setText(QStringLiteral("%1/?").arg(ticked));
        return;
    }
    // Capped at full: 3 of 8 gives 0.375 and "3/8", while 9 of 8 gives a full bar but "9/8".
    bar->setProgress(ticked < total ? double(ticked) / double(total) : 1.0);
    label->setText(QStringLiteral("%1/%2").arg(ticked).arg(total));
}

KMCustomerEditTextCell::KMCustomerEditTextCell(Style style, const QString &reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier)
{
    m_titleLabel = initLabelWithFont(ui::systemFont(15), kEditCellGrey, contentView());
    m_titleLabel->setFrame(QRectF(kTitleLeft, 0, 80, kTitleHeight));
    m_contentLabel = initLabelWithFont(ui::systemFont(15), Qt::black, contentView());
    // Lays the cell out: the labels must exist by then.
    setAccessory(Accessory::DisclosureIndicator);
}

void KMCustomerEditTextCell::configCustomerEditTextCell(const KMCustomerEditCellModelPtr &model)
{
    m_cellModel = model;
    m_titleLabel->setText(model ? model->titleS : QString());
    // The width is stored in the frame here, and layoutSubviews keeps that width and only moves
    // the label. The title must therefore be configured before layout places the value.
    m_titleLabel->setFrameSize(QSizeF(titleWidth(m_titleLabel->text()), kTitleHeight));
    m_contentLabel->setText(model ? model->contentS : QString());
    setNeedsLayout();
}

void KMCustomerEditTextCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const QRectF bounds = contentView()->bounds();
    const qreal titleW = m_titleLabel->frame().width();
    m_titleLabel->setFrame(
        QRectF(kTitleLeft, (bounds.height() - kTitleHeight) / 2, titleW, kTitleHeight));
    // The value starts 5 points after the title and runs to 15 points from the right, and its
    // width never drops below zero.
    const qreal left = m_titleLabel->frame().right() + kEditCellGap;
    m_contentLabel->setFrame(QRectF(left, (bounds.height() - kTitleHeight) / 2,
                                    qMax<qreal>(0, bounds.width() - kRightInset - left),
                                    kTitleHeight));
}

KMCustomerEditSubTextCell::KMCustomerEditSubTextCell(Style style, const QString &reuseIdentifier)
    : KMCustomerEditTextCell(style, reuseIdentifier)
{
    m_subContentLabel = initLabelWithFont(ui::systemFont(13), kEditCellGrey, contentView());
}

void KMCustomerEditSubTextCell::configCustomerEditSubTextCell(
    const KMCustomerEditCellModelPtr &model)
{
    configCustomerEditTextCell(model);
    m_subContentLabel->setText(model ? model->subContentS : QString());
}

void KMCustomerEditSubTextCell::layoutSubviews()
{
    KMCustomerEditTextCell::layoutSubviews();
    // Until this class's constructor has made the sub label, only the base layout applies.
    if (!m_subContentLabel)
        return;
    const QRectF bounds = contentView()->bounds();
    const qreal left = m_titleLabel->frame().right() + kEditCellGap;
    const qreal width = qMax<qreal>(0, bounds.width() - kRightInset - left);
    m_contentLabel->setFrame(QRectF(left, 2, width, 20));
    m_subContentLabel->setFrame(QRectF(left, bounds.height() - 2 - 20, width, 20));
}

KMCustomerEditProgressCell::KMCustomerEditProgressCell(Style style, const QString &reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier)
{
    m_titleLabel = initLabelWithFont(ui::systemFont(15), kEditCellGrey, contentView());
    m_progressLabel = initLabelWithFont(ui::systemFont(15), Qt::black, contentView());
    m_progressLabel->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_progressView = new ui::ProgressView(contentView());
    m_progressView->setProgressTintColor(colorWithHexString(QStringLiteral("FE6433")));
    m_progressView->setTrackTintColor(QColor(222, 223, 225));
    m_progressView->setProgress(0);
}

void KMCustomerEditProgressCell::configCustomerEditProgressCell(
    const KMCustomerEditCellModelPtr &model, qint64 totalCount)
{
    m_cellModel = model;
    m_titleLabel->setText(model ? model->titleS : QString());
    const QString content = model ? model->contentS : QString();
    // Splitting an empty string would still give one part, hence the empty test. "" counts 0,
    // "a,b" counts 2, and "a," also counts 2 because empty parts are kept.
    const int ticked = content.isEmpty() ? 0 : int(content.split(QLatin1Char(',')).size());
    kmShowProgressCount(m_progressView, m_progressLabel, ticked, int(totalCount));
    setNeedsLayout();
}

void KMCustomerEditProgressCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const QRectF bounds = contentView()->bounds();
    const qreal middle = bounds.height() / 2;
    m_titleLabel->setFrame(QRectF(kTitleLeft, middle - kTitleHeight / 2, 80, kTitleHeight));
    // The count is a 50-point right-aligned label; at a width of 375 it starts at x 310, and the
    // bar ends at 315.
    m_progressLabel->setFrame(
        QRectF(bounds.width() - kRightInset - 50, middle - kTitleHeight / 2, 50, kTitleHeight));
    // The bar runs on 5 points under the right-aligned count.
    const qreal left = m_titleLabel->frame().right() + kEditCellGap;
    const qreal right = m_progressLabel->frame().left() + kEditCellGap;
    // The bar is six points high and centred on the row; with the fixed 80-point title it starts
    // at x 100.
    m_progressView->setFrame(QRectF(left, middle - 3, qMax<qreal>(0, right - left), 6));
}
