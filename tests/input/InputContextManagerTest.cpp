// The context manager's slots and activated set, and the allow rule over them: something active
// must enable a state or message and nothing active may block it.

#include "input/InputContextManager.h"

#include <gtest/gtest.h>

namespace InputContextManagerTestLocal
{
using YDBase::YDString;
using YDInput::InputContextManager;

// Exercises the two ways a context becomes active: one of three slots, or membership in the
// activated set. A context has to exist first and cannot be in both places; the calls ignore
// requests that break this rather than fail. The allow checks then look across both places, where
// one enable is needed and a single block overrides it. Each test gets its own manager, filled by
// SetUp with contexts that exist but are not yet active.
const YDString kSave(u"SaveGameMessage -1 2");

struct ContextManager : testing::Test
{
    InputContextManager contexts;

    // "Explore" enables the save text and action 7; "DisableAll" blocks everything by default.
    void SetUp() override
    {
        YDInput::InputContext& explore = contexts.GetContext(YDString(u"Explore"));
        explore.EnableGameMessage(kSave);
        explore.EnableGameState(7);
        YDInput::InputContext& all = contexts.GetContext(YDString(u"DisableAll"));
        // DisableAll lists nothing by name, so its refusals come from these two defaults alone.
        all.blockGameMessagesByDefault = true;
        all.blockGameStatesByDefault = true;
        contexts.GetContext(YDString(u"MapInputs")).SetAllGameMessagesEnabled(true);
    }
};

TEST_F(ContextManager, NothingActiveRefusesEverything)
{
    // Explore already enables both the save and action 7, but existing is not being active.
    EXPECT_FALSE(contexts.IsGameMessageAllowed(kSave));
    EXPECT_FALSE(contexts.IsGameStateAllowed(7));
    EXPECT_FALSE(contexts.IsGameStateAllowed(0));
}

TEST_F(ContextManager, ASlotHoldsOnlyAnExistingContextThatIsNotActivated)
{
    contexts.SetActiveContext(0, YDString(u"Later"));
    EXPECT_TRUE(contexts.GetSlotName(0).IsEmpty());
    contexts.CreateContext(YDString(u"Later"));
    contexts.SetActiveContext(0, YDString(u"Later"));
    EXPECT_EQ(contexts.GetSlotName(0), u"Later");
    // A name that does not exist keeps what the slot held.
    contexts.SetActiveContext(0, YDString(u"Nowhere"));
    EXPECT_EQ(contexts.GetSlotName(0), u"Later");

    contexts.CreateContext(YDString(u"Console"));
    contexts.ActivateContext(YDString(u"Console"));
    contexts.SetActiveContext(1, YDString(u"Console"));
    EXPECT_TRUE(contexts.GetSlotName(1).IsEmpty()) << "an activated context is never slotted";

    // Slot numbers outside 0..2 are ignored.
    contexts.SetActiveContext(3, YDString(u"Explore"));
    contexts.SetActiveContext(-1, YDString(u"Explore"));
    // Reading a slot outside the range gives an empty name instead of failing.
    EXPECT_TRUE(contexts.GetSlotName(3).IsEmpty());
    // Explore enables this message, so the refusal shows that neither out-of-range call placed it
    // anywhere.
    EXPECT_FALSE(contexts.IsGameMessageAllowed(kSave));
}

TEST_F(ContextManager, ASlottedContextIsNeverActivated)
{
    contexts.SetActiveContext(2, YDString(u"Explore"));
    contexts.ActivateContext(YDString(u"Explore"));
    // The slot wins because it came first: activation is refused, and the context stays where it
    // is.
    EXPECT_FALSE(contexts.IsActivated(YDString(u"Explore")));
    contexts.ActivateContext(YDString(u"Unknown"));
    // Activation does not create a missing context, unlike GetContext.
    EXPECT_FALSE(contexts.IsActivated(YDString(u"Unknown")));
    // Activating twice is activating once: one deactivation ends it.
    contexts.ActivateContext(YDString(u"MapInputs"));
    contexts.ActivateContext(YDString(u"MapInputs"));
    contexts.DeactivateContext(YDString(u"MapInputs"));
    EXPECT_FALSE(contexts.IsActivated(YDString(u"MapInputs")));
}

TEST_F(ContextManager, ClearingEmptiesTheSlotOnlyWhileItHoldsThatContext)
{
    contexts.CreateContext(YDString(u"CursorOverNull"));
    contexts.CreateContext(YDString(u"CursorOverGUI"));
    contexts.SetActiveContext(2, YDString(u"CursorOverNull"));
    // A clear that names another context is ignored, so a late clear for an old context cannot
    // remove the one that replaced it.
    contexts.ClearActiveContext(2, YDString(u"CursorOverGUI"));
    EXPECT_EQ(contexts.GetSlotName(2), u"CursorOverNull");
    // The name matches what slot 2 holds, but the call is for slot 1, so slot 2 keeps it.
    contexts.ClearActiveContext(1, YDString(u"CursorOverNull"));
    EXPECT_EQ(contexts.GetSlotName(2), u"CursorOverNull");
    contexts.ClearActiveContext(2, YDString(u"CursorOverNull"));
    EXPECT_TRUE(contexts.GetSlotName(2).IsEmpty());
}

TEST_F(ContextManager, OneContextMaySitInSeveralSlotsAndKeepsItsAddress)
{
    contexts.SetActiveContext(0, YDString(u"Explore"));
    contexts.SetActiveContext(1, YDString(u"Explore"));
    // New contexts do not move the stored ones the slots point at.
    for (int i = 0; i < 200; ++i)
        contexts.CreateContext(YDString(u"A") + YDString(i));
    contexts.ClearActiveContext(0, YDString(u"Explore"));
    // Slot 1 still holds Explore and enables the save by itself; clearing slot 0 removed one use,
    // not the context.
    EXPECT_TRUE(contexts.IsGameMessageAllowed(kSave));
    EXPECT_EQ(contexts.GetSlotName(1), u"Explore");
}

TEST_F(ContextManager, AnyActiveBlockerRefusesWhatAnotherEnables)
{
    contexts.SetActiveContext(0, YDString(u"Explore"));
    EXPECT_TRUE(contexts.IsGameMessageAllowed(kSave));
    EXPECT_TRUE(contexts.IsGameStateAllowed(7));
    // Nobody blocks 8, but nobody enables it either, and silence means refusal.
    EXPECT_FALSE(contexts.IsGameStateAllowed(8));

    contexts.ActivateContext(YDString(u"DisableAll"));
    EXPECT_FALSE(contexts.IsGameMessageAllowed(kSave));
    EXPECT_FALSE(contexts.IsGameStateAllowed(7));
    contexts.DeactivateContext(YDString(u"DisableAll"));

    // An explicit block in the cursor slot wins over the mode's enable, in either order.
    YDInput::InputContext& targeting = contexts.GetContext(YDString(u"Targeting"));
    targeting.BlockGameMessage(kSave);
    targeting.BlockGameState(7);
    // DisableAll blocked from the activated set; this block comes from a slot and carries the same
    // weight.
    contexts.SetActiveContext(2, YDString(u"Targeting"));
    EXPECT_FALSE(contexts.IsGameMessageAllowed(kSave));
    EXPECT_FALSE(contexts.IsGameStateAllowed(7));
}

TEST_F(ContextManager, MapInputsAcceptsEveryMessageNobodyBlocks)
{
    contexts.ActivateContext(YDString(u"MapInputs"));
    EXPECT_TRUE(contexts.IsGameMessageAllowed(YDString(u"AnythingMessage 1")));
    EXPECT_TRUE(contexts.IsGameMessageAllowed(kSave));
    EXPECT_FALSE(contexts.IsGameStateAllowed(7)) << "it enables messages only";
    // GetContext creates Tutorial here, so it exists by the time it is activated.
    contexts.GetContext(YDString(u"Tutorial")).BlockGameMessage(kSave);
    contexts.ActivateContext(YDString(u"Tutorial"));
    EXPECT_FALSE(contexts.IsGameMessageAllowed(kSave));
    // The block covers one text; other messages still pass through the enable-all of MapInputs.
    EXPECT_TRUE(contexts.IsGameMessageAllowed(YDString(u"AnythingMessage 1")));
}

TEST_F(ContextManager, MessageTextsAreComparedWhole)
{
    contexts.GetContext(YDString(u"Short")).EnableGameMessage(YDString(u"SaveGameMessage"));
    contexts.SetActiveContext(0, YDString(u"Short"));
    // The enabled text is the start of kSave, so a prefix match would wrongly allow it.
    EXPECT_FALSE(contexts.IsGameMessageAllowed(kSave));
    EXPECT_FALSE(contexts.IsGameMessageAllowed(YDString(u"savegamemessage")));
    EXPECT_TRUE(contexts.IsGameMessageAllowed(YDString(u"SaveGameMessage")));
}

TEST_F(ContextManager, FillingAContextThatWasNeverNamedCreatesIt)
{
    // Counted first so that the test does not depend on how many contexts SetUp made.
    const size_t before = contexts.GetContextCount();
    contexts.GetContext(YDString(u"Fresh")).EnableGameState(42);
    EXPECT_EQ(contexts.GetContextCount(), before + 1);
    contexts.ActivateContext(YDString(u"Fresh"));
    EXPECT_TRUE(contexts.IsGameStateAllowed(42));
    EXPECT_EQ(contexts.FindContext(YDString(u"Missing")), nullptr);
    EXPECT_EQ(contexts.GetContextCount(), before + 1) << "FindContext creates nothing";
}
}
