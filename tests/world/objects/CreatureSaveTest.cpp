// A creature written into its three save struct types of real GFF V4.0 documents, serialised,
// read back and restored into a fresh creature; the party's follower records as the save sees
// them; what a non-combatant and a follower leave out; and what absent fields leave alone.
#include "CreatureEventFixture.h"

#include "client/CCPlayer.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "tests/support/CreatureSaveSample.h"
#include "tests/support/Gff32TestFiles.h"
#include "tests/support/ScriptFolder.h"
#include "ItemRulesFake.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/PartyTactics.h"
#include "world/items/CCItem.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace CreatureSaveTestLocal
{
namespace
{
using namespace CreatureWorld;

// These labels are root fields of the test document. The tests also use them to pick which block
// of expectations applies, so each label must stay tied to the same struct type.
constexpr uint32_t CreatureLabel = 1;
constexpr uint32_t FollowerLabel = 2;
constexpr uint32_t PlayerLabel = 3;
constexpr uint32_t PlayerCreatureField = 16208;

// The returned std::string owns its characters, so it can be compared or stored after the YDString
// is gone.
std::string Narrow(const YDBase::YDString& text)
{
    return text.ToNarrow().c_str();
}

// The player's party as the creature's save asks it: a follower list, a status table and the
// non-party followers; and what restoring hands back.
struct Party final : CreatureServices
{
    // Installing on construction and putting the previous services back on destruction keeps one
    // test's party from leaking into the next. The object registers its own address, so it must
    // stay where it was built.
    Party() { previous = Install(this); }
    ~Party() override { Install(previous); }

    bool HasPlayerParty() override { return exists; }
    bool IsPartyFollower(ObjectId id) override { return followers.count(id) != 0; }
    // Without an entry it returns false and leaves out untouched, so the caller has to supply its
    // own defaults. A follower can be listed without an entry, and the two are looked up
    // separately.
    bool GetFollowerStatus(ObjectId id, FollowerStatus& out) override
    {
        const auto found = status.find(id);
        if (found == status.end())
            return false;
        out = found->second;
        return true;
    }
    bool IsNonPartyFollower(ObjectId id) override { return nonParty.count(id) != 0; }
    // The three restore calls just record what they were given, keyed by creature id. A second
    // call for the same id overwrites the first, and nothing here clears the records, so a test
    // that reuses the party clears what it needs to.
    void RestoreFollowerState(ObjectId id, int32_t state) override { restoredStates[id] = state; }
    void RestoreFollowerValues(ObjectId id, const FollowerStatus& values) override { restoredValues[id] = values; }
    void RestoreNonPartyFollower(ObjectId id) override { restoredNonParty.insert(id); }

    CreatureServices* previous = nullptr;
    bool exists = true;
    std::set<ObjectId> followers;
    std::map<ObjectId, FollowerStatus> status;
    std::set<ObjectId> nonParty;
    std::map<ObjectId, int32_t> restoredStates;
    std::map<ObjectId, FollowerStatus> restoredValues;
    std::set<ObjectId> restoredNonParty;
};

// A save document with one struct of each creature type: "CRE1" and "CRL1" embedded in the root,
// and "CRP1" held by the player record "PLYR".
struct CreatureSaveDocument
{
    // Reload replaces the document, so a struct fetched with Get belongs to the document of that
    // moment and has to be fetched again afterwards.
    std::unique_ptr<GFF4Document> doc = std::make_unique<GFF4Document>();

    CreatureSaveDocument()
    {
        // The order matters: the three struct types are declared first because the root's fields
        // are built from their indices, and the schema is applied last, when the root definition
        // is in place.
        doc->SetFileType(YDBase::FourCC("SAVE"), YDBase::FourCC("V1.0"));
        const int32_t creature = CCCreature::GetCreatureStructType(*doc);
        const int32_t follower = CCCreature::GetFollowerStructType(*doc);
        const int32_t player = CCCreature::DeclarePlayerStruct(*doc);
        // A negative index would turn into a huge unsigned value in the field flags below, so it
        // is reported here. These are EXPECT checks because gtest's fatal assertions cannot be
        // used in a constructor.
        EXPECT_GE(creature, 0);
        EXPECT_GE(follower, 0);
        EXPECT_GE(player, 0);
        GFF4StructDefinition root;
        // A struct field's type is the struct flag combined with the index of the struct type it
        // holds, so index 2 gives StructFlag | 2.
        root.AddField(CreatureLabel, GFF4::StructFlag | static_cast<uint32_t>(creature));
        root.AddField(FollowerLabel, GFF4::StructFlag | static_cast<uint32_t>(follower));
        root.AddField(PlayerLabel, GFF4::StructFlag | static_cast<uint32_t>(player));
        EXPECT_GE(doc->SetRootStructDefinition(root), 0);
        EXPECT_TRUE(doc->ApplySchema());
    }

    // The creature's struct under the root label; the player's is made on first use.
    GFF4Struct Get(uint32_t label) const
    {
        // For the player label the root holds the player record, and the creature's struct sits
        // one level deeper. Passing true creates it when absent, so this const method can still
        // change the document that doc points to.
        const GFF4Struct inner = doc->GetRootStruct().GetStruct(label);
        return label == PlayerLabel ? CCPlayer::GetPlayerCreatureStruct(inner, true) : inner;
    }
    // Sends the document through bytes, so what is read afterwards comes from the serialised form
    // and not from values left in memory. A failed ASSERT leaves this function but not the calling
    // test, which carries on with whatever document is then held.
    void Reload()
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(doc->Serialize(bytes));
        doc = std::make_unique<GFF4Document>();
        ASSERT_TRUE(doc->Load(bytes.data(), bytes.size()));
    }
};

struct CreatureSave : testing::Test
{
    // Members are built in this order and destroyed in reverse. The party therefore gives back the
    // previous services while the world, the game and the systems still exist.
    ObjectFakes::World world;
    GameServices game;
    AppSystems systems;
    Party party;
    QmTest::ScriptFolder folder;
    ObjectFakes::TableRules rules;

    // The item templates of the sample's items, each with its own base item; potions stack to 10.
    CreatureSave()
    {
        // The first pair spells out the type, which lets the others be plain braces. The base item
        // numbers are the ones the item checks expect, such as 5 for the sword and 20 for the
        // plate.
        for (const auto& [name, baseItem] : {std::pair<const char*, uint32_t>{"sword", 5}, {"bow", 8}, {"plate", 20},
                                             {"potion", 9}, {"letter", 40}})
        {
            // The limit is looked up by base item: 9, the potion, gets 10 and the others get 1.
            // The round trip expects a stack of 7 potions, which needs a limit of at least 7.
            rules.ints[{ItemRules::BaseItemTable, static_cast<int32_t>(baseItem), BaseItemColumn::StackSize}] =
                baseItem == 9 ? 10 : 1;
            Gff32Test::Builder gff;
            gff.Word(0, "BaseItem", GFF32::TypeINT, baseItem);
            const std::vector<uint8_t> bytes = gff.Write("UTI ");
            // Building the string from a pair of iterators keeps the zero bytes of the binary
            // file, where a conversion from a C string would stop at the first one.
            folder.Add(std::string(name) + ".uti", std::string(bytes.begin(), bytes.end()));
        }
    }

    // A creature from a template that sets what only templates set.
    std::unique_ptr<CCCreature> FromTemplate(int32_t combatant = 0)
    {
        Gff32Test::Builder gff;
        gff.Word(0, "Importance", GFF32::TypeINT, 4);
        gff.Word(0, "TreasureCategory", GFF32::TypeINT, 9);
        // 0x1FF needs nine bits. The round trip expects 0xFF, which is what a byte holds whether
        // the value is cut to its low eight bits or capped at 255.
        gff.Word(0, "Trackable", GFF32::TypeINT, 0x1FF);
        gff.Word(0, "NoPermDeath", GFF32::TypeBYTE, 1);
        gff.Word(0, "IsSelectable", GFF32::TypeBYTE, 0);
        gff.Word(0, "Combatant", GFF32::TypeINT, static_cast<uint32_t>(combatant));
        gff.ResRef(0, "SoundSet", "guard_m.ssf");
        const std::vector<uint8_t> bytes = gff.Write("UTC ");
        // One name per content: the resource manager keeps what it read once.
        const std::string name = "guard" + std::to_string(combatant);
        // The file has to be in the folder before LoadTemplate asks for it by name below.
        folder.Add(name + ".utc", std::string(bytes.begin(), bytes.end()));
        YDBase::YDString wide;
        wide.AssignNarrow(name.c_str());
        auto creature = MakeCreature(nullptr);
        // EXPECT is used because this function returns a value, and a fatal gtest assertion works
        // only in functions returning void.
        EXPECT_EQ(creature->LoadTemplate(wide, false, nullptr), 1);
        return creature;
    }
};

// Copies the ids in their stored order, so the comparison also catches headers that come back
// rearranged.
std::vector<int32_t> Headers(SmartData::ShortArrayAttribute& headers)
{
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < headers.Value().Size(); ++i)
        ids.push_back(headers.Value()[i].Value());
    return ids;
}

