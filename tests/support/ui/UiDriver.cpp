/*
 * Drives the UI for tests along the paths real input takes. Views are found by walking the widget
 * tree in paint order and keeping only those a person could see. Pointer input goes to the
 * window's platform handle at a point, never to a chosen widget. Keys and input-method commits go
 * to a field's editor once a tap has made the field first responder, or to the key window's focus
 * object. Every pointer event is stamped on QTest's shared mouse clock, through later() or, for
 * timed gestures, afterTime(), which also runs the virtual scheduler; failures go through fail()
 * for lastError().
 */
#include "UiDriver.h"

#include "Button.h"
#include "ImageView.h"
#include "Label.h"
#include "Pickers.h"
#include "ScrollView.h"
#include "TableView.h"
#include "TextField.h"
#include "TextView.h"
#include "Window.h"

#include "Scheduler.h"
#include "VirtualScheduler.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace testsupport {

namespace {

// Holds the reason for the latest failure. A later success does not clear it, so it only means
// something right after a false return.
QString g_lastError;

// Returns false so a caller can write return fail(...); the reason is also logged as a warning.
bool fail(const QString &reason)
{
    g_lastError = reason;
    qWarning("ui driver: %s", qPrintable(reason));
    return false;
}

// A null root means the key window, which may itself be null; callers then find nothing.
QWidget *rootOr(QWidget *root)
{
    return root ? root : static_cast<QWidget *>(ui::Window::keyWindow());
}

// The part of the view that is not clipped away by its ancestors, in the
// coordinates of `top`; empty when nothing of it shows.
QRect visibleRect(const QWidget *widget, const QWidget *top)
{
    // Starts from the view's own rectangle in top's coordinates and cuts it by each ancestor up to
    // top, then by top itself. Example: a 100x200 view at (0, 900) inside a 400x1000 top leaves
    // (0, 900, 100x100).
    QRect rect(widget->mapTo(top, QPoint(0, 0)), widget->size());
    for (const QWidget *each = widget->parentWidget(); each && each != top;
         each = each->parentWidget())
        rect &= QRect(each->mapTo(top, QPoint(0, 0)), each->size());
    return rect & top->rect();
}

bool shown(ui::View *view, QWidget *top)
{
    // When top is the view's own window, isShownOnScreen() decides. Otherwise the view must be
    // visible relative to top (or be top) and, in that branch, have an alpha of at least 0.01.
    if (auto *window = qobject_cast<ui::Window *>(top); window && view->hostWindow() == window) {
        if (!view->isShownOnScreen())
            return false;
    } else if (!view->isVisibleTo(top) && view != top) {
        return false;
    } else if (view->alpha() < 0.01) {
        return false;
    }
    // Top counts even with nothing to clip it; any other view needs a visible part that is not
    // empty.
    return view == top || !visibleRect(view, top).isEmpty();
}

// Back to front, as painted.
void collect(QWidget *widget, QWidget *top, QList<ui::View *> &out)
{
    // Pre-order walk: a view is added before its children, so later entries paint over earlier
    // ones. A view that is not shown cuts off its whole subtree; plain widgets are not added but
    // are still walked through.
    if (auto *view = qobject_cast<ui::View *>(widget)) {
        if (!shown(view, top))
            return;
        out.append(view);
    }
    for (QObject *child : widget->children()) {
        if (auto *childWidget = qobject_cast<QWidget *>(child))
            collect(childWidget, top, out);
    }
}

QList<ui::View *> shownViews(QWidget *root)
{
    QList<ui::View *> views;
    if (QWidget *top = rootOr(root))
        collect(top, top, views);
    return views;
}

// Only the two text classes have an inner editor, and key and input-method events go to it rather
// than to the view.
QWidget *editorOf(ui::View *view)
{
    if (auto *field = qobject_cast<ui::TextField *>(view))
        return field->editor();
    if (auto *textView = qobject_cast<ui::TextView *>(view))
        return textView->editor();
    return nullptr;
}

ui::View *editableOf(ui::View *view)
{
    if (qobject_cast<ui::TextField *>(view) || qobject_cast<ui::TextView *>(view))
        return view;
    // A search bar and the like: the field inside.
    return view ? view->findChild<ui::TextField *>() : nullptr;
}

// Event timestamps share QTest's mouse clock, so presses from QTest calls and
// from here never run backwards. A tap comes well after the press before it,
// as QTest spaces its clicks: only doubleClick() puts two presses inside the
// double-click interval.
constexpr int kTapGapMs = QTest::mouseDoubleClickInterval;
// Time between the press and the release of one click.
constexpr int kHoldMs = 40;
// Gap from the first click's release to the second press; only doubleClick() uses it.
constexpr int kSecondClickMs = 120;
// Gap between the steps of a drag, and before a pointerAt() move or release.
constexpr int kMoveMs = 16;

int later(int ms)
{
    // Virtual time that passed since the last event passed for the finger too.
    QTest::lastMouseTimestamp = int(qMax<qint64>(QTest::lastMouseTimestamp, ui::TouchGate::now()));
    // Example: a last stamp of 1000 and a TouchGate time of 1500 give later(40) = 1540; with the
    // gate at 900 the result is 1040.
    QTest::lastMouseTimestamp += ms;
    return QTest::lastMouseTimestamp;
}

// Hands the event to the window system's side of the window, as a real
// pointer does: Qt picks the widget under the point (or the one holding the
// pointer since its press) and passes it up the widgets that ignore it.
void sendToWindow(ui::Window *window, QEvent::Type type, const QPoint &at, int timestamp)
{
    QWindow *handle = window->windowHandle();
    // Press and move report the left button held and release reports none, so every move reads as
    // a move with the button down.
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    qt_handleMouseEvent(handle, QPointF(at), handle->mapToGlobal(QPointF(at)), buttons, button,
                        type, Qt::NoModifier, timestamp);
}

bool clickAt(ui::Window *window, const QPoint &at, int gapMs)
{
    // The window needs a platform handle for sendToWindow(), and the point must lie inside it.
    if (!window || !window->isVisible() || !window->windowHandle())
        return fail(QStringLiteral("click: no shown window"));
    if (!window->rect().contains(at))
        return fail(
            QStringLiteral("click: (%1, %2) is outside the window").arg(at.x()).arg(at.y()));
    // The press may delete the window, for example a button that closes its screen. The release is
    // then skipped and the click still returns true.
    QPointer<ui::Window> guard(window);
    sendToWindow(window, QEvent::MouseButtonPress, at, later(gapMs));
    if (guard)
        sendToWindow(window, QEvent::MouseButtonRelease, at, later(kHoldMs));
    return true;
}

// The point where a finger would touch the view: the middle of what shows of
// it. Fails when the view could not be touched there.
std::optional<QPoint> touchPoint(ui::View *view, const char *action)
{
    // The checks run in this order: no view, no shown window, hidden, disabled, off screen,
    // covered. The first one that fails sets lastError(), worded with the action's verb.
    const QString verb = QString::fromLatin1(action);
    if (!view) {
        fail(QStringLiteral("%1: no view").arg(verb));
        return std::nullopt;
    }
    ui::Window *window = view->hostWindow();
    if (!window || !window->isVisible()) {
        fail(QStringLiteral("%1: the view is not in a shown window").arg(verb));
        return std::nullopt;
    }
    if (!view->isShownOnScreen()) {
        fail(QStringLiteral("%1: the view is hidden").arg(verb));
        return std::nullopt;
    }
    if (!view->isEnabled()) {
        fail(QStringLiteral("%1: the view is disabled").arg(verb));
        return std::nullopt;
    }
    const QRect visible = visibleRect(view, window);
    if (visible.isEmpty()) {
        fail(QStringLiteral("%1: the view is outside the screen").arg(verb));
        return std::nullopt;
    }
    const QPoint point = visible.center();
    // childAt() finds the deepest widget at the point; when there is none, the window itself was
    // hit.
    QWidget *hit = window->childAt(point);
    if (!hit)
        hit = window;
    // A view that ignores touches (a label) lets them through to what lies
    // under it; anything else on top means the view is covered.
    const bool reaches = hit == view || view->isAncestorOf(hit) || hit->isAncestorOf(view);
    // The message names the covering widget by class and object name, so the test shows what lay
    // on top.
    if (!reaches) {
        fail(QStringLiteral("%1: \"%2\" is covered by %3 \"%4\"")
                 .arg(verb, textOf(view), QString::fromLatin1(hit->metaObject()->className()),
                      hit->objectName()));
        return std::nullopt;
    }
    return point;
}

bool sendKey(QObject *editor, int key, const QString &text,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Press and release go straight to the editor and bypass focus. The result is whether the
    // press was accepted, and the callers here ignore it.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(editor, &release);
    return press.isAccepted();
}

ui::View *beginEditing(ui::View *view)
{
    ui::View *field = editableOf(view);
    if (!field) {
        fail(QStringLiteral("not a text field or text view"));
        return nullptr;
    }
    // A field already being edited is left alone, so its caret keeps its place. Otherwise a real
    // tap must make it first responder, which fails for a covered or disabled field.
    if (!field->isFirstResponder()) {
        if (!tap(field))
            return nullptr;
        if (!field->isFirstResponder()) {
            fail(QStringLiteral("the field did not begin editing"));
            return nullptr;
        }
    }
    return field;
}

} // namespace

