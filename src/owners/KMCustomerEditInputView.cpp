/*
 * Builds the owner form's single-field edit box over a dimmed cover, placed from the screen size
 * in the constructor rather than in layout. setEditModel loads a row into the field. The done
 * button sends that row back with the field's current text, so the receiver knows which row to
 * update.
 */
#include "KMCustomerEditInputView.h"

#include "UIView+QLKit.h"

#include "Button.h"
#include "Font.h"
#include "Screen.h"
#include "TextField.h"

namespace {

constexpr qreal kEditInputBoxHeight = 152;

ui::Button *makeButton(const QString &title, const QColor &background, ui::View *parent)
{
    auto *button = new ui::Button(ui::Button::Type::System, parent);
    button->setTitle(title);
    button->setBackgroundColor(background);
    button->setCornerRadius(5);
    button->setClipsToBounds(true);
    return button;
}

} // namespace

KMCustomerEditInputView::KMCustomerEditInputView() : ui::View(QRectF())
{
    setBackgroundColor(QColor(0, 0, 0, int(0.4 * 255)));
    // The dimmed area takes its taps, so nothing of the form under it reacts.
    connect(this, &ui::View::tapped, this, [] {});

    const qreal screenWidth = ui::Screen::width();
    const qreal bar = ui::Screen::topBarHeight();
    // The box sits above the screen's middle, less the top bar. On an 812-point screen with an
    // 88-point bar, its top is at 406 - 152 - 88 - 30 = 136.
    m_alertView = new ui::View(QRectF(15, ui::Screen::height() / 2 - kEditInputBoxHeight - bar - 30,
                                      screenWidth - 30, kEditInputBoxHeight),
                               this);
    m_alertView->setBackgroundColor(Qt::white);
    connect(m_alertView, &ui::View::tapped, m_alertView, [] {});
    const qreal boxWidth = m_alertView->frame().width();

    auto *fieldFrame = new ui::View(QRectF(25, 27, boxWidth - 50, 42), m_alertView);
    fieldFrame->setCornerRadius(5);
    fieldFrame->setBorder(0.5, km_lineColor());
    fieldFrame->setClipsToBounds(true);

    m_textField = new ui::TextField(fieldFrame);
    m_textField->setFrame(QRectF(5, 6, fieldFrame->frame().width() - 10, 30));
    m_textField->setFont(ui::systemFont(16));
    m_textField->setClearButtonMode(ui::TextField::ClearButtonMode::WhileEditing);
    m_textField->setShouldReturnHook([] { return true; });

    // The buttons start 77 points down and end at 119, which leaves 33 points above the box's
    // bottom.
    const qreal buttonY = kEditInputBoxHeight - 75;
    const qreal buttonWidth = boxWidth / 2 - 40;
    m_cancelBtn = makeButton(QStringLiteral("取消"), QColor(128, 128, 128), m_alertView);
    m_cancelBtn->setFrame(QRectF(25, buttonY, buttonWidth, 42));
    connect(m_cancelBtn, &ui::View::tapped, this, &KMCustomerEditInputView::didClickCancelBtnBlock);

    m_doneBtn = makeButton(QStringLiteral("确定"), QColor(24, 180, 237), m_alertView);
    m_doneBtn->setFrame(QRectF(boxWidth / 2 + 25, buttonY, buttonWidth, 42));
    // Sends the model as it was last set, which is null if setEditModel was never called.
    connect(m_doneBtn, &ui::View::tapped, this,
            [this] { emit didClickDoneBtnBlock(m_editModel, m_textField->text()); });
}

void KMCustomerEditInputView::setEditModel(const KMCustomerEditCellModelPtr &model)
{
    m_editModel = model;
    // Each call replaces the text, the placeholder and the length limit, so a reused box keeps
    // nothing of the previous row.
    m_textField->setText(model ? model->contentS : QString());
    m_textField->setPlaceholder(model ? model->titleS : QString());
    m_textField->setMaximumLength(model ? int(model->maxCount) : 0);
}

void KMCustomerEditInputView::showKeyboard()
{
    m_textField->becomeFirstResponder();
}

void KMCustomerEditInputView::hideKeyboard()
{
    m_textField->resignFirstResponder();
}
