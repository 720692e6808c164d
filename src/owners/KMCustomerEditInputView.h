#pragma once

#include "KMCustomerEditCellModel.h"

#include "View.h"

namespace ui {
class Button;
class TextField;
} // namespace ui

// The owner form's one-field edit box: a white box with "取消" and "确定"
// over the dimmed form. Only its two buttons act; taps around the box and the
// keyboard's return key do nothing.
class KMCustomerEditInputView : public ui::View
{
    Q_OBJECT
public:
    KMCustomerEditInputView();

    KMCustomerEditCellModelPtr editModel() const { return m_editModel; }
    // The field shows the row's text, its placeholder the row's title.
    void setEditModel(const KMCustomerEditCellModelPtr &model);
    void showKeyboard();
    void hideKeyboard();

    ui::View *alertView() const { return m_alertView; }
    ui::TextField *textField() const { return m_textField; }
    ui::Button *cancelBtn() const { return m_cancelBtn; }
    ui::Button *doneBtn() const { return m_doneBtn; }

signals:
    void didClickCancelBtnBlock();
    void didClickDoneBtnBlock(const KMCustomerEditCellModelPtr &editModel, const QString &text);

private:
    KMCustomerEditCellModelPtr m_editModel;
    ui::View *m_alertView = nullptr;
    ui::TextField *m_textField = nullptr;
    ui::Button *m_cancelBtn = nullptr;
    ui::Button *m_doneBtn = nullptr;
};
