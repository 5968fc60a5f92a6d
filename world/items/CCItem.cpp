/*
 * Builds, copies, splits, merges, prices and destroys item objects. A template name enters through
 * Load, which picks one of two readers by the data's first eight bytes; each reader sets the base
 * item first, because the row it names supplies the maximum stack size and the values read after
 * it. Most values live in attributes declared once per object, and the location and wielder decide
 * what may change and who is told. Copies need both the copy constructor and CopyFrom. Destruction
 * runs from ScheduleDestroy through the location to the base class's event handling, which ends
 * the object's life.
 */
#include "world/items/CCItem.h"

#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "resources/gff32/CExoGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Types.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/types/ResourceTypes.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/SEffectsHolder.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/AnimatedModelFactory.h"
#include "world/objects/CCCreature.h"
#include "world/objects/IAnimatedModel.h"
#include "world/items/Equipment.h"
#include "world/items/ItemLocation.h"
#include "world/items/ItemRules.h"
#include "world/items/ItemTransferResult.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Templates name their icon with the file's extension; the interface wants the bare name.
YDBase::YDString WithoutExtension(const YDBase::YDString& icon)
{
    // Walks every dot so that only the last one counts: "icon.v2.tga" has dots at 4 and 7 and
    // gives "icon.v2". A name without a dot leaves -1 here and comes back unchanged.
    int32_t dot = -1;
    for (int32_t at = icon.Find(u'.'); at >= 0; at = icon.Find(u'.', static_cast<YDBase::YDString::size_type>(at + 1)))
        dot = at;
    return dot >= 0 ? icon.Left(static_cast<YDBase::YDString::size_type>(dot)) : icon;
}

// Works from the base item number alone, so ReadTemplateDisplayInfo can use it without an item
// object.
YDBase::YDString DefaultIcon(int32_t baseItem)
{
    return ItemRules::Get().StringOr(ItemRules::BaseItemTable, baseItem, BaseItemColumn::DefaultIcon);
}

// GFF V4.0 item template fields.
constexpr uint32_t TemplateBaseItemField = 1000;
constexpr uint32_t TemplateStackSizeField = 1002;
constexpr uint32_t TemplateVariationField = 1007;

// Rules tables of the cost and the statistics.
constexpr int32_t ItemMaterialTypeTable = 89;
// Its row is not the item's material but what the "material" column of table 89 gives for it;
// GetBaseStat takes a factor per statistic from it, ComputeCost the cost multiplier.
constexpr int32_t ItemMaterialTable = 159;
// Indexed by property id; ComputeCost multiplies its "basecost" by the property's power.
constexpr int32_t ItemPropertyTable = 107;
// Turns a statistic's number into a label, and that label names the column to read in the next
// table and in the material table.
constexpr int32_t ItemStatisticTable = 109;
constexpr int32_t ItemBaseStatTable = 110;
// Items of this type (ammunition and consumables) cost a third.
constexpr int32_t ConsumableType = 7;
// A template's on-hit fields name no property with this id.
constexpr int32_t NoOnHitEffect = 200000;
// The wielder's model attachments that show a held item.
constexpr int32_t MainHandAttachment = 3;
constexpr int32_t OffHandAttachment = 4;

void ReportMissingBaseItem(const CCItem& item, const char16_t* form)
{
    QM_LOG(Error, u"Items: %ls template \"%ls\" names base item %u, which the base-item table lacks", form,
           item.GetTemplateName().c_str(), static_cast<uint32_t>(item.GetBaseItem()));
}
}

// SetBaseItem, reached through ResetState, runs as this class's own version during construction,
// so the maximum stack size already comes from the table's row 0 when the constructor ends.
CCItem::CCItem(ObjectId requestedId) : CCObject(GameObjectType::Item, requestedId)
{
    InitClass();
    DeclareItemAttributes();
    ResetState();
}

// The invalid id asks the registry for a new one, so source and copy never share an id. ResetState
// is not run: the members' initialisers give the remaining values, with no location and no
// wielder.
CCItem::CCItem(const CCItem& source) : CCObject(GameObjectType::Item, InvalidObjectId), CItem(source)
{
    InitClass();
    DeclareItemAttributes();
    // Written directly, since the CItem part has already brought the base item over and
    // SetBaseItem would put the table's maximum in place of one set by a caller.
    m_maxStackSize = source.m_maxStackSize;
    m_stackSize.SetValue(source.GetStackSize());
    m_stackingGroup.SetValue(source.m_stackingGroup.Value());
}

