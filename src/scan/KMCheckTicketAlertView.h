#pragma once

#include "TableView.h"
#include "View.h"

#include <QStringList>

namespace ui {
class Button;
class ImageView;
class Label;
class TextView;
} // namespace ui

enum class KMCheckTicketAlertContentType : quint64 {
    KMCheckTicketAlertContentTypeGiftList = 0,
    KMCheckTicketAlertContentTypeText = 1,
};

// One gift of the gift alert: a red dot and the gift's name.
class KMCTAlertGiftCell : public ui::TableViewCell
{
    Q_OBJECT
public:
    explicit KMCTAlertGiftCell(const QString &reuseIdentifier = {});

    void configAlertGiftCell(const QString &name);

    ui::ImageView *redPointView() const { return m_redPointView; }
    ui::Label *titleLabel() const { return m_titleLabel; }

protected:
    void layoutSubviews() override;

private:
    ui::ImageView *m_redPointView;
    ui::Label *m_titleLabel;
};

// A card over the whole app, laid on the key window above every screen: the
// reason a ticket is suspect (text) or the gifts waiting for its owner. It
// carries KMOverlayViewTag, so signing out takes it away with the other
// overlays. Each showing gets a new alert; it deletes itself once hidden.
class KMCheckTicketAlertView : public ui::View, private ui::TableViewSource
{
    Q_OBJECT
public:
    // `frame`: the screen's bounds.
    KMCheckTicketAlertView(const QRectF &frame, KMCheckTicketAlertContentType type);
    ~KMCheckTicketAlertView() override;

    KMCheckTicketAlertContentType checkTicketAlertContentType() const { return m_type; }

    QString titleS() const { return m_titleS; }
    void setTitleS(const QString &title);
    QString contentS() const { return m_contentS; }
    void setContentS(const QString &content);
    // Keeps the non-empty names, in order, in place of the earlier ones.
    void configAlertTableDataList(const QStringList &names);
    QStringList dataSource() const { return m_dataSource; }

    // 0 fades in; any other value shows at once.
    quint64 animationType() const { return m_animationType; }
    void setAnimationType(quint64 type) { m_animationType = type; }

    void showAlertView();
    void hideAlertView();

    ui::View *mContentView() const { return m_contentView; }
    ui::ImageView *mTopImageView() const { return m_topImageView; }
    ui::Button *doneBtn() const { return m_doneBtn; }
    ui::Button *cancelBtn() const { return m_cancelBtn; }
    // Text alerts only.
    ui::Label *mTitleLabel() const { return m_titleLabel; }
    ui::TextView *mTextContentView() const { return m_textContentView; }
    // Gift alerts only.
    ui::TableView *mTableView() const { return m_tableView; }

signals:
    // Run by "确定" and by the close button, before the alert hides.
    void didAlertViewDoneBlock();
    void didAlertViewCancelBlock();

private:
    int numberOfRows(ui::TableView *, int) override;
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override;
    qreal heightForRow(ui::TableView *, const ui::IndexPath &) override { return 30; }

    void createBaseView();
    void createTextContent();
    void createGiftContent();
    void triggerFadeAnimations();
    void didClickDoneBtn();
    void didClickCancelBtn();

    KMCheckTicketAlertContentType m_type;
    QString m_titleS;
    QString m_contentS;
    QStringList m_dataSource;
    quint64 m_animationType = 0;
    bool m_hiding = false;

    ui::View *m_contentView = nullptr;
    ui::ImageView *m_topImageView = nullptr;
    ui::Button *m_doneBtn = nullptr;
    ui::Button *m_cancelBtn = nullptr;
    ui::Label *m_titleLabel = nullptr;
    ui::TextView *m_textContentView = nullptr;
    ui::TableView *m_tableView = nullptr;
};
