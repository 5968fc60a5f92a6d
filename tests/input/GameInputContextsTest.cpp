// The game's 38 input contexts: what each holds, counted against the lists they were written from,
// and how they judge the quick save, the console, the interface's exclusive contexts, targeting,
// "DisableAll", "MapInputs" and nothing active.

#include "input/ActionNames.h"
#include "input/GameInputContexts.h"
#include "input/InputContextManager.h"
#include "input/NameRegistry.h"
#include "input/ActionMap.h"
#include "tests/support/TextOf.h"

#include <gtest/gtest.h>

#include <vector>

namespace GameInputContextsTestLocal
{
using YDBase::YDString;
using YDInput::InputContextManager;

// Turns an action's name into the number the contexts store. The contexts test takes 0 as the sign
// of a name that was not registered, except in the combat and explore modes, where 0 is accepted.
int32_t Action(const char16_t* name)
{
    return static_cast<int32_t>(YDInput::GetActionNameRegistry().NumberOf(YDString(name)));
}

// Builds the contexts on the process's manager and leaves nothing active behind.
struct GameContexts : testing::Test
{
    // The contexts live in the process's manager and outlast each test, so TearDown has to clear
    // what was made active but not what was built.
    InputContextManager& contexts = InputContextManager::Get();
    std::vector<YDString> activated;