void CCItem::DeclareItemAttributes()
{
    // Every item publishes these: their ids are the compiler's, their names registered once.
    static constexpr SmartData::DeclaredName Names[] = {
        u"RuneSlotMask", u"BaseItemID", u"MaterialType", u"MaterialProgression", u"Description", u"SizeX",
        u"SizeY", u"Icon", u"EquippableSlots", u"Cost", u"StoreFlag", u"DefaultAmmo", u"Damaged", u"StackSize",
        u"StackingGroupID", u"Unique", u"NewlyAcquired", u"Irremovable", u"Indestructible", u"InfiniteStock",
        u"AbilityID", u"RecipeID"};
    // A function-local static, so the names are registered at the first item built and not again
    // for later ones.
    [[maybe_unused]] static const bool registered = SmartData::RegisterDeclaredNames(Names);
    // Paired with Names by position: entry 0 is published as RuneSlotMask, entry 13 as StackSize.
    // A new attribute must go into the same place in both lists.
    SmartData::IAttribute* const attributes[] = {
        &m_runeSlotMask, &m_baseItemId, &m_material, &m_materialProgression, &m_description, &m_sizeX,
        &m_sizeY, &m_iconAttribute, &m_equippableSlots, &m_cost, &m_storeFlag, &m_defaultAmmo, &m_damaged,
        &m_stackSize, &m_stackingGroup, &m_unique, &m_newlyAcquired, &m_irremovable, &m_indestructible,
        &m_infiniteStock, &m_abilityId, &m_recipeId};
    // Catches a missing entry only; two entries swapped in one list would still compile and
    // publish values under each other's names.
    static_assert(std::size(Names) == std::size(attributes));
    DeclareAttributes(Names, attributes);
}

void CCItem::ResetState()
{
    // Also reloads the maximum stack size from row 0, so one set by SetMaxStackSize does not
    // outlive the reset.
    SetBaseItem(0);
    // From here the attributes are written directly and not through SetAbilityId, SetMaterial and
    // the like, so no location is told and no cost is worked out while the item is half reset.
    m_abilityId.SetValue(NoAbility);
    m_material.SetValue(0);
    m_location = nullptr;
    m_wielderId = InvalidObjectId;
    m_defaultAmmo.SetValue(false);
    m_droppable = false;
    m_stealable = false;
    m_activeOnHitProperty = NoOnHitProperty;
    m_activeOnHitPower = 0;
    m_cost.SetValue(0);
    m_baseCost = 0;
    m_storeFlag.SetValue(0);
    m_bodyTint = 0;
    m_bodyTintMask = 0;
    m_recipeId.SetValue(0);
    m_inventorySubgroup = 0;
    m_runeSlots.clear();
    m_runeSlotMask.SetValue(0);
    // SetBaseItem changed only the working value; the published attributes are separate and have
    // to be reset one by one.
    m_baseItemId.SetValue(0);
    m_materialProgression.SetValue(0);
    m_description.SetValue(TlkString());
    m_sizeX.SetValue(0);
    m_sizeY.SetValue(0);
    m_iconAttribute.SetValue(YDBase::YDString());
    m_equippableSlots.SetValue(0);
    m_damaged.SetValue(0);
    m_stackSize.SetValue(1);
    m_stackingGroup.SetValue(0);
    m_unique.SetValue(0);
    m_newlyAcquired.SetValue(false);
    m_irremovable.SetValue(false);
    m_indestructible.SetValue(false);
    m_infiniteStock.SetValue(false);
    m_properties.clear();
}

// The order matters in three places: the wielder is cleared before the material is set, the base
// item comes before the maximum stack size, and the cost comes after the material.
void CCItem::CopyFrom(const CCItem& source, bool copyVariables)
{
    SetTag(source.GetTag());
    SetName(source.GetName());
    SetTemplateName(source.GetTemplateName());
    SetPlot(source.IsPlot());
    if (copyVariables)
        GetVariables().CopyFrom(const_cast<CCItem&>(source).GetVariables());
    // Each effect is duplicated, so the two items own separate objects. Effects already on this
    // item stay, and null entries of the source are skipped.
    if (EffectList* effects = GetEffectList())
        if (const EffectList* theirs = const_cast<CCItem&>(source).GetEffectList())
            for (int32_t i = 0; i < theirs->Count(); ++i)
                if (const CGameEffect* effect = theirs->At(i))
                    effects->Add(std::make_unique<CGameEffect>(*effect));
    m_wielderData = source.m_wielderData;
    // Cleared before SetMaterial below, which would otherwise carry the change over to a wielder.
    m_wielderId = InvalidObjectId;
    m_infiniteStock.SetValue(source.IsInfiniteStock());
    m_droppable = source.m_droppable;
    m_stealable = source.m_stealable;
    m_bodyTint = source.m_bodyTint;
    m_bodyTintMask = source.m_bodyTintMask;
    m_recipeId.SetValue(source.GetRecipeId());
    // Must precede the next assignment, because it overwrites the maximum stack size with the
    // table's value.
    SetBaseItem(source.GetBaseItem());
    // The copy keeps a maximum a caller set on the source.
    m_maxStackSize = source.m_maxStackSize;
    // Goes through the setter, so copying a source whose stack is 0 schedules this copy's
    // destruction as well.
    SetStackSize(source.GetStackSize());
    SetMaterial(source.GetMaterial());
    m_materialProgression.SetValue(source.GetMaterialProgression());
    m_description.SetValue(source.GetDescription());
    m_damaged.SetValue(source.GetDamaged());
    m_unique.SetValue(source.GetUnique());
    m_newlyAcquired.SetValue(source.IsNewlyAcquired());
    m_irremovable.SetValue(source.IsIrremovable());
    m_indestructible.SetValue(source.IsIndestructible());
    m_abilityId.SetValue(source.GetAbilityId());
    m_baseCost = source.m_baseCost;
    // SetMaterial above works out a cost while the base cost and properties are not yet copied;
    // writing the source's finished cost here replaces that interim result.
    m_cost.SetValue(source.GetCost());
    m_storeFlag.SetValue(source.GetStoreFlag());
    m_inventorySubgroup = source.m_inventorySubgroup;
    m_properties = source.m_properties;
    PublishBaseItemAttributes();
}

