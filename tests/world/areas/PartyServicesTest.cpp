#include "PlayerWorldFixture.h"

#include "client/CCPlayer.h"
#include "world/areas/CCParty.h"
#include "world/areas/PartyServices.h"
#include "world/areas/PlayerWorld.h"
#include "world/objects/CCCreature.h"

namespace
{
using PartyServicesDefaults = PlayerWorldTest::GameLayerWithPlayerWorld;

// Without services of their own the commands find the local player's party through the game
// layer, and the followers are ordered by the creatures' own CharType.
TEST_F(PartyServicesDefaults, FindThePlayersPartyAndOrderByCharType)
{
    PartyServices& services = PartyServices::Get();
    EXPECT_EQ(services.GetPlayerParty(), nullptr);
    CCParty* party = app->GetPlayer()->CreateParty(InvalidObjectId);
    ASSERT_EQ(services.GetPlayerParty(), &party->GetFollowers());

    CCCreature* companion = world.NewCreature(InvalidObjectId, 0, 0);
    companion->SetCharType(2);
    CCCreature* hero = world.NewCreature(InvalidObjectId, 0, 0);
    hero->SetCharType(1);
    PartyFollowers& followers = party->GetFollowers();
    followers.SetFollowerState(companion->GetId(), 1);
    followers.SetFollowerState(hero->GetId(), 1);
    EXPECT_EQ(followers.GetActiveParty(), (std::vector<ObjectId>{hero->GetId(), companion->GetId()}));
    EXPECT_EQ(services.GetCharType(hero->GetId()), 1);
    EXPECT_EQ(services.GetCharType(InvalidObjectId), 0);
    EXPECT_TRUE(services.IsDead(InvalidObjectId));

    world.DeleteCreature(hero, true);
    world.DeleteCreature(companion, true);
}
}