// An item as the checks see it: template, base item, stack and possessor.
struct ItemView
{
    std::string templateName;
    int32_t baseItem = 0;
    int32_t stack = 0;
    ObjectId possessor = InvalidObjectId;
    // Compares all four members, so a wrong possessor fails a check just as a wrong template does.
    bool operator==(const ItemView&) const = default;
};

ItemView View(const CCItem* item)
{
    // An empty slot gives a default view with no template and an invalid possessor. A missing item
    // then shows up as a failed comparison instead of a null dereference.
    if (!item)
        return {};
    return {Narrow(item->GetTemplateName()), item->GetBaseItem(), item->GetStackSize(), item->GetPossessorId()};
}

// A tactic entry: enabled, target type, target, condition, condition object, command, parameter,
// item tag and template.
using TacticRow = std::tuple<bool, int32_t, ObjectId, int32_t, ObjectId, int32_t, int32_t, std::string, std::string>;

// Flattens the entries in list order into tuples, so one comparison covers each entry's values,
// the number of entries and their sequence.
std::vector<TacticRow> Entries(PartyTactics& tactics)
{
    std::vector<TacticRow> rows;
    for (const PartyTacticEntry* e : tactics.GetTacticsList())
        rows.emplace_back(e->IsEnabled(), e->GetTargetType(), e->GetTargetId(), e->GetCondition(), e->GetConditionId(),
                          e->GetCommand(), e->GetCommandParameter(), Narrow(e->GetItemTag()),
                          Narrow(e->GetItemTemplate()));
    return rows;
}