CCItem::~CCItem()
{
    RemoveTagFromModule();
    // The held runes are deleted while this item is still complete, before the location hears of
    // the deletion.
    m_heldRunes.clear();
    // Whoever deletes an item takes it out of its location, so that no location keeps a dangling
    // entry.
    if (m_location)
        m_location->OnItemDeleted(*this);
    // Named with its class because virtual dispatch in a destructor stops at this class anyway: an
    // override in a derived class is not run.
    CCItem::ReleaseModel();
}

bool CCItem::LoadModel(const YDBase::YDString& name)
{
    // The base class's getter is named on purpose here and below: the item's own override returns
    // the wielder's model, which must not be loaded over.
    if (!CCObject::GetAnimatedModel())
        if (std::unique_ptr<IAnimatedModel> made = MakeAnimatedModel())
            CreateAnimatedModel(std::move(made));
    IAnimatedModel* model = CCObject::GetAnimatedModel();
    // An empty name fails without releasing anything, so a model loaded earlier stays in place.
    if (!model || name.IsEmpty())
        return false;
    if (model->GetLoadedName() == name)
        return true;
    // Released only after the name comparison, so asking again for the model already shown costs
    // no reload.
    model->ReleaseResources();
    if (model->LoadByName(GetId(), name, GetPositionValue(), GetOrientation()))
        return true;
    const YDBase::YDString fallback =
        ItemRules::Get().StringOr(ItemRules::BaseItemTable, GetBaseItem(), BaseItemColumn::DefaultModel);
    QM_LOG(Warning, u"Items: item %u cannot load model \"%ls\"%ls", GetId(), name.c_str(),
           fallback.IsEmpty() ? u"" : u"; its base item's default model stands in");
    // The result is dropped: even when the default model loads, the caller gets false, because the
    // model it named is not the one shown.
    if (!fallback.IsEmpty())
        (void)model->LoadByName(GetId(), fallback, GetPositionValue(), GetOrientation());
    return false;
}

// Touches the item's own model only; the wielder's model that GetAnimatedModel may return is left
// alone.
void CCItem::ReleaseModel()
{
    if (IAnimatedModel* model = CCObject::GetAnimatedModel())
        model->ReleaseResources();
}

IAnimatedModel* CCItem::GetAnimatedModel() const
{
    if (m_wielderId == InvalidObjectId)
        return nullptr;
    // The lookup is the object's own (tests stand in for it); it changes nothing.
    CCObject* wielder = const_cast<CCItem*>(this)->LookupObject(m_wielderId);
    IAnimatedModel* model = wielder ? wielder->GetAnimatedModel() : nullptr;
    if (!model)
        return nullptr;
    const CCCreature* creature = wielder->AsCreature();
    const Equipment* equipment = creature ? creature->GetEquipment() : nullptr;
    // Stays at -1 for an item in neither hand nor the ammunition slot, and for a wielder that is
    // no creature; both end with the wielder's own model.
    int32_t attachment = -1;
    if (equipment && equipment->GetItemInSlot(Equipment::MainHand) == this)
        attachment = MainHandAttachment;
    else if (equipment && (equipment->GetItemInSlot(Equipment::OffHand) == this ||
                           equipment->GetItemInSlot(Equipment::Ammunition) == this))
        attachment = OffHandAttachment;
    // Without the flag even a held weapon falls through to the wielder's whole model.
    if (attachment >= 0 && model->HasModelFlag(IAnimatedModel::HoldsWeaponsFlag))
        return model->GetAttachmentModel(attachment);
    return model;
}

// The item has no area of its own to report; it asks the owner of its location. An owner id that
// no longer resolves gives null, as having no location does.
CCArea* CCItem::GetAreaObject()
{
    if (!m_location || m_location->GetOwnerId() == InvalidObjectId)
        return nullptr;
    CCObject* owner = LookupObject(m_location->GetOwnerId());
    return owner ? owner->GetAreaObject() : nullptr;
}

void CCItem::SetBaseItem(uint16_t baseItem)
{
    CItem::SetBaseItem(baseItem);
    // Replaces whatever SetMaxStackSize put here, so a caller's own maximum has to be set after
    // the base item. The published attributes follow only with PublishBaseItemAttributes.
    m_maxStackSize = GetBaseItemColumn(BaseItemColumn::StackSize, 0);
    NotifyChanged();
}