ui::View *findFirst(const std::function<bool(ui::View *)> &match, QWidget *root)
{
    const QList<ui::View *> views = shownViews(root);
    // Walks the paint order backwards, so the topmost match wins.
    for (auto it = views.crbegin(); it != views.crend(); ++it) {
        if (match(*it))
            return *it;
    }
    return nullptr;
}

QList<ui::View *> findAll(const std::function<bool(ui::View *)> &match, QWidget *root)
{
    QList<ui::View *> result;
    const QList<ui::View *> views = shownViews(root);
    // The same reversed walk, so the list is topmost first.
    for (auto it = views.crbegin(); it != views.crend(); ++it) {
        if (match(*it))
            result.append(*it);
    }
    return result;
}

QString textOf(ui::View *view)
{
    if (auto *label = qobject_cast<ui::Label *>(view))
        return label->text();
    if (auto *button = qobject_cast<ui::Button *>(view))
        return button->currentTitle();
    if (auto *field = qobject_cast<ui::TextField *>(view)) {
        if (field->text().isEmpty())
            return field->placeholder();
        // What is on screen: a secure field shows only dots, and a text too
        // long for the field ends in "…" while it is not being edited.
        return field->displayedText();
    }
    if (auto *textView = qobject_cast<ui::TextView *>(view))
        return textView->text().isEmpty() ? textView->placeholder() : textView->text();
    if (auto *picker = qobject_cast<ui::PickerView *>(view))
        return picker->rows().value(picker->selectedRow());
    return {};
}

