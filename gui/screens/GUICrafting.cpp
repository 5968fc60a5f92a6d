/*
 * Lists the recipes the party knows, built from rows of a rules table, and passes the player's
 * craft requests to the party inventory. Show fetches that inventory, rebuilds the list, counts
 * the held ingredients and then lets the base scene show; Hide runs the base scene first and frees
 * the list after it. The count and craft messages work on the list Show built and refresh its
 * counts in place. Ownership runs through plain pointers: the screen deletes its recipes, and a
 * recipe deletes its ingredients.
 */
#include "gui/screens/GUICrafting.h"

#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "gui/screens/GUIGameScreens.h"
#include "messages/core/MessageHandler.h"
#include "resources/resref/ResRef.h"
#include "world/items/CCItem.h"
#include "world/items/Inventory.h"
#include "world/items/ItemRules.h"

QM_DEFINE_GAME_MESSAGES(QM_CRAFTING_MESSAGES)

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUICrafting, GUIScene)

namespace
{
constexpr uint32_t kRecipeStrRef = Crc32Wide(u"strref");
constexpr uint32_t kRecipeLabel = Crc32Wide(u"label");
constexpr uint32_t kRecipeType = Crc32Wide(u"type");
constexpr uint32_t kRecipeSkill = Crc32Wide(u"skill");
constexpr uint32_t kRecipeItemCreated = Crc32Wide(u"itemcreated");
// Paired by position with kRecipeCounts: slot 0 reads "ingredient1" and "count1", so both arrays
// must keep the same order.
constexpr uint32_t kRecipeIngredients[GUICrafting::IngredientSlots] = {
    Crc32Wide(u"ingredient1"), Crc32Wide(u"ingredient2"), Crc32Wide(u"ingredient3"), Crc32Wide(u"ingredient4")};
constexpr uint32_t kRecipeCounts[GUICrafting::IngredientSlots] = {Crc32Wide(u"count1"), Crc32Wide(u"count2"),
                                                                  Crc32Wide(u"count3"), Crc32Wide(u"count4")};

// What an item template shows of itself; empty values for a template that does not open.
struct CraftingTemplateDisplay
{
    bool Read(const YDBase::YDString& templateName)
    {
        // An empty name stops here, before a ResRef is made of it. Callers use the fields only
        // when this returns true.
        return !templateName.IsEmpty() &&
               CCItem::ReadTemplateDisplayInfo(ResRef(templateName), name, description, icon, ability);
    }

    YDBase::YDString name;
    YDBase::YDString description;
    YDBase::YDString icon;
    int32_t ability = 0;
};

// May return the fallback itself, so the caller's fallback object must live as long as the
// returned reference is used.
GameGUIHost& CraftingGUIHost(const GUIScene& screen, GameGUIHost& fallback)
{
    auto* game = dynamic_cast<QuellmoorGUISystem*>(screen.GetOwner());
    if (!game)
        game = QuellmoorGUISystem::GetGame();
    return game ? game->GetHost() : fallback;
}
}

// --- ingredients and recipes

Ingredient::Ingredient(const YDBase::YDString& itemName, int32_t need) : m_itemName(itemName), m_need(need)
{
    DeclareAttribute(u"Name", m_name);
    DeclareAttribute(u"Icon", m_icon);
    DeclareAttribute(u"Need", m_need);
    DeclareAttribute(u"Have", m_have);
    CraftingTemplateDisplay display;
    // If the template does not open, the ingredient still exists with its need; it merely lacks a
    // display name and icon. The same item name later serves as the tag that Recipe::Recount
    // counts by.
    if (display.Read(itemName))
    {
        m_name.SetValue(display.name);
        m_icon.SetValue(display.icon);
    }
}

