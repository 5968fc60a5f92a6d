#include "world/items/CCItem.h"

#include "resources/gff32/CExoGFF.h"
#include "world/items/ItemLocation.h"
#include "world/items/ItemRules.h"
#include "world/actions/CGameEffect.h"
#include "world/core/ObjectRegistry.h"
#include "base/hash/Crc32.h"
#include "base/log/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Templates name their icon with the file's extension; the interface wants the bare name.
YDBase::YDString WithoutExtension(const YDBase::YDString& icon)
{
    int32_t dot = -1;
    for (int32_t at = icon.Find(u'.'); at >= 0; at = icon.Find(u'.', static_cast<YDBase::YDString::size_type>(at + 1)))
        dot = at;
    return dot >= 0 ? icon.Left(static_cast<YDBase::YDString::size_type>(dot)) : icon;
}

YDBase::YDString DefaultIcon(int32_t baseItem)
{
    return ItemRules::Get().StringOr(ItemRules::BaseItemTable, baseItem, Crc32Wide(u"defaulticon"));
}
}

CCItem::CCItem(ObjectId requestedId) : CCObject(GameObjectType::Item, requestedId)
{
    DeclareAttribute(u"MaterialType", m_material);
    DeclareAttribute(u"MaterialProgression", m_materialProgression);
    DeclareAttribute(u"DefaultAmmo", m_defaultAmmo);
    DeclareAttribute(u"Damaged", m_damaged);
    DeclareAttribute(u"StackSize", m_stackSize);
    DeclareAttribute(u"AbilityID", m_abilityId);
    DeclareAttribute(u"Irremovable", m_irremovable);
    DeclareAttribute(u"Indestructible", m_indestructible);
    DeclareAttribute(u"Cost", m_cost);
    DeclareAttribute(u"RecipeID", m_recipeId);
    DeclareAttribute(u"InfiniteStock", m_infiniteStock);
}

CCItem::~CCItem()
{
    // Whoever deletes an item takes it out of its location, so that no location keeps a dangling
    // entry.
    if (m_location)
        m_location->OnItemDeleted(*this);
}

bool CCItem::Load(const ResRef& name, bool fromSave, const YDBase::YDString& newTag)
{
    if (!newTag.empty())
        SetTag(newTag);
    CExoGFF gff(name, TemplateResourceType);
    CResStruct top;
    if (!gff.IsLoaded() || !gff.GetTopLevelStruct(&top))
        return false;
    return LoadFromGffStruct(gff, top, fromSave ? 9u : 1u);
}

bool CCItem::LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t /*flag*/)
{
    if (!gff.IsLoaded())
        return false;
    bool found = false;
    // Templates store the base item in a 32-bit field; older ones in a byte.
    int32_t baseItem = gff.ReadFieldINT(data, "BaseItem", found, m_baseItem);
    if (!found)
        baseItem = gff.ReadFieldBYTE(data, "BaseItem", found, static_cast<uint8_t>(m_baseItem));
    if (found && baseItem >= 0 && baseItem <= 0xFFFF)
        m_baseItem = static_cast<uint16_t>(baseItem);

    const YDBase::YDString tag = gff.ReadFieldString(data, "Tag", found);
    if (found && !tag.empty() && GetTag().empty())
        SetTag(tag);

    int32_t stack = gff.ReadFieldINT(data, "StackSize", found, GetStackSize());
    if (!found)
        stack = gff.ReadFieldWORD(data, "StackSize", found, static_cast<uint16_t>(GetStackSize()));
    if (found && stack > 0)
        m_stackSize.SetValue(stack);
    if (GetStackSize() > m_maxStackSize)
        m_maxStackSize = GetStackSize();

    m_droppable = gff.ReadFieldBYTE(data, "Droppable", found, m_droppable) != 0;
    m_stealable = gff.ReadFieldBYTE(data, "Stealable", found, m_stealable) != 0;
    m_unique.SetValue(gff.ReadFieldBYTE(data, "Unique", found, static_cast<uint8_t>(m_unique.Value())));
    m_material.SetValue(gff.ReadFieldINT(data, "MaterialType", found, m_material.Value()));
    m_materialProgression.SetValue(gff.ReadFieldINT(data, "MaterialProgress", found, m_materialProgression.Value()));
    m_modelVariation = gff.ReadFieldBYTE(data, "ModelVariation", found, m_modelVariation);
    const YDBase::YDString icon = gff.ReadFieldString(data, "Icon", found);
    if (!icon.IsEmpty())
        m_icon = WithoutExtension(icon);
    ComputeCost();
    return true;
}

