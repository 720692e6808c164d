#pragma once

#include "KMVisitModels.h"

#include "Button.h"
#include "Label.h"
#include "View.h"

#include <QPointer>
#include <QString>

// The header of the follow-up call screens: whose data is being followed
// up, the owner, and the call button.
class KMVisitUserInfoView : public ui::View
{
    Q_OBJECT
public:
    enum VisitType : qint64 { OwnData = 0, OtherData = 1, WinData = 2 };

    // Any type but 0 and 2 is shown as a colleague's data.
    explicit KMVisitUserInfoView(qint64 visitType, ui::View *superview = nullptr);

    static constexpr qreal kHeight = 120.5;
    // "yyyy-MM-dd" in local time; empty when no moment is known (0 or less).
    static QString displayTime(double seconds);

    qint64 visitType() const { return m_visitType; }
    // Stored only: the header keeps what it was built with.
    void setVisitType(qint64 visitType) { m_visitType = visitType; }

    void configForVisitItem(const KMVisitItemInfo &item);
    void configForVisitItem(const KMVisitItemInfo &item, const QString &title);
    void configForWinInfo(const KMWinInfo &winInfo);

    ui::Label *titleLabel() const { return m_titleLabel; }
    ui::Button *dispatchButton() const { return m_dispatchButton; }
    ui::Label *nameLabel() const { return m_nameLabel; }
    ui::Label *phoneLabel() const { return m_phoneLabel; }
    ui::Label *typeLabel() const { return m_typeLabel; }
    ui::Label *dateLabel() const { return m_dateLabel; }
    ui::Button *callButton() const { return m_callButton; }

signals:
    // "分配他人"
    void patchTapped();
    void phoneCallTapped();

protected:
    void layoutSubviews() override;

private:
    void setOwnerTexts(const QString &name, const QString &mobile, double seconds);

    qint64 m_visitType;
    QPointer<ui::Label> m_titleLabel;
    QPointer<ui::Button> m_dispatchButton;
    QPointer<ui::View> m_horizontalLine;
    QPointer<ui::Button> m_callButton;
    QPointer<ui::View> m_verticalLine;
    QPointer<ui::Label> m_nameLabel;
    QPointer<ui::Label> m_phoneLabel;
    QPointer<ui::Label> m_typeLabel;
    QPointer<ui::Label> m_dateLabel;
};

// One detail row of the prize-winner screen: a title left, a value right.
class KMVisitSubInfoItemView : public ui::View
{
    Q_OBJECT
public:
    explicit KMVisitSubInfoItemView(ui::View *superview = nullptr);

    void configForTitle(const QString &title, const QString &subTitle);
    ui::Label *titleLabel() const { return m_titleLabel; }
    ui::Label *subTitleLabel() const { return m_subTitleLabel; }

protected:
    void layoutSubviews() override;

private:
    QPointer<ui::Label> m_titleLabel;
    QPointer<ui::Label> m_subTitleLabel;
    QPointer<ui::View> m_bottomLine;
};
