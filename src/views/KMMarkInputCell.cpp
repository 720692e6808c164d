/*
 * Builds a note row: a rounded, bordered box inset in the cell with a placeholder text view inside
 * it. configMarkInputCell loads the model's text, placeholder, keyboard and length limit into the
 * view. The view's begin and end of editing reach the owner as signals, and the end first writes
 * the text back into the model.
 */
#include "KMMarkInputCell.h"

#include "PlaceholderTextView.h"
#include "UIView+QLKit.h"

#include "Font.h"

KMMarkInputCell::KMMarkInputCell(const QString &reuseIdentifier)
    : ui::TableViewCell(Style::Default, reuseIdentifier)
{
    createUI();
}

void KMMarkInputCell::createUI()
{
    m_boxView = new ui::View(QRectF(), contentView());
    addCornerWithCornerRadius(m_boxView, 6, km_lineColor());

    m_textView = new PlaceholderTextView(m_boxView);
    m_textView->setFont(ui::systemFont(17));
    connect(m_textView, &ui::TextView::editingDidBegin, this,
            &KMMarkInputCell::textViewDidBeginEditing);
    connect(m_textView, &ui::TextView::editingDidEnd, this,
            &KMMarkInputCell::textViewDidEndEditing);
}

void KMMarkInputCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const QRectF content = contentView()->bounds();
    // The box stays 15 points from each side and 9 from top and bottom: a 375 by 100 content gives
    // a 345 by 82 box.
    m_boxView->setFrame(QRectF(15, 9, content.width() - 30, content.height() - 18));
    m_textView->setFrame(m_boxView->bounds().marginsRemoved(kTextMargins));
}

void KMMarkInputCell::configMarkInputCell(const KMCustomerInputModelPtr &model,
                                          const ui::IndexPath &)
{
    m_inputModel = model;
    // A null model is kept as well, so a later end of editing writes nowhere, and the view keeps
    // its old text.
    if (!model)
        return;
    // A reused cell shows its new row's text, never the note of the row it
    // showed before; an empty note shows the placeholder.
    m_textView->setText(model->text());
    m_textView->setPlaceholder(model->placeholderS());
    m_textView->setKeyboardType(km_keyboardType(model->keyboardType()));
    m_textView->setMaximumLength(int(model->maxLimit()));
}

void KMMarkInputCell::textViewDidBeginEditing()
{
    emit didInputBeginEditingBlock(this);
}

void KMMarkInputCell::textViewDidEndEditing()
{
    if (m_inputModel)
        m_inputModel->setText(m_textView->text());
    emit didInputEndEditingBlock(this);
}