std::vector<std::pair<uint32_t, uint32_t>> Ranks(const CCCreature& creature)
{
    std::vector<std::pair<uint32_t, uint32_t>> ranks;
    for (int32_t i = 0; i < creature.GetClassRanks().Size(); ++i)
        ranks.emplace_back(creature.GetClassRanks()[i]->GetClassId(), creature.GetClassRanks()[i]->GetRank());
    return ranks;
}
}

TEST_F(CreatureSave, EachStructTypeGivesBackTheFieldsItDeclares)
{
    for (const uint32_t label : {CreatureLabel, FollowerLabel, PlayerLabel})
    {
        SCOPED_TRACE(label);
        // The template supplies values such as importance 4 and treasure category 9, and the
        // sample fills in the rest.
        auto saved = FromTemplate();
        CreatureSaveSample::Fill(*saved);
        CreatureSaveDocument save;
        GFF4Struct data = save.Get(label);
        ASSERT_FALSE(data.IsEmpty());
        saved->SaveToGff(data);
        // Taken before the creature is destroyed, because the check after loading compares the
        // restored sword's id with it.
        const ObjectId swordId = saved->GetEquipment()->GetItemInSlot(Equipment::MainHand, 0)->GetId();
        // The items go with their creature, as they do when a game is left for a saved one.
        saved.reset();
        save.Reload();
        // Fetched from the reloaded document. For the player label a struct lost in the round trip
        // would be created empty here, and the value checks below would then fail.
        const GFF4Struct reloaded = save.Get(label);
        const auto declared = [&](uint32_t field) { return reloaded.HasField(field); };

        // Never loaded from anything, it supplies the default values expected for blocks that the
        // current struct type does not declare.
        CCCreature fresh(InvalidObjectId);
        // Made without the guard template, so importance, treasure category and the like can come
        // only from the save and not from a template that happens to agree.
        auto loaded = MakeCreature(nullptr);
        ASSERT_EQ(loaded->LoadFromSaveGff(reloaded), 1);

        // Declared by every type.
        EXPECT_EQ(loaded->GetPositionValue(), Math::Vector3f(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(loaded->GetImportance(), 4);
        EXPECT_EQ(loaded->GetGroupId(), 5);
        EXPECT_EQ(loaded->GetTeamId(), 6);
        EXPECT_EQ(loaded->GetStealthMode(), 1);
        EXPECT_TRUE(loaded->IsPlotGiver());
        EXPECT_TRUE(loaded->IsGhost());
        EXPECT_TRUE(loaded->IsStatue());
        EXPECT_EQ(loaded->GetTrackable(), 0xFF);
        EXPECT_EQ(loaded->GetRacialType(), 3);
        EXPECT_FALSE(loaded->IsSelectable());
        EXPECT_FALSE(loaded->IsControllable());
        EXPECT_EQ(Ranks(*loaded), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 3}, {4, 2}}));
        EXPECT_EQ(loaded->GetInventory()->GetMoney().GetTotal(), 250);

        // The items, each made again from its template, in its slot and weapon set.
        const ObjectId self = loaded->GetId();
        const Equipment& equipment = *loaded->GetEquipment();
        EXPECT_EQ(equipment.GetActiveWeaponSet(), 1);
        EXPECT_EQ(View(equipment.GetItemInSlot(Equipment::MainHand, 0)), (ItemView{"sword", 5, 1, self}));
        // The item is rebuilt from its template but keeps the id it was saved under, so ids stored
        // elsewhere still find it.
        EXPECT_EQ(equipment.GetItemInSlot(Equipment::MainHand, 0)->GetId(), swordId);
        EXPECT_EQ(View(equipment.GetItemInSlot(Equipment::MainHand, 1)), (ItemView{"bow", 8, 1, self}));
        EXPECT_EQ(View(equipment.GetItemInSlot(Equipment::BodyArmour)), (ItemView{"plate", 20, 1, self}));
        EXPECT_TRUE(equipment.GetItemInSlot(Equipment::BodyArmour)->IsIrremovable());
        EXPECT_EQ(equipment.GetItemInSlot(Equipment::BodyArmour)->GetMaterial(), 7);
        // Sword, bow and plate. The count catches an item that was restored twice or into an
        // additional slot.
        EXPECT_EQ(equipment.GetItems().size(), 3u);
        Inventory& inventory = *loaded->GetInventory();
        // Plot items are counted apart: the potion is the one ordinary item, and the letter is
        // found through GetPlotItems.
        ASSERT_EQ(inventory.GetItemCount(), 1);
        const CCItem& potion = *inventory.FindItemByIndex(0);
        EXPECT_EQ(View(&potion), (ItemView{"potion", 9, 7, self}));
        EXPECT_EQ(Narrow(potion.GetTag()), "potion_heal");
        EXPECT_TRUE(potion.IsDroppable());
        ASSERT_EQ(potion.GetProperties().size(), 1u);
        EXPECT_EQ(potion.GetProperties()[0].power, 3);
        EXPECT_EQ(potion.GetCost(), 40);
        ASSERT_EQ(inventory.GetPlotItems().GetItemCount(), 1);
        EXPECT_EQ(View(inventory.GetPlotItems().FindItemByIndex(0)), (ItemView{"letter", 40, 1, self}));
        EXPECT_TRUE(inventory.GetPlotItems().FindItemByIndex(0)->IsPlot());
        EXPECT_EQ(inventory.GetKnownRecipes(), YDBase::YDDynArray<int32_t>{31});
        EXPECT_EQ(loaded->GetLootContainerId(), ObjectId(77));
        EXPECT_EQ(loaded->GetTreasureCategory(), 9);
        EXPECT_FLOAT_EQ(loaded->GetHeartbeatInterval(), 6.0f);

        // The creature block of "CRE1".
        const bool creatureBlock = label == CreatureLabel;
        // Field 16320 belongs to "CRE1" and "CRL1" but not to "CRP1", while 16477 is in "CRE1"
        // alone. The appearance checks further down follow the first pattern, the leash and pool
        // checks the second.
        EXPECT_EQ(declared(16320), label != PlayerLabel);
        EXPECT_EQ(declared(16477), creatureBlock);
        EXPECT_EQ(loaded->GetLeashPoint(), creatureBlock ? Math::Vector3f(7.0f, 8.0f, 9.0f) : fresh.GetLeashPoint());
        EXPECT_EQ(loaded->GetLeashRadius(), creatureBlock ? 12.0f : fresh.GetLeashRadius());
        EXPECT_EQ(Narrow(loaded->GetPoolName()), creatureBlock ? "pool_3" : "");
        // The creature must have its pool entry back and must not be marked as waiting. Either one
        // failing makes the left side false.
        EXPECT_EQ(loaded->HasPoolEntry() && !loaded->IsPoolWaiting(), creatureBlock);
        EXPECT_EQ(loaded->IsNoPermDeath(), creatureBlock);
        EXPECT_EQ(loaded->GetDeathTimer(), creatureBlock ? 4500 : 0);
        EXPECT_EQ(loaded->GetAppearance()->GetAppearanceType(), label != PlayerLabel ? 12 : 0);
        EXPECT_EQ(loaded->GetAppearance()->GetGender(), label != PlayerLabel ? 2 : 0);

        // The party block of "CRL1" and "CRP1".
        const bool partyBlock = label != CreatureLabel;
        EXPECT_EQ(declared(16203), partyBlock);
        // A creature read from "CRE1" has no tactics object at all. The assertion stops a mismatch
        // here, and the null test below then skips the details for that type.
        ASSERT_EQ(loaded->GetTactics() != nullptr, partyBlock);
        if (PartyTactics* tactics = loaded->GetTactics())
        {
            EXPECT_TRUE(tactics->IsEnabled());
            // The second row is a disabled entry with nothing set. It must come back too, since
            // dropping it would shorten the list and shift whatever follows.
            EXPECT_EQ(Entries(*tactics),
                      (std::vector<TacticRow>{{true, 3, 0x20, 300, 0x21, 7, 77, "potion_heal", "potion"},
                                              {false, 0, 0u, 0, 0u, 0, 0, "", ""}}));
            ASSERT_EQ(tactics->GetNumCustomSlots(), 3);
            ASSERT_EQ(tactics->GetCustomPreset(1).Size(), 2);
            EXPECT_EQ(tactics->GetCustomPreset(1)[0]->GetCommand(), 4);
            EXPECT_EQ(tactics->GetPresetIds(), (std::vector<int32_t>{5, 9}));
            // The active preset is held as an id, not as a position: 9 is the second of the preset
            // ids 5 and 9.
            EXPECT_EQ(tactics->GetActivePresetId(), 9);
        }
        EXPECT_EQ(Headers(loaded->GetMinimizedSkillHeaders()), partyBlock ? std::vector<int32_t>{11} : std::vector<int32_t>{});
        EXPECT_EQ(Headers(loaded->GetMinimizedTalentHeaders()),
                  partyBlock ? std::vector<int32_t>({21, 22}) : std::vector<int32_t>{});

        // The player block of "CRP1".
        const bool playerBlock = label == PlayerLabel;
        // The template names "guard_m.ssf" and the name comes back without its extension. The
        // current sound set is saved separately and may differ, as "guard_hoarse" does here.
        EXPECT_EQ(Narrow(loaded->GetSoundSetName()), playerBlock ? "guard_m" : "");
        EXPECT_EQ(Narrow(loaded->GetCurrentSoundSetName()), playerBlock ? "guard_hoarse" : "");
        const PortraitProperties& portrait = *loaded->GetPortraitProperties();
        const PortraitProperties& defaults = *fresh.GetPortraitProperties();
        // Each index has its own value, 1.5 plus the index, so index 2 must give 3.5. Two framing
        // values swapped in the save would be noticed.
        for (int32_t i = 0; i < PortraitProperties::FramingValueCount; ++i)
            EXPECT_EQ(portrait.GetFramingValue(i), playerBlock ? 1.5f + float(i) : defaults.GetFramingValue(i));
        EXPECT_EQ(portrait.GetTint(), playerBlock ? 0.25f : defaults.GetTint());
        EXPECT_EQ(portrait.GetPoseValue(), playerBlock ? 0.75f : defaults.GetPoseValue());

        // The stats' struct carries the ability set in every type.
        const AbilitySet& abilities = loaded->GetStats()->GetAbilitySet();
        // The count is asserted first because at() throws when the slot is missing.
        ASSERT_EQ(abilities.GetSlotSet(0).count(7), 1u);
        EXPECT_EQ(abilities.GetSlotSet(0).at(7)->abilityId, 300u);
    }
}

