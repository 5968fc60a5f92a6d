// The placeable's template ("utp"), its area instance, finishing a load and its save struct "PLC1".

#include "world/items/CCPlaceable.h"

#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/resref/ResRef.h"
#include "resources/rules/CRules.h"
#include "resources/rules/PlaceableStateTable.h"
#include "resources/tlk/TlkString.h"
#include "world/items/Inventory.h"
#include "world/items/ItemRules.h"
#include "world/items/ItemTransferFlags.h"

namespace
{
// Fills a placeable from a template, an area instance or a save, and writes it back to a save. The
// template is applied first and the instance's or the save's values are laid over it. Field reads
// generally pass the member's present value as the default, so a field that a source lacks keeps
// what the earlier layer set. FinishLoading comes last, because it needs the appearance, the state
// and the lootable id to choose a model and pose it. SaveToGff and LoadFromSaveGff share the
// fields that DeclareSaveFields lays down, so a change to one of them usually needs the other two.
constexpr uint32_t PlaceableSaveStructType = YDBase::FourCC("PLC1");
// Template loads that come from a save leave the inventory to the save.
constexpr uint32_t PlaceableSaveLoadFlags = 9;
}

// Returns false when the template can't be opened or has no top-level struct, and the placeable is
// then unchanged. The model isn't requested here: the caller still has to run FinishLoading, as
// CreateFromTemplate and LoadFromArea do.
bool CCPlaceable::LoadTemplate(const YDBase::YDString& name, bool fromSave, const YDBase::YDString& tag)
{
    ResRef resource;
    resource.SetFromString(name);
    CResGFF gff(TemplateResourceType, "UTP ", resource);
    CResStruct top;
    if (!gff.IsLoaded() || !gff.GetTopLevelStruct(&top))
        return false;
    // A load from a save passes 9, which makes LoadFromGffStruct pass over the item list. A plain
    // load passes 1 and takes the template's items.
    LoadFromGffStruct(gff, top, fromSave ? PlaceableSaveLoadFlags : 1u);
    // Saved under the template it came from, whatever the template's own field says.
    SetTemplateName(name);
    // Set after the load, so that the caller's tag replaces whatever tag the load left. An empty
    // tag means the caller has none to give.
    if (!tag.IsEmpty())
        SetTag(tag);
    return true;
}

// The caller owns the result. When the template can't be loaded the answer is null, and the
// half-built placeable is freed on the way out.
std::unique_ptr<CCPlaceable> CCPlaceable::CreateFromTemplate(const YDBase::YDString& name, const YDBase::YDString& tag)
{
    auto placeable = std::make_unique<CCPlaceable>(InvalidObjectId);
    if (!placeable->LoadTemplate(name, false, tag))
    {
        QM_LOG(Warning, u"Placeables: no template \"%ls\"", name.c_str());
        return nullptr;
    }
    placeable->FinishLoading(false);
    return placeable;
}

// The column is the Crc32Wide hash of a lower-case column name. The lookup's result isn't checked:
// the text starts empty, and callers take an empty string to mean that the appearance has no such
// entry.
YDBase::YDString CCPlaceable::AppearanceString(uint32_t column) const
{
    YDBase::YDString text;
    ItemRules::Get().GetString(AppearanceTable, m_appearance, column, text);
    return text;
}

// Reads the row that m_appearance points at, so the appearance must be settled before this runs.
void CCPlaceable::ReadAppearanceRow()
{
    const ItemRules& rules = ItemRules::Get();
    int32_t baseType = 0;
    static const uint32_t baseTypeColumn = Crc32Wide(u"basetype");
    if (rules.GetInt(AppearanceTable, m_appearance, baseTypeColumn, baseType))
        m_baseType = static_cast<uint8_t>(baseType);
    static const uint32_t turnRateColumn = Crc32Wide(u"turnrate");
    rules.GetFloat(AppearanceTable, m_appearance, turnRateColumn, m_turnRate);
    static const uint32_t controllerColumn = Crc32Wide(u"statecontroller");
    YDBase::YDString controller;
    // A missing cell and an empty one are treated alike: the placeable keeps the state table it
    // has.
    if (rules.GetString(AppearanceTable, m_appearance, controllerColumn, controller) && !controller.IsEmpty())
    {
        CRules* gameRules = CRules::GetInstance();
        PlaceableStateTableCache* cache = gameRules ? gameRules->GetStateTableCache() : nullptr;
        PlaceableStateTable* table = cache ? cache->GetOrLoad(controller) : nullptr;
        // If the placeable already holds this very table, SetStateTable takes no new reference,
        // and the release below still evens out the one from GetOrLoad. A null table, from a
        // failed load or an absent cache, drops the old one.
        SetStateTable(table);
        // GetOrLoad added a reference for this holder; SetStateTable took its own.
        if (cache && table)
            cache->Release(table);
    }
}