ui::View *findByText(const QString &text, QWidget *root)
{
    return findFirst([&text](ui::View *view) { return textOf(view) == text; }, root);
}

QList<ui::View *> findAllByText(const QString &text, QWidget *root)
{
    return findAll([&text](ui::View *view) { return textOf(view) == text; }, root);
}

ui::View *findByTag(qint64 tag, QWidget *root)
{
    return findFirst([tag](ui::View *view) { return view->tag() == tag; }, root);
}

ui::View *findByName(const QString &objectName, QWidget *root)
{
    return findFirst([&objectName](ui::View *view) { return view->objectName() == objectName; },
                     root);
}

ui::View *findByImageName(const QString &imageName, QWidget *root)
{
    return findFirst(
        [&imageName](ui::View *view) {
            if (auto *image = qobject_cast<ui::ImageView *>(view))
                return image->displayedImageName() == imageName;
            if (auto *button = qobject_cast<ui::Button *>(view))
                return button->currentImageName() == imageName;
            return false;
        },
        root);
}

QStringList screenTexts(QWidget *root)
{
    QWidget *top = rootOr(root);
    struct Item
    {
        QPoint at;
        QString text;
    };
    QList<Item> items;
    // Views with no text are skipped. Each text is placed by the top-left corner of its visible
    // part, in top's coordinates.
    for (ui::View *view : shownViews(root)) {
        const QString text = textOf(view);
        if (!text.isEmpty())
            items.append({visibleRect(view, top).topLeft(), text});
    }
    // Sorts by row, then by column; ties keep paint order. Example: "B" at (10, 50), "A" at (200,
    // 20) and "C" at (0, 50) come out as A, C, B.
    std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
        return a.at.y() != b.at.y() ? a.at.y() < b.at.y() : a.at.x() < b.at.x();
    });
    QStringList texts;
    for (const Item &item : items)
        texts.append(item.text);
    return texts;
}

