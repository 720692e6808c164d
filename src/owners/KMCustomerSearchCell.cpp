/*
 * Builds a search row: a bordered box holding a text field and a KMInputActButton, with a separate
 * image button to the right of the box. configCustomerInputCell stores the model and index path
 * that the action signal uses later. A tap on the action button emits didClickActBtnBlock with the
 * model's action and the stored path. So does a tap into the field when the row does not take
 * typing. The right button emits didClickRigthBtnBlock.
 */
#include "KMCustomerSearchCell.h"

#include "KMInputActButton.h"
#include "KMNumberField.h"
#include "UIView+QLKit.h"

#include "Button.h"
#include "Font.h"
#include "TextField.h"

namespace {
constexpr qreal kRightBtnSide = 34;
constexpr qreal kSearchBoxHeight = 42;
constexpr qreal kActBtnWidth = 38;
} // namespace

KMCustomerSearchCell::KMCustomerSearchCell(const QString &reuseIdentifier)
    : ui::TableViewCell(Style::Default, reuseIdentifier)
{
    createUI();
}

void KMCustomerSearchCell::createUI()
{
    m_rightBtn = new ui::Button(ui::Button::Type::Custom, contentView());
    m_rightBtn->setImageInsets(ui::EdgeInsets(3, 3, 3, 3));
    connect(m_rightBtn, &ui::View::tapped, this, [this] { emit didClickRigthBtnBlock(); });

    // The 100-point width is only a start; layoutSubviews sizes the box.
    m_bgView = new ui::View(QRectF(0, 0, 100, kSearchBoxHeight), contentView());
    addCornerWithCornerRadius(m_bgView, 6, km_lineColor());

    m_actBtn = new KMInputActButton(m_bgView);
    connect(m_actBtn, &ui::View::tapped, this, [this] { actBtnClick(); });

    m_inputTextField = new ui::TextField(m_bgView);
    m_inputTextField->setFont(ui::systemFont(17));
    m_inputTextField->setClearButtonMode(ui::TextField::ClearButtonMode::WhileEditing);
    // The hook decides whether the field may start editing.
    m_inputTextField->setShouldBeginEditingHook([this] { return textFieldShouldBeginEditing(); });
}

void KMCustomerSearchCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const QRectF content = contentView()->bounds();
    const qreal centreY = content.height() / 2;
    m_rightBtn->setFrame(QRectF(content.width() - 12 - kRightBtnSide, centreY - kRightBtnSide / 2,
                                kRightBtnSide, kRightBtnSide));
    // The box runs from 15 points to 10 points before the right button; a hidden button keeps its
    // frame, so the box does not widen.
    const qreal boxWidth = qMax<qreal>(0, m_rightBtn->frame().left() - 10 - 15);
    m_bgView->setFrame(QRectF(15, centreY - kSearchBoxHeight / 2, boxWidth, kSearchBoxHeight));
    m_actBtn->setFrame(QRectF(boxWidth - 12 - kActBtnWidth, 4, kActBtnWidth, kSearchBoxHeight - 8));
    // The field ends 5 points past the action button's left edge, slightly under it.
    const qreal fieldRight = m_actBtn->frame().left() + 5;
    m_inputTextField->setFrame(
        QRectF(14, 5, qMax<qreal>(0, fieldRight - 14), kSearchBoxHeight - 10));
}

void KMCustomerSearchCell::configCustomerInputCell(const KMCustomerInputModelPtr &model,
                                                   const ui::IndexPath &path)
{
    m_inputModel = model;
    m_indexPath = path;
    // A null model is stored, so later taps emit nothing and the views keep their earlier
    // contents.
    if (!model)
        return;
    // Without a text of its own the row shows its placeholder; the field's
    // earlier text is left as it is.
    if (!model->text().isEmpty())
        m_inputTextField->setText(model->text());
    else
        m_inputTextField->setPlaceholder(model->placeholderS());
    km_setKeyboardType(m_inputTextField, km_keyboardType(model->keyboardType()));
    m_actBtn->configure(*model);
    if (model->isExistRightBtn()) {
        m_rightBtn->setImage(model->rightBtnNormalImageS(), ui::Button::Normal);
        m_rightBtn->setImage(model->rightBtnHighImageS(), ui::Button::Highlighted);
        m_rightBtn->show();
    } else {
        m_rightBtn->hide();
    }
}

void KMCustomerSearchCell::animateActBtnWithNormal(bool normal)
{
    m_actBtn->animateWithNormal(normal);
}

void KMCustomerSearchCell::actBtnClick()
{
    // Rows whose action is None emit nothing.
    if (m_inputModel && m_inputModel->methodS() != KMRowAction::None)
        emit didClickActBtnBlock(m_inputModel->methodS(), m_indexPath);
}

bool KMCustomerSearchCell::textFieldShouldBeginEditing()
{
    if (KMInputActButton::rowTakesTyping(m_inputModel.get()))
        return true;
    // The tap into the text acts as a button press, and editing is refused.
    actBtnClick();
    return false;
}
