#pragma once
// GUI::GUICrafting (screen 38, the full-screen panel "Crafting"): the recipes the player party
// knows, each with its product and its ingredients and how many of each the party backpack holds,
// published under the token member "GUICrafting". The list is built from rules table 144 on every
// Show and thrown away on Hide, so a recipe learnt while the screen was closed shows the next time
// it opens. Crafting is the inventory's work: the screen asks for it, tells the module's event
// script (event 102, whatever the inventory answered, so scripts may count attempts) and recounts.
// The counts follow the backpack only when the movie asks (CountIngredientsMessage).
//
// Update thread only.

#include "gui/framework/GUIScene.h"
#include "gui/screens/ScreenRegistration.h"
#include "messages/core/GameMessageClass.h"

#include <cstdint>

class Inventory;

#define QM_CRAFTING_MESSAGES(M0, M1, M2, M3, M4, M5)                                                                  \
    M0(CountIngredientsMessage)                                                                                       \
    /* The object id is the movie's and the module script's; the screen hands it on. */                               \
    M2(CraftItemMessage, int32_t, recipeId, uint32_t, objectId)

QM_DECLARE_GAME_MESSAGES(QM_CRAFTING_MESSAGES)

namespace GUI
{
// One ingredient slot of a recipe. The item name serves twice: as the template that gives the
// display name and icon, and as the tag the recount matches (exact text).
class Ingredient final : public SmartData::SmartObject
{
public:
    Ingredient(const YDBase::YDString& itemName, int32_t need);
    Ingredient(const Ingredient&) = delete;
    Ingredient& operator=(const Ingredient&) = delete;

    const YDBase::YDString& GetItemName() const { return m_itemName; }
    const YDBase::YDString& GetName() const { return m_name.Value(); }
    const YDBase::YDString& GetIcon() const { return m_icon.Value(); }
    int32_t GetNeed() const { return m_need.Value(); }
    int32_t GetHave() const { return m_have.Value(); }
    void SetHave(int32_t have) { m_have.SetValue(have); }

private:
    YDBase::YDString m_itemName;
    SmartData::StringAttribute m_name;
    SmartData::StringAttribute m_icon;
    SmartData::IntAttribute m_need{0};
    SmartData::IntAttribute m_have{0};
};

// A row of rules table 144 as the movie shows it; it owns its ingredients.
class Recipe final : public SmartData::SmartObject
{
public:
    struct Row
    {
        int32_t id = 0;
        uint32_t type = 0;
        uint32_t skill = 0;
        YDBase::YDString name;
        // The product's template name (the table's file name without its extension).
        YDBase::YDString productResRef;
    };

    explicit Recipe(const Row& row);
    ~Recipe() override;
    Recipe(const Recipe&) = delete;
    Recipe& operator=(const Recipe&) = delete;

    void AddIngredient(const YDBase::YDString& itemName, int32_t need);
    // Every ingredient's `Have` from the backpack, and whether all are met.
    void Recount(const Inventory& backpack);

    int32_t GetID() const { return m_id.Value(); }
    uint32_t GetType() const { return m_type.Value(); }
    uint32_t GetSkill() const { return m_skill.Value(); }
    const YDBase::YDString& GetName() const { return m_name.Value(); }
    const YDBase::YDString& GetProductResRef() const { return m_productResRef.Value(); }
    const YDBase::YDString& GetProductName() const { return m_productName.Value(); }
    const YDBase::YDString& GetProductIcon() const { return m_productIcon.Value(); }
    const YDBase::YDString& GetProductDescription() const { return m_productDescription.Value(); }
    int32_t GetProductAbilityID() const { return m_productAbilityId.Value(); }
    bool HasAllIngredients() const { return m_haveAll.Value(); }
    int32_t GetIngredientCount() const { return static_cast<int32_t>(m_ingredients.Value().Size()); }
    const Ingredient& GetIngredient(int32_t index) const;

private:
    SmartData::IntAttribute m_id{0};
    SmartData::UIntAttribute m_type{0u};
    SmartData::UIntAttribute m_skill{0u};
    SmartData::StringAttribute m_name;
    SmartData::SmartObjectArrayAttribute m_ingredients;
    SmartData::StringAttribute m_productResRef;
    SmartData::StringAttribute m_productName;
    SmartData::StringAttribute m_productIcon;
    SmartData::StringAttribute m_productDescription;
    SmartData::IntAttribute m_productAbilityId{0};
    SmartData::BoolAttribute m_haveAll{false};
};

class GUICrafting final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUICrafting)

public:
    // The module's event type of a craft.
    static constexpr int32_t ItemCraftedEvent = 102;
    static constexpr int32_t RecipeTable = 144;
    static constexpr int32_t IngredientSlots = 4;

    GUICrafting();
    // The recipes belong to the screen that built them: a copy starts with none.
    GUICrafting(const GUICrafting& other);
    GUICrafting* Clone() const override { return new GUICrafting(*this); }
    ~GUICrafting() override;

    // Without a player party inventory the screen does not open.
    bool Show() override;
    void Hide() override;

    // False when the party has no backpack; the counts stay as they were.
    bool HandleMessage(const CountIngredientsMessage& message);
    // False when the party has no inventory.
    bool HandleMessage(const CraftItemMessage& message);

    uint32_t GetSkill() const { return m_skill.Value(); }
    int32_t GetRecipeCount() const { return static_cast<int32_t>(m_recipes.Value().Size()); }
    const Recipe& GetRecipe(int32_t index) const;

    // The product's template name from the table's `itemcreated`: the file name without its
    // four-character extension; empty for a text too short to have one.
    static YDBase::YDString ProductTemplateName(const YDBase::YDString& itemCreated);

private:
    void DeclareCraftingAttributes();
    void BuildRecipes(const Inventory& inventory);
    bool Recount();
    void DeleteRecipes();

    SmartData::UIntAttribute m_skill{0u};
    SmartData::SmartObjectArrayAttribute m_recipes;
    ScreenTokenMember m_member;
};
}
