#pragma once

#include "KMVisitOptionView.h"
#include "PlaceholderTextView.h"

#include "Label.h"
#include "View.h"

#include <QPointer>
#include <QString>

// The note box of every visit form and, under it, the SMS text the server
// composed for the chosen result. Its height follows the SMS text.
class KMVisitNoteView : public ui::View
{
    Q_OBJECT
public:
    explicit KMVisitNoteView(ui::View *superview = nullptr);

    PlaceholderTextView *remarkView() const { return m_remarkView; }
    ui::Label *smsLabel() const { return m_smsLabel; }
    ui::View *smsBox() const { return m_smsBox; }
    QString remark() const;
    QString extendInfo() const { return m_smsLabel->text(); }
    // An empty text leaves an empty bordered box.
    void setExtendInfo(const QString &text);
    void resetDataDisplay();
    QSizeF sizeThatFits(const QSizeF &size) const override;

signals:
    void contentHeightChanged();

protected:
    void layoutSubviews() override;

private:
    QPointer<PlaceholderTextView> m_remarkView;
    QPointer<ui::View> m_smsBox;
    QPointer<ui::Label> m_smsLabel;
};

// The form for "参加": when, how many, how they come, and the bus line when
// they take the company's bus.
class KMVisitAttendView : public ui::View
{
    Q_OBJECT
public:
    explicit KMVisitAttendView(ui::View *superview = nullptr);

    KMVisitOptionView *attendTimeView() const { return m_attendTimeView; }
    KMVisitOptionView *attendCountView() const { return m_attendCountView; }
    KMVisitOptionView *trafficView() const { return m_trafficView; }
    KMVisitOptionView *busLineView() const { return m_busLineView; }
    KMVisitNoteView *noteView() const { return m_noteView; }

    void updateBusLineDisplay(bool show);
    // Clears the four rows and the note; the bus row's visibility is left to
    // whoever listens to the traffic row.
    void resetDataDisplay();
    QSizeF sizeThatFits(const QSizeF &size) const override;

signals:
    void contentHeightChanged();

protected:
    void layoutSubviews() override;

private:
    qreal busLineHeight() const;

    QPointer<KMVisitOptionView> m_attendTimeView;
    QPointer<KMVisitOptionView> m_attendCountView;
    QPointer<KMVisitOptionView> m_trafficView;
    QPointer<KMVisitOptionView> m_busLineView;
    QPointer<KMVisitNoteView> m_noteView;
};

// The form for "不确定": why the call came to nothing, preset to "未接听".
class KMVisitNotSureView : public ui::View
{
    Q_OBJECT
public:
    explicit KMVisitNotSureView(ui::View *superview = nullptr);

    KMVisitOptionView *reasonOptionView() const { return m_reasonOptionView; }
    KMVisitNoteView *noteView() const { return m_noteView; }

    void resetDataDisplay();
    QSizeF sizeThatFits(const QSizeF &size) const override;

signals:
    void contentHeightChanged();

protected:
    void layoutSubviews() override;

private:
    QPointer<KMVisitOptionView> m_reasonOptionView;
    QPointer<KMVisitNoteView> m_noteView;
};
