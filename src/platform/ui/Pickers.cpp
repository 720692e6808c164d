/*
 * Draws scrolling wheels of text rows and combines several of them into a date-and-time picker.
 * PickerView keeps a row list and one selected index, draws the selected row in a middle band with
 * its neighbours above and below, and turns by wheel, drag or tap. Every turn made by the user
 * goes through turnToRow, which emits rowSelected. DatePicker builds one PickerView for each
 * column its mode needs and listens to rowSelected. columnTurned reads all columns back into a new
 * QDateTime, and showValue pushes that value back into the columns, rebuilding the Day column for
 * the month's length.
 */
#include "Pickers.h"

#include "Font.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

namespace ui {

namespace {
// The Year column's row 0 is kFirstYear, so a year maps to row year - kFirstYear (2000 is row 30);
// setDateTime clamps years outside this inclusive range to the nearest end.
constexpr int kFirstYear = 1970;
constexpr int kLastYear = 2099;
} // namespace

PickerView::PickerView(View *superview) : View(QRectF(0, 0, 320, 216), superview)
{
    setBackgroundColor(Qt::white);
    // DatePicker replaces this font with systemFont(18) on every column it builds.
    m_font = systemFont(20);
}

void PickerView::setRows(const QStringList &rows)
{
    m_rows = rows;
    // Clamps the old selection into the new list: with 5 rows, a selection of 7 becomes 4; an
    // empty list gives -1; and a list arriving while nothing was selected starts at row 0. Nothing
    // is emitted.
    if (m_selected >= rows.size())
        m_selected = rows.isEmpty() ? -1 : int(rows.size()) - 1;
    if (m_selected < 0 && !rows.isEmpty())
        m_selected = 0;
    update();
}

void PickerView::selectRow(int row)
{
    // Out-of-range rows are ignored, and no signal is sent, so DatePicker can set columns from
    // code without re-entering columnTurned.
    if (row < 0 || row >= m_rows.size())
        return;
    m_selected = row;
    update();
}

void PickerView::turnToRow(int row)
{
    // The row is emitted even if it was already selected; the wheel and pointer paths check steps
    // != 0 or row != m_selected before calling.
    if (row < 0 || row >= m_rows.size())
        return;
    m_selected = row;
    update();
    emit rowSelected(row);
}

void PickerView::setRowHeight(qreal height)
{
    m_rowHeight = height;
    update();
}

void PickerView::setFont(const QFont &font)
{
    m_font = font;
    update();
}

void PickerView::draw(QPainter &painter)
{
    const qreal mid = height() / 2.0;
    // The band is one row tall and centred vertically: with height 216 and row height 36 it runs
    // from y 90 to 126, between the two grey lines.
    const QRectF band(0, mid - m_rowHeight / 2, width(), m_rowHeight);
    painter.setPen(QPen(QColor(0xd6, 0xd6, 0xd6), 0.5));
    painter.drawLine(band.topLeft(), band.topRight());
    painter.drawLine(band.bottomLeft(), band.bottomRight());
    if (m_selected < 0)
        return;
    painter.setFont(m_font);
    // During a drag the position is fractional, so rows slide between whole places; at 3.4, row 3
    // is drawn 14.4 points above the band and is the black one.
    const qreal position = m_dragging ? m_dragPosition : m_selected;
    const int nearest = qRound(position);
    // Enough rows to fill half the height on each side, plus a spare: 108 / 36 gives 3, plus 2, so
    // rows nearest-5 to nearest+5 are drawn.
    const int around = int(mid / m_rowHeight) + 2;
    for (int row = nearest - around; row <= nearest + around; ++row) {
        if (row < 0 || row >= m_rows.size())
            continue;
        const QRectF rect = band.translated(0, (row - position) * m_rowHeight);
        painter.setPen(row == nearest ? QColor(Qt::black) : QColor(0xa0, 0xa0, 0xa0));
        painter.drawText(rect, Qt::AlignCenter, m_rows.at(row));
    }
}

void PickerView::wheelEvent(QWheelEvent *event)
{
    // A notch of a wheel (120) or a row height of touchpad travel turns one
    // row; smooth wheels and touchpads deliver that in small parts.
    if (!event->pixelDelta().isNull())
        m_wheelRows -= event->pixelDelta().y() / m_rowHeight;
    else
        m_wheelRows -= event->angleDelta().y() / 120.0;
    // int() truncates toward zero, so the leftover keeps its sign; two half-notch events of -60
    // give 0.5 and then 1.0, which turns one row down the list.
    const int steps = int(m_wheelRows);
    m_wheelRows -= steps;
    if (steps != 0 && !m_rows.isEmpty())
        turnToRow(qBound(0, m_selected + steps, int(m_rows.size()) - 1));
    event->accept();
}

void PickerView::mousePressEvent(QMouseEvent *event)
{
    // Cleared on every press, so a drag never carries over from an earlier gesture.
    m_dragging = false;
    if (event->button() != Qt::LeftButton || !m_touch.press(event)) {
        // Ignoring a right-button press, or a press m_touch refuses, lets the event go to the
        // superview.
        event->ignore();
        return;
    }
    m_pressAt = event->position();
}

void PickerView::mouseMoveEvent(QMouseEvent *event)
{
    // Turning is what a wheel is for: a press that becomes a drag stays
    // here rather than moving the list or sheet under it.
    if (!m_dragging) {
        if (!m_touch.isTracking()) {
            event->ignore();
            return;
        }
        // While m_touch.move returns true, or nothing is selected, no drag begins; the first move
        // for which it returns false starts the drag.
        if (m_touch.move(event) || m_selected < 0)
            return;
        m_dragging = true;
    }
    // Dragging down gives positive rows and moves toward lower indices: with 10 selected and a
    // 54-point drag at row height 36, rows is 1.5 and the position is 8.5. m_selected stays
    // unchanged until release.
    const qreal rows = (event->position().y() - m_pressAt.y()) / m_rowHeight;
    m_dragPosition = qBound<qreal>(0, m_selected - rows, qreal(m_rows.size() - 1));
    update();
}

void PickerView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragging) {
        m_dragging = false;
        // The drag settles on the row nearest the band; 8.5 rounds to 9. When that is the old row,
        // only a redraw is needed to snap back from the fractional position.
        const int row = qRound(m_dragPosition);
        if (row != m_selected)
            turnToRow(row);
        else
            update();
        return;
    }
    if (!m_touch.isTracking()) {
        event->ignore();
        return;
    }
    // When m_touch.release returns false the press does not count as a tap, and nothing turns.
    if (!m_touch.release(event, rect()))
        return;
    // The tap's distance from the centre is counted in rows and rounded half away from zero: a tap
    // 50 points below centre at row height 36 is 1.39, so the next row. A tap within 18 points of
    // the centre turns nothing. A row past either end is dropped by turnToRow.
    const qreal offset = (event->position().y() - height() / 2.0) / m_rowHeight;
    const int steps = int(offset + (offset >= 0 ? 0.5 : -0.5));
    if (steps != 0)
        turnToRow(m_selected + steps);
}