bool CCItem::ReadTemplateDisplayInfo(const ResRef& name, YDBase::YDString& nameOut, YDBase::YDString& descriptionOut,
                                     YDBase::YDString& iconOut, int32_t& abilityOut)
{
    CExoGFF gff(name, TemplateResourceType);
    CResStruct top;
    if (!gff.IsLoaded() || !gff.GetTopLevelStruct(&top))
        return false;
    bool found = false;
    const YDBase::YDString icon = gff.ReadFieldString(top, "Icon", found);
    if (found && !icon.IsEmpty())
        iconOut = WithoutExtension(icon);
    else
        iconOut = DefaultIcon(gff.ReadFieldINT(top, "BaseItem", found, 0));
    const TlkString localizedName = gff.ReadFieldLocString(top, "LocalizedName", found);
    if (found)
        nameOut = localizedName.GetText();
    const TlkString description = gff.ReadFieldLocString(top, "Description", found);
    if (found)
        descriptionOut = description.GetText();
    const int32_t ability = gff.ReadFieldINT(top, "AbilityID", found, abilityOut);
    if (found)
        abilityOut = ability;
    return true;
}

YDBase::YDString CCItem::GetIconName() const
{
    return m_icon.IsEmpty() ? DefaultIcon(m_baseItem) : m_icon;
}

int32_t CCItem::GetBaseItemColumn(uint32_t column, int32_t fallback) const
{
    return ItemRules::Get().IntOr(ItemRules::BaseItemTable, m_baseItem, column, fallback);
}

void CCItem::SetStackSize(int32_t size)
{
    if (size > 0)
    {
        m_stackSize.SetValue(size);
        return;
    }
    m_stackSize.SetValue(0);
    if (m_destroying)
        return;
    m_destroying = true;
    ScheduleDestroy(0.0f);
}

std::unique_ptr<CCItem> CCItem::SplitStack(int32_t count)
{
    const bool endless = IsInfiniteStock();
    if (count <= 0 || (!endless && count >= GetStackSize()))
        return nullptr;
    auto part = std::make_unique<CCItem>(InvalidObjectId);
    part->SetTag(GetTag());
    part->m_baseItem = m_baseItem;
    part->m_maxStackSize = m_maxStackSize;
    part->m_droppable = m_droppable;
    part->m_stealable = m_stealable;
    part->m_modelVariation = m_modelVariation;
    part->m_tint = m_tint;
    part->m_properties = m_properties;
    part->m_requirements = m_requirements;
    part->m_material.SetValue(m_material.Value());
    part->m_materialProgression.SetValue(m_materialProgression.Value());
    part->m_abilityId.SetValue(m_abilityId.Value());
    part->m_damaged.SetValue(m_damaged.Value());
    part->m_irremovable.SetValue(m_irremovable.Value());
    part->m_indestructible.SetValue(m_indestructible.Value());
    part->m_baseCost = m_baseCost;
    part->m_cost.SetValue(m_cost.Value());
    part->m_stackSize.SetValue(count);
    if (!endless)
        m_stackSize.SetValue(GetStackSize() - count);
    return part;
}

void CCItem::SetMaterial(int32_t row)
{
    if (row == m_material.Value())
        return;
    m_material.SetValue(row);
    ComputeCost();
}

