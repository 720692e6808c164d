/*
 * Lays out a 75 pt title on the left, a secure text field filling the rest of the row, and a
 * hairline along the bottom. Every field is secure and shows its clear button only while being
 * edited.
 */
#include "KMTextInputCell.h"

#include "UIView+QLKit.h"

#include "Font.h"

KMTextInputCell::KMTextInputCell(Style style, const QString &reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier)
{
    ui::View *content = contentView();
    m_titleLabel = new ui::Label(QString(), content);
    m_titleLabel->setTextColor(Qt::black);
    m_titleLabel->setFont(ui::systemFont(16));

    m_inputTextView = new ui::TextField(content);
    m_inputTextView->setFont(ui::systemFont(16));
    m_inputTextView->setSecureEntry(true);
    m_inputTextView->setClearButtonMode(ui::TextField::ClearButtonMode::WhileEditing);

    m_lineView = new ui::View(QRectF(), content);
    m_lineView->setBackgroundColor(km_lineColor());
}

void KMTextInputCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const QSizeF size = contentView()->frame().size();
    // The 5 pt top and bottom margins are clamped, so a cell not yet sized gets no negative
    // height.
    const qreal height = qMax(0.0, size.height() - 10);
    m_titleLabel->setFrame(QRectF(12, 5, 75, height));
    // With a 320 × 44 row the title spans 12–87, so the field starts at 97 and is 211 pt wide.
    const qreal fieldX = m_titleLabel->frame().right() + 10;
    m_inputTextView->setFrame(QRectF(fieldX, 5, qMax(0.0, size.width() - 12 - fieldX), height));
    m_lineView->setFrame(QRectF(12, size.height() - 0.5, qMax(0.0, size.width() - 12), 0.5));
}

void KMTextInputCell::configTextInputCell(const QString &title, const QString &placeholder,
                                          bool hideLine)
{
    m_titleLabel->setText(title);
    m_inputTextView->setPlaceholder(placeholder);
    // Passing true hides the bottom line.
    m_lineView->setHidden(hideLine);
}

QString KMTextInputCell::getInputText() const
{
    // Reads the field directly, so the result is whatever the field shows right now.
    return m_inputTextView->text();
}