Recipe::Recipe(const Row& row)
    : m_id(row.id), m_type(row.type), m_skill(row.skill), m_name(row.name), m_productResRef(row.productResRef)
{
    DeclareAttribute(u"ID", m_id);
    DeclareAttribute(u"Type", m_type);
    DeclareAttribute(u"Skill", m_skill);
    DeclareAttribute(u"Name", m_name);
    DeclareAttribute(u"Ingredients", m_ingredients);
    DeclareAttribute(u"ProductResRef", m_productResRef);
    DeclareAttribute(u"ProductName", m_productName);
    DeclareAttribute(u"ProductIcon", m_productIcon);
    DeclareAttribute(u"ProductDescription", m_productDescription);
    DeclareAttribute(u"ProductAbilityID", m_productAbilityId);
    DeclareAttribute(u"HaveAllIngredients", m_haveAll);
    CraftingTemplateDisplay display;
    if (display.Read(row.productResRef))
    {
        m_productName.SetValue(display.name);
        m_productIcon.SetValue(display.icon);
        m_productDescription.SetValue(display.description);
        m_productAbilityId.SetValue(display.ability);
    }
}

Recipe::~Recipe()
{
    for (SmartData::SmartObject* ingredient : m_ingredients.Value())
        delete ingredient;
}

void Recipe::AddIngredient(const YDBase::YDString& itemName, int32_t need)
{
    // The recipe takes ownership of the new ingredient and frees it in its destructor.
    m_ingredients.MutableValue().Add(new Ingredient(itemName, need));
}

const Ingredient& Recipe::GetIngredient(int32_t index) const
{
    // The index goes through unchecked; the caller must stay within the ingredients added.
    return *static_cast<const Ingredient*>(m_ingredients.Value()[index]);
}

void Recipe::Recount(const Inventory& backpack)
{
    // Starting from true means a recipe without ingredients counts as complete. With needs of 2
    // and 3 and holdings of 5 and 1, the second ingredient turns it false; the loop still runs on
    // so that every Have is brought up to date.
    bool haveAll = true;
    for (SmartData::SmartObject* object : m_ingredients.Value())
    {
        auto* ingredient = static_cast<Ingredient*>(object);
        ingredient->SetHave(backpack.CountItemsByTag(ingredient->GetItemName()));
        if (ingredient->GetHave() < ingredient->GetNeed())
            haveAll = false;
    }
    m_haveAll.SetValue(haveAll);
}

// --- the screen

GUICrafting::GUICrafting()
    : GUIScene(YDBase::YDString(u"Crafting"), YDBase::YDString(u"Crafting"), 3, SceneOnBookBack, 0),
      m_member(u"GUICrafting", this)
{
    DeclareCraftingAttributes();
    InitClass();
    RegisterScreenMessage<CountIngredientsMessage>();
    RegisterScreenMessage<CraftItemMessage>();
}

// The copy takes the skill but starts with no recipes: sharing the pointers would make both
// destructors delete the same objects. The attributes are declared again because they must refer
// to this object's own members.
GUICrafting::GUICrafting(const GUICrafting& other)
    : GUIScene(other), m_skill(other.m_skill.Value()), m_member(other.m_member)
{
    DeclareCraftingAttributes();
}

GUICrafting::~GUICrafting()
{
    DeleteRecipes();
}

void GUICrafting::DeclareCraftingAttributes()
{
    DeclareAttribute(u"Skill", m_skill);
    DeclareAttribute(u"Recipes", m_recipes);
}

void GUICrafting::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<GUICrafting, CountIngredientsMessage>(&GUICrafting::HandleMessage);
    Messages::RegisterMemberHandler<GUICrafting, CraftItemMessage>(&GUICrafting::HandleMessage);
}

const Recipe& GUICrafting::GetRecipe(int32_t index) const
{
    return *static_cast<const Recipe*>(m_recipes.Value()[index]);
}

YDBase::YDString GUICrafting::ProductTemplateName(const YDBase::YDString& itemCreated)
{
    const uint32_t length = itemCreated.Length();
    // Cuts the last four characters, room for a dot and a three-letter extension, without looking
    // at them: "blade.xyz" has 9 characters and gives "blade". The length is unsigned, so the test
    // must come first; 3 - 4 would wrap to a huge count.
    return length < 4 ? YDBase::YDString() : itemCreated.Left(length - 4);
}

void GUICrafting::DeleteRecipes()
{
    // Quietly: the movie reads the list only while the screen is shown, and Show announces the next.
    YDBase::YDDynArray<SmartData::SmartObject*> recipes;
    // Swapping first leaves the member empty before the first delete, so the attribute never holds
    // a pointer to a freed recipe.
    recipes.Swap(m_recipes.MutableValue());
    for (SmartData::SmartObject* recipe : recipes)
        delete recipe;
}