TEST_F(CreatureSave, ANonCombatantWritesNoStatsAndDropsAStaleStatsStruct)
{
    auto saved = FromTemplate(1);
    saved->GetStats()->GetAbilitySet().SetEntry(3, 300, YDBase::YDString(), YDBase::YDString());
    CreatureSaveDocument save;
    GFF4Struct data = save.Get(CreatureLabel);
    // Creates the stats struct before saving, as if the struct had been written earlier, so that
    // leaving the stats unwritten would not be enough to pass.
    ASSERT_FALSE(data.GetOrCreateStruct(16209, true).IsEmpty());
    saved->SaveToGff(data);
    // Passing false looks the struct up without creating it, otherwise the check itself would
    // bring it back.
    EXPECT_TRUE(data.GetOrCreateStruct(16209, false).IsEmpty());

    // A combatant's stats are written; a non-combatant reading them keeps its template's.
    auto combatant = FromTemplate(0);
    combatant->GetStats()->GetAbilitySet().SetEntry(3, 300, YDBase::YDString(), YDBase::YDString());
    // Saving into the same struct puts the stats back, so the reader below is offered an ability
    // in slot 3 that it has to ignore.
    combatant->SaveToGff(data);
    save.Reload();
    auto reader = FromTemplate(1);
    reader->LoadFromSaveGff(save.Get(CreatureLabel));
    // The guard template sets no abilities, so an empty slot set shows that entry 300 was not
    // taken over.
    EXPECT_TRUE(reader->GetStats()->GetAbilitySet().GetSlotSet(0).empty());
}