void CCItem::ComputeCost()
{
    constexpr int32_t MaterialTypeTable = 89;
    constexpr int32_t MaterialTable = 159;
    constexpr int32_t PropertyTable = 107;
    constexpr int32_t ConsumableType = 7;
    constexpr uint32_t MaterialColumn = Crc32Wide(u"material");
    constexpr uint32_t CostMultiplierColumn = Crc32Wide(u"costmultiplier");
    constexpr uint32_t BaseCostColumn = Crc32Wide(u"basecost");
    constexpr uint32_t TypeColumn = Crc32Wide(u"type");
    const ItemRules& rules = ItemRules::Get();
    const int32_t materialRow = rules.IntOr(MaterialTypeTable, GetMaterial(), MaterialColumn, 1);
    const double multiplier = rules.FloatOr(MaterialTable, materialRow, CostMultiplierColumn, 1.0f);
    constexpr double Most = std::numeric_limits<int32_t>::max();
    constexpr double Least = std::numeric_limits<int32_t>::min();
    double product = static_cast<double>(m_baseCost) * multiplier;
    product = std::isfinite(product) ? std::clamp(product, Least, Most) : 0.0;
    int64_t cost = static_cast<int64_t>(product);
    for (const Property& property : m_properties)
        cost += static_cast<int64_t>(rules.IntOr(PropertyTable, property.id, BaseCostColumn, 0)) * property.power;
    if (cost > 0 && GetBaseItemColumn(TypeColumn, 0) == ConsumableType)
    {
        const auto third = static_cast<int64_t>(static_cast<double>(cost) * 0.33);
        cost = third >= 2 ? third : 1;
    }
    for (ObjectId slot : m_runeSlots)
        if (const CCItem* rune = Find(slot))
            cost += rune->GetCost();
    SetCost(static_cast<int32_t>(std::clamp<int64_t>(cost, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max())));
}

bool CCItem::CanMergeWith(const CCItem& other) const
{
    if (GetTag() != other.GetTag() || GetMaterial() != other.GetMaterial() || GetAbilityId() != other.GetAbilityId() ||
        GetDamaged() != other.GetDamaged() || IsIndestructible() != other.IsIndestructible() ||
        IsIrremovable() != other.IsIrremovable() || m_properties.size() != other.m_properties.size())
        return false;
    return std::all_of(m_properties.begin(), m_properties.end(), [&other](const Property& mine) {
        return std::any_of(other.m_properties.begin(), other.m_properties.end(), [&mine](const Property& theirs) {
            return theirs.id == mine.id && theirs.power == mine.power;
        });
    });
}

bool CCItem::CanStackWith(const CCItem& target) const
{
    return IsStackable() && target.IsStackable() && target.GetStackSize() < target.GetMaxStackSize() &&
           CanMergeWith(target);
}

bool CCItem::AbsorbStack(CCItem& source)
{
    if (&source == this || !source.CanStackWith(*this))
        return false;
    if (IsInfiniteStock())
        return true;
    const int64_t maximum = GetMaxStackSize();
    // Stack sizes come from templates, saves and scripts: their sum may pass the 32-bit range.
    const int64_t sum = static_cast<int64_t>(GetStackSize()) + source.GetStackSize();
    if (sum <= maximum)
    {
        m_stackSize.SetValue(static_cast<int32_t>(sum));
        return true;
    }
    m_stackSize.SetValue(static_cast<int32_t>(maximum));
    source.m_stackSize.SetValue(static_cast<int32_t>(sum - maximum));
    return false;
}

bool CCItem::AddProperty(int32_t id, int32_t power)
{
    if (FindProperty(id) >= 0)
        return false;
    m_properties.push_back({id, power});
    return true;
}

int32_t CCItem::FindProperty(int32_t id) const
{
    for (size_t i = 0; i < m_properties.size(); ++i)
        if (m_properties[i].id == id)
            return static_cast<int32_t>(i);
    return -1;
}

