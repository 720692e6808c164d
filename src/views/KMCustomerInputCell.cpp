#include "KMCustomerInputCell.h"

#include "KMNumberField.h"
#include "UIView+QLKit.h"

#include "Font.h"
#include "TextField.h"

ui::KeyboardType km_keyboardType(qint64 type)
{
    switch (type) {
    case 1:
        return ui::KeyboardType::Ascii;
    case 3:
        return ui::KeyboardType::Url;
    case 4:
        return ui::KeyboardType::NumberPad;
    case 5:
        return ui::KeyboardType::PhonePad;
    case 7:
        return ui::KeyboardType::Email;
    case 8:
        return ui::KeyboardType::DecimalPad;
    default:
        return ui::KeyboardType::Default;
    }
}

KMCustomerInputCell::KMCustomerInputCell(const QString &reuseIdentifier)
    : ui::TableViewCell(Style::Default, reuseIdentifier)
{
    createUI();
}

void KMCustomerInputCell::createUI()
{
    m_bgView = new ui::View(QRectF(), contentView());
    addCornerWithCornerRadius(m_bgView, 6, km_lineColor());

    m_actBtn = new KMInputActButton(m_bgView);
    connect(m_actBtn, &ui::View::tapped, this, [this] { actBtnClick(); });

    m_inputTextField = new ui::TextField(m_bgView);
    m_inputTextField->setFont(ui::systemFont(17));
    m_inputTextField->setClearButtonMode(ui::TextField::ClearButtonMode::WhileEditing);
    m_inputTextField->setShouldBeginEditingHook([this] { return textFieldShouldBeginEditing(); });
    connect(m_inputTextField, &ui::TextField::editingDidEnd, this,
            &KMCustomerInputCell::textFieldDidEndEditing);
}

void KMCustomerInputCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const QRectF content = contentView()->bounds();
    const qreal boxWidth = content.width() - 30;
    m_bgView->setFrame(QRectF(15, (content.height() - 42) / 2, boxWidth, 42));
    m_actBtn->setFrame(QRectF(boxWidth - 12 - 38, 4, 38, 42 - 4 - 2));
    // The field runs 5 pt under the button, hidden or not.
    const qreal fieldRight = m_actBtn->frame().left() + 5;
    m_inputTextField->setFrame(QRectF(14, 5, fieldRight - 14, 42 - 10));
}

void KMCustomerInputCell::configCustomerInputCell(const KMCustomerInputModelPtr &model,
                                                  const ui::IndexPath &path)
{
    // A table reload hands its cells out again in another order: a button
    // turned for the row whose list is open must not stay turned on another
    // row. The same row keeps its turn (and a turn under way).
    if (model != m_inputModel)
        m_actBtn->resetTurn();
    m_inputModel = model;
    m_indexPath = path;
    if (!model)
        return;
    m_inputTextField->setPlaceholder(model->placeholderS());
    m_inputTextField->setText(model->text());
    km_setKeyboardType(m_inputTextField, km_keyboardType(model->keyboardType()));
    // A reused cell takes its new row's limit (0: none).
    m_inputTextField->setMaximumLength(int(model->maxLimit()));
    m_actBtn->configure(*model);
}

void KMCustomerInputCell::animateActBtnWithNormal(bool normal)
{
    m_actBtn->animateWithNormal(normal);
}

void KMCustomerInputCell::setActBtnTurned(bool turned)
{
    m_actBtn->setTurned(turned);
}

void KMCustomerInputCell::actBtnClick()
{
    if (m_inputModel && m_inputModel->methodS() != KMRowAction::None)
        emit didClickActBtnBlock(m_inputModel->methodS(), m_indexPath);
}

bool KMCustomerInputCell::textFieldShouldBeginEditing()
{
    if (KMInputActButton::rowTakesTyping(m_inputModel.get()))
        return true;
    // A picker row: a tap into the field acts like a tap on its button.
    actBtnClick();
    return false;
}

void KMCustomerInputCell::textFieldDidEndEditing()
{
    const QString text = m_inputTextField->text();
    if (m_inputModel)
        m_inputModel->setText(text);
    emit didInputEndEditingBlock(m_inputModel, text);
}
