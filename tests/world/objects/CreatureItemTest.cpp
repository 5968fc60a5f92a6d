// A creature's items: the item messages sent through the message system, equipping and the weapon
// sets, default and used-up ammunition, the weapon queries and styles, material progression, the
// equipment layout, the item checks, and the items that go with a destroyed creature.
#include "ItemContainerFake.h"
#include "ItemRulesFake.h"
#include "ObjectTransformFakes.h"
#include "tests/support/CreaturePropertyFake.h"

#include "base/hash/Crc32.h"
#include "messages/core/MessageManager.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCItem.h"
#include "world/items/ItemInterfaceServices.h"
#include "world/items/ItemRules.h"
#include "world/items/ItemTransferFlags.h"
#include "world/objects/Ability.h"
#include "world/objects/AbilityInstance.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureServices.h"
#include "world/objects/creature/CreatureStatsServices.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace CreatureItemTestLocal
{
namespace
{
using ObjectFakes::Cell;
using ObjectFakes::TableRules;

// Installs itself for its lifetime and keeps what Install returned, so nested instances must be
// destroyed in reverse order to restore the right one. Tests compare the whole log, so one extra
// or reordered call fails them.
struct RecordingInterface final : ItemInterfaceServices
{
    RecordingInterface() { previous = Install(this); }
    ~RecordingInterface() override { Install(previous); }

    static std::string Narrow(const YDBase::YDString& text) { return ObjectFakes::Narrow(text); }
    void PlaySound(const YDBase::YDString& name, int32_t type) override
    {
        log.push_back("sound " + Narrow(name) + " " + std::to_string(type));
    }
    void InvokeCallback(const YDBase::YDString& movie, const YDBase::YDString& function,
                        const YDBase::YDString& argument) override
    {
        log.push_back("callback " + Narrow(movie) + " " + Narrow(function) + " '" + Narrow(argument) + "'");
    }
    void CreateFloaty(ObjectId, const YDBase::YDString& text, int32_t type, int32_t, float) override
    {
        log.push_back("floaty " + Narrow(text) + " " + std::to_string(type));
    }
    // An option is on when its name is a key at all; the stored bool is not read. Storing false
    // would still switch it on, so a test turns an option off by clearing the map.
    bool IsOptionOn(const YDBase::YDString& name) override { return options.count(Narrow(name)) != 0; }
    bool IsFollower(ObjectId) override { return follower; }
    // Writes the holder's object id, which lets a test tell the creature's own effects from those
    // of an equipped item and check their order.
    void SetHeldEffects(SEffectsHolder& holder, bool on) override
    {
        log.push_back(std::string(on ? "reapply " : "withdraw ") + std::to_string(holder.GetEffectsObjectId()));
    }
    int32_t GetAreaLevel(ObjectId) override { return areaLevel; }

    std::vector<std::string> log;
    std::map<std::string, bool> options;
    bool follower = false;
    int32_t areaLevel = 0;
    ItemInterfaceServices* previous = nullptr;
};

struct Party final : CreatureServices
{
    Party() { previous = Install(this); }
    ~Party() override { Install(previous); }
    bool HasPlayerParty() override
    {
        // Asked whenever an item reaches or leaves the creature: the word shows why it moves.
        flagsSeen |= ItemTransferFlags::Get();
        return exists;
    }
    // Membership needs both fields: setting member without exists still answers no. The default
    // InvalidObjectId leaves a creature with a real id outside the party.
    bool IsInPlayerParty(ObjectId id) override { return exists && id == member; }
    void RemoveFromParty(ObjectId) override {}
    void RemoveFromAILevels(AI::IAIObject&) override {}

    bool exists = false;
    ObjectId member = InvalidObjectId;
    // Bits are only ever added here, so a test must set this to 0 just before the action it wants
    // to observe, or flags from earlier moves would still show.
    uint32_t flagsSeen = 0;
    CreatureServices* previous = nullptr;
};

// Asks the registry by id, so a test can check an item that may already be destroyed without
// touching its pointer. Lookup must return 0 and also give an object.
bool IsRegistered(ObjectId id)
{
    CGameObject* object = nullptr;
    return ObjectRegistry::Lookup(id, object) == 0 && object != nullptr;
}

// Member order matters: C++ destroys members in reverse, so the creature and its items go first,
// while the world, the rules and both installed services still exist. Keep the creature last.
struct CreatureItems : testing::Test
{
    ObjectFakes::World world;
    TableRules rules;
    RecordingInterface gui;
    Party party;
    CCCreature creature{InvalidObjectId};

    // The equipment lets an item only into the slots its base item fits; unless a test says
    // otherwise, every slot.
    CreatureItems() { FitsEverySlot(0); }
    // The mask has one bit per slot; 0xFFFFF sets the 20 bits for slots 0 to 19. emplace leaves an
    // existing cell alone, so a test that wrote a narrower mask before calling Give keeps it.
    void FitsEverySlot(uint16_t baseItem)
    {
        rules.ints.emplace(Cell{ItemRules::BaseItemTable, baseItem, Crc32Wide(u"equippableslots")}, 0xFFFFF);
    }

    // The base item's first requirement: the property at least the value.
    void RequireOfBaseItem(int32_t baseItem, int32_t property, float value)
    {
        // Two rows cover base items 0 and 1. Both callers pass 1; a higher base item would lie
        // past this count.
        rules.rows[ItemRules::BaseItemTable] = 2;
        rules.ints[{ItemRules::BaseItemTable, baseItem, Crc32Wide(u"reqprop1")}] = property;
        rules.floats[{ItemRules::BaseItemTable, baseItem, Crc32Wide(u"reqprop1val")}] = value;
    }
    // Puts a new item in the backpack, which then owns it. The returned reference holds only while
    // the item lives, so tests that destroy the item copy its id first. The backpack needs room
    // for it.
    CCItem& Give(const char16_t* tag, uint16_t baseItem = 1, int32_t stack = 1)
    {
        FitsEverySlot(baseItem);
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        item->SetTag(YDBase::YDString(tag));
        item->SetBaseItem(baseItem);
        item->SetMaxStackSize(99);
        item->SetStackSize(stack);
        // Taken before the move below, which leaves the unique_ptr empty.
        CCItem& placed = *item;
        EXPECT_TRUE(creature.GetInventory()->AddItem(std::move(item)).Succeeded());
        return placed;
    }
    // The item passes through the backpack first, so this too needs free room there. With set left
    // at -1, tests find the item through GetItemInSlot without switching sets; an explicit 0 or 1
    // puts it in that weapon set.
    CCItem& Equip(const char16_t* tag, uint16_t baseItem, int32_t slot, int32_t set = -1)
    {
        CCItem& item = Give(tag, baseItem);
        EXPECT_TRUE(creature.EquipItem(item, slot, set));
        return item;
    }
};

using ObjectFakes::Container;
}

// --- messages ------------------------------------------------------------------------------------

TEST_F(CreatureItems, AFailedPickUpShowsTheOverlayAndPutsTheItemBack)
{
    // A 1 by 1 backpack is full after a single item, so the pick-up below has nowhere to put the
    // second.
    creature.ReplaceInventory(new Inventory(creature.GetId(), 1, 1));
    Give(u"full");
    Container chest;
    auto loose = std::make_unique<CCItem>(InvalidObjectId);
    CCItem& item = *loose;
    ASSERT_TRUE(chest.contents.AddItem(std::move(loose)).Succeeded());
    // A non-zero word set beforehand shows that the handler puts back the old flags; a handler
    // that merely cleared them would pass if this were 0.
    ItemTransferFlags::Set(0x1);

    // The result tells whether the message was handled, not whether the item moved: a full
    // backpack still gives true, while an unknown id gives false.
    EXPECT_TRUE(Messages::Send(AcquireItemMessage(item.GetId()), &creature));
    EXPECT_EQ(gui.log, (std::vector<std::string>{"sound Click 18", "callback inventory Inventory.FlashFullOverlay ''"}));
    EXPECT_EQ(item.GetLocation(), &chest.contents);
    EXPECT_EQ(ItemTransferFlags::Get(), 0x1u);

    // An id that names no item plays nothing.
    gui.log.clear();
    EXPECT_FALSE(Messages::Send(AcquireItemMessage(0x7777), &creature));
    EXPECT_TRUE(gui.log.empty());
    // The flag word is global and would carry over into the next test.
    ItemTransferFlags::Set(0);
}

TEST_F(CreatureItems, APickUpThatFitsMovesTheItemAndTakeAllReportsWhatDidNotFit)
{
    Container chest;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(chest.contents.AddItem(std::make_unique<CCItem>(InvalidObjectId)).Succeeded());
    CCItem* first = chest.contents.FindItemByIndex(0);
    EXPECT_TRUE(Messages::Send(AcquireItemMessage(first->GetId()), &creature));
    EXPECT_EQ(first->GetLocation(), creature.GetInventory());
    EXPECT_EQ(first->GetPossessorId(), creature.GetId());

    // Room for two. The counts below add up to the three items made: the one already picked up
    // stays carried across the replacement, one more fits, and one remains in the chest.
    creature.ReplaceInventory(new Inventory(creature.GetId(), 1, 2));
    gui.log.clear();
    // Unlike the single pick-up, taking all returns false as soon as something is left behind, and
    // it shows the overlay without the click sound.
    EXPECT_FALSE(Messages::Send(AcquireAllItemsMessage(chest.GetId()), &creature));
    EXPECT_EQ(creature.GetInventory()->GetItemCount(), 2);
    EXPECT_EQ(chest.contents.GetItemCount(), 1);
    EXPECT_EQ(gui.log, (std::vector<std::string>{"callback inventory Inventory.FlashFullOverlay ''"}));
    // A source that does not exist moves nothing and also fails.
    EXPECT_FALSE(Messages::Send(AcquireAllItemsMessage(0x7777), &creature));
}

TEST_F(CreatureItems, ADropDestroysTheItem)
{
    CCItem& item = Give(u"junk");
    // Copied now because the drop destroys the item and leaves the reference dangling.
    const ObjectId id = item.GetId();
    EXPECT_TRUE(Messages::Send(DropItemMessage(id), &creature));
    EXPECT_FALSE(IsRegistered(id));
    EXPECT_EQ(creature.GetInventory()->GetItemCount(), 0);
    EXPECT_TRUE(gui.log.empty()) << "the creature's own ability set is refreshed";

    // An item in no location counts as taken out.
    CCItem* loose = new CCItem(InvalidObjectId);
    // The item is held by a plain pointer because the message destroys it; a unique_ptr would
    // delete it a second time.
    const ObjectId looseId = loose->GetId();
    EXPECT_TRUE(Messages::Send(DropItemMessage(looseId), &creature));
    EXPECT_FALSE(IsRegistered(looseId));
    EXPECT_EQ(ItemTransferFlags::Get(), 0u);
}

TEST_F(CreatureItems, DamageFloatiesFollowTheOptions)
{
    const YDBase::YDString text(u"12");
    // Without a player party the message is not handled at all. Once one exists it returns true
    // even for the cases that show nothing, so the log decides below.
    EXPECT_FALSE(Messages::Send(DisplayFloatyMessage(creature.GetId(), text, 1, 0, 1.0f), &creature));
    party.exists = true;

    struct Case
    {
        bool member;
        const char* option;
        uint32_t type;
        bool shown;
    };
    // Type 5 shows with no option set. Type 2 needs its option and a creature in the party: the
    // same option with a creature outside shows nothing. The hostile option does not show type 1
    // on a party member.
    const Case cases[] = {
        {false, nullptr, 1, false},
        {false, nullptr, 5, true},
        {false, "ShowPartyDamageNumbers", 2, false},
        {true, "ShowPartyDamageNumbers", 2, true},
        {true, "ShowHostileDamageNumbers", 1, false},
    };
    for (const Case& c : cases)
    {
        gui.log.clear();
        gui.options.clear();
        if (c.option)
            gui.options[c.option] = true;
        party.member = c.member ? creature.GetId() : InvalidObjectId;
        EXPECT_TRUE(Messages::Send(DisplayFloatyMessage(creature.GetId(), text, c.type, 0, 1.0f), &creature));
        EXPECT_EQ(gui.log.size(), c.shown ? 1u : 0u) << c.type << " " << c.member;
    }
}

TEST_F(CreatureItems, AQuickSlotMessageReachesTheStats)
{
    // The kind is the ability; a text names the item that must grant it.
    rules.ints[{AbilitySet::AbilityTable, 4, Crc32Wide(u"abilitytype")}] = AbilitySet::Talent;
    creature.GetStats()->CreateAbilitySet();
    // Here 3 is the slot read back below and 4 the ability id. The message counts as handled even
    // when the named item is not carried; only the empty slot record shows the refusal.
    EXPECT_TRUE(Messages::Send(
        SetQuickslotMessage(0, 3, 4, YDBase::YDString(u"x"), YDBase::YDString(u"gen_im_potion")), &creature));
    EXPECT_EQ(creature.GetStats()->GetQuickSlotRecord(3), nullptr) << "the creature has no item tagged x";
    EXPECT_TRUE(Messages::Send(SetQuickslotMessage(0, 3, 4, YDBase::YDString(), YDBase::YDString()), &creature));
    // Stops the test here if the slot is empty, since the next line reads through the pointer.
    ASSERT_NE(creature.GetStats()->GetQuickSlotRecord(3), nullptr);
    EXPECT_EQ(creature.GetStats()->GetQuickSlotRecord(3)->abilityId, 4u);
}

TEST_F(CreatureItems, EquipAndUnequipMessagesClickByTheItemsType)
{
    const uint32_t typeColumn = Crc32Wide(u"type");
    constexpr uint32_t SecondSoundColumn = 0xec2488dcu;
    struct Case
    {
        int32_t type;
        bool flagged;
        int32_t equip, unequip;
    };
    // The flag changes the pair for types 2 and 4: type 2 goes from 19/20 to 21/22, type 4 from
    // 25/26 to 23/24. Types 7 and 0 get the common pair 14/17, and for type 0 the flag makes no
    // difference.
    const Case cases[] = {
        {2, false, 19, 20}, {2, true, 21, 22}, {3, false, 23, 24}, {4, false, 25, 26}, {4, true, 23, 24},
        {5, false, 21, 22}, {6, true, 27, 28}, {8, false, 78, 79}, {7, false, 14, 17}, {0, true, 14, 17},
    };
    uint16_t baseItem = 200; // past the coin (17) and recipe (108) base items, which the inventory takes apart
    for (const Case& c : cases)
    {
        // Raised before use, so the ten cases take base items 201 to 210 and each writes its own
        // row; no type or flag is left over from the case before.
        ++baseItem;
        rules.ints[{ItemRules::BaseItemTable, baseItem, typeColumn}] = c.type;
        rules.ints[{ItemRules::BaseItemTable, baseItem, SecondSoundColumn}] = c.flagged ? 1 : 0;
        // Each its own kind: an unequipped item would otherwise join the stack of the one before.
        const std::u16string tag = u"thing" + std::u16string(1, static_cast<char16_t>(baseItem));
        CCItem& item = Give(tag.c_str(), baseItem);
        gui.log.clear();
        party.flagsSeen = 0;
        EXPECT_TRUE(Messages::Send(EquipItemMessage(item.GetId(), Equipment::MainHand), &creature));
        EXPECT_EQ(creature.GetEquipment()->GetItemInSlot(Equipment::MainHand), &item);
        // The party fake collects the flags while the item moves. By the time Send returns the
        // word may be restored, so reading it here would not show what was set during the equip.
        EXPECT_EQ(party.flagsSeen & ItemTransferFlags::FromInterface, ItemTransferFlags::FromInterface)
            << "the item scripts learn that the player did it";
        EXPECT_TRUE(Messages::Send(UnequipItemMessage(item.GetId()), &creature));
        EXPECT_EQ(item.GetLocation(), creature.GetInventory());
        // Exactly one sound for each direction. Every case ends with the main hand empty, so the
        // next equip displaces nothing and adds no further entry.
        EXPECT_EQ(gui.log, (std::vector<std::string>{"sound Click " + std::to_string(c.equip),
                                                     "sound Click " + std::to_string(c.unequip)}))
            << c.type << (c.flagged ? " flagged" : "");
    }
}

TEST_F(CreatureItems, EquipAndUnequipFailuresAndUnknownItems)
{
    ItemTransferFlags::Set(0x1);
    // The word was set to 0x1 above so that the checks below can tell restored flags from cleared
    // ones, on the refused equip as well as on the failed unequip.
    CCItem& sword = Give(u"sword");
    // A refused equip leaves the item where it was and plays nothing, but the message was taken.
    EXPECT_TRUE(Messages::Send(EquipItemMessage(sword.GetId(), Equipment::SlotCount), &creature));
    EXPECT_EQ(sword.GetLocation(), creature.GetInventory());
    EXPECT_TRUE(gui.log.empty());
    EXPECT_EQ(ItemTransferFlags::Get(), 0x1u);
    // Ids that name no item are not handled.
    EXPECT_FALSE(Messages::Send(EquipItemMessage(0x7777, Equipment::MainHand), &creature));
    EXPECT_FALSE(Messages::Send(UnequipItemMessage(0x7777), &creature));
    EXPECT_TRUE(gui.log.empty());

    // A full backpack keeps the item on and tells the inventory screen.
    party.flagsSeen = 0;
    EXPECT_TRUE(creature.EquipItem(sword, Equipment::MainHand, -1));
    EXPECT_EQ(party.flagsSeen & ItemTransferFlags::FromInterface, 0u) << "an equip from code is not the player's";
    // The sword is worn and not in the backpack, so the single cell goes to the item given next
    // and the unequip finds no room.
    creature.ReplaceInventory(new Inventory(creature.GetId(), 1, 1));
    Give(u"full");
    EXPECT_TRUE(Messages::Send(UnequipItemMessage(sword.GetId()), &creature));
    EXPECT_EQ(creature.GetEquipment()->GetItemInSlot(Equipment::MainHand), &sword);
    // The unequip click comes before the overlay even though the sword stays on. The sword's base
    // item has no type in the rules, so it uses the common pair, whose unequip sound is 17.
    EXPECT_EQ(gui.log, (std::vector<std::string>{"sound Click 17", "callback inventory Inventory.FlashFullOverlay ''"}));
    EXPECT_EQ(ItemTransferFlags::Get(), 0x1u);
    // Nor is the item that a new one pushes off lost: an equip lets it into the backpack however
    // full that is.
    auto axe = std::make_unique<CCItem>(InvalidObjectId);
    EXPECT_TRUE(creature.EquipItem(*axe, Equipment::MainHand, -1));
    // Once equipped, the axe belongs to the creature, so the unique_ptr must let go of it or it
    // would be deleted twice.
    EXPECT_EQ(creature.GetEquipment()->GetItemInSlot(Equipment::MainHand), axe.release());
    // The one-cell backpack already holds an item, yet the sword lands there: displacement by an
    // equip does not obey the limit that stopped the unequip message.
    EXPECT_EQ(sword.GetLocation(), creature.GetInventory());
    ItemTransferFlags::Set(0);
}

TEST_F(CreatureItems, FoldingAnAbilityHeaderTwiceKeepsOneEntryInItsKindsList)
{
    struct Case
    {
        uint8_t kind;
        SmartData::ShortArrayAttribute& folded;
        SmartData::ShortArrayAttribute& other;
    };
    // The references point at the creature's own lists, so the same steps run with the roles
    // swapped and each kind is also checked not to write into the other's list.
    const Case cases[] = {
        {CCCreature::SkillHeaderKind, creature.GetMinimizedSkillHeaders(), creature.GetMinimizedTalentHeaders()},
        {1, creature.GetMinimizedTalentHeaders(), creature.GetMinimizedSkillHeaders()},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(Messages::Send(HideAbilityHeaderMessage(7, c.kind), &creature));
        EXPECT_TRUE(Messages::Send(HideAbilityHeaderMessage(9, c.kind), &creature));
        // The second 7 must add nothing: the list stays 7, 9 in the order of first folding.
        EXPECT_TRUE(Messages::Send(HideAbilityHeaderMessage(7, c.kind), &creature));
        ASSERT_EQ(c.folded.Value().Size(), 2) << int(c.kind);
        EXPECT_EQ(c.folded.Value()[0].Value(), 7);
        EXPECT_EQ(c.folded.Value()[1].Value(), 9);
        EXPECT_EQ(c.other.Value().Size(), 0) << int(c.kind);
        EXPECT_TRUE(Messages::Send(ShowAbilityHeaderMessage(7, c.kind), &creature));
        EXPECT_TRUE(Messages::Send(ShowAbilityHeaderMessage(9, c.kind), &creature));
        // One show per id empties the list, so no hidden duplicate was left. The next case also
        // relies on this, since it expects this list, now its other one, to be empty.
        EXPECT_EQ(c.folded.Value().Size(), 0);
    }
}

namespace
{
// A property that writes each modifier change into a shared log, with its id.
struct LoggedProperty final : QmTest::CreaturePropertyFake
{
    LoggedProperty(std::vector<std::string>& log, int32_t id, float base)
        : CreaturePropertyFake(CreaturePropertyKind::Depletable, base, base), log(log), id(id)
    {
    }
    // Logs the signed change before applying it, so a removal shows as a negative delta. The base
    // call is still needed because the test also checks the resulting current value.
    void AddModifier(float delta) override
    {
        log.push_back(std::to_string(id) + " " + ObjectFakes::Num(delta));
        CreaturePropertyFake::AddModifier(delta);
    }
    std::vector<std::string>& log;
    int32_t id;
};
}

TEST_F(CreatureItems, SwitchingTheWeaponSetMovesPassivesToTheNewWeaponsStyle)
{
    const uint32_t typeColumn = Crc32Wide(u"type");
    const uint32_t passiveColumn = Crc32Wide(u"passive_id");
    constexpr int32_t PassiveTable = 117;
    rules.rows[PassiveTable] = 3;
    // Ability 30 adds 10 health with a launcher in hand only; ability 31 adds 2 to property 3
    // whatever the weapons.
    rules.ints[{AbilitySet::AbilityTable, 30, passiveColumn}] = 1;
    // 16 is the weapon style the test reads back with the bow in hand, so this row applies only
    // then. Row 2 sets no condition and applies with the sword as well.
    rules.ints[{PassiveTable, 1, Crc32Wide(u"conditional")}] = 16;
    rules.ints[{PassiveTable, 1, Crc32Wide(u"prop1")}] = CCCreatureStats::HealthProperty;
    rules.floats[{PassiveTable, 1, Crc32Wide(u"modifier1")}] = 10.0f;
    rules.ints[{AbilitySet::AbilityTable, 31, passiveColumn}] = 2;
    rules.ints[{PassiveTable, 2, Crc32Wide(u"prop1")}] = 3;
    rules.floats[{PassiveTable, 2, Crc32Wide(u"modifier1")}] = 2.0f;
    rules.ints[{PassiveTable, 2, Crc32Wide(u"prop2")}] = 0;
    rules.ints[{ItemRules::BaseItemTable, 40, typeColumn}] = 2;
    rules.ints[{ItemRules::BaseItemTable, 41, typeColumn}] = 5;
    Equip(u"sword", 40, Equipment::MainHand, 0);
    Equip(u"bow", 41, Equipment::MainHand, 1);

    CCCreatureStats& stats = *creature.GetStats();
    // The list is written directly, and the properties are placed afterwards with an empty log, so
    // no passive has been added to them yet. That is why the first switch takes 2 off property 3
    // before adding it.
    stats.GetAbilityList(AbilitySet::Talent) = {30, 31};
    // Health at full, and property 3.
    std::vector<std::string> log;
    LoggedProperty& health =
        QmTest::PlaceProperty<LoggedProperty>(stats.GetProperties(), CCCreatureStats::HealthProperty, log, 7, 40.0f);
    QmTest::PlaceProperty<LoggedProperty>(stats.GetProperties(), 3, log, 3, 0.0f);

    struct Step
    {
        int32_t style;
        std::vector<std::string> modifiers;
        float health;
    };
    // Each switch removes the passives that fit the old style, then adds those that fit the new
    // one. Health goes from 40 to 50 on the first step and stays there: the -10 does not lower the
    // current value, and the second +10 does not raise it to 60.
    const Step steps[] = {
        // To the bow: the launcher passive comes on and a creature at full health stays full.
        {16, {"7 10", "3 -2", "3 2"}, 50.0f},
        {1, {"7 -10", "3 -2", "3 2"}, 50.0f},
        {16, {"7 10", "3 -2", "3 2"}, 50.0f},
    };
    for (const Step& step : steps)
    {
        log.clear();
        // The 0 does not pick set 0: the same message sent three times gives styles 16, 1 and 16,
        // so it toggles between the sets.
        EXPECT_TRUE(Messages::Send(SwitchWeaponSetMessage(0), &creature));
        EXPECT_EQ(stats.GetWeaponStyle(), step.style);
        EXPECT_EQ(log, step.modifiers);
        EXPECT_EQ(health.current, step.health);
    }
}

// --- equipment -----------------------------------------------------------------------------------

TEST_F(CreatureItems, WeaponSetsAlternateAndOutOfRangeIndicesDoNothing)
{
    Equipment& equipment = *creature.GetEquipment();
    // The steps share one creature and build on each other from set 0. A request of -1 toggles, 0
    // or 1 picks a set, and 2 and 5 leave it: 0 stays 0 after 2, 1 stays 1 after 5.
    const std::pair<int32_t, int32_t> steps[] = {{-1, 1}, {-1, 0}, {2, 0}, {1, 1}, {5, 1}, {-1, 0}};
    for (const auto& [request, expected] : steps)
    {
        creature.SwitchWeaponSet(request);
        EXPECT_EQ(equipment.GetActiveWeaponSet(), expected) << request;
    }
}

TEST_F(CreatureItems, EquippingDisplacesIntoTheBackpackAndItemsGoWithTheCreature)
{
    ObjectId sword = InvalidObjectId;
    ObjectId axe = InvalidObjectId;
    {
        // Lives only in this block, so its destructor has run before the registry is asked about
        // the two ids.
        CCCreature owner(InvalidObjectId);
        auto a = std::make_unique<CCItem>(InvalidObjectId);
        auto b = std::make_unique<CCItem>(InvalidObjectId);
        sword = a->GetId();
        axe = b->GetId();
        // The creature owns whatever it wears or carries, so both pointers are released; keeping
        // them would delete the items a second time when the block ends.
        CCItem& first = *a.release();
        CCItem& second = *b.release();
        EXPECT_TRUE(owner.EquipItem(first, Equipment::MainHand, -1));
        EXPECT_TRUE(owner.EquipItem(second, Equipment::MainHand, -1));
        EXPECT_EQ(owner.GetEquipment()->GetItemInSlot(Equipment::MainHand), &second);
        EXPECT_EQ(first.GetLocation(), owner.GetInventory());
        EXPECT_EQ(ItemTransferFlags::Get(), 0u);
        EXPECT_FALSE(owner.EquipItem(first, Equipment::SlotCount, -1));
    }
    // Neither the equipped item nor the carried one outlives the creature, tag and id included.
    EXPECT_FALSE(IsRegistered(sword));
    EXPECT_FALSE(IsRegistered(axe));
}

TEST_F(CreatureItems, AmmunitionIsUsedUpAndReplacedByTheWeaponsDefault)
{
    constexpr uint32_t DefaultAmmunition = 0xe6203b7eu;
    constexpr uint32_t UsedUp = 0x015032bbu;
    // The bow's base item 10 names base item 20 as its default ammunition, and base item 21 is
    // marked as one that gets used up.
    rules.ints[{6, 10, DefaultAmmunition}] = 20;
    rules.ints[{6, 21, UsedUp}] = 1;
    // The creature makes this item itself, so it never passes through Give, which would otherwise
    // open its slots.
    FitsEverySlot(20);
    Equip(u"bow", 10, Equipment::MainHand);

    // Default ammunition never runs out.
    creature.CreateDefaultAmmunition(20, creature.GetEquipment()->GetItemInSlot(0), -1);
    CCItem* ammunition = creature.GetEquipment()->GetItemInSlot(Equipment::Ammunition);
    ASSERT_NE(ammunition, nullptr);
    EXPECT_TRUE(ammunition->IsDefaultAmmo());
    EXPECT_FALSE(ammunition->IsDroppable());
    creature.RefillAmmunition();
    EXPECT_EQ(creature.GetEquipment()->GetItemInSlot(Equipment::Ammunition), ammunition);

    // Real arrows displace the default ones and are used up one by one.
    CCItem& arrows = Give(u"arrows", 21, 2);
    ASSERT_TRUE(creature.EquipItem(arrows, Equipment::Ammunition, -1));
    // The arrows have left the backpack and the displaced default ammunition has not entered it:
    // default ammunition is not kept as loot when something replaces it.
    EXPECT_EQ(creature.GetInventory()->GetItemCount(), 0);
    creature.RefillAmmunition();
    EXPECT_EQ(arrows.GetStackSize(), 1);
    // The stack of 2 went to 1 on the first call; this one uses the last arrow and the bow's
    // default takes the slot. The test reads the slot again from here on and leaves the arrows
    // reference alone.
    creature.RefillAmmunition();
    CCItem* refilled = creature.GetEquipment()->GetItemInSlot(Equipment::Ammunition);
    ASSERT_NE(refilled, nullptr);
    EXPECT_TRUE(refilled->IsDefaultAmmo());
    EXPECT_EQ(refilled->GetBaseItem(), 20);

    // While the keep flag is up nothing is made.
    ItemTransferFlags::Set(ItemTransferFlags::KeepDefaultAmmunition);
    // With the flag up, the call leaves the default ammunition in place; the same call with the
    // word cleared empties the slot, so the flag alone makes the difference.
    creature.DestroyDefaultAmmunition(-1);
    EXPECT_NE(creature.GetEquipment()->GetItemInSlot(Equipment::Ammunition), nullptr);
    ItemTransferFlags::Set(0);
    creature.DestroyDefaultAmmunition(-1);
    EXPECT_EQ(creature.GetEquipment()->GetItemInSlot(Equipment::Ammunition), nullptr);
}

TEST_F(CreatureItems, WeaponQueriesReadTheMainHandForHandOneAndTheOffHandOtherwise)
{
    constexpr uint32_t AttackRating = 0xa2ce7725u;
    constexpr uint32_t BaseDamage = 0x3f1a84f6u;
    rules.floats[{6, 1, AttackRating}] = 7.5f;
    rules.floats[{6, 2, AttackRating}] = 2.5f;
    rules.ints[{6, 1, BaseDamage}] = 9;
    EXPECT_EQ(creature.GetWeaponAttackRating(1), 0.0f);
    Equip(u"main", 1, Equipment::MainHand);
    Equip(u"off", 2, Equipment::OffHand);
    // Only 1 means the main hand. Every other value tried, -1 and 2 included, falls to the off
    // hand and is not refused.
    const std::pair<int32_t, float> hands[] = {{1, 7.5f}, {0, 2.5f}, {2, 2.5f}, {-1, 2.5f}};
    for (const auto& [hand, rating] : hands)
        EXPECT_EQ(creature.GetWeaponAttackRating(hand), rating) << hand;
    EXPECT_EQ(creature.GetWeaponBaseDamage(1), 9.0f);
    // The off-hand weapon's base item has no damage cell, so the query gives 0 even though a
    // weapon is held.
    EXPECT_EQ(creature.GetWeaponBaseDamage(0), 0.0f);
    ObjectId main = 0, off = 0;
    creature.GetWeaponIds(main, off);
    EXPECT_NE(main, InvalidObjectId);
    EXPECT_NE(off, InvalidObjectId);
    // Hand records are numbered differently from the queries above: 0 is the main hand and 1 the
    // off hand, as the style test uses them, and an index past those gives null.
    EXPECT_EQ(creature.GetHandRecord(2), nullptr);
}

TEST_F(CreatureItems, WeaponStyleForEachPairOfHandKinds)
{
    struct Case
    {
        int32_t main, off;
        bool result;
        int32_t style;
    };
    // Two empty hands, or a 4 beside a 1, give no style. With one hand empty the other's kind is
    // the style, so 5/0 gives 5. With both filled, 3/3 gives 3, pairs made of 1, 2 and 3 shown
    // here otherwise give 1, and a pair with 5 or 9 gives 0.
    const Case cases[] = {
        {0, 0, false, 0}, {4, 1, false, 0}, {1, 4, false, 0}, {5, 0, true, 5}, {0, 3, true, 3},
        {1, 1, true, 1},  {1, 3, true, 1},  {1, 5, true, 0},  {2, 2, true, 1}, {3, 1, true, 1},
        {3, 3, true, 3},  {3, 5, true, 0},  {9, 1, true, 0},
    };
    for (const Case& c : cases)
    {
        creature.GetHandRecord(0)->kind = c.main;
        creature.GetHandRecord(1)->kind = c.off;
        int32_t style = -1, hands = -1;
        EXPECT_EQ(creature.GetWeaponStyle(style, hands), c.result) << c.main << "/" << c.off;
        // The outputs are checked only on success; a caller should not read them after a false
        // result.
        if (c.result)
        {
            EXPECT_EQ(style, c.style) << c.main << "/" << c.off;
            EXPECT_EQ(hands, 3);
        }
    }
    // With this combat state the pair 9/5 reports 1 for hands, where every successful case above
    // reported 3.
    creature.GetCombatState()->kind = 2;
    creature.GetHandRecord(0)->kind = 9;
    creature.GetHandRecord(1)->kind = 5;
    int32_t style = 0, hands = 0;
    ASSERT_TRUE(creature.GetWeaponStyle(style, hands));
    EXPECT_EQ(hands, 1);
}

TEST_F(CreatureItems, MaterialProgressionRunsOnceAndNeverForThePartyWithinTheTierBounds)
{
    constexpr uint32_t Tier2 = 0xdc4bece7u;
    constexpr uint32_t Tier7 = 0x3fbf352cu;
    rules.ints[{199, 4, Tier2}] = 33;
    rules.ints[{199, 4, Tier7}] = 77;
    CCItem& armour = Equip(u"armour", 3, Equipment::BodyArmour);
    // Selects row 4 of the progression table, whose tier cells were filled above.
    armour.SetMaterialProgression(4);

    creature.ApplyMaterialProgression(0); // no area, no tier: only marks it done
    EXPECT_EQ(armour.GetMaterial(), 0);
    creature.ApplyMaterialProgression(24); // tier 8: out of bounds
    EXPECT_EQ(armour.GetMaterial(), 0);
    // The tiers fit the argument divided by 3 with the remainder dropped: 7 gives tier 2 and
    // material 33, 23 gives tier 7 and 77, and 24 gives tier 8, past the last one. The second call
    // replaces 33 with 77, so this method does not itself stop a repeat.
    creature.ApplyMaterialProgression(7);
    EXPECT_EQ(armour.GetMaterial(), 33);
    creature.ApplyMaterialProgression(23);
    EXPECT_EQ(armour.GetMaterial(), 77);

    party.exists = true;
    party.member = creature.GetId();
    // 1 is not a material in the table, so a progression that ran by mistake would show as 33.
    armour.SetMaterial(1);
    creature.ApplyMaterialProgression(7);
    EXPECT_EQ(armour.GetMaterial(), 1);
}

TEST_F(CreatureItems, TheLayoutRowOfTheTagOverridesRowZero)
{
    constexpr uint32_t Tag = 0x88578372u, Layout = 0x35a753c0u, Switch = 0xaf79ba5cu, Mask = 0xbf749e61u;
    // Row 0 is the fallback for a creature whose tag matches no row; rows 1 and 2 are found by
    // their tag.
    rules.rows[161] = 3;
    rules.ints[{161, 0, Layout}] = 1;
    rules.ints[{161, 0, Switch}] = 1;
    rules.ints[{161, 0, Mask}] = 0x3;
    rules.strings[{161, 1, Tag}] = u"troll";
    rules.strings[{161, 2, Tag}] = u"ogre";
    rules.ints[{161, 2, Layout}] = 5;
    rules.ints[{161, 2, Mask}] = 0x10;

    creature.ApplyEquipmentLayout();
    EXPECT_EQ(creature.GetEquipmentLayout(), 1u);
    EXPECT_TRUE(creature.CanSwitchWeaponSets());
    EXPECT_EQ(creature.GetEquippableMask(), 0x3u);

    // The tag is read when the layout is applied, so it has to be set before the call.
    creature.SetTag(YDBase::YDString(u"ogre"));
    creature.ApplyEquipmentLayout();
    EXPECT_EQ(creature.GetEquipmentLayout(), 5u);
    // The matching row replaces row 0 as a whole. Row 2 has no switch cell, so switching is off
    // rather than inherited, and the mask becomes 0x10, not 0x13.
    EXPECT_FALSE(creature.CanSwitchWeaponSets());
    EXPECT_EQ(creature.GetEquippableMask(), 0x10u);
}

// --- item checks ---------------------------------------------------------------------------------

TEST_F(CreatureItems, ItemChecksForDamageRequirementsAndScripts)
{
    CCItem& item = Give(u"blade");
    EXPECT_TRUE(creature.CheckItemPropertyScripts(&item));
    item.SetDamaged(1);
    EXPECT_FALSE(creature.CheckItemPropertyScripts(&item));
    item.SetDamaged(0);

    // Requirements bind only followers, and a value of 0 passes.
    RequireOfBaseItem(1, 2, 10.0f);
    party.exists = true;
    EXPECT_TRUE(creature.MeetsItemRequirement(item, 0));
    gui.follower = true;
    // The creature has no property 2 placed, so its value counts as 0 and passes the required 10.
    // The next test places 5, and that fails.
    EXPECT_TRUE(creature.MeetsItemRequirement(item, 0));

    // A property script that never answers refuses the use.
    constexpr uint32_t Kind = 0x4fe5e973u;
    rules.rows[107] = 10;
    rules.ints[{107, 9, Kind}] = 3;
    creature.AddItemProperty(item, 9, 1);
    // An answer stored before the run does not count as the script's own: the run below still
    // refuses.
    creature.SetItemScriptAnswer(1);
    EXPECT_FALSE(creature.RunItemPropertyScript(item, 0));
    EXPECT_FALSE(creature.CheckItemPropertyScripts(&item));
    // The item has a single property, at index 0; an index past the end is refused too.
    EXPECT_FALSE(creature.RunItemPropertyScript(item, 1));
    creature.RemoveItemProperty(item, 9);
    // The follower flag and the requirement are still in force, so taking the property off is what
    // makes the check pass again.
    EXPECT_TRUE(creature.CheckItemPropertyScripts(&item));
}

TEST_F(CreatureItems, TheWaivingPropertySparesAnItemItsRequirements)
{
    CCItem& item = Give(u"staff");
    RequireOfBaseItem(1, 2, 10.0f);
    QmTest::PlaceProperty(creature.GetStats()->GetProperties(), 2, 2, 5.0f, 5.0f);
    party.exists = true;
    gui.follower = true;
    EXPECT_FALSE(creature.CheckItemPropertyScripts(&item)) << "5 of the 10 required";

    item.AddProperty(40, 1);
    EXPECT_FALSE(item.HasRulesProperty()) << "the timer table names no waiving property";
    // The waiving property is named by a rules cell, here 40. The item already carried property 40
    // before this line, so the answer follows the table at the time of the call and not at the
    // time the property was added.
    rules.floats[{CCCreature::TimerTable, 18, Crc32Wide(u"value")}] = 40.0f;
    EXPECT_TRUE(item.HasRulesProperty());
    EXPECT_TRUE(creature.CheckItemPropertyScripts(&item));
    item.SetDamaged(1);
    EXPECT_FALSE(creature.CheckItemPropertyScripts(&item)) << "the waiver does not mend a damaged item";
}

TEST_F(CreatureItems, AbilitiesCountByListAndGuiType)
{
    // The ability caches outlive a test. Clearing them first keeps rows cached elsewhere from
    // hiding the ones added here; clearing them again at the end keeps these rows out of later
    // tests.
    ClearAbilityCaches();
    ObjectFakes::AddAbilityRow(rules, 60, AbilitySet::Spell, 5);
    ObjectFakes::AddAbilityRow(rules, 61, AbilitySet::Talent, 5);
    ObjectFakes::AddAbilityRow(rules, 62, AbilitySet::Talent, 7);
    CCCreatureStats& stats = *creature.GetStats();
    for (const int32_t id : {60, 61, 62})
        ASSERT_TRUE(stats.AddAbility(id, 0, InvalidObjectId)) << id;
    struct Case
    {
        int32_t type, guiType, count;
    };
    // A 0 in either field matches everything, so 0/0 counts all three. Talent with 5 leaves only
    // ability 61, since 60 is a spell and 62 has gui type 7. A type of -1 or 5 counts nothing.
    for (const Case c : {Case{0, 0, 3}, Case{AbilitySet::Talent, 0, 2}, Case{0, 5, 2}, Case{AbilitySet::Talent, 5, 1},
                         Case{AbilitySet::Skill, 0, 0}, Case{-1, 0, 0}, Case{5, 0, 0}})
        EXPECT_EQ(stats.CountAbilities(c.type, c.guiType), c.count) << c.type << " " << c.guiType;
    ClearAbilityCaches();
}

TEST_F(CreatureItems, OwnInventoryTacticsQuickSlotItemsAndOwnEffects)
{
    Give(u"coin");
    creature.CreateOwnInventory();
    ASSERT_NE(creature.GetInventory(), nullptr);
    // Unlike ReplaceInventory, which carries items over, creating the own inventory starts with an
    // empty backpack: the coin is gone.
    EXPECT_EQ(creature.GetInventory()->GetBackpack().GetItemCount(), 0);

    EXPECT_TRUE(creature.CreateTactics());
    creature.ReleaseTactics();
    EXPECT_EQ(creature.GetTactics(), nullptr);
    // Releasing twice must do nothing, as the tactics are already null.
    creature.ReleaseTactics();
    EXPECT_TRUE(creature.CreateTactics()) << "released tactics can be made again";

    // The last item of an ability gone: the stats let the item ability go.
    creature.GetStats()->GetAbilityList(AbilitySet::ItemAbility).push_back(50);
    ASSERT_TRUE(creature.GetStats()->KnowsAbility(50, AbilitySet::ItemAbility));
    creature.OnQuickslotItemGone(50, YDBase::YDString(), false);
    EXPECT_FALSE(creature.GetStats()->KnowsAbility(50, AbilitySet::ItemAbility));

    // The creature's own effects first, then each equipped item's.
    CCItem& sword = Equip(u"sword", 1, Equipment::MainHand);
    // Drops whatever the equip itself logged, leaving just the two calls under test.
    gui.log.clear();
    creature.SetAllEquipmentEffects(false);
    // Brings back the creature's own effects only: the sword's stay withdrawn, so the log ends
    // without a reapply for it.
    creature.ReapplyOwnEffects();
    const std::string me = std::to_string(creature.GetId());
    EXPECT_EQ(gui.log, (std::vector<std::string>{"withdraw " + me, "withdraw " + std::to_string(sword.GetId()),
                                                 "reapply " + me}));
}

TEST_F(CreatureItems, EquipVerdictsPerSlot)
{
    const uint32_t slotsColumn = Crc32Wide(u"equippableslots");
    // 0x11 has bits 0 and 4 set, so only slots 0 and 4 fit. It must be written before Give, whose
    // emplace would otherwise open every slot.
    rules.ints[{6, 1, slotsColumn}] = 0x11;
    CCItem& item = Give(u"ring");
    struct Case
    {
        int32_t slot;
        int32_t verdict;
    };
    // Slot 1 is in range but not in the mask. Slots 32, 40 and 255 lie beyond a 32-bit mask, and
    // shifting by that much is undefined in C++, so the range has to be checked before the bit is
    // tested.
    for (const Case c : {Case{0, 1}, Case{4, 1}, Case{1, 0}, Case{255, 0}, Case{32, 0}, Case{40, 0}})
    {
        // Starts at a value that is no verdict, so the check also proves that a refusal writes its
        // result.
        int32_t verdict = -1;
        EXPECT_EQ(creature.CanEquipInSlot(item, c.slot, &verdict), c.verdict == 1) << c.slot;
        EXPECT_EQ(verdict, c.verdict) << c.slot;
    }
    Equip(u"cursed", 2, Equipment::BodyArmour).SetFixed(true);
    int32_t verdict = -1;
    // Slot 4 was accepted in the loop above; now that a fixed item is worn as body armour it is
    // refused with the same verdict as a slot that does not fit.
    EXPECT_FALSE(creature.CanEquipInSlot(item, 4, &verdict));
    EXPECT_EQ(verdict, 0);
    item.SetDamaged(1);
    EXPECT_FALSE(creature.CanEquipInSlot(item, 0, &verdict));
    // Damage has its own verdict, 2, even for slot 0, which the mask allows. The method returns
    // true for verdict 1 alone, so a caller needs the verdict to tell the two refusals apart.
    EXPECT_EQ(verdict, 2);
}
}