bool tap(ui::View *view)
{
    const std::optional<QPoint> point = touchPoint(view, "tap");
    // The press is stamped one full tap gap after the last event, so it never pairs with an
    // earlier press as a double click.
    return point && clickAt(view->hostWindow(), *point, kTapGapMs);
}

bool tapAt(const QPoint &windowPoint)
{
    // No view is checked: whatever the key window holds at the point gets the click, and a point
    // outside the window fails.
    return clickAt(ui::Window::keyWindow(), windowPoint, kTapGapMs);
}

bool doubleClick(ui::View *view)
{
    const std::optional<QPoint> point = touchPoint(view, "double click");
    if (!point)
        return false;
    // Guarded because the first click or settle() may delete the window; clickAt() then fails on
    // the null pointer.
    QPointer<ui::Window> window(view->hostWindow());
    if (!clickAt(window, *point, kTapGapMs))
        return false;
    // What the first click started (an answer from the network, an alert)
    // comes in before the second press, as it would between two presses of
    // a real double click.
    settle();
    // The second press comes kSecondClickMs after the first release instead of a full tap gap, so
    // both presses fall inside the double-click interval.
    return clickAt(window, *point, kSecondClickMs);
}

bool tapText(const QString &text, QWidget *root)
{
    ui::View *view = findByText(text, root);
    if (!view)
        return fail(QStringLiteral("tap: nothing shows \"%1\"").arg(text));
    return tap(view);
}

bool typeText(ui::View *view, const QString &text)
{
    ui::View *field = beginEditing(view);
    if (!field)
        return false;
    QPointer<QWidget> editor(editorOf(field));
    for (const char32_t code : text.toUcs4()) {
        const QString character = QString::fromUcs4(&code, 1);
        // Checked before every character, because a key such as Return may close the screen and
        // delete the editor.
        if (!editor)
            return fail(QStringLiteral("type: the field went away"));
        if (code == U'\n') {
            sendKey(editor, Qt::Key_Return, QStringLiteral("\r"));
        } else if (code >= 0x20 && code < 0x7f) {
            // The key code is the upper-case letter and the text is the character as typed: "a"
            // sends Key_A with text "a", and "A" sends Key_A with text "A".
            sendKey(editor, int(QChar(char16_t(code)).toUpper().unicode()), character);
        } else {
            // Every other character, tabs and CJK text alike, is committed through an input-method
            // event.
            QInputMethodEvent commit;
            commit.setCommitString(character);
            QApplication::sendEvent(editor, &commit);
        }
    }
    return true;
}

bool typeKeys(const QString &text)
{
    ui::Window *window = ui::Window::keyWindow();
    if (!window || !window->isVisible() || !window->windowHandle())
        return fail(QStringLiteral("keys: no shown window"));
    // The platform window hands a key to the widget that holds its keyboard
    // focus, or to itself; an input method commits to the same object.
    QPointer<QWindow> handle(window->windowHandle());
    // Unlike typeText(), a newline is not turned into Return here; like every character outside
    // printable ASCII, it takes the commit path.
    for (const char32_t code : text.toUcs4()) {
        if (!handle)
            return fail(QStringLiteral("keys: the window went away"));
        const QString character = QString::fromUcs4(&code, 1);
        if (code >= 0x20 && code < 0x7f) {
            // Sent to the QWindow, which hands the key to the widget that holds its focus.
            sendKey(handle, int(QChar(char16_t(code)).toUpper().unicode()), character);
            continue;
        }
        // With no focus object the character is dropped.
        if (QObject *target = handle->focusObject()) {
            QInputMethodEvent commit;
            commit.setCommitString(character);
            QApplication::sendEvent(target, &commit);
        }
    }
    return true;
}

bool pasteText(ui::View *view, const QString &text)
{
    ui::View *field = beginEditing(view);
    if (!field)
        return false;
    // This replaces the system clipboard's text for the rest of the run.
    QGuiApplication::clipboard()->setText(text);
    // Ctrl+V without text makes the editor paste the whole clipboard as one change.
    sendKey(editorOf(field), Qt::Key_V, {}, Qt::ControlModifier);
    return true;
}