TEST_F(CreatureSave, FollowerFieldsComeFromThePartyAndDefaultWithoutOne)
{
    struct Case
    {
        bool party;
        bool follower;
        bool entry;
        bool nonParty;
        int32_t state;
        int32_t subState;
        uint8_t locked;
        uint8_t followLeader;
        // -1 means that the money field is expected to be unset, which also stands for an item
        // list with nothing in it.
        int32_t money;
    };
    // An entry of state 2, sub-state 5, locked, not following the leader.
    const Case cases[] = {
        {false, true, true, true, 0, 0, 0, 1, 250},  // no party: defaults, and the inventory is written
        {true, true, true, false, 2, 5, 1, 0, -1},   // a follower: its entry, and no inventory
        {true, false, true, true, 0, 5, 1, 0, 250},  // not in the follower list: no state
        {true, true, false, false, 0, 0, 0, 1, 250}, // listed without an entry
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.party << c.follower << c.entry << c.nonParty);
        auto saved = FromTemplate();
        saved->GetInventory()->GetMoney().Set(250);
        saved->GetInventory()->AddItem(CreatureSaveSample::MakeItem(u"potion"));
        // The party outlives each creature, so its lists are rebuilt per case. Otherwise an
        // earlier case's id could answer for this one.
        party.exists = c.party;
        party.followers.clear();
        party.status.clear();
        party.nonParty.clear();
        if (c.follower)
            party.followers.insert(saved->GetId());
        if (c.entry)
            party.status[saved->GetId()] = FollowerStatus{2, 5, 1, 0};
        if (c.nonParty)
            party.nonParty.insert(saved->GetId());

        CreatureSaveDocument save;
        GFF4Struct data = save.Get(FollowerLabel);
        saved->SaveToGff(data);
        // The fallbacks -1 and 9 are values that no case expects, so a field the save failed to
        // write cannot pass as a written default.
        EXPECT_EQ(data.GetInt8Field(16203, -1), c.state);
        EXPECT_EQ(data.GetInt32Field(16280, -1), c.subState);
        EXPECT_EQ(data.GetByteField(16281, 9), c.locked);
        EXPECT_EQ(data.GetByteField(16282, 9), c.followLeader);
        EXPECT_EQ(data.GetInt8Field(16279, -1), c.party && c.nonParty ? 1 : 0);
        // Tells an unset field from a stored amount: a follower's money is left out altogether,
        // not written as 0. In the other cases the 250 set above must be there.
        EXPECT_EQ(data.IsFieldUnset(16212) ? -1 : data.GetInt32Field(16212, 0), c.money);
        // The single potion is the one element expected, and a follower's list stays empty.
        EXPECT_EQ(data.GetList(16210).GetCount(), c.money < 0 ? 0u : 1u);
    }
}

