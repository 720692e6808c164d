#pragma once

#include "CKAlertAction.h"
#include "CKHighLightButton.h"

#include "Label.h"
#include "ViewController.h"

#include <QList>

#include <memory>

// A centred alert panel of our own drawing: a title, a message and one
// button per action. Add the actions before presenting it (without
// animation); it dismisses itself after the first button tap, once that
// button's handler has run.
class CKAlertViewController : public ui::ViewController
{
    Q_OBJECT

public:
    static constexpr qreal kContentViewWidth = 285;
    static constexpr qreal kButtonHeight = 45;

    static CKAlertViewController *alertControllerWithTitle(const QString &title,
                                                           const QString &message);
    explicit CKAlertViewController(QObject *parent = nullptr);

    void addAction(const std::shared_ptr<CKAlertAction> &action);
    QList<std::shared_ptr<CKAlertAction>> actions() const { return m_mutableActions; }

    // The alert's title is the screen's own title.
    void setTitle(const QString &title);
    QString message() const { return m_message; }
    void setMessage(const QString &message);
    Qt::Alignment messageAlignment() const { return m_messageAlignment; }
    void setMessageAlignment(Qt::Alignment alignment);

    ui::Label *titleLabel();
    ui::Label *messageLabel();
    ui::View *shadowView() const { return m_shadowView; }
    ui::View *contentView() const { return m_contentView; }
    ui::EdgeInsets contentMargin() const { return m_contentMargin; }
    bool firstDisplay() const { return m_firstDisplay; }

    ui::Label *creatLabelWithFontSize(qreal size);
    qreal getFirstButtonY() const;
    void didClickButton(CKHighLightButton *button);

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    bool hasTitle() const { return !title().isEmpty(); }
    bool hasMessage() const { return !m_message.isEmpty(); }
    void layoutButtonsAndLines(qreal firstButtonY);
    void showAppearAnimation();

    QString m_message;
    Qt::Alignment m_messageAlignment = Qt::AlignHCenter;
    ui::Label *m_titleLabel = nullptr;
    ui::Label *m_messageLabel = nullptr;
    QList<std::shared_ptr<CKAlertAction>> m_mutableActions;
    QList<CKHighLightButton *> m_buttons;
    QList<ui::View *> m_lines;
    ui::View *m_shadowView = nullptr;
    ui::View *m_contentView = nullptr;
    ui::EdgeInsets m_contentMargin{20, 25, 20, 0};
    bool m_firstDisplay = true;
    bool m_closing = false;
};
