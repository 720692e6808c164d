#pragma once

#include "View.h"

#include <QFont>
#include <QHash>

#include <memory>

namespace ui {

class TextBlockLayout;

// A tappable control with a title, an image and a background image per state.
// The tap action is whatever listens to tapped(); it runs when a
// press is released inside an enabled button.
class Button : public View
{
    Q_OBJECT
public:
    enum class Type { Custom, System };
    enum StateFlag { Normal = 0, Highlighted = 1, Disabled = 2, Selected = 4 };
    Q_DECLARE_FLAGS(State, StateFlag)

    explicit Button(Type type = Type::Custom, View *superview = nullptr);
    ~Button() override;

    Type type() const { return m_type; }

    // A value for a state that has none falls back to the normal state's.
    void setTitle(const QString &title, State state = Normal);
    QString title(State state = Normal) const;
    QString currentTitle() const { return title(state()); }
    void setTitleColor(const QColor &color, State state = Normal);
    QColor titleColor(State state = Normal) const;
    void setImage(const QString &imageName, State state = Normal);
    QString imageName(State state = Normal) const;
    QString currentImageName() const { return imageName(state()); }
    void setBackgroundImage(const QString &imageName, State state = Normal);
    QString backgroundImageName(State state = Normal) const;

    QFont titleFont() const { return m_font; }
    void setTitleFont(const QFont &font);
    // Horizontal placement of image and title together.
    void setContentAlignment(Qt::Alignment alignment);
    void setContentInsets(const EdgeInsets &insets);
    void setImageInsets(const EdgeInsets &insets);
    void setTitleInsets(const EdgeInsets &insets);
    EdgeInsets imageInsets() const { return m_imageInsets; }
    EdgeInsets titleInsets() const { return m_titleInsets; }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    State state() const;
    QSizeF sizeThatFits(const QSizeF &size) const override;

    // Where the image and the title go inside the bounds; override to lay
    // them out differently (image above title...).
    virtual QRectF imageRect(const QRectF &bounds) const;
    virtual QRectF titleRect(const QRectF &bounds) const;

signals:
    // Whenever the highlight changes (press down, release, drag out).
    void highlightedChanged(bool highlighted);

protected:
    void draw(QPainter &painter) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    template <typename T> T lookup(const QHash<int, T> &values, State state) const;
    QSizeF imageSize() const;
    QSizeF titleSize() const;

    Type m_type;
    QHash<int, QString> m_titles;
    QHash<int, QColor> m_titleColors;
    QHash<int, QString> m_images;
    QHash<int, QString> m_backgrounds;
    QFont m_font;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
    EdgeInsets m_contentInsets;
    EdgeInsets m_imageInsets;
    EdgeInsets m_titleInsets;
    bool m_selected = false;
    bool m_highlighted = false;
    // The title as last drawn, laid out again only when it changes.
    std::unique_ptr<TextBlockLayout> m_titleLayout;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Button::State)

} // namespace ui