// Serves the template and also an instance laid over it. The flag goes on to the base load and
// here decides just whether items are read. The result is the base's answer, and the fields below
// are read whatever that answer is.
bool CCPlaceable::LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag)
{
    if (!gff.IsLoaded())
        return false;
    const bool loaded = CCObject::LoadFromGffStruct(gff, data, flag);
    bool found = false;
    m_autoRemoveKey = gff.ReadFieldBYTE(data, "AutoRemoveKey", found, m_autoRemoveKey ? 1 : 0) != 0;
    ChangeHealth(gff.ReadFieldSHORT(data, "Health", found, static_cast<int16_t>(m_currentHealth)), 0);
    SetMaxHealth(gff.ReadFieldSHORT(data, "MaxHealth", found, static_cast<int16_t>(m_maxHealth)));
    m_keyTag = gff.ReadFieldString(data, "KeyName", found, m_keyTag);
    // A localised text has no default to pass in, so the found flag decides: without the field the
    // present popup text stays.
    const TlkString popup = gff.ReadFieldLocString(data, "LocPopupText", found);
    if (found)
        m_popupText = popup.GetText();
    m_trapDisarmable = gff.ReadFieldBYTE(data, "TrapDisarmable", found, m_trapDisarmable ? 1 : 0) != 0;
    m_trapDetectable = gff.ReadFieldBYTE(data, "TrapDetectable", found, m_trapDetectable ? 1 : 0) != 0;
    m_trapDisarm = gff.ReadFieldINT(data, "TrapDisarm", found, m_trapDisarm);
    m_trapDetection = gff.ReadFieldINT(data, "TrapDetection", found, m_trapDetection);
    m_trapFlag = gff.ReadFieldBYTE(data, "TrapFlag", found, m_trapFlag ? 1 : 0) != 0;
    m_trapOneShot = gff.ReadFieldBYTE(data, "TrapOneShot", found, m_trapOneShot ? 1 : 0) != 0;
    m_trapType = gff.ReadFieldBYTE(data, "TrapType", found, m_trapType);
    m_trapCreator = static_cast<ObjectId>(gff.ReadFieldDWORD(data, "TrapCreator", found, static_cast<uint32_t>(m_trapCreator)));
    SetIsBodyBag(gff.ReadFieldBYTE(data, "IsBodyBag", found, m_bodyBag ? 1 : 0) != 0);
    m_lootableObjectId =
        static_cast<ObjectId>(gff.ReadFieldDWORD(data, "LootableObjectId", found, static_cast<uint32_t>(m_lootableObjectId)));
    // Only stored, not entered through ChangeState: the state table may not be known until
    // ReadAppearanceRow has run, and the pose waits until loading is finished.
    m_state = static_cast<uint16_t>(gff.ReadFieldINT(data, "InitialState", found, m_state));
    SetInteractive(gff.ReadFieldBYTE(data, "Useable", found, CCObject::IsInteractive() ? 1 : 0) != 0);
    // A placeable the registry refused keeps moving: "Static" would fix it where nothing tracks it.
    m_static = gff.ReadFieldBYTE(data, "Static", found, m_static ? 1 : 0) != 0 && !m_unregistered;
    // Static implies plot, but not the reverse: a placeable that isn't static keeps whatever plot
    // flag it had.
    if (m_static)
        SetPlot(true);
    const ResRef artMode = gff.ReadFieldResRef(data, "ArtMode", found, ResRef());
    if (found)
        m_artMode = artMode.ToString().ToLower();
    // Just the low 16 bits are kept as the row number: 0x00010005 gives row 5, and a default of -1
    // would give 65535. This has to stand before ReadAppearanceRow, which looks up that row.
    m_appearance = static_cast<int32_t>(
        gff.ReadFieldDWORD(data, "Appearance", found, static_cast<uint32_t>(m_appearance)) & 0xFFFFu);
    m_pickLock = gff.ReadFieldINT(data, "PickLock", found, m_pickLock);
    m_keyRequired = gff.ReadFieldBYTE(data, "KeyRequired", found, m_keyRequired ? 1 : 0) != 0;
    if (gff.ReadFieldBYTE(data, "DieWhenEmpty", found, m_dieWhenEmpty ? 1 : 0) != 0)
        SetDieWhenEmpty(true);
    else
        m_dieWhenEmpty = false;
    // Read for completeness: whatever it holds, a loaded placeable is no ground pile of its own.
    gff.ReadFieldBYTE(data, "GroundPile", found, 1);
    ReadAppearanceRow();
    // An instance read over its template comes through here a second time. Walkmeshes that are
    // present, or a set read flag, keep it from loading them again.
    if (m_walkmeshes.empty() && !m_walkmeshRead)
        LoadWalkmesh();
    // Both bits of 9 must be set for the items to be left out. 9 & 9 is 9 and skips the list,
    // while 1 & 9 is 1 and 2 & 9 is 0, so flags 1 and 2 both read it.
    if ((flag & 9u) != 9u)
    {
        // The value read from "Useable" is held across the item load and put back, so that filling
        // the repository can't decide whether the placeable is interactive.
        const bool interactive = CCObject::IsInteractive();
        m_repository->LoadItemsFromTemplateList(gff, data);
        SetInteractive(interactive);
    }
    m_treasureRank = gff.ReadFieldINT(data, "Rank", found, m_treasureRank);
    m_treasureCategory = gff.ReadFieldINT(data, "TreasureCategory", found, m_treasureCategory);
    m_roomId1 = gff.ReadFieldINT(data, "RoomID1", found, m_roomId1);
    m_roomId2 = gff.ReadFieldINT(data, "RoomID2", found, m_roomId2);
    return loaded;
}

