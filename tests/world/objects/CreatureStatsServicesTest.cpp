// The stats' own property writes.

#include "ObjectTransformFakes.h"

#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureStatsServices.h"

#include "tests/support/CreaturePropertyFake.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace CreatureStatsServicesTestLocal
{
namespace
{
// The order of members matters: the reference is bound to the creature's own stats, so the
// creature has to exist first, and the world outlives it because members are destroyed in reverse.
struct StatsServicesTest : testing::Test
{
    ObjectFakes::World world;
    CCCreature creature{InvalidObjectId};
    CCCreatureStats& stats = *creature.GetStats();
};
}

// Raising the base from 10 to 15 leaves the current value at 4, so adding 2.5 gives 6.5.
TEST_F(StatsServicesTest, PropertyWrites)
{
    QmTest::CreaturePropertyFake& stock =
        QmTest::PlaceProperty(stats.GetProperties(), 8, CreaturePropertyKind::Depletable, 10.0f, 4.0f);
    EXPECT_TRUE(stats.SetPropertyBase(8, 15.0f, true));
    EXPECT_TRUE(stats.AddPropertyCurrent(8, 2.5f, true));
    EXPECT_EQ(stock.base, 15.0f);
    EXPECT_EQ(stock.current, 6.5f);
    EXPECT_TRUE(stats.IsDirty());
    // Cleared first, since the successful writes set it and would hide whether the refused ones
    // do.
    stats.SetDirty(false);
    EXPECT_FALSE(stats.SetPropertyBase(3, 1.0f, true));
    EXPECT_FALSE(stats.AddPropertyCurrent(3, 1.0f, true));
    EXPECT_FALSE(stats.IsDirty()) << "a missing property is left alone";
}
}
