#pragma once

#include "KMCustomerInputCell.h"

#include "TableView.h"

namespace ui {
class Button;
class TextField;
} // namespace ui

// An input row with an action button inside its box and a second button to
// the right of the box: the owner list's activity row (arrow inside, search
// button outside). A row with an action button never edits; a tap into its
// text acts like the button.
class KMCustomerSearchCell : public ui::TableViewCell
{
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("KMCustomerSearchCell");

    explicit KMCustomerSearchCell(const QString &reuseIdentifier = kIdentifier);

    void configCustomerInputCell(const KMCustomerInputModelPtr &model, const ui::IndexPath &path);
    // Turns the action button half a turn (false) or back (true) in 0.3 s.
    void animateActBtnWithNormal(bool normal);

    ui::View *bgView() const { return m_bgView; }
    ui::TextField *inputTextField() const { return m_inputTextField; }
    KMInputActButton *actBtn() const { return m_actBtn; }
    ui::Button *rightBtn() const { return m_rightBtn; }
    KMCustomerInputModelPtr inputModel() const { return m_inputModel; }
    ui::IndexPath indexPath() const { return m_indexPath; }

signals:
    void didClickActBtnBlock(KMRowAction methodS, const ui::IndexPath &indexPath);
    void didClickRigthBtnBlock();

protected:
    void layoutSubviews() override;

private:
    void createUI();
    void actBtnClick();
    bool textFieldShouldBeginEditing();

    ui::Button *m_rightBtn = nullptr;
    ui::View *m_bgView = nullptr;
    KMInputActButton *m_actBtn = nullptr;
    ui::TextField *m_inputTextField = nullptr;
    KMCustomerInputModelPtr m_inputModel;
    ui::IndexPath m_indexPath;
};
