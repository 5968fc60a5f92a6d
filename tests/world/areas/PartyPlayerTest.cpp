/*
 * Runs the local player against a player world: the player record written and read back, the codes
 * of a new game, a refused import, and creatures that leave the party when destroyed. SaveDocument
 * supplies the record, and the structs taken from it write into its document, which is then
 * serialized. Tests that need a hero call CreateParty before MakeHero, because they expect the new
 * creature to be taken up as that party's hero. The restore and the second import fail on a
 * missing template, and the tests check what was already read or has to stay unchanged at that
 * point.
 */
#include "PlayerWorldFixture.h"

#include "client/CCPlayer.h"
#include "client/GameModeData.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/areas/CCParty.h"
#include "world/areas/PlayerWorld.h"
#include "world/objects/CCCreature.h"

namespace
{
constexpr uint32_t PlayerRecordField = 16002;

class LocalPlayer : public PlayerWorldTest::GameLayerWithPlayerWorld
{
protected:
    // A hero in the player's party, made without a template.
    CCCreature* MakeHero()
    {
        // The last argument is 1 here and 0 for a companion. With 1 the creature is the player
        // object and the party's hero by the time this returns, without a SetHero call.
        CCCreature* hero = world.NewCreature(InvalidObjectId, 0, 1);
        hero->SetTemplateName(YDBase::YDString(u"hero_warrior"));
        world.FinishCreatureLoad(*hero, YDBase::YDString(u"hero_warrior"));
        return hero;
    }
};

// A save document with the player record at 16002.
struct SaveDocument
{
    SaveDocument()
    {
        // The struct definitions come first because their index becomes part of the root field's
        // type: index 5 would give StructFlag | 5. ApplySchema follows once the root is set.
        const int32_t record = CCCreature::DefineSaveStructs(document);
        GFF4StructDefinition root(YDBase::FourCC("SAVE"));
        root.AddField(PlayerRecordField, GFF4::StructFlag | static_cast<uint32_t>(record));
        document.SetRootStructDefinition(root);
        document.ApplySchema();
    }
    // The result refers to data inside document, so this object must outlive it.
    GFF4Struct Record() { return document.GetRootStruct().GetStruct(PlayerRecordField); }
    GFF4Document document;
};
}

TEST_F(LocalPlayer, PlayerRecordRoundTripsThroughAWrittenDocument)
{
    CCPlayer& player = *app->GetPlayer();
    player.CreateParty(InvalidObjectId);
    CCCreature* hero = MakeHero();
    ASSERT_EQ(player.GetPlayerObjectId(), hero->GetId());
    EXPECT_TRUE(hero->IsPlayerObject());
    player.SetMapZoom(2.5f);
    player.SetLegendVisible(true);

    SaveDocument save;
    GFF4Struct record = save.Record();
    // With true the creature struct is made in a record that has none yet; the read side below
    // passes false.
    GFF4Struct creature = CCPlayer::GetPlayerCreatureStruct(record, true);
    ASSERT_FALSE(creature.IsEmpty());
    player.SaveToDocument(record, creature);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(save.document.Serialize(bytes));
    GFF4Document reopened;
    ASSERT_TRUE(reopened.Load(bytes.data(), bytes.size()));
    const GFF4Struct loaded = reopened.GetRootStruct().GetStruct(PlayerRecordField);
    EXPECT_FLOAT_EQ(loaded.GetFloatField(CCPlayer::MapZoomField, 0.0f), 2.5f);
    EXPECT_EQ(loaded.GetByteField(CCPlayer::LegendVisibleField, 0), 1);
    // The fallback -1 differs from the expected 0, so a missing field would fail here.
    EXPECT_EQ(loaded.GetInt32Field(CCPlayer::TimePlayedField, -1), 0);
    const GFF4Struct loadedCreature = CCPlayer::GetPlayerCreatureStruct(loaded, false);
    EXPECT_EQ(loadedCreature.ReadStringField(3, YDBase::YDString()), YDBase::YDString(u"hero_warrior"));
    EXPECT_EQ(loadedCreature.GetInt32Field(23, -1), hero->GetId());

    // Restoring reads the map settings and the time played even when the template is missing,
    // and then fails as the loading mode's error 35 expects.
    player.SetMapZoom(1.0f);
    // Both settings now differ from the saved ones, so the checks after the restore pass only if
    // it read them from the record.
    player.SetLegendVisible(false);
    EXPECT_FALSE(player.RestorePlayer(1, &loaded, &loadedCreature));
    EXPECT_FLOAT_EQ(player.GetMapZoom(), 2.5f);
    EXPECT_TRUE(player.IsLegendVisible());
}