bool composeText(ui::View *view, const QString &preedit)
{
    ui::View *field = beginEditing(view);
    if (!field)
        return false;
    // A preedit string with no attributes stays uncommitted and is shown as the current
    // composition.
    QInputMethodEvent composition(preedit, {});
    QApplication::sendEvent(editorOf(field), &composition);
    return true;
}

bool commitText(ui::View *view, const QString &text)
{
    ui::View *field = beginEditing(view);
    if (!field)
        return false;
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(editorOf(field), &commit);
    return true;
}

bool pressReturn(ui::View *view)
{
    ui::View *field = beginEditing(view);
    if (!field)
        return false;
    sendKey(editorOf(field), Qt::Key_Return, QStringLiteral("\r"));
    return true;
}

bool pressBackspace(ui::View *view)
{
    ui::View *field = beginEditing(view);
    if (!field)
        return false;
    sendKey(editorOf(field), Qt::Key_Backspace, QStringLiteral("\b"));
    return true;
}

bool showsAtScreenCentre(const ui::View *view)
{
    ui::Window *window = ui::Window::keyWindow();
    if (!view || !window || !window->isVisible())
        return false;
    // Unlike touchPoint(), a hit on an ancestor of the view does not count: the centre must show
    // the view or something inside it.
    const QWidget *hit = window->childAt(window->rect().center());
    return hit && (hit == view || view->isAncestorOf(hit));
}

ui::SystemAlert *currentAlert()
{
    const QList<ui::SystemAlert *> alerts = ui::SystemAlert::visibleAlerts();
    // The last entry of visibleAlerts() is taken as the current alert; null when none is shown.
    return alerts.isEmpty() ? nullptr : alerts.last();
}

bool answerAlert(const QString &buttonTitle)
{
    ui::SystemAlert *alert = currentAlert();
    if (!alert)
        return fail(QStringLiteral("answer: no alert is shown"));
    // The first button with exactly that title is tapped through tap(), so a covered or disabled
    // button still fails.
    for (ui::Button *button : alert->buttons()) {
        if (button->currentTitle() == buttonTitle)
            return tap(button);
    }
    return fail(
        QStringLiteral("answer: the alert \"%1\" has no button \"%2\" (it has %3)")
            .arg(alert->title(), buttonTitle, alert->buttonTitles().join(QStringLiteral(", "))));
}

bool dragScroll(ui::ScrollView *view, qreal dy)
{
    if (!view || !view->isShownOnScreen())
        return fail(QStringLiteral("drag: the scroll view is not shown"));
    ui::Window *window = view->hostWindow();
    const QRect visible = visibleRect(view, window);
    if (visible.isEmpty())
        return fail(QStringLiteral("drag: the scroll view is outside the screen"));
    // Starts 5 px inside the edge the drag moves away from. Example: a visible rectangle with top
    // 100 and height 400 has bottom 499, so dy > 0 starts at y 105 and any other dy at y 494.
    const QPoint start(visible.center().x(), dy > 0 ? visible.top() + 5 : visible.bottom() - 5);
    return dragAt(start, dy);
}

bool dragAt(const QPoint &windowPoint, qreal dy)
{
    QPointer<ui::Window> window(ui::Window::keyWindow());
    if (!window || !window->isVisible() || !window->windowHandle())
        return fail(QStringLiteral("drag: no shown window"));
    // The press gets a full tap gap so that it is not read as half of a double click.
    sendToWindow(window, QEvent::MouseButtonPress, windowPoint, later(kTapGapMs));
    const int steps = 10;
    QPoint at = windowPoint;
    // Ten moves; the offset dy*i/10 is truncated toward zero, so dy 150 moves by 15, 30 … 150. If
    // a move deletes the window, the loop stops and the release is skipped.
    for (int i = 1; i <= steps && window; ++i) {
        at = windowPoint + QPoint(0, int(dy * i / steps));
        sendToWindow(window, QEvent::MouseMove, at, later(kMoveMs));
    }
    if (window)
        sendToWindow(window, QEvent::MouseButtonRelease, at, later(kMoveMs));
    return true;
}

bool pointerAt(QEvent::Type type, const QPoint &windowPoint)
{
    ui::Window *window = ui::Window::keyWindow();
    if (!window || !window->isVisible() || !window->windowHandle())
        return fail(QStringLiteral("pointer: no shown window"));
    sendToWindow(window, type, windowPoint,
                 later(type == QEvent::MouseButtonPress ? kTapGapMs : kMoveMs));
    return true;
}

