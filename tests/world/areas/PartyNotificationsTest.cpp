/*
 * Tests how party notifications raise, merge, replace and dismiss alerts, including the large
 * "uber" alerts that turn into small ones. The fixture connects a Notifications object to a fake
 * world with a few fixed abilities, texts and icons. Each test raises alerts through the public
 * calls and reads them back from the alert lists. Several also check the pool's used count, which
 * shows whether the records of removed alerts were given back.
 */
#include "world/areas/PartyNotifications.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace
{
using YDBase::YDString;

// Lets the checks compare and print ordinary strings. The cast keeps only the low byte of each
// unit, which is enough for the ASCII texts used here, and copying stops at the first zero.
std::string NotesNarrow(const YDString& text)
{
    std::string out;
    for (const char16_t* c = text.c_str(); *c; ++c)
        out.push_back(static_cast<char>(*c));
    return out;
}

class NotesWorld final : public Notifications::Environment
{
public:
    int32_t GetGameMode() override { return mode; }
    // An unknown ability returns false and leaves `out` untouched.
    bool GetAbility(uint32_t ability, AbilityFacts& out) override
    {
        const auto found = abilities.find(ability);
        if (found == abilities.end())
            return false;
        out = found->second;
        return true;
    }
    YDString GetPortrait(ObjectId creature) override { return creature == 7 ? YDString(u"face_7") : YDString(); }
    // The number is made part of the text, so a check can tell which string was asked for: 500
    // gives "text 500". Zero and negative ids give an empty text.
    YDString GetTalkText(int32_t stringId) override
    {
        return stringId > 0 ? YDString::Formatted(u"text %d", stringId) : YDString();
    }
    void GetSpecialization(int32_t row, int32_t& nameStrRef, YDString& icon) override
    {
        // Row 2 is the only known one. Its 900 comes back from GetTalkText as "text 900", while
        // the 0 of any other row becomes an empty text.
        nameStrRef = row == 2 ? 900 : 0;
        icon = row == 2 ? YDString(u"spec_icon") : YDString();
    }
    bool IsPlotCompleted(const YDString& plot) override { return plot == YDString(u"done_plot"); }

    int32_t mode = 0;
    std::map<uint32_t, AbilityFacts> abilities;
};

class PartyNotifications : public ::testing::Test
{
protected:
    PartyNotifications()
    {
        // Ability 30 is the ordinary case: its 3 is what the small alert later carries, and its
        // 500 becomes the name "text 500". Ability 31 differs mainly in its silent interface type,
        // which keeps it from raising an uber alert.
        world.abilities[30] = {3, 0, 500, YDString(u"fireball")};
        world.abilities[31] = {2, Notifications::SilentAbilityGuiType, 501, YDString()};
        notes.SetEnvironment(&world);
    }

    // Goes through the whole list, so it also reveals a second alert of the same type, which
    // fetching one by type would hide.
    int32_t Count(AlertType type) const
    {
        int32_t count = 0;
        const auto& alerts = notes.GetAlerts();
        for (int32_t i = 0; i < alerts.Size(); ++i)
            count += alerts.Data()[i]->GetType() == type ? 1 : 0;
        return count;
    }

    // Declared before `notes`, which is given its address. Members are destroyed in reverse order,
    // so the world is still there when `notes` goes.
    NotesWorld world;
    Notifications notes;
};

TEST_F(PartyNotifications, MoneyAlertsReplaceTheirAmountAndAreNewAgain)
{
    notes.SetMoneyAlert(10);
    // Cleared so that the later isNew check can pass only if the second SetMoneyAlert sets it
    // again.
    notes.GetAlert(AlertType::Money)->isNew.SetValue(false);
    notes.SetMoneyAlert(25);
    ASSERT_EQ(Count(AlertType::Money), 1);
    const Alert& alert = *notes.GetAlert(AlertType::Money);
    EXPECT_EQ(alert.integerArg.Value(), 25);
    EXPECT_TRUE(alert.isNew.Value());
    // What the interface reads through the list: the type and the amount by name.
    EXPECT_EQ(NotesNarrow(notes.GetAlertsAttribute().GetMember(0)->GetMember(SmartData::MemberIdOf(u"IntegerArg"))->ToString()),
              "25");
}

TEST_F(PartyNotifications, ApprovalAlertsAddUpPerFollowerUntilSeen)
{
    struct Step
    {
        ObjectId follower;
        int32_t change;
        bool seeFirst; // the interface marks the follower's alert seen before the change
        int32_t alerts;
        int32_t value; // the follower's shown change; 0 when it has no alert
    };
    // The rows run in order on the same notifications, so each one builds on the state left by
    // those before it. In the last row follower 1 has an unseen 3 and gains 2, which gives 5,
    // while follower 2 keeps its own alert.
    const Step steps[] = {
        {1, 0, false, 0, 0},  // no change, no alert
        {1, 5, false, 1, 5},  //
        {1, -5, false, 0, 0}, // back to nothing: the alert goes
        {1, 5, false, 1, 5},  //
        {1, 3, true, 1, 3},   // seen: starts again from the change
        {2, -4, false, 2, -4}, // a second follower has an alert of its own
        {1, 2, false, 2, 5},
    };
    for (const Step& s : steps)
    {
        // Marks the whole list as seen. In the one row that asks for this, follower 1's alert is
        // the only one in it.
        if (s.seeFirst)
            for (int32_t i = 0; i < notes.GetAlerts().Size(); ++i)
                notes.GetAlerts().Data()[i]->isNew.SetValue(false);
        notes.AddApprovalAlert(s.follower, s.change);
        EXPECT_EQ(Count(AlertType::Approval), s.alerts) << s.follower << " " << s.change;
        // Stays 0 when no alert for the follower is found, which is what the rows without an alert
        // expect. The loop can skip the type check because this test raises approval alerts only.
        int32_t value = 0;
        for (int32_t i = 0; i < notes.GetAlerts().Size(); ++i)
            if (notes.GetAlerts().Data()[i]->objectId.Value() == s.follower)
                value = notes.GetAlerts().Data()[i]->integerArg.Value();
        EXPECT_EQ(value, s.value) << s.follower << " " << s.change;
    }
    // Every alert that left went back to the pool.
    EXPECT_EQ(notes.GetPool().GetUsedCount(), 2u);
}

TEST_F(PartyNotifications, ThePointsAlertNamesTheFirstMemberUntilItHasNone)
{
    notes.UpdatePointsAlert(10, true);
    notes.UpdatePointsAlert(11, true);
    // Raising the same member twice must not list it twice; the list is expected to hold 2
    // entries, not 3.
    notes.UpdatePointsAlert(11, true);
    ASSERT_EQ(Count(AlertType::Points), 1);
    EXPECT_EQ(notes.GetAlert(AlertType::Points)->objectId.Value(), 10u);
    EXPECT_EQ(notes.GetPointsList().size(), 2u);
    // Member 10 is the one the alert names, so its removal has to pass the alert on to 11 and not
    // take it away.
    notes.UpdatePointsAlert(10, false);
    EXPECT_EQ(notes.GetAlert(AlertType::Points)->objectId.Value(), 11u);
    notes.UpdatePointsAlert(11, false);
    EXPECT_EQ(notes.FindAlert(AlertType::Points), -1);
    EXPECT_EQ(notes.GetPool().GetUsedCount(), 0u);
}

TEST_F(PartyNotifications, TacticsAndFlagAlertsStayAsFirstRaised)
{
    notes.AddTacticsAlert(4, 2);
    // This second call must change nothing: the alert still shows 2 and creature 4 below, not 3
    // and creature 5.
    notes.AddTacticsAlert(5, 3);
    notes.AddNewItemAlert();
    notes.AddNewItemAlert();
    ASSERT_EQ(notes.GetAlerts().Size(), 2);
    EXPECT_EQ(notes.GetAlert(AlertType::Tactics)->integerArg.Value(), 2);
    EXPECT_EQ(notes.GetAlert(AlertType::Tactics)->objectId.Value(), 4u);
    // Dismissed by type; a type with no alert changes nothing.
    notes.RemoveAlert(AlertType::Offers);
    notes.RemoveAlert(AlertType::Tactics);
    ASSERT_EQ(notes.GetAlerts().Size(), 1);
    EXPECT_EQ(notes.GetAlerts().Data()[0]->GetType(), AlertType::NewItem);
}

TEST_F(PartyNotifications, ALoadRaisesOnlyThePartysOwnAlertsAndTheUberOnes)
{
    struct Raise
    {
        AlertType type;
        std::function<void(Notifications&)> raise;
        // Whether the alert is still raised while the game is loading.
        bool whileLoading;
    };
    const Raise raises[] = {
        {AlertType::Custom, [](Notifications& n) { n.SetCustomAlert(u"shot", u"", false); }, false},
        {AlertType::Quest, [](Notifications& n) { n.SetQuestAlert(u"q", u"Quest", false, false); }, false},
        {AlertType::Codex, [](Notifications& n) { n.SetCodexAlert(u"c", false); }, false},
        {AlertType::NewItem, [](Notifications& n) { n.AddNewItemAlert(); }, false},
        {AlertType::Money, [](Notifications& n) { n.SetMoneyAlert(3); }, false},
        {AlertType::Offers, [](Notifications& n) { n.AddOffersAlert(); }, false},
        {AlertType::OnlineStatus, [](Notifications& n) { n.AddOnlineStatusAlert(); }, false},
        {AlertType::Points, [](Notifications& n) { n.UpdatePointsAlert(1, true); }, true},
        {AlertType::Tactics, [](Notifications& n) { n.AddTacticsAlert(1, 1); }, true},
        {AlertType::Ability, [](Notifications& n) { n.SetAbilityAlert(1, 30, false); }, true},
        {AlertType::Approval, [](Notifications& n) { n.AddApprovalAlert(1, 2); }, true},
    };
    // The pass in mode 0 shows that every call in the table does raise its alert, so a count of 0
    // in the loading pass means it was held back.
    for (const int32_t mode : {0, Notifications::LoadingGameMode})
    {
        world.mode = mode;
        for (const Raise& r : raises)
        {
            // Each row starts from an empty list, so a count of 1 can only come from its own call.
            notes.Clear();
            r.raise(notes);
            const bool raised = mode != Notifications::LoadingGameMode || r.whileLoading;
            EXPECT_EQ(Count(r.type), raised ? 1 : 0) << "type " << static_cast<int>(r.type) << " mode " << mode;
        }
        notes.Clear();
        notes.AddQuestUberAlert(u"q", u"Quest", 1);
        notes.AddAreaUberAlert(u"Open", u"map");
        // Both are expected in either mode. The second pass gets 2 and not 4 only because Clear
        // empties the uber list as well.
        EXPECT_EQ(notes.GetUberAlerts().Size(), 2) << mode;
    }
}

TEST_F(PartyNotifications, DismissedUberAlertsBecomeSmallOnesMarkedWasUber)
{
    notes.AddAreaUberAlert(u"The marsh", u"marsh");
    notes.AddQuestUberAlert(u"done_plot", u"The Ring", 4);
    notes.AddCodexUberAlert(u"wolves", u"Wolves");
    notes.AddAbilityUberAlert(7, 30);
    notes.AddAbilityUberAlert(7, 31); // an ability of the silent interface type: none
    notes.AddAbilityUberAlert(7, 99); // no record: none
    notes.AddSpecializationUberAlert(2);
    notes.AddSpecializationUberAlert(5); // a row the table lacks: empty text and icon
    // Eight calls, two of which raise nothing. The rest keep their order: area, quest, codex,
    // ability, then the two specializations, which is why the ability is at index 3 below.
    ASSERT_EQ(notes.GetUberAlerts().Size(), 6);
    const Alert& ability = *notes.GetUberAlerts().Data()[3];
    EXPECT_EQ(ability.integerArg.Value(), 30);
    EXPECT_EQ(NotesNarrow(ability.portrait.Value()), "face_7");
    EXPECT_EQ(NotesNarrow(ability.customText.Value()), "text 500");
    EXPECT_EQ(NotesNarrow(ability.customIcon.Value()), "fireball");
    EXPECT_EQ(NotesNarrow(notes.GetUberAlerts().Data()[4]->customText.Value()), "text 900");
    EXPECT_EQ(NotesNarrow(notes.GetUberAlerts().Data()[4]->customIcon.Value()), "spec_icon");
    EXPECT_TRUE(notes.GetUberAlerts().Data()[5]->customText.Value().IsEmpty());

    notes.PopUberAlert(); // the area: no small alert
    EXPECT_EQ(notes.GetAlerts().Size(), 0);
    // Alerts are popped oldest first, so this is the quest. Its plot is the one the fake world
    // reports as completed, hence the questCompleted check.
    notes.PopUberAlert();
    const Alert* quest = notes.GetAlert(AlertType::Quest);
    ASSERT_NE(quest, nullptr);
    EXPECT_TRUE(quest->wasUber.Value());
    EXPECT_TRUE(quest->questCompleted.Value());
    EXPECT_EQ(NotesNarrow(quest->questName.Value()), "The Ring");
    notes.PopUberAlert();
    const Alert* codex = notes.GetAlert(AlertType::Codex);
    ASSERT_NE(codex, nullptr);
    EXPECT_TRUE(codex->wasUber.Value());
    EXPECT_EQ(NotesNarrow(codex->questResRef.Value()), "wolves");
    // The small codex alert keeps the entry's reference but not its title "Wolves".
    EXPECT_TRUE(codex->questName.Value().IsEmpty());
    notes.PopUberAlert();
    const Alert* small = notes.GetAlert(AlertType::Ability);
    ASSERT_NE(small, nullptr);
    // The uber alert held the ability's id, 30, in this same field; the small one holds 3 from the
    // ability's record.
    EXPECT_EQ(small->integerArg.Value(), 3) << "the small alert carries the ability's type";
    EXPECT_EQ(small->objectId.Value(), 7u);
    // This pop and the next take the two specializations, which leave no small alert. The final 3
    // are therefore the quest, the codex entry and the ability.
    notes.PopUberAlert();
    notes.PopUberAlert();
    notes.PopUberAlert(); // an empty list changes nothing
    EXPECT_EQ(notes.GetUberAlerts().Size(), 0);
    EXPECT_EQ(notes.GetAlerts().Size(), 3);
}

TEST_F(PartyNotifications, ThePoolDoublesAndAFullHeapSkipsTheAlertLoggingOnce)
{
    EXPECT_EQ(notes.GetPool().GetCapacity(), Notifications::PoolSize);
    for (ObjectId follower = 1; follower <= 13; ++follower)
        notes.AddApprovalAlert(follower, 1);
    // Thirteen alerts fill the pool exactly, so the fourteenth is the first that needs it to grow.
    EXPECT_EQ(notes.GetPool().GetCapacity(), 13u);
    {
        QmTest::LogCapture log;
        notes.GetPool().FailNextGrowth();
        notes.AddApprovalAlert(14, 1);
        // Requested again because each request covers a single growth. Both alerts are skipped, so
        // the list stays at 13, yet only one error line is expected for the two failures.
        notes.GetPool().FailNextGrowth();
        notes.SetMoneyAlert(5);
        EXPECT_EQ(notes.GetAlerts().Size(), 13);
        EXPECT_EQ(log.Lines("Error").size(), 1u);
    }
    // With no failure requested, the same call now succeeds: a failed growth does not stop later
    // ones, and the capacity goes from 13 to 26.
    notes.AddApprovalAlert(14, 1);
    EXPECT_EQ(notes.GetAlerts().Size(), 14);
    EXPECT_EQ(notes.GetPool().GetCapacity(), 26u);

    // A record handed out again starts as a new alert.
    notes.AddApprovalAlert(3, -1);
    notes.SetMoneyAlert(5);
    const Alert& money = *notes.GetAlert(AlertType::Money);
    EXPECT_EQ(money.objectId.Value(), InvalidObjectId);
    EXPECT_EQ(notes.GetPool().GetUsedCount(), 14u);
    // Something the pool never handed out is left alone.
    Alert stranger;
    EXPECT_FALSE(notes.GetPool().Release(&stranger));
    EXPECT_EQ(notes.GetPool().GetUsedCount(), 14u);
    notes.Clear();
    EXPECT_EQ(notes.GetPool().GetUsedCount(), 0u);
}
}