DatePicker::DatePicker(Mode mode, View *superview)
    : View(QRectF(0, 0, 320, 216), superview), m_mode(mode), m_value(QDateTime::currentDateTime()),
      m_locale(QLocale::Chinese, QLocale::China)
{
    setBackgroundColor(Qt::white);
    rebuild();
}

void DatePicker::setMode(Mode mode)
{
    m_mode = mode;
    // rebuild keeps m_value, so the chosen moment survives a mode change.
    rebuild();
}

void DatePicker::setDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return;
    const QDate date = value.date();
    // Only the year is clamped; month, day and time are kept. Nothing is emitted, unlike turnTo.
    const int year = qBound(kFirstYear, date.year(), kLastYear);
    m_value = QDateTime(QDate(year, date.month(), date.day()), value.time());
    showValue();
}

void DatePicker::turnTo(const QDateTime &value)
{
    setDateTime(value);
    // The stored value is emitted, so an invalid argument reports the unchanged moment.
    emit valueChanged(m_value);
}

void DatePicker::rebuild()
{
    for (PickerView *column : std::as_const(m_columns)) {
        // Hidden at once so they leave the screen now; deleteLater defers their destruction to the
        // event loop.
        column->hide();
        column->deleteLater();
    }
    m_columns.clear();
    m_kinds.clear();
    // Date gives Year, Month and Day; Time gives Hour and Minute; DateAndTime gives all five, in
    // that order.
    if (m_mode != Mode::Time)
        m_kinds << Column::Year << Column::Month << Column::Day;
    if (m_mode != Mode::Date)
        m_kinds << Column::Hour << Column::Minute;
    QStringList years;
    for (int year = kFirstYear; year <= kLastYear; ++year)
        years << QStringLiteral("%1年").arg(year);
    QStringList months;
    for (int month = 1; month <= 12; ++month)
        months << m_locale.monthName(month, QLocale::ShortFormat);
    QStringList hours;
    for (int hour = 0; hour < 24; ++hour)
        hours << QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'));
    QStringList minutes;
    for (int minute = 0; minute < 60; ++minute)
        minutes << QStringLiteral("%1").arg(minute, 2, 10, QLatin1Char('0'));
    for (Column kind : std::as_const(m_kinds)) {
        auto *column = new PickerView(this);
        column->setFont(systemFont(18));
        switch (kind) {
        case Column::Year:
            column->setRows(years);
            break;
        case Column::Month:
            column->setRows(months);
            break;
        case Column::Day:
            // The Day column gets its rows in showValue, because their count depends on the month.
            break;
        case Column::Hour:
            column->setRows(hours);
            break;
        case Column::Minute:
            column->setRows(minutes);
            break;
        }
        // columnTurned ignores the emitted row and reads every column's selection.
        connect(column, &PickerView::rowSelected, this, &DatePicker::columnTurned);
        m_columns.append(column);
    }
    layoutSubviews();
    // Layout comes first so the columns have frames, then showValue selects the rows and fills the
    // Day column.
    showValue();
}

