/*
 * Declares the controller for the screen that records a visit result for one expo prize winner. It
 * keeps that winner's KMWinInfo, the result picked so far and two flags covering a submission, and
 * holds each subview in a QPointer. The public getters hand those views to callers such as the
 * tests, which tap the result field and commit button directly. Only viewDidLoad is overridden;
 * the private steps it uses are not shown.
 */
#pragma once

#include "KMVisitModels.h"
#include "KMVisitResultForms.h"
#include "KMVisitUserInfoView.h"

#include "Button.h"
#include "Controls.h"
#include "Label.h"
#include "ScrollView.h"
#include "TextField.h"
#include "ViewController.h"

#include <QPointer>
#include <QString>

// Calls the prize winners of one expo one after another.
class KMVisitWinDataController : public ui::ViewController
{
    Q_OBJECT
public:
    explicit KMVisitWinDataController(const KMWinInfo &winInfo, QObject *parent = nullptr);

    // Returned by value, so a caller gets its own copy and cannot change the record the screen
    // keeps.
    KMWinInfo winInfo() const { return m_winInfo; }
    // "1" to "3" once the staff member has picked a result for the winner on
    // screen; empty before.
    QString chosenState() const { return m_chosenState; }

    // Each getter returns the raw pointer held by a QPointer: null before the view is created and
    // null again once it is deleted. Callers must therefore check the result.
    ui::Switch *sendMsgSwitch() const { return m_sendMsgSwitch; }
    ui::Button *commitButton() const { return m_commitButton; }
    ui::ScrollView *scrollView() const { return m_scrollView; }
    KMVisitUserInfoView *visitUserInfoView() const { return m_visitUserInfoView; }
    KMVisitSubInfoItemView *arrivalView() const { return m_arrivalView; }
    KMVisitSubInfoItemView *hasOrderView() const { return m_hasOrderView; }
    KMVisitSubInfoItemView *giftView() const { return m_giftView; }
    ui::TextField *resultfield() const { return m_resultfield; }
    KMVisitNoteView *noteView() const { return m_noteView; }
    // Forwarded from the note view, and null while no note view exists, so a form that is not yet
    // shown gives null instead of a dangling pointer.
    PlaceholderTextView *remarkView() const
    {
        return m_noteView ? m_noteView->remarkView() : nullptr;
    }
    // Same rule as remarkView: null while the note view is absent.
    ui::Label *smsLabel() const { return m_noteView ? m_noteView->smsLabel() : nullptr; }

    // Public so a caller can trigger the commit without a tap.
    void commitButtonClicked();
    void makePhoneCall();

protected:
    void viewDidLoad() override;

private:
    void setupViews();
    void generateContent();
    void layoutContent();
    void configUIDisplay();
    void showResultSheet();
    void commitVisitResult();
    void randomNextVisitWinInfo();

    // Filled by the constructor's argument; winInfo() copies it out.
    KMWinInfo m_winInfo;
    QString m_chosenState;
    // From "提交" until the next winner's answer.
    bool m_busy = false;
    // The winner on screen was recorded and no other came in its place.
    bool m_submitted = false;

    // Guarded pointers: when the view tree deletes a subview, the member turns null by itself, so
    // no getter below can return a freed object.
    QPointer<ui::Switch> m_sendMsgSwitch;
    QPointer<ui::Button> m_commitButton;
    QPointer<ui::ScrollView> m_scrollView;
    QPointer<ui::View> m_contentView;
    QPointer<KMVisitUserInfoView> m_visitUserInfoView;
    QPointer<ui::View> m_band;
    QPointer<KMVisitSubInfoItemView> m_arrivalView;
    QPointer<KMVisitSubInfoItemView> m_hasOrderView;
    QPointer<KMVisitSubInfoItemView> m_giftView;
    QPointer<ui::Label> m_resultTitle;
    QPointer<ui::TextField> m_resultfield;
    QPointer<ui::View> m_resultArrow;
    QPointer<KMVisitNoteView> m_noteView;
};
