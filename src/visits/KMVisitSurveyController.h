#pragma once

#include "KMVisitModels.h"
#include "ViewController.h"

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

protected:
    void viewDidLoad() override;

private:
    KMVisitItemInfo m_visitInfo;
    bool m_isUnSure = false;
    std::optional<KMAssignMember> m_otherMember;
};
