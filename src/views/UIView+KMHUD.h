#pragma once

#include "ImageView.h"
#include "Label.h"
#include "Scheduler.h"
#include "View.h"

#include <QPointer>

#include <functional>

// The progress and outcome overlay every screen uses: one per view, laid
// over the whole view (it takes the touches), a dark bezel in the middle
// with a spinner, an image or only a text.
class KMHUDView : public ui::View
{
    Q_OBJECT

public:
    enum class Mode { Indeterminate, Text, CustomView };

    explicit KMHUDView(ui::View *host);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    QString labelText() const { return m_label->text(); }
    QString detailsText() const { return m_details->text(); }
    void setDetailsText(const QString &text);
    // "icon_hud_success", "icon_hud_failed" or empty.
    QString customImageName() const;
    void setCustomImageName(const QString &name);
    void setCompletionBlock(std::function<void()> block) { m_completion = std::move(block); }

    // Once hiding has begun the HUD no longer counts as showing.
    bool isFinished() const { return m_finished; }
    void hide(bool animated);
    // Replaces a hide scheduled earlier.
    void hideAfter(qint64 ms);
    void cancelScheduledHide();
    // Clears the texts and the custom view for the next message.
    void prepareForReuse();

protected:
    void layoutSubviews() override;

private:
    Mode m_mode = Mode::Indeterminate;
    bool m_finished = false;
    platform::Scheduler::TaskId m_hideTask = 0;
    ui::View *m_bezel;
    ui::View *m_spinner;
    ui::ImageView *m_custom = nullptr;
    ui::Label *m_label;
    ui::Label *m_details;
    std::function<void()> m_completion;
};

// The HUD still showing on `view`, or a new one.
KMHUDView *buildHUDIfNeed(ui::View *view);
// The HUD showing on `view`, if any (for the screens' own checks and tests).
KMHUDView *currentHUD(ui::View *view);

KMHUDView *sv_showActivity(ui::View *view);
KMHUDView *sv_showActivityMessage(ui::View *view, const QString &text);
// How long the screens leave a toast up.
inline constexpr double kToastSeconds = 1.2;

// Toasts; a duration of 0 or less leaves them up until hidden.
void sv_showMessage(ui::View *view, const QString &text, double seconds,
                    std::function<void()> completion = {});
void sv_showSuccess(ui::View *view, const QString &text, double seconds,
                    std::function<void()> completion = {});
void sv_showError(ui::View *view, const QString &text, double seconds,
                  std::function<void()> completion = {});
// True when there was a HUD to hide.
bool sv_hideHUD(ui::View *view);