void CCItem::PublishBaseItemAttributes()
{
    m_baseItemId.SetValue(GetBaseItem());
    // Starting at -1 gives both values a definite state before they are handed over by reference
    // to be filled.
    int32_t width = -1;
    int32_t height = -1;
    GetInventorySize(width, height);
    m_sizeX.SetValue(width);
    m_sizeY.SetValue(height);
    m_iconAttribute.SetValue(GetIconName());
    m_equippableSlots.SetValue(GetEquippableSlots());
    m_runeSlotMask.SetValue(static_cast<uint32_t>(GetBaseItemColumn(BaseItemColumn::RuneSlots, 0)));
    // Cached for GetItemType and ShowsMaterial, which therefore answer for the base item last
    // published, whereas ComputeCost asks the table itself.
    m_itemType = GetBaseItemColumn(BaseItemColumn::Type, 0);
    m_showsMaterial = GetBaseItemColumn(BaseItemColumn::ShowMaterial, 0);
    m_published = true;
    NotifyChanged();
}

bool CCItem::Load(const ResRef& name, bool fromSave, const YDBase::YDString& newTag)
{
    // Set before reading so that the debug label built during the read can show it, and set again
    // at the end because the template may carry a tag of its own.
    if (!newTag.empty())
        SetTag(newTag);
    // The two values share bit 1, and a save adds bit 8; they are only handed on to the base
    // class's readers.
    const uint32_t flags = fromSave ? 9u : 1u;
    YDBase::YDString file = name.ToString();
    if (!YDResMan::HasThreeCharExtension(file))
    {
        file += u".";
        file += YDResMan::GetExtension(TemplateResourceType);
    }
    // The data pointer and size come from this handle, which must stay in scope until one of the
    // readers has finished.
    YDResMan::ResourceHandle resource = YDResMan::RequestResourceAndWait(file, TemplatePriority);
    const uint8_t* data = resource.GetData();
    const uint32_t size = resource.GetSize();
    if (!data)
        return false;
    bool loaded = false;
    // The size is tested first, so the comparison does not run on data no longer than a header.
    // Anything that fails either test is tried as a labelled template.
    if (size > GFF4::HeaderSize && std::memcmp(data, "GFF V4.0", 8) == 0)
    {
        GFF4Document document;
        if (!document.Load(data, size))
        {
            QM_LOG(Error, u"Items: template \"%ls\" is a damaged GFF V4.0 file", file.c_str());
            return false;
        }
        loaded = LoadTransformFromGff(document.GetRootStruct(), flags);
    }
    else
    {
        CResGFF gff(data, size, "UTI");
        CResStruct top;
        if (!gff.IsLoaded() || !gff.GetTopLevelStruct(&top))
            return false;
        loaded = LoadFromGffStruct(gff, top, flags);
    }
    // The template's own tag gives way to the one asked for.
    if (loaded && !newTag.empty())
        SetTag(newTag);
    // The item is saved under the template it was made from, whatever the template's own field
    // says (or whether it has one): a load makes it again from that name.
    if (loaded)
        SetTemplateName(name.ToString());
    return loaded;
}

