#pragma once

#include "TextBlock.h"
#include "View.h"

#include <QFont>
#include <QStringList>

#include <memory>

namespace ui {

class TextBlockLayout;

// One or more lines of text. The text is always plain: markup in it is shown
// as typed, never interpreted, since labels show what the server sends.
class Label : public View
{
    Q_OBJECT
public:
    explicit Label(const QString &text = {}, View *superview = nullptr);
    ~Label() override;

    QString text() const { return m_text; }
    // Also clears a highlighted range.
    void setText(const QString &text);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    QColor textColor() const { return m_color; }
    void setTextColor(const QColor &color);
    // Horizontal alignment; text is always centred vertically.
    Qt::Alignment textAlignment() const { return m_alignment; }
    void setTextAlignment(Qt::Alignment alignment);
    // 0 for any number; the last line that fits ends in "…".
    int numberOfLines() const { return m_lines; }
    void setNumberOfLines(int lines);

    // The one attributed form: the whole text in one colour and the range
    // [start, start + length) (UTF-16 units) in another.
    void setHighlightedText(const QString &text, const QColor &normal, const QColor &highlight,
                            int start, int length);
    bool hasHighlight() const { return m_highlightLength > 0; }
    int highlightStart() const { return m_highlightStart; }
    int highlightLength() const { return m_highlightLength; }
    QColor highlightColor() const { return m_highlightColor; }

    QSizeF sizeThatFits(const QSizeF &size) const override;
    // The text as drawn in the current frame, a line for each line drawn:
    // a text that does not fit ends in "…" on the last line that does.
    QString displayedText() const;

protected:
    void draw(QPainter &painter) override;

private:
    TextBlock textBlock() const;
    // Laid out for the frame's size at that ratio, kept from the last paint
    // when nothing it depends on changed since.
    const TextBlockLayout &layout(qreal pixelRatio) const;

    QString m_text;
    QFont m_font;
    QColor m_color = Qt::black;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    int m_lines = 1;
    int m_highlightStart = 0;
    int m_highlightLength = 0;
    QColor m_highlightColor;
    mutable std::unique_ptr<TextBlockLayout> m_layout;
};

} // namespace ui