TEST_F(CreatureSave, RestoringHandsTheFollowerRecordsToTheParty)
{
    struct Case
    {
        int8_t state;
        bool active;
    };
    // States 1 and 7 make the creature active, state 2 leaves it inactive, and state 0 is not
    // passed on to the party at all.
    for (const Case c : {Case{1, true}, Case{7, true}, Case{2, false}, Case{0, false}})
    {
        SCOPED_TRACE(int(c.state));
        CreatureSaveDocument save;
        GFF4Struct data = save.Get(PlayerLabel);
        // The saved active flag is 0 and the creature also starts inactive below, so becoming
        // active can come only from the follower state.
        data.SetByteField(CCObject::ActiveField, 0);
        data.SetInt8Field(16203, c.state);
        data.SetInt8Field(16279, 1);
        data.SetInt32Field(16280, 4);
        data.SetByteField(16281, 1);
        auto loaded = MakeCreature(nullptr);
        loaded->SetActive(false);
        party.restoredStates.clear();
        ASSERT_EQ(loaded->LoadFromSaveGff(data), 1);
        EXPECT_EQ(loaded->IsActive(), c.active);
        // The count is checked before the map is indexed, because operator[] would insert the
        // missing id.
        EXPECT_EQ(party.restoredStates.count(loaded->GetId()), c.state != 0 ? 1u : 0u);
        if (c.state != 0)
        {
            EXPECT_EQ(party.restoredStates[loaded->GetId()], c.state);
        }
        EXPECT_EQ(party.restoredNonParty.count(loaded->GetId()), 1u);
        // 16282 was never written: the follower follows its leader.
        const FollowerStatus& values = party.restoredValues[loaded->GetId()];
        EXPECT_EQ(values.subState, 4);
        EXPECT_EQ(values.locked, 1);
        EXPECT_EQ(values.followPartyLeader, 1);
    }
}