// Reads in order of dependence: base item, the check of its row, then stack and material, then
// properties and base cost, and last the published values and the computed cost.
bool CCItem::LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag)
{
    if (!gff.IsLoaded())
        return false;
    SetName(TlkString(u"<CCItem>"));
    // An item template has no place in the world: the placed-object part's missing position does
    // not fail the item.
    CCObject::LoadFromGffStruct(gff, data, flag);
    // Rewritten by each read, so it has to be tested before the next one. Passing the current
    // value as the default is what keeps a value whose field is missing.
    bool found = false;
    // Templates store the base item in a 32-bit field; older ones in a byte.
    int32_t baseItem = gff.ReadFieldINT(data, "BaseItem", found, GetBaseItem());
    if (!found)
        baseItem = gff.ReadFieldBYTE(data, "BaseItem", found, static_cast<uint8_t>(GetBaseItem()));
    // The range test guards the narrowing cast: 70000 would otherwise wrap to 4464 and select an
    // unrelated row. A value out of range leaves the base item as it was.
    if (found && baseItem >= 0 && baseItem <= 0xFFFF)
        SetBaseItem(static_cast<uint16_t>(baseItem));
    const TlkString name = gff.ReadFieldLocString(data, "LocalizedName", found, GetName());
    if (found)
        SetName(name);
    const TlkString description = gff.ReadFieldLocString(data, "Description", found, GetDescription());
    if (found)
        SetDescription(description);
    m_inventorySubgroup = gff.ReadFieldINT(data, "InvSubgroup", found, m_inventorySubgroup);
    // Stops before anything that depends on the row. Name, description and subgroup may have
    // changed by then, so after false the item is only partly read.
    if (!HasBaseItemRow())
    {
        ReportMissingBaseItem(*this, u"item");
        return false;
    }
    YDBase::YDString label;
    // An item with id 12 and tag "sword" is labelled "(12)sword".
    label.Format(u"(%u)%ls", GetId(), GetTag().c_str());
    SetDebugLabel(label);

    int32_t stack = gff.ReadFieldINT(data, "StackSize", found, GetStackSize());
    if (!found)
        stack = gff.ReadFieldWORD(data, "StackSize", found, static_cast<uint16_t>(GetStackSize()));
    // Zero and negative sizes are ignored; passed on to SetStackSize they would destroy the item
    // while it is being read.
    if (found && stack > 0)
        SetStackSize(stack);
    SetVariation(gff.ReadFieldBYTE(data, "ModelVariation", found, GetModelVariation()));
    SetMaterial(gff.ReadFieldINT(data, "Material", found, GetMaterial()));
    m_materialProgression.SetValue(gff.ReadFieldINT(data, "MaterialProgress", found, GetMaterialProgression()));
    SetHeraldry(gff.ReadFieldBYTE(data, "Heraldry", found, GetHeraldry()));
    SetTint(gff.ReadFieldINT(data, "TintOverride", found, GetTint()));
    const int32_t ability = gff.ReadFieldINT(data, "AbilityID", found, static_cast<int32_t>(GetAbilityId()));
    // A negative number in the template means no ability; without the test the cast would turn -1
    // into 4294967295.
    SetAbilityId(ability < 0 ? NoAbility : static_cast<uint32_t>(ability));
    m_recipeId.SetValue(gff.ReadFieldINT(data, "CraftingRecipeID", found, GetRecipeId()));

    const int32_t onHitId = gff.ReadFieldINT(data, "OnHitEffectID", found, NoOnHitEffect);
    const int32_t onHitPower = gff.ReadFieldINT(data, "OnHitPower", found, 0);
    CResList properties;
    // The on-hit fields describe one more entry of the property list: without a list they are
    // not read.
    if (gff.GetList(&properties, data, "PropertiesList"))
    {
        // Only a template that has the list replaces the properties; without one the item keeps
        // those it had.
        m_properties.clear();
        const uint32_t count = gff.GetListCount(properties);
        // One more than the list holds, for the on-hit entry added after the loop.
        m_properties.reserve(count + 1);
        for (uint32_t i = 0; i < count; ++i)
        {
            CResStruct element;
            if (!gff.GetListElement(&element, properties, i))
                continue;
            const int32_t id = gff.ReadFieldINT(element, "PropertyID", found, -1);
            const int32_t power = gff.ReadFieldINT(element, "PropertyPower", found, -1);
            // The default of -1 marks a missing field, so an entry lacking either its id or its
            // power is skipped.
            if (id != -1 && power != -1)
                AddProperty(id, power);
        }
        // Comes after the list, and AddProperty refuses an id already present: if the list gave id
        // 5 power 2, on-hit fields with id 5 and power 3 change nothing.
        if (onHitId != NoOnHitEffect && onHitPower >= 1)
            AddProperty(onHitId, onHitPower);
    }

    const YDBase::YDString icon = gff.ReadFieldString(data, "Icon", found);
    if (!icon.IsEmpty())
        SetIconName(WithoutExtension(icon));
    // The default is 0 here and not the current value, so a template without these fields clears
    // the marks; an item-list entry, by contrast, keeps them.
    m_droppable = gff.ReadFieldBYTE(data, "Droppable", found, 0) != 0;
    m_stealable = gff.ReadFieldBYTE(data, "Stealable", found, 0) != 0;
    // Has no effect while somebody wields the item, as the setter refuses then.
    SetDamaged(gff.ReadFieldBYTE(data, "Damaged", found, 0));
    // The template's cost is the one before material and properties; the cost the game shows is
    // derived from it below.
    m_baseCost = gff.ReadFieldINT(data, "Cost", found, GetCost());
    SetUnique(gff.ReadFieldBYTE(data, "Unique", found, 0));
    m_bodyTintMask = gff.ReadFieldINT(data, "BodyTintMask", found, m_bodyTintMask);
    m_bodyTint = gff.ReadFieldINT(data, "BodyTint", found, m_bodyTint);
    PublishBaseItemAttributes();
    // Has to follow the material, the properties and the base cost, all of which enter the sum.
    ComputeCost();
    NotifyChanged();
    return true;
}

bool CCItem::LoadTransformFromGff(const GFF4Struct& data, uint32_t flag)
{
    // Here a failure of the base class's reader fails the item, unlike in the labelled reader,
    // which ignores that result.
    if (!CCObject::LoadTransformFromGff(data, flag))
        return false;
    const int32_t baseItem = data.GetInt32Field(TemplateBaseItemField, GetBaseItem());
    // The same guard as in the labelled reader: a number outside 16 bits keeps the current base
    // item instead of wrapping.
    if (baseItem >= 0 && baseItem <= 0xFFFF)
        SetBaseItem(static_cast<uint16_t>(baseItem));
    if (!HasBaseItemRow())
    {
        ReportMissingBaseItem(*this, u"GFF V4.0 item");
        return false;
    }
    if (const int32_t stack = data.GetInt32Field(TemplateStackSizeField, GetStackSize()); stack > 0)
        SetStackSize(stack);
    SetVariation(data.GetByteField(TemplateVariationField, GetModelVariation()));
    return true;
}