void GUICrafting::BuildRecipes(const Inventory& inventory)
{
    const ItemRules& rules = ItemRules::Get();
    const YDBase::YDDynArray<int32_t>& known = inventory.GetKnownRecipes();
    // Leaves the list empty, and Show still opens the screen.
    if (known.IsEmpty() || !rules.HasTable(RecipeTable))
        return;
    GameGUIHost fallback;
    GameGUIHost& host = CraftingGUIHost(*this, fallback);
    int32_t untyped = 0;
    for (const int32_t id : known)
    {
        int32_t type = 0;
        // Only a failed read counts as untyped and reaches the log below; a row whose type is
        // really 0 is left out silently.
        if (!rules.GetInt(RecipeTable, id, kRecipeType, type))
            ++untyped;
        if (type == 0)
            continue;
        Recipe::Row row;
        row.id = id;
        row.type = static_cast<uint32_t>(type);
        row.skill = static_cast<uint32_t>(rules.IntOr(RecipeTable, id, kRecipeSkill, 0));
        // A zero strref falls back to the label behind a question mark, so a label "Salve" is
        // listed as "?Salve".
        const int32_t strref = rules.IntOr(RecipeTable, id, kRecipeStrRef, 0);
        row.name = strref != 0 ? host.GetTalkText(static_cast<uint32_t>(strref))
                               : YDBase::YDString(u"?") + rules.StringOr(RecipeTable, id, kRecipeLabel);
        row.productResRef = ProductTemplateName(rules.StringOr(RecipeTable, id, kRecipeItemCreated));
        auto* recipe = new Recipe(row);
        for (int32_t slot = 0; slot < IngredientSlots; ++slot)
        {
            const int32_t need = rules.IntOr(RecipeTable, id, kRecipeCounts[slot], 0);
            // Unused slots are skipped, not stored: counts 2, 0, 1, 0 give two ingredients, and
            // the one from slot 2 sits at index 1. An ingredient's index is therefore not its slot
            // number.
            if (need > 0)
                recipe->AddIngredient(rules.StringOr(RecipeTable, id, kRecipeIngredients[slot]), need);
        }
        m_recipes.MutableValue().Add(recipe);
    }
    // Game data that lost its rows or its type column would open an empty screen without a word.
    if (untyped != 0)
        QM_LOG(Error, u"Crafting: %d known recipes have no type in rules table %d; they are not listed", untyped,
               RecipeTable);
}

bool GUICrafting::Recount()
{
    const Inventory* inventory = GameScreenHost::Get().GetPartyInventory();
    if (!inventory)
        return false;
    for (SmartData::SmartObject* recipe : m_recipes.Value())
        static_cast<Recipe*>(recipe)->Recount(*inventory);
    return true;
}

bool GUICrafting::Show()
{
    const Inventory* inventory = GameScreenHost::Get().GetPartyInventory();
    // Tested before anything is touched, so a failed Show leaves the present list as it was.
    if (!inventory)
        return false;
    // A Show while shown builds afresh rather than listing every recipe twice.
    DeleteRecipes();
    BuildRecipes(*inventory);
    // Changes made through MutableValue are not announced by themselves; one notice covers the
    // whole rebuilt list.
    m_recipes.NotifyChanged();
    Recount();
    return GUIScene::Show();
}

void GUICrafting::Hide()
{
    // The base scene hides first, so the recipes are freed only once the screen is no longer
    // shown.
    GUIScene::Hide();
    DeleteRecipes();
}

bool GUICrafting::HandleMessage(const CountIngredientsMessage&)
{
    return Recount();
}

bool GUICrafting::HandleMessage(const CraftItemMessage& message)
{
    Inventory* inventory = GameScreenHost::Get().GetPartyInventory();
    if (!inventory)
        return false;
    // A refused craft is still the module's to hear of.
    (void)inventory->CraftItem(message.recipeId);
    GameGUIHost fallback;
    GameGUIHost::ModuleEvent event;
    event.eventType = ItemCraftedEvent;
    event.objects = {message.objectId};
    (void)CraftingGUIHost(*this, fallback).QueueModuleEvent(event);
    // A craft can change what the backpack holds, so the counts are taken again. The message is
    // consumed even if the craft was refused.
    Recount();
    return true;
}
}
