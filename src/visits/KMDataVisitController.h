#pragma once

#include "KMCustomerModels.h"
#include "KMVisitModels.h"

#include "Button.h"
#include "TextField.h"
#include "ViewController.h"

#include <QJsonArray>
#include <QPointer>
#include <QVariantMap>

#include <memory>
#include <optional>

class QVBOptionSelectView;

// The follow-up visits of an expo. Opened by the main menu.
//
// For the chosen expo the staff member follows up his own owners, a
// colleague's or the prize winners. The server hands out one owner at a
// time: this screen asks for the first and opens the survey, which goes on by
// itself. When nobody is left the answer carries counters instead, and the
// hub offers the owners still unsure and (for own data) those not attending.
class KMDataVisitController : public ui::ViewController
{
    Q_OBJECT
public:
    explicit KMDataVisitController(QObject *parent = nullptr);
    ~KMDataVisitController() override;

    QList<KMActivityListModel> activities() const { return m_activities; }
    std::optional<KMActivityListModel> selectedActivity() const { return m_selectedActivity; }
    std::optional<KMAssignMember> currenMember() const { return m_currenMember; }
    ui::TextField *activityField() const { return m_activityField; }
    ui::Button *visitOwnBtn() const { return m_visitOwnBtn; }
    ui::Button *visitOtherBtn() const { return m_visitOtherBtn; }
    ui::Button *visitWinningBtn() const { return m_visitWinningBtn; }
    QVBOptionSelectView *activityListView() const { return m_activityListView.get(); }

    void requestForActivityList();
    void displayActivityListIfNeeded();
    void visitOwnHandle();
    void visitOtherHandle();
    void displayAssignMembers(const QList<KMAssignMember> &members);
    void visitAssignMember(const KMAssignMember &member);
    void requestHandOut(const QVariantMap &params, const std::optional<KMAssignMember> &member);
    void handleRemainCountInfo(const QJsonArray &counters, bool isOwn, const QString &message);
    void visitNotSureInfo(bool isOwn);
    void visitWinningHandle();

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void setupViews();
    ui::Button *makeButton(const QString &title);
    void selectActivity(int row);
    QString fairId() const;
    void openSurvey(const KMVisitLocker &locker, bool isUnSure,
                    const std::optional<KMAssignMember> &member);
    // Every request whose answer may open a screen (a survey, the colleague
    // sheet, a prize winner) waits for the one running: two answers would
    // open two screens over the hub.
    bool beginNavigationRequest();

    QList<KMActivityListModel> m_activities;
    std::optional<KMActivityListModel> m_selectedActivity;
    std::optional<KMAssignMember> m_currenMember;
    std::unique_ptr<QVBOptionSelectView> m_activityListView;
    QPointer<ui::TextField> m_activityField;
    QPointer<ui::View> m_arrowContainer;
    QPointer<ui::Button> m_visitOwnBtn;
    QPointer<ui::Button> m_visitOtherBtn;
    QPointer<ui::Button> m_visitWinningBtn;
    bool m_navigationRequest = false;
};
