#pragma once

#include "Button.h"
#include "Controls.h"
#include "View.h"

// The fixed bottom bar of both follow-up call screens: "提交" on the left,
// the "发送短信" switch (on) on the right, over the bottom of `parent`.
struct KMVisitSubmitBar
{
    static constexpr qreal kHeight = 65;

    ui::View *bar = nullptr;
    ui::Switch *sendMsgSwitch = nullptr;
    ui::Button *commitButton = nullptr;

    static KMVisitSubmitBar make(ui::View *parent);
};
