#pragma once

#include "View.h"

#include <QFont>
#include <QStringList>

#include <functional>

namespace ui {

class Button;
class TextField;

// A row of segments of which one is selected. A tap on a segment selects it
// and reports valueChanged(); setSelectedIndex() from code does not.
class SegmentedControl : public View
{
    Q_OBJECT
public:
    explicit SegmentedControl(const QStringList &titles = {}, View *superview = nullptr);

    QStringList titles() const { return m_titles; }
    void setTitles(const QStringList &titles);
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    QColor tintColor() const { return m_tint; }
    void setTintColor(const QColor &color);
    // The titles' font (13 pt unless set) and colours: a colour not set is
    // white on the tint when selected, the tint itself when not.
    void setTitleFont(const QFont &font);
    void setTitleColor(const QColor &color, bool selected);
    QList<Button *> segments() const { return m_segments; }

signals:
    void valueChanged(int index);

protected:
    void layoutSubviews() override;

private:
    void rebuild();
    void restyle();

    QStringList m_titles;
    QList<Button *> m_segments;
    int m_selected = -1;
    QColor m_tint = QColor(0x00, 0x7a, 0xff);
    QFont m_titleFont;
    QColor m_normalTitleColor;
    QColor m_selectedTitleColor;
};

// An on/off switch; a tap flips it and reports valueChanged().
class Switch : public View
{
    Q_OBJECT
public:
    explicit Switch(View *superview = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    void setOnTintColor(const QColor &color);
signals:
    void valueChanged(bool on);

protected:
    void draw(QPainter &painter) override;
    void handleTap() override;
    bool handlesTaps() const override { return true; }

private:
    bool m_on = false;
    QColor m_onTint = QColor(0x4c, 0xd9, 0x64);
};

class ProgressView : public View
{
    Q_OBJECT
public:
    explicit ProgressView(View *superview = nullptr);

    qreal progress() const { return m_progress; }
    // Held within 0..1.
    void setProgress(qreal progress, bool animated = false);
    void setProgressTintColor(const QColor &color);
    void setTrackTintColor(const QColor &color);

protected:
    void draw(QPainter &painter) override;

private:
    qreal m_progress = 0;
    QColor m_tint = QColor(0x00, 0x7a, 0xff);
    QColor m_track = QColor(0xb8, 0xb8, 0xb8);
};

// A search field in a grey strip, with an optional "取消" button.
class SearchBar : public View
{
    Q_OBJECT
public:
    explicit SearchBar(View *superview = nullptr);

    QString text() const;
    void setText(const QString &text);
    void setPlaceholder(const QString &placeholder);
    bool showsCancelButton() const { return m_showsCancel; }
    void setShowsCancelButton(bool shows);
    TextField *textField() const { return m_field; }
    Button *cancelButton() const { return m_cancel; }

signals:
    // Committed text only: nothing while a composition is under way.
    void textDidChange(const QString &text);
    // The keyboard's search key.
    void searchButtonClicked();
    void cancelButtonClicked();
    void editingDidBegin();
    void editingDidEnd();

protected:
    void layoutSubviews() override;

private:
    TextField *m_field;
    Button *m_cancel;
    View *m_box;
    bool m_showsCancel = false;
};

} // namespace ui
