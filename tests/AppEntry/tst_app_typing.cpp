#include "ShellFixture.h"

#include "ErpAnswers.h"

#include "KMAccountArchive.h"
#include "KMCustomerInputCell.h"
#include "KMCustomerModels.h"
#include "KMLocationChooseVC.h"
#include "KMNewCustomerVC.h"
#include "KMTopSearchView.h"
#include "KMUserdefalutKeys.h"
#include "KMVisitResultForms.h"
#include "KMVisitResultToggleView.h"
#include "KMVisitSurveyController.h"
#include "PlaceholderTextView.h"

#include "Button.h"
#include "NavigationController.h"
#include "TableView.h"
#include "TextField.h"
#include "TextView.h"

#include <QFile>
#include <QJsonArray>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

const QString kSms = u"sorvan.erp.appvisit.get_msg_content"_s;
const QString kGeocoder = u"/geocoder/v2/"_s;
const QString kPlaceSearch = u"/place/v2/search"_s;

// What keys typed after the switch did: the text of the input typed into
// before it, the text of the input that shows in its place ("-" where none
// does) and what is being edited ("none" when nothing is).
QString outcome(ui::View *typed, ui::View *shown)
{
    const auto textIn = [](ui::View *input) {
        if (auto *field = qobject_cast<ui::TextField *>(input))
            return field->text();
        if (auto *note = qobject_cast<ui::TextView *>(input))
            return note->text();
        return u"-"_s;
    };
    const ui::View *editing = ui::View::firstResponder();
    QString edited = u"none"_s;
    if (editing && editing == typed)
        edited = u"the input typed before"_s;
    else if (editing && editing == shown)
        edited = u"the input shown"_s;
    else if (editing)
        edited = QString::fromLatin1(editing->metaObject()->className());
    return textIn(typed) + u" | "_s + textIn(shown) + u" | "_s + edited;
}

// ---- the survey's result tabs ----

QJsonObject visitOwner()
{
    return {{u"id"_s, u"V1"_s},
            {u"fair_id"_s, u"F9"_s},
            {u"contacts_id"_s, u"C1"_s},
            {u"visit_num"_s, 2},
            {u"contacts_name"_s, u"张三"_s},
            {u"contacts_mobile"_s, u"13812345678"_s},
            {u"fair_time_data"_s, QJsonArray{QJsonObject{{u"value"_s, u"5月1日"_s}}}}};
}

PlaceholderTextView *surveyNote(KMVisitSurveyController *screen)
{
    ui::View *form = screen->currentBottomView();
    if (auto *attend = qobject_cast<KMVisitAttendView *>(form))
        return attend->noteView()->remarkView();
    if (auto *notSure = qobject_cast<KMVisitNotSureView *>(form))
        return notSure->noteView()->remarkView();
    auto *refused = qobject_cast<KMVisitNoteView *>(form);
    return refused ? refused->remarkView() : nullptr;
}

bool tapResult(ShellFixture &f, KMVisitSurveyController *screen, const QString &title)
{
    for (ui::Button *button : screen->toggleView()->typeButtons()) {
        if (button->currentTitle() == title) {
            const bool tapped = tap(button);
            // The line under the titles slides for 0.4 s.
            f.world.advance(500);
            return tapped;
        }
    }
    return false;
}

// The note of tab `from` typed into, then tab `to` tapped, then keys.
QString surveyTabs(const QString &from, const QString &to)
{
    ShellFixture f;
    f.world.erp.answerOk(kSms, QJsonArray{u"短信"_s});
    f.launch();
    auto *screen = new KMVisitSurveyController(KMVisitItemInfo::fromJson(visitOwner()), false);
    f.world.navigation()->pushViewController(screen, false);
    f.world.advance(400);
    if (from != u"参加"_s && !tapResult(f, screen, from))
        return u"no tab "_s + from;
    QPointer<ui::View> typed = surveyNote(screen);
    if (!typeText(typed, u"下午回电"_s))
        return lastError();
    if (!tapResult(f, screen, to))
        return u"no tab "_s + to;
    QPointer<ui::View> shown = surveyNote(screen);
    if (!typeKeys(u"ok可以"_s))
        return lastError();
    f.world.advance(100);
    return outcome(typed, shown);
}

QString attendToNotSure()
{
    return surveyTabs(u"参加"_s, u"不确定"_s);
}

QString attendToRefused()
{
    return surveyTabs(u"参加"_s, u"不参加"_s);
}

QString notSureToAttend()
{
    return surveyTabs(u"不确定"_s, u"参加"_s);
}

QString refusedToNotSure()
{
    return surveyTabs(u"不参加"_s, u"不确定"_s);
}

// ---- the new-owner form under the source list ----