    // Runs before every test on the same manager, which works because a repeated build changes
    // nothing, as the last test here shows.
    void SetUp() override { QMInput::BuildInputContexts(); }
    void TearDown() override
    {
        for (int32_t slot = 0; slot < InputContextManager::kSlotCount; ++slot)
        {
            // The name is kept as a copy, since clearing the slot needs it. Slots that hold
            // nothing give an empty name and are skipped.
            const YDString held = contexts.GetSlotName(slot);
            if (!held.IsEmpty())
                contexts.ClearActiveContext(slot, held);
        }
        // Some tests switch a context off themselves while its name stays in the list, so this may
        // be the second time. Switching off an inactive context has to be harmless.
        for (const YDString& name : activated)
            contexts.DeactivateContext(name);
    }
    // A slot holds one context, and setting it again replaces the one before. Tests use slot 0 for
    // the game's mode and slot 2 for what is under the cursor.
    void Slot(int32_t slot, const char16_t* name) { contexts.SetActiveContext(slot, YDString(name)); }
    void Activate(const char16_t* name)
    {
        activated.emplace_back(name);
        contexts.ActivateContext(YDString(name));
    }
    // The text is judged with its arguments, so two messages of one class can be treated
    // differently.
    bool Message(const char16_t* text) const { return contexts.IsGameMessageAllowed(YDString(text)); }
    bool State(const char16_t* action) const { return contexts.IsGameStateAllowed(Action(action)); }
};

TEST_F(GameContexts, EveryContextHoldsWhatItsListsName)
{
    // The values are separate bits, so a row can combine them: ExMsg | ExAct is 3. ExMsg and ExAct
    // mark contexts that block whatever they do not list, and All one that lets every message text
    // through.
    enum : uint32_t
    {
        ExMsg = 1,
        ExAct = 2,
        All = 4
    };
    struct Row
    {
        const char16_t* name;
        uint32_t flags;
        // The expected sizes of the four sets. They are written as sums to show the shared lists:
        // GameModeExplore has 2 + 14 + 49, or 65 texts, and 4 + 43, or 47 actions. A change to a
        // shared list therefore touches many rows.
        size_t allowedTexts, allowedActions, blockedTexts, blockedActions;
    };
    // Interface basics: 14 texts, 4 actions; world play: 49 texts, 43 actions.
    const Row rows[] = {
        {u"DisableAll", ExMsg | ExAct, 0, 0, 0, 0},
        {u"GameModeCombat", 0, 14 + 49, 4 + 43, 0, 0},
        {u"GameModeCutscene", 0, 1 + 14, 4, 0, 0},
        {u"GameModeDead", 0, 1 + 14, 4, 0, 0},
        {u"GameModeDialog", 0, 1 + 14, 4, 0, 0},
        {u"GameModeExplore", 0, 2 + 14 + 49, 4 + 43, 0, 0},
        {u"GameModeFixed", 0, 14, 4, 0, 0},
        {u"GameModeFlyCam", 0, 14, 16 + 4, 0, 0},
        {u"GameModeGUI", 0, 15 + 14, 4, 0, 0},
        {u"GameModeMovie", 0, 1 + 14, 4, 0, 0},
        {u"GameModePregame", 0, 1 + 14, 4, 0, 0},
        {u"GameModeCharGen", 0, 1 + 14, 4, 0, 0},
        {u"GameModeCharGen_LevelUp", 0, 2 + 14, 4, 0, 0},
        {u"GameModePartyPicker", 0, 2 + 14, 1 + 4, 0, 0},
        {u"MapInputs", All, 0, 0, 0, 0},
        {u"CursorLookMode", 0, 0, 0, 0, 0},
        {u"CursorOverFriendlyNPC", 0, 3, 5, 0, 0},
        {u"CursorOverGUI", 0, 0, 0, 0, 0},
        {u"CursorOverPortrait", 0, 6, 3, 0, 0},
        {u"CursorOverHostileNPC", 0, 4, 5, 0, 0},
        {u"CursorOverPartyMember", 0, 6, 5, 0, 0},
        {u"CursorOverStaticGeometry", 0, 3, 3, 0, 0},
        {u"CursorOverNull", 0, 3, 3, 0, 0},
        {u"CursorOverUsableObject", 0, 3, 5, 0, 0},
        {u"DragSelectMode", 0, 0, 3, 0, 0},
        {u"TargetingModeOverValidTarget", 0, 3, 1, 1, 0},
        {u"TargetingModeOverInvalidTarget", 0, 1, 0, 1, 0},
        {u"TargetingModeOverGUI", 0, 1, 0, 1, 0},
        {u"Effect_DisableInput", 0, 0, 0, 18, 9},
        {u"Effect_DisableMovement", 0, 0, 0, 0, 7},
        {u"PostCutsceneInputFilter", 0, 0, 0, 1, 0},
        {u"ResGraph", 0, 2, 0, 0, 0},
        {u"Console", ExMsg | ExAct, 0, 1, 0, 0},
        {u"TutorialActive", 0, 0, 0, 0, 0},
        {u"TrainingTutorialMode", 0, 0, 0, 1, 0},
        {u"GUIContextCutscene", 0, 0, 0, 0, 0},
        {u"GUITextInput", ExMsg, 14, 4, 0, 0},
        {u"GUIPopup", ExMsg, 14, 4, 0, 0},
    };
    // A context added to or dropped from the rows by accident is caught here. The number of
    // contexts in the manager is not compared.
    ASSERT_EQ(std::size(rows), 38u);
    for (const Row& row : rows)
    {
        const YDInput::InputContext* context = contexts.FindContext(YDString(row.name));
        // Asserted because the pointer is used straight away. A missing context ends the test with
        // its name.
        ASSERT_NE(context, nullptr) << QmTest::Narrow(YDString(row.name));
        const std::string name = QmTest::Narrow(YDString(row.name));
        EXPECT_EQ(context->blockGameMessagesByDefault, (row.flags & ExMsg) != 0) << name;
        EXPECT_EQ(context->blockGameStatesByDefault, (row.flags & ExAct) != 0) << name;
        EXPECT_EQ(context->allGameMessagesEnabled, (row.flags & All) != 0) << name;
        EXPECT_EQ(context->enabledGameMessages.size(), row.allowedTexts) << name;
        EXPECT_EQ(context->enabledGameStates.size(), row.allowedActions) << name;
        EXPECT_EQ(context->blockedGameMessages.size(), row.blockedTexts) << name;
        EXPECT_EQ(context->blockedGameStates.size(), row.blockedActions) << name;
        // Every action is a registered name: none silently became action 0.
        for (int32_t id : context->enabledGameStates)
            EXPECT_TRUE(id != 0 || name == "GameModeCombat" || name == "GameModeExplore") << name;
    }
}

TEST_F(GameContexts, QuickSaveOnlyWhileExploringAndNotDuringATrainingTutorial)
{
    // Without an active context the answer is no for messages and actions alike, so permission has
    // to come from somewhere.
    EXPECT_FALSE(Message(u"SaveGameMessage -1 2")) << "nothing active";
    EXPECT_FALSE(State(u"CursorPosition"));
    Slot(0, u"GameModeExplore");
    EXPECT_TRUE(Message(u"SaveGameMessage -1 2"));
    EXPECT_TRUE(Message(u"LoadGameMessage -1 2"));
    // Quickslot 10 is listed and 11 is not. The pair shows that the whole text has to match and
    // not just its beginning.
    EXPECT_TRUE(Message(u"InvokeCallbackMessage Quickbar Quickbar.ActivateQuickslot 10"));
    EXPECT_FALSE(Message(u"InvokeCallbackMessage Quickbar Quickbar.ActivateQuickslot 11"));
    Slot(0, u"GameModeCombat");
    // Combat shares the world play list with exploring, so loading stays allowed, but the quick
    // save is not among its texts.
    EXPECT_FALSE(Message(u"SaveGameMessage -1 2"));
    EXPECT_TRUE(Message(u"LoadGameMessage -1 2"));
    Slot(0, u"GameModeExplore");
    Activate(u"TrainingTutorialMode");
    // The tutorial context blocks this one text, and that outweighs the explore mode's permission.
    // Loading is not blocked and goes on working.
    EXPECT_FALSE(Message(u"SaveGameMessage -1 2"));
    EXPECT_TRUE(Message(u"LoadGameMessage -1 2"));
}

TEST_F(GameContexts, TheConsoleAndTheInterfacesExclusiveContextsLetOnlyTheirOwnThrough)
{
    Slot(0, u"GameModeExplore");
    Slot(2, u"CursorOverNull");
    // The console blocks messages and actions by default and allows a single action and no text at
    // all. The permissions of the two slots set above therefore count for nothing while it is
    // active.
    Activate(u"Console");
    EXPECT_FALSE(Message(u"SaveGameMessage -1 2"));
    EXPECT_FALSE(Message(u"CursorMovedMessage"));
    EXPECT_TRUE(State(u"CursorPosition"));
    EXPECT_FALSE(State(u"MoveCharacterForward"));
    // Switched off here so that the loop below tests each interface context without the console's
    // wider block on top.
    contexts.DeactivateContext(YDString(u"Console"));

    for (const char16_t* exclusive : {u"GUIPopup", u"GUITextInput"})
    {
        Activate(exclusive);
        // Each of the two allows 14 texts, among them the cursor buttons, while the texts the
        // explore mode would allow are held back.
        EXPECT_TRUE(Message(u"GUICursorLeftButtonDownMessage"));
        EXPECT_FALSE(Message(u"ToggleFullScreenGUIMessage Journal"));
        EXPECT_FALSE(Message(u"MoveCharacterToLocationMessage"));
        // Only messages are exclusive: the mode's actions still report.
        EXPECT_TRUE(State(u"MoveCharacterForward"));
        // Without this the first context would still be active in the second round, and its block
        // would hide a missing one.
        contexts.DeactivateContext(YDString(exclusive));
    }
}

TEST_F(GameContexts, TargetingBlocksTheMainMenuAndEffectsBlockMovement)
{
    Slot(0, u"GameModeExplore");
    // Shows that the explore mode allows the main menu, so the refusals in the loop come from the
    // targeting contexts.
    EXPECT_TRUE(Message(u"ToggleFullScreenGUIMessage MainMenu"));
    for (const char16_t* targeting : {u"TargetingModeOverValidTarget", u"TargetingModeOverInvalidTarget", u"TargetingModeOverGUI"})
    {
        // Each round replaces the targeting context of the round before, so only one of them is
        // judged at a time.
        Slot(2, targeting);
        EXPECT_FALSE(Message(u"ToggleFullScreenGUIMessage MainMenu")) << QmTest::Narrow(YDString(targeting));
        EXPECT_TRUE(Message(u"CancelAbilityTargetingMessage"));
    }
    // The last targeting context is still in slot 2. The effect only adds blocks for seven
    // actions, so movement stops while turning the camera still passes.
    Activate(u"Effect_DisableMovement");
    EXPECT_FALSE(State(u"MoveCharacterForward"));
    EXPECT_TRUE(State(u"ControlCameraYaw"));
}

TEST_F(GameContexts, DisableAllBlocksEverythingAndMapInputsPassesWhatNobodyBlocks)
{
    Slot(0, u"GameModeExplore");
    // It blocks messages and actions by default and lists none, so even the cursor's position,
    // which the console lets through, is refused.
    Activate(u"DisableAll");
    EXPECT_FALSE(Message(u"SaveGameMessage -1 2"));
    EXPECT_FALSE(State(u"CursorPosition"));
    contexts.DeactivateContext(YDString(u"DisableAll"));

    // The cutscene mode takes over slot 0. Its list is short, so the text tried next can only pass
    // because of MapInputs.
    Slot(0, u"GameModeCutscene");
    Activate(u"MapInputs");
    // The text belongs to no list, which shows that MapInputs lets through every text and not just
    // a long list of them.
    EXPECT_TRUE(Message(u"AnyTextAtAllMessage 3"));
    Activate(u"PostCutsceneInputFilter");
    // A blocked text stays blocked even while another context lets everything through: blocks are
    // stronger than any kind of permission.
    EXPECT_FALSE(Message(u"ToggleFullScreenGUIMessage MainMenu"));
}

TEST_F(GameContexts, ASecondBuildChangesNoSet)
{
    // For each context one pair: the number of its texts, then the number of its actions, allowed
    // and blocked added together.
    std::vector<std::pair<size_t, size_t>> before;
    // The sample covers a mode with only permissions, an effect with only blocks, 18 texts and 9
    // actions, the exclusive console, and a context whose sets are all empty.
    for (const char16_t* name : {u"GameModeExplore", u"Effect_DisableInput", u"Console", u"MapInputs"})
    {
        const YDInput::InputContext* context = contexts.FindContext(YDString(name));
        before.emplace_back(context->enabledGameMessages.size() + context->blockedGameMessages.size(),
                            context->enabledGameStates.size() + context->blockedGameStates.size());
    }
    const size_t count = contexts.GetContextCount();
    // Were the lists appended again instead of merged, Effect_DisableInput would go from 18 texts
    // to 36, and new contexts would raise the count.
    QMInput::BuildInputContexts();
    EXPECT_EQ(contexts.GetContextCount(), count);
    // Walks the saved pairs in step with the names, so this list and the one above have to hold
    // the same names in the same order.
    size_t i = 0;
    for (const char16_t* name : {u"GameModeExplore", u"Effect_DisableInput", u"Console", u"MapInputs"})
    {
        // Looked up again instead of keeping the earlier pointer, so the check holds even if the
        // second build replaced the context object.
        const YDInput::InputContext* context = contexts.FindContext(YDString(name));
        EXPECT_EQ(before[i].first, context->enabledGameMessages.size() + context->blockedGameMessages.size());
        EXPECT_EQ(before[i].second, context->enabledGameStates.size() + context->blockedGameStates.size());
        ++i;
    }
}
}