bool CCItem::LoadFromListEntry(const CResGFF& gff, CResStruct entry)
{
    bool found = false;
    // The second field is tried only when the first is absent. A first field that is present but
    // empty loads no template, and the entry's own values are still applied.
    ResRef name = gff.ReadFieldResRef(entry, "TemplateResRef", found);
    if (!found)
        name = gff.ReadFieldResRef(entry, "InventoryRes", found);
    if (found && name.IsSet())
    {
        if (!Load(name, false, YDBase::YDString()))
            return false;
        SetTemplateName(name.ToString());
    }
    // After the template, so that the entry wins: a template with a stack of 1 and an entry with
    // 20 give 20.
    ReadListEntryOverrides(gff, entry);
    // Waits until the template has settled the tag; the destructor takes the entry out again.
    EnterTagInModule();
    NotifyChanged();
    return true;
}

bool CCItem::ReadListEntryOverrides(const CResGFF& gff, CResStruct entry)
{
    bool found = false;
    const int32_t stack = gff.ReadFieldINT(entry, "StackSize", found, GetStackSize());
    if (found && stack > 0)
        SetStackSize(stack);
    m_droppable = gff.ReadFieldBYTE(entry, "Droppable", found, m_droppable ? 1 : 0) != 0;
    m_stealable = gff.ReadFieldBYTE(entry, "Stealable", found, m_stealable ? 1 : 0) != 0;
    m_infiniteStock.SetValue(gff.ReadFieldBYTE(entry, "Infinite", found, IsInfiniteStock() ? 1 : 0) != 0);
    NotifyChanged();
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
    // Also requires a non-empty value, so a template with a blank icon field gets its base item's
    // icon. Without a base item field, row 0 supplies it.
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
    // Read into a local first, so the caller's value changes only when the field exists.
    const int32_t ability = gff.ReadFieldINT(top, "AbilityID", found, abilityOut);
    if (found)
        abilityOut = ability;
    return true;
}

// Does not compare the size with the maximum; callers such as AbsorbStack and CreateItems keep to
// it themselves.
void CCItem::SetStackSize(int32_t size)
{
    if (size > 0)
    {
        m_stackSize.SetValue(size);
        NotifyChanged();
        return;
    }
    // Written before the destruction is scheduled, so whoever looks at the item meanwhile finds an
    // empty stack.
    m_stackSize.SetValue(0);
    // Lets repeated calls with 0 schedule the destruction once. A later positive size changes the
    // count but does not call the destruction off.
    if (m_destroying)
        return;
    m_destroying = true;
    ScheduleDestroy(0.0f);
}

std::unique_ptr<CCItem> CCItem::SplitStack(int32_t count)
{
    const bool endless = IsInfiniteStock();
    // A request for the whole stack is refused, since nothing would remain here: of 10 units, 3
    // can be split off and leave 7, while 10 gives null.
    if (count <= 0 || (!endless && count >= GetStackSize()))
        return nullptr;
    // The constructor brings the new id, base item and stacking group, and CopyFrom the rest; the
    // item's variables are not carried over.
    auto part = std::make_unique<CCItem>(*this);
    part->CopyFrom(*this, false);
    part->SetStackSize(count);
    // Written directly because the remainder is at least 1 here, so the destroying branch of
    // SetStackSize is not needed.
    if (!endless)
        m_stackSize.SetValue(GetStackSize() - count);
    NotifyChanged();
    return part;
}

int32_t CCItem::GetMaterialRow() const
{
    return ItemRules::Get().IntOr(ItemMaterialTypeTable, GetMaterial(), Crc32Wide(u"material"), 0);
}

float CCItem::GetBaseStat(int32_t statistic) const
{
    const ItemRules& rules = ItemRules::Get();
    // The statistic's label is itself the column name in the next two tables. It is lowercased
    // before hashing, as the column names hashed in this code are lower case too.
    const YDBase::YDString label = rules.StringOr(ItemStatisticTable, statistic, Crc32Wide(u"label"));
    const uint32_t column = Crc32Wide(label.ToLower().c_str());
    const float value = rules.FloatOr(ItemBaseStatTable, GetBaseItem(), column, 0.0f);
    float factor = rules.FloatOr(ItemMaterialTable, GetMaterialRow(), column, 1.0f);
    // Phrased as a negation so that NaN is caught along with zero and negative factors. With a
    // base value of 8, a factor of 1.5 gives 12 and a factor of 0 leaves 8.
    if (!(factor > 0.0f))
        factor = 1.0f;
    return value * factor;
}