bool CCItem::HasRulesProperty() const
{
    constexpr int32_t TimerTable = 105;
    constexpr int32_t WaiverRow = 18;
    static const uint32_t valueColumn = Crc32Wide(u"value");
    float cell = 0.0f;
    // Table data: a cell that no property id can be names none.
    if (!ItemRules::Get().GetFloat(TimerTable, WaiverRow, valueColumn, cell) || !std::isfinite(cell) ||
        cell <= -2147483649.0f || cell >= 2147483648.0f)
        return false;
    return FindProperty(static_cast<int32_t>(cell)) >= 0;
}

bool CCItem::RemovePropertyAt(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_properties.size())
        return false;
    m_properties.erase(m_properties.begin() + index);
    return true;
}

void CCItem::ApplyLastProperty(ObjectId /*wearer*/)
{
    NotifyChanged();
}

void CCItem::RemovePropertyEffects(int32_t /*index*/, ObjectId /*wearer*/)
{
    NotifyChanged();
}

bool CCItem::HasRuneAttached() const
{
    return std::any_of(m_runeSlots.begin(), m_runeSlots.end(), [](ObjectId rune) { return rune != InvalidObjectId; });
}

CCItem* CCItem::Find(ObjectId id)
{
    CGameObject* object = nullptr;
    if (id == InvalidObjectId || !ObjectRegistry::IsAvailable() || ObjectRegistry::Lookup(id, object) != 0 || !object)
        return nullptr;
    return object->AsItem();
}

void CCItem::CollectPropertyIds(std::vector<int32_t>& out, bool includeRunes) const
{
    const auto collect = [&out](const CCItem& item) {
        for (const Property& property : item.m_properties)
        {
            if (std::find(out.begin(), out.end(), property.id) == out.end())
                out.push_back(property.id);
        }
    };
    collect(*this);
    if (!includeRunes)
        return;
    for (ObjectId slot : m_runeSlots)
    {
        if (const CCItem* rune = Find(slot))
            collect(*rune);
    }
}

int32_t CCItem::GetPropertyPower(int32_t id, bool includeRunes) const
{
    const auto sum = [id](const CCItem& item) {
        int32_t power = 0;
        for (const Property& property : item.m_properties)
        {
            if (property.id == id)
                power += property.power;
        }
        return power;
    };
    int32_t power = sum(*this);
    if (includeRunes)
    {
        for (ObjectId slot : m_runeSlots)
        {
            if (const CCItem* rune = Find(slot))
                power += sum(*rune);
        }
    }
    return power;
}

void CCItem::AddPendingVisualEffect(std::unique_ptr<CGameEffect> effect)
{
    if (!effect)
        return;
    const int32_t priority = effect->GetPriority();
    if (!effect->IsMarkedInvalid() && priority > 0 &&
        (!m_shownPendingVisualEffect || priority >= m_shownPendingVisualEffect->GetPriority()))
        m_shownPendingVisualEffect = effect.get();
    m_pendingVisualEffects.push_back(std::move(effect));
}

bool CCItem::CreateFromTemplate(const ResRef& name, const YDBase::YDString& tag, int32_t stackSize,
                                std::vector<std::unique_ptr<CCItem>>& out)
{
    std::vector<std::unique_ptr<CCItem>> made;
    int32_t remaining = stackSize;
    while (remaining > 0)
    {
        // A script may ask for any count: a stack of one per item would otherwise fill the memory.
        if (made.size() >= static_cast<size_t>(MaxCreatedItems))
        {
            QM_LOG(Warning, u"Items: %d of template \"%hs\" asked for; the first %d items made", stackSize,
                   name.GetData(), MaxCreatedItems);
            break;
        }
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        if (!item->Load(name, false, tag))
            return false;
        const int32_t size = std::min(remaining, std::max(item->GetMaxStackSize(), 1));
        item->SetStackSize(size);
        remaining -= size;
        made.push_back(std::move(item));
    }
    for (auto& item : made)
    {
        item->EnterTagInModule();
        out.push_back(std::move(item));
    }
    return true;
}
