#pragma once

#include "View.h"

#include <QDateTime>
#include <QFont>
#include <QLocale>
#include <QStringList>

#include <functional>

namespace ui {

// One wheel of rows with the chosen row in the middle band. Turning it (a
// drag, which the rows follow and which settles on the row nearest the band,
// the mouse wheel, a tap on a row above or below the band, or turnToRow())
// selects a row and runs the handler; selectRow() from code does not.
class PickerView : public View
{
    Q_OBJECT
public:
    explicit PickerView(View *superview = nullptr);

    QStringList rows() const { return m_rows; }
    // Keeps the selected index when it still exists.
    void setRows(const QStringList &rows);
    int selectedRow() const { return m_selected; }
    void selectRow(int row);
    void turnToRow(int row);
    void setRowHeight(qreal height);
    void setFont(const QFont &font);

signals:
    void rowSelected(int row);

protected:
    void draw(QPainter &painter) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QStringList m_rows;
    int m_selected = -1;
    // A drag turning the wheel: where it began, and the row (a fraction of
    // one on the way) it has brought into the band.
    bool m_dragging = false;
    QPointF m_pressAt;
    qreal m_dragPosition = 0;
    qreal m_rowHeight = 36;
    // Wheel and touchpad movement short of a whole row, kept for the next event.
    qreal m_wheelRows = 0;
    QFont m_font;
};

// Date and time wheels in Chinese (年, 月, 日; 24-hour time), in local time.
class DatePicker : public View
{
    Q_OBJECT
public:
    enum class Mode { Date, Time, DateAndTime };

    explicit DatePicker(Mode mode = Mode::Date, View *superview = nullptr);

    Mode mode() const { return m_mode; }
    // The chosen moment stays.
    void setMode(Mode mode);
    QDateTime dateTime() const { return m_value; }
    void setDateTime(const QDateTime &value);
    // As the person turning the wheels: sets the moment and reports it.
    void turnTo(const QDateTime &value);
    QLocale locale() const { return m_locale; }
    QList<PickerView *> columns() const { return m_columns; }

signals:
    void valueChanged(const QDateTime &value);

protected:
    void layoutSubviews() override;

private:
    enum class Column { Year, Month, Day, Hour, Minute };
    void rebuild();
    void showValue();
    void columnTurned();

    Mode m_mode;
    QDateTime m_value;
    QLocale m_locale;
    QList<Column> m_kinds;
    QList<PickerView *> m_columns;
};

} // namespace ui