// Example: base cost 100, multiplier 1.5 and one property of cost 20 with power 2 give 150 + 40 =
// 190; a consumable then costs 62, and rune costs are added on top.
void CCItem::ComputeCost()
{
    constexpr uint32_t MaterialColumn = Crc32Wide(u"material");
    constexpr uint32_t CostMultiplierColumn = Crc32Wide(u"costmultiplier");
    constexpr uint32_t BaseCostColumn = Crc32Wide(u"basecost");
    const ItemRules& rules = ItemRules::Get();
    // Falls back to row 1 when the table has no answer, whereas GetMaterialRow falls back to 0.
    const int32_t materialRow = rules.IntOr(ItemMaterialTypeTable, GetMaterial(), MaterialColumn, 1);
    const double multiplier = rules.FloatOr(ItemMaterialTable, materialRow, CostMultiplierColumn, 1.0f);
    constexpr double Most = std::numeric_limits<int32_t>::max();
    constexpr double Least = std::numeric_limits<int32_t>::min();
    double product = static_cast<double>(m_baseCost) * multiplier;
    // Clamped before the conversion, because casting an out-of-range double to an integer is
    // undefined; infinity and NaN count as 0.
    product = std::isfinite(product) ? std::clamp(product, Least, Most) : 0.0;
    int64_t cost = static_cast<int64_t>(product);
    // Multiplied in 64 bits, as a cost times a power can pass the 32-bit range. A negative power
    // lowers the sum.
    for (const Property& property : m_properties)
        cost += static_cast<int64_t>(rules.IntOr(ItemPropertyTable, property.id, BaseCostColumn, 0)) * property.power;
    if (cost > 0 && GetBaseItemColumn(BaseItemColumn::Type, 0) == ConsumableType)
    {
        // Truncates, with a floor of 1: a cost of 10 becomes 3, and a cost of 2, which would
        // truncate to 0, becomes 1. Costs of 0 or less do not get here.
        const auto third = static_cast<int64_t>(static_cast<double>(cost) * 0.33);
        cost = third >= 2 ? third : 1;
    }
    // Added after the reduction, so runes count in full. Empty slots and ids that no longer
    // resolve are skipped, and each rune contributes its last computed cost.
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
        GetStoreFlag() != other.GetStoreFlag() ||
        IsIrremovable() != other.IsIrremovable() || m_properties.size() != other.m_properties.size())
        return false;
    // Checking one direction is enough: the counts are equal and AddProperty admits an id only
    // once, so a match for each of mine leaves none of theirs over.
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
    // The source is asked, with this item as the target, so it is this stack's room that is
    // tested.
    if (&source == this || !source.CanStackWith(*this))
        return false;
    // The counts stay as they are, but true still tells the caller that the source is used up.
    if (IsInfiniteStock())
        return true;
    const int64_t maximum = GetMaxStackSize();
    // Stack sizes come from templates, saves and scripts: their sum may pass the 32-bit range.
    const int64_t sum = static_cast<int64_t>(GetStackSize()) + source.GetStackSize();
    // With a maximum of 20, 12 and 5 make 17 and return true; 15 and 10 fill this stack to 20,
    // leave 5 in the source and return false.
    if (sum <= maximum)
    {
        m_stackSize.SetValue(static_cast<int32_t>(sum));
        return true;
    }
    m_stackSize.SetValue(static_cast<int32_t>(maximum));
    // More than 0 here, since the sum passed the maximum, so the source never ends up empty on
    // this path.
    source.m_stackSize.SetValue(static_cast<int32_t>(sum - maximum));
    return false;
}

bool CCItem::HasRuneAttached() const
{
    // Looks at the ids and not at the list's length, because empty slots are entries too.
    return std::any_of(m_runeSlots.begin(), m_runeSlots.end(), [](ObjectId rune) { return rune != InvalidObjectId; });
}

CCItem* CCItem::Find(ObjectId id)
{
    CGameObject* object = nullptr;
    // The registry may not exist yet or any more, so that is asked before the lookup; a lookup
    // result of 0 is success.
    if (id == InvalidObjectId || !ObjectRegistry::IsAvailable() || ObjectRegistry::Lookup(id, object) != 0 || !object)
        return nullptr;
    return object->AsItem();
}

void CCItem::AddPendingVisualEffect(std::unique_ptr<CGameEffect> effect)
{
    if (!effect)
        return;
    const int32_t priority = effect->GetPriority();
    // Effects marked invalid or without a positive priority are kept in the list but never chosen.
    // With priorities 2, 5 and 5 the third is shown, as equals replace.
    if (!effect->IsMarkedInvalid() && priority > 0 &&
        (!m_shownPendingVisualEffect || priority >= m_shownPendingVisualEffect->GetPriority()))
        m_shownPendingVisualEffect = effect.get();
    // The raw pointer taken above stays valid: moving the owner, or growing the list later, does
    // not move the effect itself.
    m_pendingVisualEffects.push_back(std::move(effect));
}

