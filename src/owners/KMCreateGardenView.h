/*
 * Declares the confirmation card view. The constructor takes the heading, the two captions and
 * their values and builds everything at once. The accessors expose the created subviews for
 * further styling, and the two signals report which button was tapped.
 */
#pragma once

#include "Button.h"
#include "Label.h"
#include "View.h"

// The confirmation card of a new community over a dark cover: a title, two
// captioned values (shown, not edited), "取消" and "确定".
class KMCreateGardenView : public ui::View
{
    Q_OBJECT
public:
    KMCreateGardenView(const QString &navTitleS, const QString &titleS,
                       const QString &titleContentS, const QString &subTitleS,
                       const QString &subTitleContentS, ui::View *superview = nullptr);

    ui::View *alertView() const { return m_alertView; }
    ui::Label *navTitleLabel() const { return m_navTitleLabel; }
    ui::Label *titleContentLabel() const { return m_titleContentLabel; }
    ui::Label *subTitleContentLabel() const { return m_subTitleContentLabel; }
    ui::Button *cancelBtn() const { return m_cancelBtn; }
    ui::Button *doneBtn() const { return m_doneBtn; }

    // Public, so a caller can raise the same signal the cancel button does; the button's tap is
    // wired to this method in the constructor.
    void didClickCancelBtn() { emit didClickCancelBtnBlock(); }
    void didClickDoneBtn() { emit didClickDoneBtnBlock(); }

signals:
    void didClickCancelBtnBlock();
    void didClickDoneBtnBlock();

protected:
    void layoutSubviews() override;

private:
    void createUIWithNavTitleS(const QString &navTitleS, const QString &titleS,
                               const QString &titleContentS, const QString &subTitleS,
                               const QString &subTitleContentS);

    // All nine are created as children of the cover or the card in the constructor, so none is
    // null once it returns.
    ui::View *m_alertView = nullptr;
    ui::Label *m_navTitleLabel = nullptr;
    ui::View *m_line = nullptr;
    ui::Label *m_titleLabel = nullptr;
    ui::Label *m_titleContentLabel = nullptr;
    ui::Label *m_subTitleLabel = nullptr;
    ui::Label *m_subTitleContentLabel = nullptr;
    ui::Button *m_cancelBtn = nullptr;
    ui::Button *m_doneBtn = nullptr;
};