// An instance is preferred, and the save is looked at only when the GFF or the instance is null.
// With neither, or with an empty save struct, nothing is loaded, FinishLoading isn't run and the
// result is false.
bool CCPlaceable::LoadFromArea(const CResGFF* gff, const CResStruct* instance, const GFF4Struct* save, bool asyncModel,
                               const YDBase::YDString& tag)
{
    bool loaded = false;
    if (gff && instance)
    {
        bool found = false;
        const ResRef name = gff->ReadFieldResRef(*instance, "TemplateResRef", found, ResRef());
        if (found && name.IsSet())
            LoadTemplate(name.ToString(), false, tag);
        ResRef fileName;
        // Both names are lowered before they are compared, so that a difference in case alone
        // doesn't count.
        fileName.ToLower(gff->GetResRef());
        ResRef templateName;
        templateName.ToLower(name);
        // The instance's own fields are read just when the GFF that holds it bears the template's
        // name. Flag 2 lets its item list be read as well.
        loaded = fileName == templateName ? LoadFromGffStruct(*gff, *instance, 2) : true;
    }
    else if (save && !save->IsEmpty())
    {
        const YDBase::YDString name = save->ReadStringField(TemplateField, YDBase::YDString());
        const uint32_t previous = ItemTransferFlags::Get();
        // The transfer flags are shared, so bit 4 is added only while the template and the save
        // load, and the earlier value is put back afterwards, also when the load returns 0. A
        // previous value of 1 becomes 5 and then 1 again.
        ItemTransferFlags::Set(previous | 4u);
        if (!name.IsEmpty())
            LoadTemplate(name, true, tag);
        loaded = LoadFromSaveGff(*save) != 0;
        ItemTransferFlags::Set(previous);
    }
    if (loaded)
        FinishLoading(asyncModel);
    return loaded;
}