void DatePicker::showValue()
{
    const QDate date = m_value.date();
    for (int i = 0; i < m_kinds.size(); ++i) {
        PickerView *column = m_columns.at(i);
        switch (m_kinds.at(i)) {
        case Column::Year:
            column->selectRow(date.year() - kFirstYear);
            break;
        case Column::Month:
            column->selectRow(date.month() - 1);
            break;
        case Column::Day: {
            // Rebuilt on each call for the shown month: February 2024 gives 29 rows. setRows
            // clamps a stale selection, and selectRow then sets the exact day.
            QStringList days;
            for (int day = 1; day <= date.daysInMonth(); ++day)
                days << QStringLiteral("%1日").arg(day);
            column->setRows(days);
            column->selectRow(date.day() - 1);
            break;
        }
        case Column::Hour:
            column->selectRow(m_value.time().hour());
            break;
        case Column::Minute:
            column->selectRow(m_value.time().minute());
            break;
        }
    }
}

void DatePicker::columnTurned()
{
    // Starting from the stored value keeps the parts that have no column in this mode, such as the
    // time in Date mode.
    QDate date = m_value.date();
    QTime time = m_value.time();
    int year = date.year();
    int month = date.month();
    int day = date.day();
    for (int i = 0; i < m_kinds.size(); ++i) {
        const int row = m_columns.at(i)->selectedRow();
        switch (m_kinds.at(i)) {
        case Column::Year:
            year = kFirstYear + row;
            break;
        case Column::Month:
            month = row + 1;
            break;
        case Column::Day:
            day = row + 1;
            break;
        case Column::Hour:
            time = QTime(row, time.minute());
            break;
        case Column::Minute:
            time = QTime(time.hour(), row);
            break;
        }
    }
    // 31 January turned to February lands on its last day.
    day = qMin(day, QDate(year, month, 1).daysInMonth());
    // turnTo runs setDateTime, which refreshes every column (including the Day rows), and then
    // emits valueChanged.
    turnTo(QDateTime(QDate(year, month, day), time));
}

void DatePicker::layoutSubviews()
{
    if (m_columns.isEmpty())
        return;
    // Columns share the width equally: 320 wide with 5 columns gives 64 each.
    const qreal w = frame().width() / m_columns.size();
    for (int i = 0; i < m_columns.size(); ++i)
        m_columns.at(i)->setFrame(QRectF(i * w, 0, w, frame().height()));
}

} // namespace ui
