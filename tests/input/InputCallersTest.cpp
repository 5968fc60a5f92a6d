// The game code that switches input contexts, over the real input services and the game's
// contexts: the controlled creature's effect contexts and the tutorial's training context.

#include "tests/world/objects/CreatureEventFixture.h"

#include "input/GameInputContexts.h"
#include "input/InputContextManager.h"
#include "input/RawInputWin32.h"
#include "story/guidance/TutorialControl.h"
#include "tests/support/ScopedAppService.h"

#include <gtest/gtest.h>

namespace InputCallersTestLocal
{
using YDBase::YDString;
using YDInput::InputContextManager;
using namespace CreatureWorld;

// Drives the game code that turns input contexts on and off, then reads the outcome back from the
// context manager as active names and allowed states or messages. SetUp puts GameModeExplore in
// slot 0 so that something enables input; a creature's effect flags or the tutorial switch then
// add contexts that block it. The manager comes from Get() and is not owned by the fixture, so
// TearDown undoes both.
struct InputCallers : testing::Test, Fixture
{
    YDInput::InputServices services;
    // Built after services and destroyed before them, so the installed pointer does not outlive
    // its object.
    QmTest::ScopedAppService<Ydrin::IInputSystem> installed{&Ydrin::AppServices::input, &services};
    InputContextManager& contexts = InputContextManager::Get();
    Area area;

    void SetUp() override
    {
        // Registration has to come first: a slot takes a context that already exists and ignores
        // an unknown name.
        services.RegisterGameInput();
        services.SetActiveContext(0, YDString(u"GameModeExplore"));
    }
    void TearDown() override
    {
        services.ClearActiveContext(0, YDString(u"GameModeExplore"));
        for (const char16_t* name : {u"Effect_DisableInput", u"Effect_DisableMovement", u"TrainingTutorialMode"})
            contexts.DeactivateContext(YDString(name));
    }
    bool Active(const char16_t* name) const { return contexts.IsActivated(YDString(name)); }
};

TEST_F(InputCallers, TheControlledCreaturesEffectsSwitchItsInputContexts)
{
    std::unique_ptr<CCCreature> creature = MakeCreature(&area);
    struct Case
    {
        int32_t flags;
        bool disableInput;
        bool disableMovement;
        bool moves;
    };
    const Case cases[] = {
        {0x80, true, false, false},
        {0x1, false, true, false},
        {0x81, true, true, false},
        {0x2, false, false, true},
    };
    const int32_t moveForward = 2;
    for (const Case& c : cases)
    {
        auto effect = std::make_unique<CGameEffect>(77);
        effect->SetFlags(c.flags);
        // Kept because the move below hands the effect to the creature and leaves the unique_ptr
        // null.
        CGameEffect& held = *effect;
        creature->ApplyEffect(std::move(effect));
        creature->UpdateInputContexts();
        EXPECT_EQ(Active(u"Effect_DisableInput"), c.disableInput) << c.flags;
        EXPECT_EQ(Active(u"Effect_DisableMovement"), c.disableMovement) << c.flags;
        EXPECT_EQ(contexts.IsGameStateAllowed(moveForward), c.moves) << c.flags;
        // Messages follow the 0x80 flag alone: with 0x1 the creature cannot move but this message
        // still passes.
        EXPECT_EQ(contexts.IsGameMessageAllowed(YDString(u"PerformDefaultActionOnTargetMessage")), !c.disableInput);
        // Ends this case's effect, so 0x80 from the first pass does not still disable input when
        // 0x1 is checked in the second.
        held.SetMarkedInvalid(true);
    }
    creature->UpdateInputContexts();
    EXPECT_FALSE(Active(u"Effect_DisableInput"));
    EXPECT_FALSE(Active(u"Effect_DisableMovement"));
}

TEST_F(InputCallers, ATrainingTutorialTakesTheQuickSaveAwayUntilItEnds)
{
    TutorialControl::Environment environment;
    const YDString quickSave(u"SaveGameMessage -1 2");
    EXPECT_TRUE(contexts.IsGameMessageAllowed(quickSave));
    environment.SetTrainingInputContext(true);
    EXPECT_TRUE(Active(u"TrainingTutorialMode"));
    EXPECT_FALSE(contexts.IsGameMessageAllowed(quickSave));
    environment.SetTrainingInputContext(false);
    EXPECT_FALSE(Active(u"TrainingTutorialMode"));
    EXPECT_TRUE(contexts.IsGameMessageAllowed(quickSave));
}
}