namespace {

// Lets `ms` of the app's virtual time pass, then stamps the next event that
// much after the previous one.
int afterTime(int ms)
{
    // later(0) raises the stamp to the gate's time without adding anything, so the new stamp
    // counts from there.
    const int from = later(0);
    // Only a VirtualScheduler can be advanced; with any other scheduler, the time is only added to
    // the stamp.
    if (auto *clock = dynamic_cast<VirtualScheduler *>(&platform::Scheduler::instance())) {
        clock->advance(ms);
        // Runs the events that timers posted while advance() ran, so the gesture meets the state
        // those timers left.
        settle();
    }
    // Set outright rather than added to. Example: from 2000 and ms 300 give the stamp 2300.
    QTest::lastMouseTimestamp = from + ms;
    return QTest::lastMouseTimestamp;
}

bool sendTimed(QEvent::Type type, const QPoint &windowPoint, int afterMs)
{
    ui::Window *window = ui::Window::keyWindow();
    if (!window || !window->isVisible() || !window->windowHandle())
        return fail(QStringLiteral("pointer: no shown window"));
    // An afterMs below 1 becomes 1, so each timed event is stamped strictly after the one before.
    sendToWindow(window, type, windowPoint, afterTime(qMax(1, afterMs)));
    return true;
}

} // namespace

bool pressAt(const QPoint &windowPoint, int afterMs)
{
    return sendTimed(QEvent::MouseButtonPress, windowPoint, afterMs);
}

bool moveTo(const QPoint &windowPoint, int afterMs)
{
    return sendTimed(QEvent::MouseMove, windowPoint, afterMs);
}

bool releaseAt(const QPoint &windowPoint, int afterMs)
{
    return sendTimed(QEvent::MouseButtonRelease, windowPoint, afterMs);
}

bool clickAt(const QPoint &windowPoint, int afterMs, int holdMs)
{
    // The release is sent only if the press succeeded, and its gap is the hold time.
    return pressAt(windowPoint, afterMs) && releaseAt(windowPoint, holdMs);
}

bool dragFrom(const QPoint &windowPoint, qreal dy, int afterMs)
{
    if (!pressAt(windowPoint, afterMs))
        return false;
    const int steps = 10;
    QPoint at = windowPoint;
    // Each step goes through moveTo(), so the virtual clock runs 16 ms and posted events run
    // between steps. The first failed step ends the drag with no release.
    for (int i = 1; i <= steps; ++i) {
        at = windowPoint + QPoint(0, int(dy * i / steps));
        if (!moveTo(at, kMoveMs))
            return false;
    }
    return releaseAt(at, kMoveMs);
}

std::optional<QPoint> fingerPoint(ui::View *view)
{
    return touchPoint(view, "touch");
}

bool pullToRefresh(ui::TableView *table)
{
    if (!table || !table->hasRefreshHeader())
        return fail(QStringLiteral("pull: the table has no refresh header"));
    // A downward drag of 150 that starts 5 px below the top of the table's visible part.
    return dragScroll(table, 150);
}

void settle()
{
    // Three rounds let events posted while one round is handled run in the next. Deferred
    // deletions are asked for separately, because sendPostedEvents() with no type leaves them out.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

QString renderToPng(QWidget *widget, const QString &name)
{
    if (!widget) {
        fail(QStringLiteral("render: no widget"));
        return {};
    }
    // Pending layout runs first, so the image shows the final geometry.
    if (auto *view = qobject_cast<ui::View *>(widget))
        view->layoutIfNeeded();
    QString base = qEnvironmentVariable("KEMO_TEST_OUTPUT");
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/kemo-test-output");
    // The base is the output folder from the environment, or else a folder under the temp path.
    // One subfolder is named for the test program: a program /x/tst_login with the name "empty"
    // gives <base>/tst_login/empty.png.
    const QString folder =
        base + QLatin1Char('/') + QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    // mkpath() also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        fail(QStringLiteral("render: cannot make %1").arg(folder));
        return {};
    }
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!widget->grab().save(path, "PNG")) {
        fail(QStringLiteral("render: cannot write %1").arg(path));
        return {};
    }
    return path;
}

QString lastError()
{
    return g_lastError;
}

} // namespace testsupport