TEST_F(LocalPlayer, NewGameWithoutTheDefaultTemplateEndsWithError35)
{
    // The party step answers 1 and leaves a party behind, while the player step fails with 35.
    EXPECT_EQ(PlayerStart::CreateNewGameParty(nullptr), 1);
    EXPECT_NE(app->GetPlayerParty(), nullptr);
    EXPECT_EQ(PlayerStart::CreateNewGamePlayer(nullptr), 35);
    EXPECT_EQ(app->GetPlayer()->LoadCreatureFromTemplate(YDBase::YDString(u"default_player"), nullptr, nullptr, 0),
              CCPlayer::CreatureLoadError);
}

TEST_F(LocalPlayer, FailedImportKeepsTheHeroAndTheParty)
{
    CCPlayer& player = *app->GetPlayer();
    CCParty* party = player.CreateParty(InvalidObjectId);
    CCCreature* hero = MakeHero();
    const ObjectId heroId = hero->GetId();

    SaveDocument other;
    GFF4Struct record = other.Record();
    GFF4Struct creature = CCPlayer::GetPlayerCreatureStruct(record, true);
    // Field 3 is the template name, the same field the round trip reads back as hero_warrior.
    creature.SetStringField(3, YDBase::YDString(u"missing_template"));

    // No party struct: refused before anything changes.
    EXPECT_FALSE(player.ImportPlayerFromSave(creature, GFF4Struct(), false));
    // A creature that cannot be made: the new party is dropped and the old one stays.
    EXPECT_FALSE(player.ImportPlayerFromSave(creature, record, false));
    EXPECT_EQ(app->GetPlayerParty(), party);
    EXPECT_EQ(app->GetCreatureByObjectId(heroId), hero);
    EXPECT_EQ(player.GetPlayerObjectId(), heroId);
    EXPECT_EQ(party->GetFocusCreatureId(), heroId);
}

// A creature that is destroyed leaves every list of the party, and the hero's place falls free for
// the next hero; the creatures that stay keep theirs.
TEST_F(LocalPlayer, ADestroyedMemberLeavesTheParty)
{
    CCPlayer& player = *app->GetPlayer();
    CCParty* party = player.CreateParty(InvalidObjectId);
    CCCreature* hero = MakeHero();
    const ObjectId heroId = hero->GetId();
    CCCreature* companion = world.NewCreature(InvalidObjectId, 0, 0);
    // State 1 puts the companion both into the pool and among the active members, behind the hero.
    party->SetFollowerState(companion->GetId(), 1);
    const ObjectId companionId = companion->GetId();
    EXPECT_EQ(party->GetHeroId(), heroId);
    EXPECT_EQ(party->GetMemberIds(), (std::vector<ObjectId>{heroId, companionId}));
    EXPECT_TRUE(party->IsInPool(companionId));

    world.DeleteCreature(companion, true);
    EXPECT_EQ(party->GetMemberIds(), std::vector<ObjectId>{heroId});
    EXPECT_FALSE(party->IsInPool(companionId));
    EXPECT_EQ(party->GetFocusCreatureId(), heroId);

    // With the hero gone no member is left to take the focus, so it falls back to InvalidObjectId.
    world.DeleteCreature(hero, true);
    EXPECT_TRUE(party->GetMemberIds().empty());
    EXPECT_EQ(party->GetFocusCreatureId(), InvalidObjectId);
    EXPECT_EQ(party->GetFollowers().GetPoolSize(), 0);
    EXPECT_TRUE(party->GetFollowers().GetSelected().empty());
}