// When LoadModel accepts the request, OnModelLoaded does the posing, height and loaded mark
// instead. The branch here repeats those steps for a placeable without a model, so the two should
// be changed together.
void CCPlaceable::FinishLoading(bool async)
{
    static const uint32_t occlusionColumn = Crc32Wide(u"occlusionfactor");
    ItemRules::Get().GetFloat(AppearanceTable, m_appearance, occlusionColumn, m_occlusionFactor);
    UpdateActionTexts(true);
    EnterTagInModule();
    // A placeable with a model finishes when the model is ready; one without is posed here.
    YDBase::YDString model;
    // A body bag leaves the name empty, so no model is requested for it here and it takes the
    // posing branch below.
    if (!m_bodyBag)
    {
        static const uint32_t modelColumn = Crc32Wide(u"modelname");
        // Once a lootable object is set, the model is that of a corpse and the appearance row's
        // model name isn't used.
        model = m_lootableObjectId == InvalidObjectId ? AppearanceString(modelColumn) : GetCorpseModel(nullptr);
    }
    if (model.IsEmpty() || !LoadModel(model, async))
    {
        // Forced, because ChangeState would otherwise return at once when asked for the state the
        // placeable is already in.
        ChangeState(m_state, true);
        SetActive(IsEffectsActive());
        m_height = ComputeHeight();
        m_modelLoaded = true;
    }
    if (IsLootable())
        ApplyInteractionEffect();
    else
        RemoveInteractionEffect();
}

// --- the save struct ---------------------------------------------------------------------------------

void CCPlaceable::DeclareSaveFields(GFF4StructDefinition& definition, GFF4Document& document)
{
    DeclareBaseFields(definition);
    DeclareTemplateField(definition);
    DeclareOrientationField(definition);
    DeclareActiveField(definition);
    DeclareImmortalField(definition);
    DeclarePlotField(definition);
    DeclareEventScriptField(definition);
    DeclareCommandFields(definition, document);
    DeclareVarTableField(definition, document);
    DeclareEffectsField(definition, document);
    DeclareAnimationField(definition);
    DeclareNameField(definition);

    definition.AddField(CurrentHealthField, GFF4::Int32);
    definition.AddField(MaxHealthField, GFF4::Int32);
    definition.AddField(StateField, GFF4::UInt16);
    definition.AddField(InteractiveField, GFF4::UInt8);
    definition.AddField(BodyBagField, GFF4::UInt8);
    definition.AddField(LootableField, GFF4::UInt32);
    definition.AddField(RankField, GFF4::Int32);
    definition.AddField(PickLockField, GFF4::Int32);
    definition.AddField(TreasureCategoryField, GFF4::Int32);
    DeclareItemListField(definition, document, InventoryField);
    definition.AddField(CorpseAppearanceField, GFF4::UInt16);
    definition.AddField(TeamField, GFF4::Int32);
    definition.AddField(ObstacleField, GFF4::UInt8);
    definition.AddField(TrapDetectionField, GFF4::Int32);
    definition.AddField(TrapDisarmField, GFF4::Int32);
}

int32_t CCPlaceable::DeclareSaveStruct(GFF4Document& document)
{
    GFF4StructDefinition definition(PlaceableSaveStructType);
    DeclareSaveFields(definition, document);
    return document.AddStructDefinition(definition);
}

