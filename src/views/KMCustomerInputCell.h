#pragma once

#include "KMCustomerInputModel.h"
#include "KMInputActButton.h"

#include "TableView.h"
#include "TextInput.h"

#include <functional>
#include <memory>

namespace ui {
class TextField;
} // namespace ui

using KMCustomerInputModelPtr = std::shared_ptr<KMCustomerInputModel>;

// The form's keyboard numbers as the row models carry them.
ui::KeyboardType km_keyboardType(qint64 type);

// A one-line form row: a text field in a rounded box, with an optional action
// button (picker arrow, scan) at its right end. The row model is the store of
// the text: it is written back when editing ends.
class KMCustomerInputCell : public ui::TableViewCell
{
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("KMCustomerInputCell");

    explicit KMCustomerInputCell(const QString &reuseIdentifier = kIdentifier);

    void configCustomerInputCell(const KMCustomerInputModelPtr &model, const ui::IndexPath &path);
    // Turns the button half a turn (false) or back (true) in 0.3 s.
    void animateActBtnWithNormal(bool normal);
    // Shows the button turned or not at once, for a row whose list is open
    // (or not) when its cell is filled; a turn already under way towards
    // that state runs on.
    void setActBtnTurned(bool turned);

    ui::View *bgView() const { return m_bgView; }
    KMInputActButton *actBtn() const { return m_actBtn; }
    ui::TextField *inputTextField() const { return m_inputTextField; }
    KMCustomerInputModelPtr inputModel() const { return m_inputModel; }
    ui::IndexPath indexPath() const { return m_indexPath; }

signals:
    // Asks the screen to run the row's operation.
    void didClickActBtnBlock(KMRowAction methodS, const ui::IndexPath &indexPath);
    // After the field's text went into the row model.
    void didInputEndEditingBlock(const KMCustomerInputModelPtr &model, const QString &text);

protected:
    void layoutSubviews() override;

private:
    void createUI();
    void actBtnClick();
    bool textFieldShouldBeginEditing();
    void textFieldDidEndEditing();

    ui::View *m_bgView = nullptr;
    KMInputActButton *m_actBtn = nullptr;
    ui::TextField *m_inputTextField = nullptr;
    KMCustomerInputModelPtr m_inputModel;
    ui::IndexPath m_indexPath;
};