// A follower's belongings are the party's backpack, which the party saves: the follower's own
// struct holds none, and loading it leaves the backpack the creature carries as it is. A creature
// on its own gets its saved backpack back.
TEST_F(CreatureSave, AFollowersLoadLeavesTheBackpackItCarriesAndOneOnItsOwnGetsItsOwnBack)
{
    // A fatal assertion in this lambda ends the lambda, not the test. The item is moved into the
    // inventory, which has to report success.
    const auto addItem = [](CCCreature& creature, const char16_t* templateName) {
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        ASSERT_TRUE(item->Load(ResRef(templateName), false, YDBase::YDString()));
        ASSERT_TRUE(creature.GetInventory()->AddItem(std::move(item)).Succeeded());
    };
    for (const bool follower : {true, false})
    {
        SCOPED_TRACE(follower);
        auto saved = FromTemplate();
        addItem(*saved, u"letter");
        party.followers.clear();
        if (follower)
            party.followers.insert(saved->GetId());
        // The entry's state agrees with the list: 1 for the follower, 0 for the creature on its
        // own.
        party.status[saved->GetId()] = FollowerStatus{follower ? 1 : 0, 0, 0, 0};
        CreatureSaveDocument save;
        GFF4Struct data = save.Get(PlayerLabel);
        saved->SaveToGff(data);
        saved.reset();
        save.Reload();

        auto loaded = MakeCreature(nullptr);
        // The loaded creature already carries a potion while the saved one had a letter, so the
        // single item left at the end tells which backpack won.
        addItem(*loaded, u"potion");
        ASSERT_EQ(loaded->LoadFromSaveGff(save.Get(PlayerLabel)), 1);
        std::vector<CCItem*> items;
        loaded->GetInventory()->CollectItems(items);
        // Exactly one item: a saved backpack replaces what was carried. Adding the letter to the
        // potion would give two.
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(Narrow(items[0]->GetTemplateName()), follower ? "potion" : "letter");
    }
}