std::unique_ptr<CCItem> CCItem::CreateFromTemplate(const ResRef& name, const YDBase::YDString& tag)
{
    auto item = std::make_unique<CCItem>(InvalidObjectId);
    if (!item->Load(name, false, YDBase::YDString()))
        return nullptr;
    // Set after loading, so it replaces the template's tag. The tag is not entered in the module
    // here; CreateItems does that for its items.
    if (!tag.IsEmpty())
        item->SetTag(tag);
    return item;
}

bool CCItem::CreateItems(const ResRef& name, const YDBase::YDString& tag, int32_t count,
                         std::vector<std::unique_ptr<CCItem>>& out)
{
    std::unique_ptr<CCItem> first = CreateFromTemplate(name, tag);
    if (!first)
        return false;
    std::vector<std::unique_ptr<CCItem>> made;
    // Refers to the object and not to the owning pointer, so it stays valid when the pointer is
    // moved into the list below.
    const CCItem& original = *first;
    const auto copyOfFirst = [&original] {
        auto copy = std::make_unique<CCItem>(original);
        copy->CopyFrom(original, false);
        return copy;
    };
    // A script may ask for any count: one item per unit would otherwise fill the memory.
    const auto room = [&made, &name, count] {
        // The limit counts items, not units: stacks of 20 reach it only after 200000 units.
        if (made.size() < static_cast<size_t>(MaxCreatedItems))
            return true;
        QM_LOG(Warning, u"Items: %d of template \"%hs\" asked for; the first %d items made", count, name.GetData(),
               MaxCreatedItems);
        return false;
    };
    CCItem* current = first.get();
    made.push_back(std::move(first));
    if (count > 1 && current->IsStackable())
    {
        const int32_t maximum = current->GetMaxStackSize();
        // Stackable means a maximum above 1, so each round makes progress. A count of 45 with a
        // maximum of 20 gives 20, 20 and 5; a count of 40 gives two full stacks and no empty
        // third.
        for (int32_t left = count; left > 0;)
        {
            if (maximum >= left)
            {
                current->SetStackSize(left);
                break;
            }
            current->SetStackSize(maximum);
            left -= maximum;
            if (!room())
                break;
            made.push_back(copyOfFirst());
            // The copy comes with the first item's full stack; the next round sets its real size.
            current = made.back().get();
        }
    }
    else
    {
        // Starts at 1 because the first item is already in the list, so a count of 1 or less makes
        // no copies.
        for (int32_t i = 1; i < count && room(); ++i)
            made.push_back(copyOfFirst());
    }
    // Tags are entered and the caller's list is extended only once the set is complete; items
    // already in that list stay.
    for (auto& item : made)
    {
        item->EnterTagInModule();
        out.push_back(std::move(item));
    }
    return true;
}

void CCItem::SetDamaged(int32_t value)
{
    // An equipped item's damage is the wielder's business.
    if (m_wielderId != InvalidObjectId)
        return;
    SetMark(m_damaged, value);
}

// SetMark calls this after writing the value, so the location already sees the new one when it
// decides where the item belongs.
void CCItem::TellLocation()
{
    if (m_location)
        m_location->OnItemChanged(*this);
    NotifyChanged();
}

void CCItem::ScheduleDestroy(float delay)
{
    // The first request stands: a second one, even with a shorter delay, does nothing.
    if (IsDestroyScheduled())
        return;
    CClientExoApp* app = CClientExoApp::GetInstance();
    // Without this event nobody would delete an item taken from its location, so in that case the
    // location stays its owner.
    const bool eventWillCome = app && app->GetAIMaster();
    // Only the destroy event deletes the item from here on, so it leaves its location only when
    // that event will come.
    if (!(delay > 0.0f) && m_location && IsDestroyable() && eventWillCome)
    {
        ItemTransferResult taken = m_location->RemoveItem(*this, -1);
        // Gives up ownership without deleting: the item is still running this method, and the
        // event scheduled below needs it alive.
        if (std::unique_ptr<CCItem> self = taken.TakeItem(); self.get() == this)
            (void)self.release();
    }
    CCObject::ScheduleDestroy(delay);
}

void CCItem::HandleAIEvent(int32_t eventId, ObjectId caller, void* payload, uint32_t day, uint32_t ms)
{
    if (eventId == ConsumeUnitEvent)
    {
        // The last unit goes straight to destruction and the stack is not set to 0; a stack of 3
        // simply becomes 2.
        if (GetStackSize() < 2)
            ScheduleDestroy(0.0f);
        else
            SetStackSize(GetStackSize() - 1);
    }
    else if (eventId == DestroyItemEvent && IsDestroyable() && m_location)
    {
        // Through the location, so that the possessor hears that the item is gone.
        ItemTransferResult taken = m_location->RemoveItem(*this, -1);
        // Released for the same reason as in ScheduleDestroy: the handler below still works on
        // this object.
        if (std::unique_ptr<CCItem> self = taken.TakeItem(); self.get() == this)
            (void)self.release();
    }
    // Kept last because the destroy event ends the item's life in the base class; no member may be
    // touched after this call.
    CCObject::HandleAIEvent(eventId, caller, payload, day, ms);
}
