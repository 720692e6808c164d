#pragma once

#include "Button.h"
#include "Scheduler.h"
#include "TextField.h"
#include "View.h"

#include <functional>

// The code field with its 60-s countdown button, and the "确认登录" and
// "返回" buttons below. The countdown starts when the view is made.
class KMLoginVerifyInputView : public ui::View
{
    Q_OBJECT

public:
    static constexpr int kCodeMaxLength = 8;

    explicit KMLoginVerifyInputView(const QRectF &frame, ui::View *superview = nullptr);

    ui::View *topView() const { return m_topView; }
    ui::TextField *codeTextField() const { return m_codeTextField; }
    ui::Button *timeCountBtn() const { return m_timeCountBtn; }
    ui::Button *doneBtn() const { return m_doneBtn; }
    ui::Button *cancelBtn() const { return m_cancelBtn; }
    int timeCount() const { return m_timeCount; }
    bool isCounting() const { return m_countTimer != 0; }

signals:
    void didClickDoneBtnBlock();
    void didClickCancelBtnBlock();
    void didClickTimeCountBtnBlock();

public:
    void createUI();
    // A full 60-s count; leaves the button's title and state alone.
    void resetTimeCount();
    // A count of `totalTime` seconds (1 to 60), shown on the button at once.
    void resetTimeCountWithTotalTime(int totalTime);
    void updateTime();
    void setFirstResponse();
    QString getSmsCode() const;

private:
    void invalidateTimer();
    void scheduleTick();

    ui::View *m_topView = nullptr;
    ui::TextField *m_codeTextField = nullptr;
    ui::Button *m_timeCountBtn = nullptr;
    ui::Button *m_doneBtn = nullptr;
    ui::Button *m_cancelBtn = nullptr;
    int m_timeCount = 0;
    platform::Scheduler::TaskId m_countTimer = 0;
};