// 姓名 typed, then "客户来源" tapped: the source list slides over the form,
// which is hidden once the slide is over.
QString nameUnderTheSourceList()
{
    ShellFixture f;
    f.launch();
    QFile::remove(KMAccountArchive::kmPath_activityListPath());
    KMActivityListModel expo;
    expo.mId = u"301"_s;
    expo.fair_name = u"春季家博会"_s;
    KMActivityListModel::archiveList({expo}, KMAccountArchive::kmPath_activityListPath());
    f.world.erp.answerOk(u"sorvan.erp.appticket.get_fair"_s, activityListJson({expo}));
    f.world.erp.answerOk(u"sorvan.erp.super.get_channel"_s,
                         QJsonObject{{u"activity"_s, QJsonArray()}, {u"channel"_s, QJsonArray()}});
    if (!tapText(u"  新增"_s))
        return lastError();
    f.world.advance(400);
    auto *form = f.top<KMNewCustomerVC>();
    if (!form)
        return u"no form"_s;
    ui::TableView *table = form->mTableView();
    auto *nameCell = qobject_cast<KMCustomerInputCell *>(table->cellForRow({1, 0}));
    if (!nameCell || !typeText(nameCell->inputTextField(), u"张三"_s))
        return lastError();
    QPointer<ui::View> typed = nameCell->inputTextField();
    const ui::IndexPath source{int(form->dataSource().size()) - 1, 0};
    table->scrollToRow(source, ui::TableView::ScrollPosition::None, false);
    settle();
    if (!tap(table->cellForRow(source)))
        return lastError();
    f.world.advance(400);
    if (f.top<KMNewCustomerVC>())
        return u"no source list"_s;
    if (!typeKeys(u"ok"_s))
        return lastError();
    return outcome(typed, nullptr);
}

// ---- the location chooser's new-community panel ----

// The search typed into, then "完成": the panel for the new community covers
// the screen, search field and all.
QString searchCoveredByTheNewCommunityPanel()
{
    ShellFixture f;
    f.world.ui.settings().setValue(KMUserDefaultsKeyOfLocationCityS + u'_' + AppTestWorld::kAccount,
                                   u"宁波市"_s);
    f.world.erp.answerJson(kGeocoder, geocodeAnswer(u"杭州市西湖区文二西路"_s, u"杭州市"_s));
    f.world.erp.answerJson(kPlaceSearch,
                           QJsonObject{{u"status"_s, 0}, {u"results"_s, QJsonArray()}});
    f.launch();
    auto *chooser = new KMLocationChooseVC;
    chooser->setChooseType(1);
    f.world.navigation()->pushViewController(chooser, false);
    f.world.advance(400);
    f.world.ui.location().fix(30.2847, 120.1275);
    f.world.advance(0);
    f.world.advance(0);
    ui::TextField *search = chooser->topSearchView()->searchBar()->textField();
    if (!typeText(search, u"wen"_s))
        return lastError();
    const QList<ui::Button *> right = f.world.navigation()->navigationBar()->rightButtons();
    if (right.isEmpty() || !tap(right.first()))
        return lastError();
    f.world.advance(0);
    if (!chooser->createGardenView())
        return u"no panel"_s;
    if (!typeKeys(u"er"_s))
        return lastError();
    return outcome(search, nullptr);
}

using Steps = QString (*)();

} // namespace

Q_DECLARE_METATYPE(Steps)

// Keys go only where they can be seen: an input that is hidden (itself or a
// view above it) or covered by a form that took its place stops being
// edited, and what is typed next reaches no input until one is tapped.
class TestAppTyping : public QObject
{
    Q_OBJECT

private slots:
    void keysFollowTheFormThatShows_data();
    void keysFollowTheFormThatShows();
};

void TestAppTyping::keysFollowTheFormThatShows_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("expected");

    QTest::newRow("survey: 参加 note, then 不确定") << &attendToNotSure << u"下午回电 |  | none"_s;
    QTest::newRow("survey: 参加 note, then 不参加") << &attendToRefused << u"下午回电 |  | none"_s;
    QTest::newRow("survey: 不确定 note, then 参加") << &notSureToAttend << u"下午回电 |  | none"_s;
    QTest::newRow("survey: 不参加 note, then 不确定")
        << &refusedToNotSure << u"下午回电 |  | none"_s;
    QTest::newRow("new-owner form: 姓名, then the source list over it")
        << &nameUnderTheSourceList << u"张三 | - | none"_s;
    QTest::newRow("location chooser: search covered by the new-community panel")
        << &searchCoveredByTheNewCommunityPanel << u"wen | - | none"_s;
}

void TestAppTyping::keysFollowTheFormThatShows()
{
    QFETCH(Steps, steps);
    QFETCH(QString, expected);
    QCOMPARE(steps(), expected);
}

QTEST_MAIN(TestAppTyping)
#include "tst_app_typing.moc"