TEST_F(CreatureSave, EmptyStructsListsAndUnsetFields)
{
    // An empty handle: nothing written, nothing read.
    auto creature = FromTemplate();
    // A default handle refers to no struct. Saving to it must do no harm, and loading from it
    // reports 0 where a normal load reports 1.
    GFF4Struct none;
    creature->SaveToGff(none);
    EXPECT_EQ(creature->LoadFromSaveGff(none), 0);

    // No class ranks and no pool: an empty list and an empty pool name.
    CreatureSaveDocument save;
    GFF4Struct data = save.Get(CreatureLabel);
    creature->SaveToGff(data);
    EXPECT_EQ(data.GetList(16464).GetCount(), 0u);
    // The fallbacks "x" and 9 show that the empty name and the 0 were really written, as an unset
    // field would return the fallback.
    EXPECT_EQ(Narrow(data.ReadStringField(16478, YDBase::YDString(u"x"))), "");
    EXPECT_EQ(data.GetByteField(16479, 9), 0);

    // Fields that were never written leave the template's values.
    CreatureSaveDocument blank;
    // The template and the leash set here provide values that differ from an empty read. A load
    // that took unset fields as zero would wipe importance 4 and radius 3.
    auto loaded = FromTemplate();
    loaded->SetLeash({1.0f, 1.0f, 1.0f}, 3.0f);
    ASSERT_EQ(loaded->LoadFromSaveGff(blank.Get(CreatureLabel)), 1);
    EXPECT_EQ(loaded->GetImportance(), 4);
    EXPECT_EQ(loaded->GetLeashPoint(), Math::Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(loaded->GetLeashRadius(), 3.0f);
    EXPECT_TRUE(loaded->IsNoPermDeath());
    EXPECT_FALSE(loaded->HasPoolEntry());
}

TEST_F(CreatureSave, AFadingCorpseContinuesFromItsSavedTimer)
{
    auto corpse = MakeCreature(nullptr);
    Health dead(*corpse, 0.0f);
    GiveDecayingDeathPose(*corpse);
    // One step carries the corpse into its fade: 0.75 at 58500 here and 0.7 at 58600 after
    // loading. That is 0.05 per 100, so on a straight line the fade would run from 58000 to 60000.
    corpse->CorpseStep(58500);
    EXPECT_FLOAT_EQ(corpse->GetOpacity(), 0.75f);
    CreatureSaveDocument save;
    GFF4Struct data = save.Get(CreatureLabel);
    corpse->SaveToGff(data);
    save.Reload();

    auto loaded = MakeCreature(nullptr);
    Health loadedDead(*loaded, 0.0f);
    ASSERT_EQ(loaded->LoadFromSaveGff(save.Get(CreatureLabel)), 1);
    EXPECT_EQ(loaded->GetDeathTimer(), 58500);
    ASSERT_EQ(loaded->GetEffectList()->Count(), 1) << "the death comes back with the creature's effects";
    // A timer that restarted on loading would stand at 100 after this step instead of 58600.
    loaded->CorpseStep(100);
    EXPECT_EQ(loaded->GetDeathTimer(), 58600);
    EXPECT_FLOAT_EQ(loaded->GetOpacity(), 0.7f);
}

TEST_F(CreatureSave, ALoadedDeathPoseKillsALivingCreatureAndNoOtherEffectDoes)
{
    struct Case
    {
        int32_t type;
        int32_t duration;
        int32_t healthAfter;
    };
    // A lasting screen shake (effect type 6) is no death.
    for (const Case c : {Case{7, EffectsManager::DurationProtected, 0}, Case{6, EffectsManager::DurationPermanent, 30}})
    {
        auto saved = MakeCreature(nullptr);
        Health living(*saved);
        auto effect = std::make_unique<CGameEffect>(c.type);
        effect->SetDurationType(c.duration);
        saved->GetEffectList()->Add(std::move(effect));
        CreatureSaveDocument save;
        GFF4Struct data = save.Get(CreatureLabel);
        saved->SaveToGff(data);
        save.Reload();

        auto loaded = MakeCreature(nullptr);
        // The loaded creature is alive before the load, so a health of 0 afterwards can come only
        // from the restored effect.
        Health loadedHealth(*loaded);
        ASSERT_EQ(loaded->LoadFromSaveGff(save.Get(CreatureLabel)), 1);
        EXPECT_EQ(loaded->GetCurrentHealth(), c.healthAfter) << "effect type " << c.type;
    }
}

TEST_F(CreatureSave, AStructOfAnotherTypeIsRefused)
{
    CreatureSaveDocument save;
    auto loaded = FromTemplate();
    // The leash is a marker: if the refused struct had been read even in part, the radius of 3
    // could have changed.
    loaded->SetLeash({1.0f, 1.0f, 1.0f}, 3.0f);
    EXPECT_EQ(loaded->LoadFromSaveGff(save.doc->GetRootStruct()), 0) << "the document's root";
    EXPECT_EQ(loaded->GetLeashRadius(), 3.0f) << "nothing was read";
    // The same creature then accepts all three creature types one after another, so the refusal
    // depends on the struct's type and leaves the creature loadable.
    for (const uint32_t label : {CreatureLabel, FollowerLabel, PlayerLabel})
        EXPECT_EQ(loaded->LoadFromSaveGff(save.Get(label)), 1) << label;
}

TEST_F(CreatureSave, EquippedItemsWhosePlaceIsDamagedGoToTheBackpack)
{
    struct Case
    {
        // Slot and weapon set are saved as the first two components of the item's position, hence
        // floats. Converting NaN or 4e30 to an integer is undefined in C++, so the range has to be
        // checked before the conversion.
        float slot;
        float set;
        int32_t expectedSlot; // -1: the plate is carried in the backpack
    };
    const Case cases[] = {
        {5.0f, 0.0f, 5},           // another slot: the saved place decides
        {20.0f, 0.0f, -1},         // past the last slot
        {25.0f, 0.0f, -1},
        {3.0f, 1.0f, -1},          // a stored weapon set has three slots
        {-1.0f, 0.0f, -1},         // below the first
        {0.0f, 0.0f, -1},          // taken by the sword
        {std::nanf(""), 0.0f, -1}, // no number
        {4e30f, 0.0f, -1},         // beyond any integer
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slot);
        auto saved = FromTemplate();
        saved->GetEquipment()->PutItem(CreatureSaveSample::MakeItem(u"sword"), Equipment::MainHand, 0);
        // The plate is worn outside the weapon sets, which is what the set of -1 stands for here.
        saved->GetEquipment()->PutItem(CreatureSaveSample::MakeItem(u"plate"), Equipment::BodyArmour, -1);
        CreatureSaveDocument save;
        GFF4Struct data = save.Get(CreatureLabel);
        saved->SaveToGff(data);
        saved.reset();
        const GFF4List items = data.GetList(16219);
        ASSERT_EQ(items.GetCount(), 2u);
        for (uint32_t i = 0; i < items.GetCount(); ++i)
        {
            GFF4Struct element = items.GetStructElement(i);
            // Finds the plate by its template, so the test does not depend on the order in which
            // equipment is written. The sword's place stays intact and keeps its slot occupied.
            if (Narrow(element.ReadStringField(CCObject::TemplateField, YDBase::YDString())) == "plate")
                element.SetVector3Field(CCObject::PositionField, {c.slot, c.set, 0.0f});
        }
        save.Reload();

        auto loaded = MakeCreature(nullptr);
        ASSERT_EQ(loaded->LoadFromSaveGff(save.Get(CreatureLabel)), 1);
        const Equipment& equipment = *loaded->GetEquipment();
        EXPECT_EQ(View(equipment.GetItemInSlot(Equipment::MainHand, 0)).templateName, "sword");
        // The sword must stay equipped in every case. The plate adds a second item only when its
        // saved place can be used.
        EXPECT_EQ(equipment.GetItems().size(), c.expectedSlot < 0 ? 1u : 2u);
        if (c.expectedSlot >= 0)
        {
            EXPECT_EQ(View(equipment.GetItemInSlot(c.expectedSlot)).templateName, "plate");
        }
        else
        {
            // Asserted before indexing. A plate that cannot be equipped must turn up here exactly
            // once and must not be lost.
            ASSERT_EQ(loaded->GetInventory()->GetItems().size(), 1u);
            EXPECT_EQ(View(loaded->GetInventory()->GetItems()[0]).templateName, "plate");
        }
    }
}
}
