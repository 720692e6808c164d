#pragma once

#include "Alerts.h"
#include "View.h"

#include <QEvent>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace ui {
class ScrollView;
class TableView;
} // namespace ui

// Drive screens as a person would: find what is shown, tap it, type into it,
// read it, answer alerts. Every search covers only views shown on screen
// (hidden views, views of a hidden ancestor and cells scrolled away are not
// found); the root defaults to the key window. Actions return false and set
// lastError() when a person could not have done them (the view is hidden,
// disabled, or covered by another view such as an alert).
namespace testsupport {

ui::View *findFirst(const std::function<bool(ui::View *)> &match, QWidget *root = nullptr);
QList<ui::View *> findAll(const std::function<bool(ui::View *)> &match, QWidget *root = nullptr);
// Topmost first: a button of an alert is found before a label under it.
ui::View *findByText(const QString &text, QWidget *root = nullptr);
QList<ui::View *> findAllByText(const QString &text, QWidget *root = nullptr);
ui::View *findByTag(qint64 tag, QWidget *root = nullptr);
ui::View *findByName(const QString &objectName, QWidget *root = nullptr);
// An image view or button showing the picture of that name.
ui::View *findByImageName(const QString &imageName, QWidget *root = nullptr);
template <typename T> T *findByType(QWidget *root = nullptr)
{
    return static_cast<T *>(findFirst([](ui::View *v) { return qobject_cast<T *>(v); }, root));
}

// The text a view shows: a label's text, a button's current title, a field's
// text as displayed (dots for secure entry; the placeholder while empty), a
// picker's chosen row.
QString textOf(ui::View *view);
// Every text shown under root, top to bottom, then left to right.
QStringList screenTexts(QWidget *root = nullptr);

// Taps, double clicks and drags go through the window at a point, as a finger
// would: the events reach whatever is drawn there when they arrive (an alert
// that opened since, an overlay, a screen mid-slide), never a chosen widget.
// tap() and doubleClick() aim at the middle of what shows of the view and
// fail, without touching anything, when something else is drawn there.
// Separate taps are further apart than the double-click interval.
bool tap(ui::View *view);
bool tapText(const QString &text, QWidget *root = nullptr);
// A tap at a point of the key window, on whatever is there.
bool tapAt(const QPoint &windowPoint);
// Two clicks within the double-click interval at the same point; what the
// first one starts (an answer, an alert) happens before the second lands.
bool doubleClick(ui::View *view);
// Taps the field when it is not being edited yet, then types each character:
// keys for ASCII, input-method commits for the rest (Chinese...).
bool typeText(ui::View *field, const QString &text);
// Keys typed on the keyboard with no tap first: they go where the key window
// sends them, to the input it gives the keyboard or to nothing, never to a
// chosen view. Keys for ASCII, input-method commits for the rest. False
// when there is no shown key window.
bool typeKeys(const QString &text);
// One change holding the whole text, as a paste from the clipboard.
bool pasteText(ui::View *field, const QString &text);
// Input-method composition: the pinyin shown while choosing, then the commit.
bool composeText(ui::View *field, const QString &preedit);
bool commitText(ui::View *field, const QString &text);
bool pressReturn(ui::View *field);
bool pressBackspace(ui::View *field);

// Whether what a person sees at the middle of the key window is `view` or
// lies inside it: an error drawn under something else fails this.
bool showsAtScreenCentre(const ui::View *view);

ui::SystemAlert *currentAlert();
// Taps the button of that title on the topmost alert or action sheet.
bool answerAlert(const QString &buttonTitle);

// A drag by (0, dy) points, starting near the top (dy > 0) or the bottom of
// the scroll view, in the middle of its width: it moves whatever takes the
// press there.
bool dragScroll(ui::ScrollView *view, qreal dy);
bool dragAt(const QPoint &windowPoint, qreal dy);
// One event of a gesture with the left button (press, move, release) at a
// point of the key window, for gestures the ones above do not make.
bool pointerAt(QEvent::Type type, const QPoint &windowPoint);
bool pullToRefresh(ui::TableView *table);

// Gestures with their timing, for the touch rules (how long a finger holds,
// how soon it comes again): each event comes `afterMs` after the previous
// pointer event, and the app's virtual clock, when one is installed, runs on
// by the same time first, so that slides and timers move as they would
// under a finger. The point is in the key window, as for tapAt().
bool pressAt(const QPoint &windowPoint, int afterMs);
bool moveTo(const QPoint &windowPoint, int afterMs);
bool releaseAt(const QPoint &windowPoint, int afterMs);
// A press `afterMs` after the previous event, held for `holdMs`.
bool clickAt(const QPoint &windowPoint, int afterMs, int holdMs);
// A press `afterMs` after the previous event, moved by (0, dy) in ten steps
// of 16 ms, and released where it ended.
bool dragFrom(const QPoint &windowPoint, qreal dy, int afterMs);
// Where a finger would touch the view: the middle of what shows of it; none
// when it is hidden, disabled or covered (see lastError()).
std::optional<QPoint> fingerPoint(ui::View *view);

// Runs posted events: deferred deletions, pending layouts.
void settle();

// Renders the widget (a whole window or one view) into
// $KEMO_TEST_OUTPUT/<test program>/<name>.png and returns the path, or an
// empty text when it could not be written.
QString renderToPng(QWidget *widget, const QString &name);

QString lastError();

} // namespace testsupport
