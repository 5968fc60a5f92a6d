// The crafting, ability and item upgrade screens as the game GUI system makes them. Crafting: the
// recipe list from rules table 144 over the party's known recipes (naming, ingredient slots, the
// product's template name and display values), the counts from the party backpack, a craft that
// asks the inventory, posts event 102 for the module and recounts, and the refusals without a
// party. The skills and spells screens point the shared movie at the page their creature needs;
// the item upgrade screen lists the companions' inactive weapon sets with their owners.

#include "tests/support/ScreenHarness.h"

#include "base/hash/Crc32.h"
#include "gui/framework/GUIMessages.h"
#include "gui/screens/GUIAbilityScreens.h"
#include "gui/screens/GUICrafting.h"
#include "gui/screens/GUIGameScreens.h"
#include "messages/core/Observer.h"
#include "messages/smartdata/TokenManager.h"
#include "tests/support/Gff32TestFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/world/objects/ItemRulesFake.h"
#include "world/items/CCItem.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"
#include "world/items/ItemTransferFlags.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureComponents.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace CharacterPanelScreensTestLocal
{
using GUITest::Utf8;
using YDBase::YDString;
namespace Screen = GUI::ScreenId;

constexpr int32_t RecipeTable = GUI::GUICrafting::RecipeTable;
// Row 30 of the base item table. `Item` gives it to whatever it builds, herb or salt, so one stack
// size entry in the rules covers all loose ingredients.
constexpr uint16_t HerbBaseItem = 30;

// The party beneath the screens: its inventory, its pool and its creatures.
class PartyHost final : public GUI::GameScreenHost
{
public:
    // The installed host is process-wide and the destructor clears it unconditionally, so only one
    // `PartyHost` may be alive at a time.
    PartyHost() { Install(this); }
    ~PartyHost() override { Install(nullptr); }

    Inventory* GetPartyInventory() const override { return inventory; }
    // Fills the list even when it answers false, so a caller has to go by the return value and not
    // by whether the list is empty.
    bool GetPoolMembers(std::vector<uint32_t>& members) const override
    {
        members = pool;
        return hasParty;
    }
    // An id that was not entered gives null. The upgrade test uses this for a pool member that has
    // no creature.
    CCCreature* FindCreature(uint32_t creature) const override
    {
        auto found = creatures.find(creature);
        return found == creatures.end() ? nullptr : found->second;
    }

    // Borrowed, and null until a test sets it, which is how a test starts out without a party
    // inventory. Independent of `hasParty`, which governs only the pool answer.
    Inventory* inventory = nullptr;
    bool hasParty = true;
    std::vector<uint32_t> pool;
    // Borrowed pointers: a creature entered here must outlive each lookup the screens make through
    // the host.
    std::map<uint32_t, CCCreature*> creatures;
};

// Counts notifications without looking at them. Watching each attribute with its own observer
// keeps the counts apart, and a test sets `heard` back to 0 to measure a single step.
struct CountingObserver final : Messages::Observer
{
    void OnNotify(const Messages::Message&) override { ++heard; }
    int32_t heard = 0;
};

// Serialises a template as file contents. The string is built from iterators rather than from a C
// string, because binary data may contain zero bytes that would otherwise cut it short.
std::string Bytes(const Gff32Test::Builder& gff)
{
    const std::vector<uint8_t> bytes = gff.Write("UTI ");
    return std::string(bytes.begin(), bytes.end());
}

class CharacterPanels : public ScreenTest::ScreenHarness
{
protected:
    CharacterPanels() : ScreenHarness({"Crafting", "abilities", "ItemUpgrade", "skills"}) {}
    // Factories are registered once for the suite and are not tied to a fixture object, so they
    // are reset at the end of the suite and not after each test.
    static void SetUpTestSuite() { GUI::RegisterCharacterPanelScreens(); }
    static void TearDownTestSuite()
    {
        // Keep this list in step with the screens the registration covers; an id left out would
        // keep its factory for suites that run later in the same process.
        for (const int32_t id : {Screen::Crafting, Screen::Skills, Screen::SpellsTalents, Screen::ItemUpgrade})
            GUI::RegisterScreenFactory(id, nullptr);
    }

    GUI::GUICrafting& Crafting() { return ScreenOf<GUI::GUICrafting>(Screen::Crafting); }
    // Returns the screen's own answer to the message. The tests read false as a refusal, for
    // example when the party inventory is gone.
    bool Send(const char16_t* text) { return SendText(Screen::Crafting, YDString(text)); }

    // Item templates: the product, and an ingredient named as it is tagged.
    void WriteTemplates()
    {
        Gff32Test::Builder potion;
        // Base item 1, unlike the herb's 30, so the craft test can give the product a stack size
        // of its own.
        potion.Word(0, "BaseItem", GFF32::TypeINT, 1);
        potion.String(0, "Tag", "qm_potion");
        // The extension is deliberate: the screen is expected to report the icon as "potion_icon".
        potion.String(0, "Icon", "potion_icon.dds");
        // A string reference with all bits set means no talk table entry, so the text embedded
        // under id 0 is the one used.
        potion.LocString(0, "LocalizedName", 0xFFFFFFFFu, {{0, "Healing Draught"}});
        potion.LocString(0, "Description", 0xFFFFFFFFu, {{0, "Mends wounds."}});
        potion.Word(0, "AbilityID", GFF32::TypeINT, 42);
        folder.Add("qm_potion.uti", Bytes(potion));
        // The herb carries no tag field. Its file name has to equal the ingredient text of the
        // slot, which is also the tag counted in the backpack.
        Gff32Test::Builder herb;
        herb.Word(0, "BaseItem", GFF32::TypeINT, HerbBaseItem);
        herb.String(0, "Icon", "herb.dds");
        herb.LocString(0, "LocalizedName", 0xFFFFFFFFu, {{0, "Elfroot"}});
        folder.Add("herb.uti", Bytes(herb));
    }

    // Writes one recipe row, keyed by the hash of each column name. The skill is 5 for each row,
    // and a `strref` of 0 makes the listed name "?" followed by the label.
    void Row(int32_t id, int32_t type, int32_t strref, const char16_t* label, const char16_t* created)
    {
        // Eight rows allow ids 0 to 7; a test that needs a higher id has to raise this.
        rules.rows[RecipeTable] = 8;
        rules.ints[{RecipeTable, id, Crc32Wide(u"type")}] = type;
        rules.ints[{RecipeTable, id, Crc32Wide(u"skill")}] = 5;
        rules.ints[{RecipeTable, id, Crc32Wide(u"strref")}] = strref;
        rules.strings[{RecipeTable, id, Crc32Wide(u"label")}] = label;
        rules.strings[{RecipeTable, id, Crc32Wide(u"itemcreated")}] = created;
    }
    // Builds the column names from the slot digit: slot 3 fills "ingredient3" and "count3". The
    // digit is made by adding to '0', so it holds for one-digit slots only.
    void Slot(int32_t id, int32_t slot, const char16_t* ingredient, int32_t count)
    {
        rules.strings[{RecipeTable, id, Crc32Wide((u"ingredient" + std::u16string(1, u'0' + slot)).c_str())}] =
            ingredient;
        rules.ints[{RecipeTable, id, Crc32Wide((u"count" + std::u16string(1, u'0' + slot)).c_str())}] = count;
    }

    // Builds a loose item without a valid object id. With `stackable` false the maximum is 1, so
    // `stack` should then be 1 as well.
    static std::unique_ptr<CCItem> Item(const char16_t* tag, int32_t stack, bool stackable = true)
    {
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        item->SetTag(YDString(tag));
        item->SetBaseItem(HerbBaseItem);
        item->SetMaxStackSize(stackable ? 99 : 1);
        item->SetStackSize(stack);
        return item;
    }
    // Hands the item to the inventory with merging switched off for this scope, so stacks with the
    // same tag stay separate and a count has to add them up.
    void Put(std::unique_ptr<CCItem> item)
    {
        ScopedItemTransferFlags apart(ItemTransferFlags::NoMerge);
        EXPECT_TRUE(inventory.AddItem(std::move(item)).Succeeded());
    }

    // Declared before the inventory, so the tables exist when it is built and are still there when
    // it is destroyed. The members of this class go before those of the harness, so the party host
    // is uninstalled by then.
    ObjectFakes::TableRules rules;
    PartyHost party;
    Inventory inventory{InvalidObjectId, 4, 6};
};

// --- crafting

TEST_F(CharacterPanels, ShowListsTheKnownRecipesWithTheirNamesSlotsAndProducts)
{
    WriteTemplates();
    host.talk[9001] = u"Healing Draught Recipe";
    // With a talk table string behind 9001 the label goes unused, hence its text.
    Row(3, 1, 9001, u"ignored", u"qm_potion.uti");
    // Counts 2, 0, 1 and -2 leave slots 1 and 3. The kept slots close up, so salt from slot 3
    // becomes ingredient 1.
    Slot(3, 1, u"herb", 2);
    Slot(3, 2, u"vial", 0);
    Slot(3, 3, u"salt", 1);
    Slot(3, 4, u"ash", -2);
    Row(4, 0, 0, u"not_a_recipe", u"qm_potion.uti");
    Row(5, 2, 0, u"Torch", u"no_such_item.uti");
    // Three characters, fewer than the four of ".uti".
    Row(6, 2, 0, u"Short", u"abc");
    // In the table but not yet learned, so it is missing from the first listing and appears after
    // the later `LearnRecipe(7)`.
    Row(7, 2, 0, u"Unknown", u"qm_potion.uti");
    // Learned out of row order on purpose: the list follows the order of learning. Row 4 drops out
    // for its type, leaving 5, 3 and 6 at indexes 0, 1 and 2.
    for (const int32_t id : {5, 4, 3, 6})
        inventory.LearnRecipe(id);
    party.inventory = &inventory;

    ASSERT_TRUE(game->ShowGameScreen(Screen::Crafting));
    GUI::GUICrafting& crafting = Crafting();
    ASSERT_EQ(crafting.GetRecipeCount(), 3) << "type 0 is no recipe, and unknown rows are not listed";
    const GUI::Recipe& torch = crafting.GetRecipe(0);
    EXPECT_EQ(torch.GetID(), 5);
    EXPECT_EQ(torch.GetType(), 2u);
    EXPECT_EQ(torch.GetSkill(), 5u);
    EXPECT_EQ(Utf8(torch.GetName()), "?Torch");
    EXPECT_EQ(Utf8(torch.GetProductResRef()), "no_such_item");
    EXPECT_TRUE(torch.GetProductName().IsEmpty()) << "a template that does not open leaves the values empty";
    EXPECT_EQ(torch.GetIngredientCount(), 0);

    const GUI::Recipe& potion = crafting.GetRecipe(1);
    EXPECT_EQ(potion.GetID(), 3);
    EXPECT_EQ(Utf8(potion.GetName()), "Healing Draught Recipe");
    EXPECT_EQ(Utf8(potion.GetProductResRef()), "qm_potion");
    EXPECT_EQ(Utf8(potion.GetProductName()), "Healing Draught");
    EXPECT_EQ(Utf8(potion.GetProductIcon()), "potion_icon");
    EXPECT_EQ(Utf8(potion.GetProductDescription()), "Mends wounds.");
    EXPECT_EQ(potion.GetProductAbilityID(), 42);
    ASSERT_EQ(potion.GetIngredientCount(), 2) << "slots with counts of 0 or less are left out";
    EXPECT_EQ(Utf8(potion.GetIngredient(0).GetItemName()), "herb");
    EXPECT_EQ(Utf8(potion.GetIngredient(0).GetName()), "Elfroot");
    EXPECT_EQ(Utf8(potion.GetIngredient(0).GetIcon()), "herb");
    EXPECT_EQ(potion.GetIngredient(0).GetNeed(), 2);
    EXPECT_EQ(Utf8(potion.GetIngredient(1).GetItemName()), "salt");
    EXPECT_EQ(potion.GetIngredient(1).GetNeed(), 1);

    // Too short to carry an extension: no name at all rather than a cut past its start.
    EXPECT_TRUE(crafting.GetRecipe(2).GetProductResRef().IsEmpty());

    // The movie reaches the list by path.
    SmartData::IAttribute* name =
        SmartData::TokenManager::GetInstance().Resolve(YDString(u"GUICrafting.Recipes.1.Ingredients.0.Name"));
    // Path indexes count from zero: recipe 1 is row 3 and its ingredient 0 is the herb.
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(Utf8(name->ToString()), "Elfroot");

    // Hidden, the screen holds no recipes; shown again, it lists what is known then.
    game->HideGameScreen(Screen::Crafting);
    // The recipes are gone from here on, so `torch`, `potion` and `name` must not be read below
    // this line. The screen itself stays, which keeps `crafting` usable.
    EXPECT_EQ(crafting.GetRecipeCount(), 0);
    inventory.LearnRecipe(7);
    ASSERT_TRUE(game->ShowGameScreen(Screen::Crafting));
    // Rows 5, 3, 6 and the newly learned 7; row 4 is still left out.
    ASSERT_EQ(crafting.GetRecipeCount(), 4);
    EXPECT_EQ(Utf8(crafting.GetRecipe(3).GetName()), "?Unknown");
}

TEST_F(CharacterPanels, CountsAreTheBackpacksStacksByExactTag)
{
    rules.ints[{ItemRules::BaseItemTable, HerbBaseItem, BaseItemColumn::StackSize}] = 99;
    Row(3, 1, 0, u"Draught", u"qm_potion.uti");
    Slot(3, 1, u"herb", 5);
    Slot(3, 2, u"salt", 1);
    inventory.LearnRecipe(3);
    party.inventory = &inventory;
    // Herbs come to 3 + 1 = 4 against a need of 5, while the one salt meets its need of 1. A
    // single short ingredient is enough to make `HasAllIngredients` false.
    Put(Item(u"herb", 3));
    Put(Item(u"herb", 1, false));
    Put(Item(u"Herb", 4));
    Put(Item(u"salt", 1));

    ASSERT_TRUE(game->ShowGameScreen(Screen::Crafting));
    // Held across the recounts below, which relies on a recount changing the listed recipe in
    // place rather than rebuilding the list.
    const GUI::Recipe& recipe = Crafting().GetRecipe(0);
    EXPECT_EQ(recipe.GetIngredient(0).GetHave(), 4) << "a stack of 3 and an unstackable one; \"Herb\" is another tag";
    EXPECT_EQ(recipe.GetIngredient(1).GetHave(), 1);
    EXPECT_FALSE(recipe.HasAllIngredients());

    // A change of the backpack shows when the movie asks for a recount.
    Put(Item(u"herb", 1));
    // Still 4 although the backpack now holds 5: the value is a snapshot from the last count, not
    // a live query.
    EXPECT_EQ(recipe.GetIngredient(0).GetHave(), 4);
    EXPECT_TRUE(Send(u"CountIngredientsMessage"));
    EXPECT_EQ(recipe.GetIngredient(0).GetHave(), 5);
    EXPECT_TRUE(recipe.HasAllIngredients());

    // Without a party the recount is refused and the values stay.
    party.inventory = nullptr;
    EXPECT_FALSE(Send(u"CountIngredientsMessage"));
    EXPECT_EQ(recipe.GetIngredient(0).GetHave(), 5);
}

TEST_F(CharacterPanels, ACraftAsksTheInventoryTellsTheModuleAndRecounts)
{
    WriteTemplates();
    rules.ints[{ItemRules::BaseItemTable, HerbBaseItem, BaseItemColumn::StackSize}] = 99;
    // The product does not stack, while herbs stack to 99.
    rules.ints[{ItemRules::BaseItemTable, 1, BaseItemColumn::StackSize}] = 1;
    Row(3, 1, 0, u"Draught", u"qm_potion.uti");
    Slot(3, 1, u"herb", 2);
    inventory.LearnRecipe(3);
    party.inventory = &inventory;
    Put(Item(u"herb", 3));
    ASSERT_TRUE(game->ShowGameScreen(Screen::Crafting));
    const GUI::Recipe& recipe = Crafting().GetRecipe(0);
    EXPECT_TRUE(recipe.HasAllIngredients());

    // The first number is the recipe id; the second comes back as the object of the posted event.
    // Two of the three herbs are used, leaving one.
    EXPECT_TRUE(Send(u"CraftItemMessage 3 77"));
    EXPECT_EQ(inventory.CountItemsByTag(YDString(u"qm_potion")), 1);
    EXPECT_EQ(inventory.CountItemsByTag(YDString(u"herb")), 1);
    const std::vector<GUI::GameGUIHost::ModuleEvent> crafted = host.EventsOf(GUI::GUICrafting::ItemCraftedEvent);
    ASSERT_EQ(crafted.size(), 1u);
    EXPECT_EQ(crafted[0].objects, std::vector<uint32_t>{77u});
    EXPECT_TRUE(crafted[0].ints.empty());
    EXPECT_EQ(crafted[0].creator, InvalidObjectId) << "the module is the creator";
    // No `CountIngredientsMessage` was sent, so the craft itself did the recount: 1 herb against a
    // need of 2.
    EXPECT_EQ(recipe.GetIngredient(0).GetHave(), 1);
    EXPECT_FALSE(recipe.HasAllIngredients());

    // A craft the inventory refuses (short of herbs, or a recipe it does not know) is still the
    // module's to hear of.
    EXPECT_TRUE(Send(u"CraftItemMessage 3 77"));
    // True means the message was handled, not that something was made. The potion count stays at 1
    // while the events go from one to three.
    EXPECT_TRUE(Send(u"CraftItemMessage 99 0"));
    EXPECT_EQ(inventory.CountItemsByTag(YDString(u"qm_potion")), 1);
    EXPECT_EQ(host.EventsOf(GUI::GUICrafting::ItemCraftedEvent).size(), 3u);

    // Without a party inventory nothing is crafted and nothing posted.
    party.inventory = nullptr;
    // Emptied first, so the check below sees only what this last message posts.
    host.events.clear();
    EXPECT_FALSE(Send(u"CraftItemMessage 3 77"));
    EXPECT_TRUE(host.EventsOf(GUI::GUICrafting::ItemCraftedEvent).empty());
}

TEST_F(CharacterPanels, WithoutAPartyItStaysClosedAndWithoutATableItOpensEmpty)
{
    // No party inventory: the screen does not open.
    game->ShowGameScreen(Screen::Crafting);
    // Asks the screen whether it is open instead of relying on what `ShowGameScreen` returned.
    EXPECT_FALSE(Crafting().IsShown());

    // No table 144: an empty list.
    party.inventory = &inventory;
    inventory.LearnRecipe(3);
    ASSERT_TRUE(game->ShowGameScreen(Screen::Crafting));
    EXPECT_EQ(Crafting().GetRecipeCount(), 0);
    game->HideGameScreen(Screen::Crafting);

    // A table without its type column lists nothing, and says so once.
    rules.rows[RecipeTable] = 4;
    rules.strings[{RecipeTable, 3, Crc32Wide(u"label")}] = u"Draught";
    // A second known recipe gives "once" its meaning: two rows are tried, yet one error line is
    // expected.
    inventory.LearnRecipe(2);
    // Created just before the show, so errors logged by the earlier steps are not counted.
    QmTest::LogCapture log;
    ASSERT_TRUE(game->ShowGameScreen(Screen::Crafting));
    EXPECT_EQ(Crafting().GetRecipeCount(), 0);
    size_t said = 0;
    for (const std::string& line : log.Lines("Error"))
        said += line.find("rules table 144") != std::string::npos ? 1 : 0;
    EXPECT_EQ(said, 1u);
}

TEST_F(CharacterPanels, ShowCraftingGUITakesTheSkillAndACopyOwnsNoRecipes)
{
    Row(3, 1, 0, u"Draught", u"qm_potion.uti");
    inventory.LearnRecipe(3);
    party.inventory = &inventory;
    // Sent before the screen opens, and the skill has to survive the show. It differs from the
    // recipe's skill of 5, yet the recipe is still listed, so the screen's skill does not narrow
    // the list.
    EXPECT_TRUE(Messages::Send(ShowCraftingGUIMessage(4u), game.get()));
    EXPECT_EQ(Crafting().GetSkill(), 4u);
    ASSERT_TRUE(game->ShowGameScreen(Screen::Crafting));
    ASSERT_EQ(Crafting().GetRecipeCount(), 1);
    // `Clone` hands over an owning pointer. The copy is made while the original holds one recipe,
    // so a count of 0 shows that the list was not taken along.
    std::unique_ptr<GUI::GUICrafting> copy(Crafting().Clone());
    EXPECT_EQ(copy->GetSkill(), 4u);
    EXPECT_EQ(copy->GetRecipeCount(), 0);
}

// --- skills, spells and talents

TEST_F(CharacterPanels, TheAbilityScreensOpenTheirPageOfTheSharedMovie)
{
    auto& skills = ScreenOf<GUI::GUISkills>(Screen::Skills);
    auto& spells = ScreenOf<GUI::GUISpellsTalents>(Screen::SpellsTalents);
    EXPECT_EQ(Utf8(skills.GetFileName()), "skills");
    EXPECT_TRUE(spells.GetFileName().IsEmpty());

    // Without a player creature the spells screen keeps its file and the page.
    game->SetAbilityScene(7);
    game->ShowGameScreen(Screen::SpellsTalents);
    EXPECT_TRUE(spells.GetFileName().IsEmpty());
    EXPECT_EQ(game->GetAbilityScene(), 7u);
    game->HideGameScreen(Screen::SpellsTalents);

    CCCreature hero{0x100u};
    // Both entries are needed: the GUI host names the creature by id and the party host turns that
    // id into the object.
    host.focusCreature = hero.GetId();
    party.creatures[hero.GetId()] = &hero;
    ASSERT_NE(hero.GetStats(), nullptr);
    // Class 2 spends mana, class 1 stamina.
    rules.rows[CCCreatureStats::ClassTable] = 2;
    rules.ints[{CCCreatureStats::ClassTable, 2, CCCreatureStats::ClassHasManaColumn}] = 1;
    rules.ints[{CCCreatureStats::ClassTable, 1, CCCreatureStats::ClassHasManaColumn}] = 0;
    struct PageCase
    {
        bool mana;
        uint32_t page;
    };
    // Stamina gives page 1 and mana page 2. Each pass expects a page different from the one
    // before, so a scene left unchanged would fail.
    for (const PageCase c : {PageCase{false, 1u}, PageCase{true, 2u}})
    {
        hero.GetStats()->UpdateClassHasMana(c.mana ? 2 : 1);
        EXPECT_TRUE(game->ShowGameScreen(Screen::SpellsTalents));
        EXPECT_EQ(Utf8(spells.GetFileName()), "abilities");
        EXPECT_EQ(game->GetAbilityScene(), c.page) << c.mana;
        game->HideGameScreen(Screen::SpellsTalents);
    }
    EXPECT_TRUE(game->ShowGameScreen(Screen::Skills));
    EXPECT_EQ(Utf8(skills.GetFileName()), "abilities");
    EXPECT_EQ(game->GetAbilityScene(), 3u);
    // Opening the skills page leaves the spells screen's file alone; the two screens differ only
    // in the page they set.
    EXPECT_EQ(Utf8(spells.GetFileName()), "abilities");
}

// --- item upgrade

TEST_F(CharacterPanels, TheUpgradeListsPairTheInactiveSetsItemsWithTheirOwners)
{
    auto& upgrade = ScreenOf<GUI::GUIItemUpgrade>(Screen::ItemUpgrade);
    CountingObserver itemsHeard;
    CountingObserver ownersHeard;
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    SmartData::IAttribute* items = tokens.Resolve(YDString(u"GUIItemUpgrade.InactiveWeaponSetItems"));
    SmartData::IAttribute* owners = tokens.Resolve(YDString(u"GUIItemUpgrade.InactiveWeaponSetOwners"));
    ASSERT_NE(items, nullptr);
    ASSERT_NE(owners, nullptr);
    // The attributes are resolved and watched before the first show, so the screen has to keep
    // these same objects and change their contents.
    itemsHeard.Watch(items->GetObservable());
    ownersHeard.Watch(owners->GetObservable());

    // Without a party: two empty lists.
    party.hasParty = false;
    EXPECT_TRUE(game->ShowGameScreen(Screen::ItemUpgrade));
    EXPECT_TRUE(upgrade.GetItems().IsEmpty());
    EXPECT_TRUE(upgrade.GetOwners().IsEmpty());
    game->HideGameScreen(Screen::ItemUpgrade);

    // A companion with two stored weapons, one with an empty stored set, one whose stored set is
    // the other after a switch, and a pool entry without a creature.
    CCCreature armed{0x101u};
    CCCreature bare{0x102u};
    CCCreature switched{0x103u};
    // Listed in the order in which the screen is expected to report them.
    const std::vector<uint32_t> stored{0x201u, 0x202u, 0x203u};
    // The last argument is the weapon set. Set 0 is active by default, so set 1 is the stored one.
    ASSERT_TRUE(armed.GetEquipment()->PutItem(std::make_unique<CCItem>(stored[0]), Equipment::MainHand, 1).Succeeded());
    ASSERT_TRUE(armed.GetEquipment()->PutItem(std::make_unique<CCItem>(stored[1]), Equipment::OffHand, 1).Succeeded());
    // In the slots: not for upgrading.
    ASSERT_TRUE(armed.GetEquipment()->PutItem(std::make_unique<CCItem>(0x204u), Equipment::MainHand, 0).Succeeded());
    // With set 1 active, set 0 becomes the stored one, so the weapon put there is expected in the
    // list.
    switched.GetEquipment()->SetActiveWeaponSet(1);
    ASSERT_TRUE(switched.GetEquipment()->PutItem(std::make_unique<CCItem>(stored[2]), Equipment::MainHand, 0).Succeeded());
    const uint32_t missing = 0x7FFF0001u;
    party.hasParty = true;
    // The missing id stands in the middle, so skipping it must not end the walk. Pool order
    // decides list order.
    party.pool = {armed.GetId(), missing, bare.GetId(), switched.GetId()};
    for (CCCreature* creature : {&armed, &bare, &switched})
        party.creatures[creature->GetId()] = creature;

    // The earlier show and hide may have notified already, so both counts start afresh.
    itemsHeard.heard = ownersHeard.heard = 0;
    EXPECT_TRUE(game->ShowGameScreen(Screen::ItemUpgrade));
    EXPECT_EQ(upgrade.GetItems(), (YDBase::YDDynArray<uint32_t>{stored[0], stored[1], stored[2]}));
    // The lists run in parallel: the owner at an index holds the item at that index. `armed`
    // therefore appears twice and `bare` not at all.
    EXPECT_EQ(upgrade.GetOwners(), (YDBase::YDDynArray<uint32_t>{armed.GetId(), armed.GetId(), switched.GetId()}));
    // One notification for the whole refill, not one for each of the three entries.
    EXPECT_EQ(itemsHeard.heard, 1);
    EXPECT_EQ(ownersHeard.heard, 1);

    // Shown again, the lists are rebuilt rather than added to.
    EXPECT_TRUE(game->ShowGameScreen(Screen::ItemUpgrade));
    // Still 3; appending would have given 6.
    EXPECT_EQ(upgrade.GetItems().Size(), 3);

    itemsHeard.heard = ownersHeard.heard = 0;
    game->HideGameScreen(Screen::ItemUpgrade);
    EXPECT_TRUE(upgrade.GetItems().IsEmpty());
    EXPECT_TRUE(upgrade.GetOwners().IsEmpty());
    // Clearing also notifies once for each list, so watchers learn that the contents are gone.
    EXPECT_EQ(itemsHeard.heard, 1);
    EXPECT_EQ(ownersHeard.heard, 1);
}
}
