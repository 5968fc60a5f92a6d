// The creature's action views follow its command queue: the running command and the one waiting
// behind it, each with its display name and icon, and empty views without them.
#include "ObjectTransformFakes.h"
#include "PlacedObjectFixture.h"

#include "world/actions/CommandQueue.h"
#include "world/objects/CCCreature.h"

#include <gtest/gtest.h>

namespace CreatureActionViewTestLocal
{
namespace
{
CommandNode* NamedNode(PlacedObjectTest::CountingNodeSource& nodes, uint32_t stringId, const char16_t* icon)
{
    CommandNode* node = nodes.NewCommandNode();
    node->SetDisplayName(TlkString(stringId));
    node->SetIconName(YDBase::YDString(icon));
    return node;
}
}

TEST(CreatureActionViews, FollowTheRunningAndTheWaitingCommand)
{
    ObjectFakes::World world;
    PlacedObjectTest::CountingNodeSource nodes;
    CCCreature creature(InvalidObjectId);
    CommandQueue& queue = creature.GetCommandQueue();

    creature.UpdateActionViews();
    EXPECT_EQ(creature.GetCurrentActionName().GetStringId(), TlkString().GetStringId());
    EXPECT_TRUE(creature.GetCurrentActionIcon().IsEmpty());
    EXPECT_TRUE(creature.GetPendingActionIcon().IsEmpty());

    creature.GetActionState()->SetCurrentCommand(NamedNode(nodes, 101, u"ico_attack"));
    creature.UpdateActionViews();
    EXPECT_EQ(creature.GetCurrentActionName().GetStringId(), 101u);
    EXPECT_EQ(creature.GetCurrentActionIcon(), YDBase::YDString(u"ico_attack"));
    EXPECT_EQ(creature.GetPendingActionName().GetStringId(), TlkString().GetStringId());
    EXPECT_TRUE(creature.GetPendingActionIcon().IsEmpty());

    // Only the command right behind the running one is shown as waiting.
    queue.PushBack(NamedNode(nodes, 202, u"ico_move"));
    queue.PushBack(NamedNode(nodes, 303, u"ico_talk"));
    creature.UpdateActionViews();
    EXPECT_EQ(creature.GetCurrentActionName().GetStringId(), 101u);
    EXPECT_EQ(creature.GetPendingActionName().GetStringId(), 202u);
    EXPECT_EQ(creature.GetPendingActionIcon(), YDBase::YDString(u"ico_move"));

    // A copied node keeps how it is shown.
    const CommandNode copy(*queue.At(1));
    EXPECT_EQ(copy.GetDisplayName().GetStringId(), 303u);
    EXPECT_EQ(copy.GetIconName(), YDBase::YDString(u"ico_talk"));

    queue.ReleaseAll();
    creature.GetActionState()->ReleaseAll();
    creature.UpdateActionViews();
    EXPECT_TRUE(creature.GetCurrentActionIcon().IsEmpty());
    EXPECT_TRUE(creature.GetPendingActionIcon().IsEmpty());
}
}
