#include "world/items/Inventory.h"

#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/items/ItemSaveValues.h"

#include <algorithm>

namespace
{
constexpr uint32_t BackpackField = 16210;
constexpr uint32_t PlotItemsField = 16211;
constexpr uint32_t CapacityField = 16226;
constexpr uint32_t RecipesField = 16227;
}

void Inventory::LearnRecipe(int32_t id)
{
    if (std::find(m_knownRecipes.begin(), m_knownRecipes.end(), id) == m_knownRecipes.end())
        m_knownRecipes.push_back(id);
}

void Inventory::DeclareFields(GFF4StructDefinition& definition, GFF4Document& document)
{
    DeclareItemListField(definition, document, BackpackField);
    definition.AddField(CapacityField, GFF4::Int32);
    DeclareItemListField(definition, document, PlotItemsField);
    Money::DeclareSaveFields(definition);
    definition.AddField(RecipesField, GFF4::ListFlag | GFF4::Int32);
}

void Inventory::SaveToStruct(GFF4Struct& data) const
{
    if (data.IsEmpty())
        return;
    SaveItems(data, BackpackField);
    m_plotItems.SaveItems(data, PlotItemsField);
    m_money.Save(data);
    ItemSaveValues::WriteIntList(data, RecipesField, m_knownRecipes);
}

void Inventory::ClearInStruct(GFF4Struct& data) const
{
    ClearSavedItems(data, BackpackField);
    m_plotItems.ClearSavedItems(data, PlotItemsField);
    m_money.SaveEmpty(data);
}

void Inventory::LoadFromStruct(const GFF4Struct& data)
{
    if (data.IsEmpty())
        return;
    LoadItems(data, BackpackField);
    m_plotItems.LoadItems(data, PlotItemsField);
    m_money.Load(data);
    std::vector<int32_t> recipes;
    if (!ItemSaveValues::ReadIntList(data, RecipesField, recipes))
        return;
    m_knownRecipes.clear();
    for (const int32_t id : recipes)
        LearnRecipe(id);
}
