#pragma once

#include "KMVisitModels.h"
#include "KMVisitOptionView.h"
#include "KMVisitResultForms.h"
#include "KMVisitResultToggleView.h"
#include "KMVisitUserInfoView.h"

#include "Button.h"
#include "Controls.h"
#include "KMVisitResult.h"
#include "ScrollView.h"
#include "ViewController.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

// Records the result of a follow-up call to one owner, then goes on to the
// next owner of the same expo.
class KMVisitSurveyController : public ui::ViewController
{
    Q_OBJECT
public:
    explicit KMVisitSurveyController(const KMVisitItemInfo &visitInfo, bool isUnSure,
                                     QObject *parent = nullptr);

    KMVisitItemInfo visitInfo() const { return m_visitInfo; }
    bool isUnSure() const { return m_isUnSure; }
    // Set before the push when the owners are a colleague's.
    std::optional<KMAssignMember> otherMember() const { return m_otherMember; }
    void setOtherMember(const std::optional<KMAssignMember> &member) { m_otherMember = member; }

    ui::Switch *sendMsgSwitch() const { return m_sendMsgSwitch; }
    ui::Button *commitButton() const { return m_commitButton; }
    ui::ScrollView *scrollView() const { return m_scrollView; }
    KMVisitUserInfoView *visitUserInfoView() const { return m_visitUserInfoView; }
    KMVisitResultToggleView *toggleView() const { return m_toggleView; }
    KMVisitAttendView *attendView() const { return m_attendView; }
    // Made on first use.
    KMVisitNoteView *refusedView();
    KMVisitNotSureView *notSureView();
    ui::View *currentBottomView() const { return m_currentBottomView; }
    QList<KMBusLine> busLines() const { return m_busLines; }
    // The "参加时间" choices of the owner on screen.
    QStringList fairTimes() const;

    void commitVisitResult();
    void makePhoneCall();

protected:
    void viewDidLoad() override;

private:
    void setupViews();
    void generateContent();
    void addObservers();
    void layoutContent();
    void configUIDisplay();
    void resetUserInputDisplay();
    void showResultForm(qint64 index);
    void showActionWithTitles(const QStringList &titles, KMVisitOptionView *optionView);
    void chooseBusLine(KMVisitOptionView *row);
    void getBusLinesWithFinishHandle(std::function<void(bool, const QList<KMBusLine> &)> handle);
    void getSMSForVisitStateIfNeeded();
    // The SMS key a form shows now; none for the bus before a line is chosen.
    std::optional<QString> smsKeyFor(qint64 index) const;
    KMVisitNoteView *smsTargetFor(qint64 index);
    QString pickCarId() const;
    // The first choice the attend form still lacks, as told to the staff
    // member; none when it is complete.
    QString missingAttendChoice() const;
    // What the form of the result chosen (`index`) says.
    KMVisitResult formResult(qint64 index);
    void randomNextVisitInfo();
    void openAssignOther();
    void setBusy(bool busy);

    KMVisitItemInfo m_visitInfo;
    bool m_isUnSure = false;
    std::optional<KMAssignMember> m_otherMember;
    QHash<QString, QString> m_smsDic;
    QList<KMBusLine> m_busLines;
    // From "提交" until the next owner is in: a second tap would record the
    // same owner twice.
    bool m_busy = false;

    QPointer<ui::Switch> m_sendMsgSwitch;
    QPointer<ui::Button> m_commitButton;
    QPointer<ui::ScrollView> m_scrollView;
    QPointer<ui::View> m_contentView;
    QPointer<ui::View> m_gapView;
    QPointer<KMVisitUserInfoView> m_visitUserInfoView;
    QPointer<KMVisitResultToggleView> m_toggleView;
    QPointer<KMVisitAttendView> m_attendView;
    QPointer<KMVisitNoteView> m_refusedView;
    QPointer<KMVisitNotSureView> m_notSureView;
    QPointer<ui::View> m_currentBottomView;
};