// The fields up to the lootable id are written without asking, so the struct's definition must
// have them. The later ones are written only if declared, which lets a smaller definition be
// filled too.
void CCPlaceable::SaveToGff(GFF4Struct& data)
{
    CCObject::SaveToGff(data);
    data.SetInt32Field(MaxHealthField, m_maxHealth);
    data.SetInt32Field(CurrentHealthField, m_currentHealth);
    data.SetUInt16Field(StateField, m_state);
    // The call names CCObject, so it gets the base's answer even if the placeable overrides the
    // method. The loaders read the default the same way.
    data.SetByteField(InteractiveField, CCObject::IsInteractive() ? 1 : 0);
    data.SetByteField(BodyBagField, m_bodyBag ? 1 : 0);
    data.SetUInt32Field(LootableField, static_cast<uint32_t>(m_lootableObjectId));
    if (data.HasField(RankField))
        data.SetInt32Field(RankField, m_treasureRank);
    if (data.HasField(PickLockField))
        data.SetInt32Field(PickLockField, m_pickLock);
    if (data.HasField(TreasureCategoryField))
        data.SetInt32Field(TreasureCategoryField, m_treasureCategory);
    if (data.HasField(CorpseAppearanceField))
        data.SetUInt16Field(CorpseAppearanceField, m_corpseAppearance);
    if (data.HasField(DerivedFlagField))
        data.SetByteField(DerivedFlagField, IsTracked() ? 1 : 0);
    if (data.HasField(InventoryField))
        m_repository->ItemLocation::SaveItems(data, InventoryField);
    if (data.HasField(TeamField))
        data.SetInt32Field(TeamField, GetTeamId());
    if (data.HasField(InteractRadiusField))
        data.SetFloatField(InteractRadiusField, GetInteractRadius());
    if (data.HasField(ObstacleField))
        data.SetByteField(ObstacleField, m_obstacle ? 1 : 0);
    if (data.HasField(TrapDetectionField))
        data.SetInt32Field(TrapDetectionField, m_trapDetection);
    if (data.HasField(TrapDisarmField))
        data.SetInt32Field(TrapDisarmField, m_trapDisarm);
}

// Returns 1 after a load and 0 for an empty struct, which also marks the placeable as not added to
// an area. Expects the template to have been applied already, since its values are the defaults.
int32_t CCPlaceable::LoadFromSaveGff(const GFF4Struct& data)
{
    if (data.IsEmpty())
    {
        m_addedToArea = false;
        return 0;
    }
    m_addedToArea = true;
    // Stored directly, with no animation or walkmesh work. The forced ChangeState after loading
    // enters it properly, and there a number beyond the table's states falls back to 0.
    m_state = data.GetUInt16Field(StateField, m_state);
    CCObject::LoadFromSaveGff(data);
    // A save may carry the name as plain text, which the base stores without the name setter.
    m_placeableName.SetValue(GetName());
    // The maximum is restored before the current health, so that the saved health is applied with
    // its own maximum in place.
    SetMaxHealth(data.GetInt32Field(MaxHealthField, m_maxHealth));
    ChangeHealth(data.GetInt32Field(CurrentHealthField, m_currentHealth), 1);
    SetInteractive(data.GetByteField(InteractiveField, CCObject::IsInteractive() ? 1 : 0) != 0);
    SetIsBodyBag(data.GetByteField(BodyBagField, m_bodyBag ? 1 : 0) != 0);
    m_lootableObjectId = static_cast<ObjectId>(data.GetUInt32Field(LootableField, static_cast<uint32_t>(m_lootableObjectId)));
    // Older saves lack the optional fields: the template's values stand.
    if (data.HasField(RankField))
        m_treasureRank = data.GetInt32Field(RankField, m_treasureRank);
    if (data.HasField(PickLockField))
        m_pickLock = data.GetInt32Field(PickLockField, m_pickLock);
    if (data.HasField(TreasureCategoryField))
        m_treasureCategory = data.GetInt32Field(TreasureCategoryField, m_treasureCategory);
    if (data.HasField(CorpseAppearanceField))
    {
        // The value and its resolved mark go together: without the field both stay as they were.
        m_corpseAppearance = data.GetUInt16Field(CorpseAppearanceField, m_corpseAppearance);
        m_corpseAppearanceResolved = true;
    }
    if (data.HasField(DerivedFlagField))
        SetTracked(data.GetByteField(DerivedFlagField, 0) != 0);
    if (data.HasField(ObstacleField))
        m_obstacle = data.GetByteField(ObstacleField, m_obstacle ? 1 : 0) != 0;
    if (data.HasField(TrapDetectionField))
        m_trapDetection = data.GetInt32Field(TrapDetectionField, m_trapDetection);
    if (data.HasField(TrapDisarmField))
        m_trapDisarm = data.GetInt32Field(TrapDisarmField, m_trapDisarm);
    // As with the template's items, the flag restored from the save is held across the item load
    // and set again after it.
    const bool interactive = CCObject::IsInteractive();
    m_repository->LoadItems(data, InventoryField);
    SetInteractive(interactive);
    return 1;
}
