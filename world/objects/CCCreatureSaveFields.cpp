// The creature's save structs: the field blocks that "CRE1" (a creature of an area), "CRL1" (a
// party member) and "CRP1" (the player's creature) combine, the player record "PLYR" around the
// last, and the creature's writing and restoring of them.
//
// A struct holds only what its definition declares, and the writer drops everything else, so the
// creature writes every field it has and asks the struct only where working out a value costs
// something or a sub-struct or list would be made for nothing. Restoring reads in its own order,
// and a field the struct lacks keeps what the template gave.
//
// The equipment, the inventory and the tactics declare, write and read their own fields. The
// stats save their properties, ability lists and ability set (the struct "CRS1"), the appearance
// its own struct.

#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"

#include "base/log/Log.h"

#include "client/CCPlayer.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/PartyTactics.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"
#include "world/objects/creature/CreatureServices.h"

#include <array>
#include <initializer_list>
#include <vector>

namespace
{
// The common block.
constexpr uint32_t ImportanceField = 16263;
// These numbers label the values inside the save itself, and saving and restoring share one
// constant for each. Giving a field a new number would make existing saves look as if they lacked
// it, so the creature would quietly keep its template value.
constexpr uint32_t GroupField = 16451;
constexpr uint32_t LootContainerField = 16600;
constexpr uint32_t RankField = 16612;
constexpr uint32_t TreasureField = 16254;
constexpr uint32_t StealthField = 16454;
constexpr uint32_t GhostField = 16467;
constexpr uint32_t StatueField = 16470;
constexpr uint32_t MaterialProgressionField = 16474;
constexpr uint32_t TrackableField = 16457;
constexpr uint32_t RaceField = 16460;
constexpr uint32_t SelectableField = 16459;
constexpr uint32_t ControllableField = 16458;
constexpr uint32_t CanChangeEquipmentField = 16463;
constexpr uint32_t NonPartyFollowerField = 16279;
constexpr uint32_t ShowAsAllyField = 16469;
constexpr uint32_t ClassRankListField = 16464;
// This label and the next stand only inside the elements of the class rank list, not in the
// creature struct itself.
constexpr uint32_t ClassIdField = 16465;
constexpr uint32_t ClassRankValueField = 16466;
constexpr uint32_t HeartbeatField = 16475;

// The creature block.
constexpr uint32_t StatsField = 16209;
constexpr uint32_t AppearanceField = 16320;
constexpr uint32_t LeashPointField = 16477;
constexpr uint32_t LeashRadiusField = 16476;
constexpr uint32_t PoolNameField = 16478;
constexpr uint32_t PoolWaitingField = 16479;
constexpr uint32_t NoPermDeathField = 16480;
constexpr uint32_t DeathTimerField = 16481;

// The party block.
constexpr uint32_t FollowerStateField = 16203;
constexpr uint32_t FollowerSubStateField = 16280;
constexpr uint32_t FollowerLockedField = 16281;
constexpr uint32_t FollowLeaderField = 16282;
constexpr uint32_t PartyValueField = 16456;
constexpr uint32_t HasTacticsField = 16821;
constexpr uint32_t SkillHeadersField = 16471;
constexpr uint32_t TalentHeadersField = 16472;
// One label serves the elements of both header lists, because skill and talent headers share a
// single element struct.
constexpr uint32_t HeaderIdField = 16473;

// The player block.
constexpr uint32_t HeadMorphField = 16950;
constexpr uint32_t CurrentSoundSetField = 16951;
constexpr uint32_t TemplateSoundSetField = 16952;
// Portrait framing values 1 to 5, then the tint and the pose value.
constexpr std::array<uint32_t, PortraitProperties::FramingValueCount> FramingFields = {16332, 16333, 16336, 16337,
                                                                                       16338};
// The tint and pose labels fall between the second and third framing labels, so the framing labels
// can't be worked out as a first number plus an index.
constexpr uint32_t PortraitTintField = 16334;
constexpr uint32_t PortraitPoseField = 16335;

// Follower states that leave the creature active in its area.
constexpr int32_t ActiveFollowerState = 1;
constexpr int32_t ActiveFollowerStateAlt = 7;

// Builds the type word of a list of structs: the flags say what it is and the remaining bits carry
// the struct's index. The index must not be negative, since casting -1 would set every bit and
// spoil the flags, so callers test the result of AddStructDefinition first.
uint32_t ListOf(int32_t structIndex)
{
    return GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(structIndex);
}

// The stats' struct ("CRS1") is held by reference so that a creature whose stats are not saved
// costs nothing. Saves of an earlier build hold the ability set's struct there, whose fields the
// stats read all the same.
void DeclareStatsField(GFF4StructDefinition& definition, GFF4Document& document)
{
    // The struct has to be registered before the field can be added, because the field's type word
    // contains its index. If registration is refused the field is left out, and the creature is
    // then saved without stats instead of with a broken type.
    const int32_t stats = CCCreatureStats::RegisterGffStruct(document);
    if (stats >= 0)
        definition.AddField(StatsField, GFF4::StructFlag | GFF4::ReferenceFlag | static_cast<uint32_t>(stats));
}

// The appearance struct goes inline; an area's creature saves "APL1", a party member "APP1" with
// its head morph's name.
void DeclareAppearanceField(GFF4StructDefinition& definition, GFF4Document& document, uint32_t structType)
{
    // The struct type is a parameter because the two appearance layouts share this one field
    // label. As with the stats, a refused struct leaves the field undeclared, and the writer and
    // reader then find no appearance struct and skip that step.
    const int32_t index = CAppearance::DeclareGffStruct(document, structType);
    if (index >= 0)
        definition.AddField(AppearanceField, GFF4::StructFlag | static_cast<uint32_t>(index));
}

using DeclareBlock = void (*)(GFF4StructDefinition&, GFF4Document&);

// A struct type made of field blocks in their order; its index, -1 when refused.
int32_t DeclareStruct(GFF4Document& document, uint32_t type, std::initializer_list<DeclareBlock> blocks)
{
    // Each block may register further structs in the document while it runs, such as the class
    // rank or header element. The outer definition is added only after all blocks have finished,
    // so every index it refers to already exists by then.
    GFF4StructDefinition definition(type);
    for (const DeclareBlock block : blocks)
        block(definition, document);
    return document.AddStructDefinition(definition);
}

// Writes one list element for each header, holding just its id. The emptiness test comes before
// the resize, so it concerns the list obtained from the struct and not the number of headers about
// to be written.
void SaveHeaders(GFF4Struct& data, uint32_t label, const SmartData::ShortArrayAttribute& headers)
{
    GFF4List list = data.GetList(label);
    const YDBase::YDDynArray<SmartData::ShortAttribute>& ids = headers.Value();
    if (list.IsEmpty() || !list.Resize(static_cast<uint32_t>(ids.Size())))
        return;
    for (int32_t i = 0; i < ids.Size(); ++i)
        list.GetStructElement(static_cast<uint32_t>(i)).SetInt16Field(HeaderIdField, ids[i].Value());
}

// Replaces the headers as a whole, unlike the class ranks. A missing field leaves the template's
// headers alone, while a list that is present but has no elements clears them. With three template
// headers and one saved, one remains.
void LoadHeaders(const GFF4Struct& data, uint32_t label, SmartData::ShortArrayAttribute& headers)
{
    if (!data.HasField(label))
        return;
    const GFF4List list = data.GetList(label);
    YDBase::YDDynArray<SmartData::ShortAttribute>& ids = headers.MutableValue();
    ids.Clear();
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        ids.Add(SmartData::ShortAttribute(list.GetStructElement(i).GetInt16Field(HeaderIdField, 0)));
    // MutableValue hands out the array itself, so the edits above go past the attribute. One
    // notification after the loop reports the finished array instead of each intermediate state.
    headers.NotifyChanged();
}
}

// --- declarations -------------------------------------------------------------------------------

void CCCreature::DeclareCommonSaveFields(GFF4StructDefinition& definition, GFF4Document& document)
{
    // The fields every world object shares are declared by the inherited helpers, and the
    // creature's own follow. All three creature structs start with this block, so a field added
    // here turns up in each of them.
    DeclareBaseFields(definition);
    DeclareTemplateField(definition);
    DeclareOrientationField(definition);
    DeclareActiveField(definition);
    DeclareImmortalField(definition);
    DeclarePlotField(definition);
    DeclareField16455(definition);
    DeclareEventScriptField(definition);
    DeclareCommandFields(definition, document);
    DeclareVarTableField(definition, document);
    DeclareEffectsField(definition, document);
    DeclareAnimationField(definition);
    DeclareInteractRadiusField(definition);
    DeclareNameField(definition);

    definition.AddField(ImportanceField, GFF4::Int32);
    definition.AddField(GroupField, GFF4::UInt32);
    definition.AddField(LootContainerField, GFF4::UInt32);
    definition.AddField(RankField, GFF4::UInt32);
    definition.AddField(TreasureField, GFF4::Int32);
    definition.AddField(TeamField, GFF4::Int32);
    definition.AddField(StealthField, GFF4::UInt8);
    definition.AddField(GhostField, GFF4::UInt8);
    definition.AddField(StatueField, GFF4::UInt8);
    definition.AddField(MaterialProgressionField, GFF4::UInt8);
    definition.AddField(TrackableField, GFF4::UInt8);
    definition.AddField(RaceField, GFF4::UInt8);
    definition.AddField(SelectableField, GFF4::UInt8);
    definition.AddField(ControllableField, GFF4::UInt8);
    definition.AddField(CanChangeEquipmentField, GFF4::UInt8);
    // This field and the next are signed bytes, unlike the flags above. SaveToGff and
    // LoadFromSaveGff use the Int8 accessors for them and the Byte accessors for the UInt8 fields,
    // so a changed type here has to be followed in both.
    definition.AddField(NonPartyFollowerField, GFF4::Int8);
    definition.AddField(ShowAsAllyField, GFF4::Int8);
    // The element struct is registered first, because the list's type word needs its index. If it
    // is refused, the list field is not declared and the ranks stay as the template gave them.
    GFF4StructDefinition classRank(ClassRankStructType);
    classRank.AddField(ClassIdField, GFF4::UInt32);
    classRank.AddField(ClassRankValueField, GFF4::UInt32);
    const int32_t classRankIndex = document.AddStructDefinition(classRank);
    if (classRankIndex >= 0)
        definition.AddField(ClassRankListField, ListOf(classRankIndex));
    definition.AddField(HeartbeatField, GFF4::Float);
    Equipment::DeclareSaveFields(definition, document);
    // The inventory is declared for party members too, although SaveToGff writes it only for a
    // creature whose follower state is zero.
    Inventory::DeclareFields(definition, document);
}

// The block that party members and the player's creature have in common. It declares the stats
// itself because those two structs don't take the creature block, where the stats of an area's
// creature are declared. Each of the three structs thus gets the stats field once.
void CCCreature::DeclarePartySaveFields(GFF4StructDefinition& definition, GFF4Document& document)
{
    definition.AddField(FollowerStateField, GFF4::Int8);
    definition.AddField(FollowerSubStateField, GFF4::Int32);
    definition.AddField(FollowerLockedField, GFF4::UInt8);
    definition.AddField(FollowLeaderField, GFF4::UInt8);
    DeclareStatsField(definition, document);
    definition.AddField(PartyValueField, GFF4::Int8);
    definition.AddField(HasTacticsField, GFF4::UInt8);
    PartyTactics::DeclareGffStructs(definition, document);
    // One element struct with a single id serves both header lists. If it is refused, both lists
    // are left out together.
    GFF4StructDefinition header(HeaderStructType);
    header.AddField(HeaderIdField, GFF4::Int16);
    const int32_t headerIndex = document.AddStructDefinition(header);
    if (headerIndex >= 0)
    {
        definition.AddField(SkillHeadersField, ListOf(headerIndex));
        definition.AddField(TalentHeadersField, ListOf(headerIndex));
    }
}

// Only an area's creature takes this block. SaveToGff still sets the leash, pool and death fields
// for party members and the player, and their structs drop them.
void CCCreature::DeclareCreatureSaveFields(GFF4StructDefinition& definition, GFF4Document& document)
{
    DeclareStatsField(definition, document);
    DeclareAppearanceField(definition, document, CAppearance::CreatureStructType);
    definition.AddField(LeashPointField, GFF4::Vector3);
    definition.AddField(LeashRadiusField, GFF4::Float);
    definition.AddField(PoolNameField, GFF4::String);
    definition.AddField(PoolWaitingField, GFF4::UInt8);
    definition.AddField(NoPermDeathField, GFF4::UInt8);
    definition.AddField(DeathTimerField, GFF4::Int32);
}

// Kept apart from the party block because the player's creature shares that block but declares no
// appearance struct.
void CCCreature::DeclareFollowerSaveFields(GFF4StructDefinition& definition, GFF4Document& document)
{
    DeclareAppearanceField(definition, document, CAppearance::PlayerStructType);
}

// The document isn't needed here, but the parameter has to stay so that the function fits the
// DeclareBlock pointer type that DeclareStruct calls through.
void CCCreature::DeclarePlayerSaveFields(GFF4StructDefinition& definition, GFF4Document&)
{
    definition.AddField(HeadMorphField, GFF4::ListFlag | GFF4::UInt8);
    definition.AddField(CurrentSoundSetField, GFF4::String);
    definition.AddField(TemplateSoundSetField, GFF4::String);
    // The array's order is the portrait's framing index, which both the writing and the restoring
    // loop use, so reordering it would swap values in existing saves.
    for (const uint32_t field : FramingFields)
        definition.AddField(field, GFF4::Float);
    definition.AddField(PortraitTintField, GFF4::Float);
    definition.AddField(PortraitPoseField, GFF4::Float);
}

int32_t CCCreature::GetCreatureStructType(GFF4Document& document)
{
    return DeclareStruct(document, AreaCreatureStructType, {DeclareCommonSaveFields, DeclareCreatureSaveFields});
}

int32_t CCCreature::GetFollowerStructType(GFF4Document& document)
{
    return DeclareStruct(document, FollowerStructType,
                         {DeclareCommonSaveFields, DeclarePartySaveFields, DeclareFollowerSaveFields});
}

int32_t CCCreature::GetPlayerStructType(GFF4Document& document)
{
    return DeclareStruct(document, PlayerCreatureStructType,
                         {DeclareCommonSaveFields, DeclarePartySaveFields, DeclarePlayerSaveFields});
}

// The player record contains the creature struct, so the creature struct is registered first and
// its index handed on. A refusal gives -1 at once, without trying to declare the record around
// nothing.
int32_t CCCreature::DeclarePlayerStruct(GFF4Document& document)
{
    const int32_t creature = GetPlayerStructType(document);
    return creature < 0 ? -1 : CCPlayer::DeclarePlayerRecord(document, creature);
}

// Only the player record and the structs under it are registered here. The structs for area
// creatures and party members come from GetCreatureStructType and GetFollowerStructType when those
// are called.
int32_t CCCreature::DefineSaveStructs(GFF4Document& document)
{
    return DeclarePlayerStruct(document);
}

// --- writing ------------------------------------------------------------------------------------

void CCCreature::SaveStatsToGff(GFF4Struct& data)
{
    if (CCCreatureStats* stats = GetStats())
        stats->SaveToGff(data);
}

// Writes the whole creature into whichever of the three structs it is given. The party services
// are asked early, because the follower state found there also decides further down whether the
// inventory is written.
void CCCreature::SaveToGff(GFF4Struct& data)
{
    if (data.IsEmpty())
        return;
    CCObject::SaveToGff(data);
    data.SetInt32Field(ImportanceField, m_importance);

    // The sense is the reverse of the name: zero marks a creature that takes part in combat and
    // has stats to save, any other value a non-combatant. LoadFromSaveGff makes the same test.
    if (m_combatant == 0)
    {
        // The stats struct is referenced, so it has to be created on demand, which is what the
        // true argument asks for. The result is tested again because a struct type without the
        // stats field has nothing to create.
        GFF4Struct stats = data.GetOrCreateStruct(StatsField, true);
        if (!stats.IsEmpty())
            SaveStatsToGff(stats);
    }
    else
    {
        // The template builds a non-combatant's stats again on load; a struct left from an
        // earlier save would only be read back stale.
        data.ReleaseReferencedStruct(StatsField);
    }

    CreatureServices& services = CreatureServices::Get();
    // These defaults are what gets saved when there is no player party, so the party fields always
    // receive defined values.
    FollowerStatus status;
    int32_t followerState = 0;
    bool nonPartyFollower = false;
    if (services.HasPlayerParty())
    {
        // After a failed lookup the status is reset, so nothing the call may have left in it
        // reaches the save.
        if (!services.GetFollowerStatus(GetId(), status))
            status = FollowerStatus();
        // The state counts only for a creature that is a party follower. For others it stays zero,
        // which later lets their own inventory be written.
        if (services.IsPartyFollower(GetId()))
            followerState = status.state;
        nonPartyFollower = services.IsNonPartyFollower(GetId());
    }
    data.SetInt8Field(FollowerStateField, static_cast<int8_t>(followerState));
    // One test stands for three fields, because DeclarePartySaveFields adds the sub-state, the
    // lock and the follow flag together. Moving one of them to another block would need a test of
    // its own.
    if (data.HasField(FollowerSubStateField))
    {
        data.SetInt32Field(FollowerSubStateField, status.subState);
        data.SetByteField(FollowerLockedField, status.locked);
        data.SetByteField(FollowLeaderField, status.followPartyLeader);
    }
    if (data.HasField(HasTacticsField))
    {
        PartyTactics* tactics = GetTactics();
        // The flag tells the loader whether to create tactics at all. Without it, a creature saved
        // with none could not be told from one whose tactics happen to hold nothing.
        data.SetByteField(HasTacticsField, tactics ? 1 : 0);
        if (tactics)
            tactics->SaveToGff(data);
    }
    data.SetInt8Field(NonPartyFollowerField, nonPartyFollower ? 1 : 0);

    // The group id is signed in memory and unsigned in the save. The cast keeps its bits, so -1 is
    // stored as 0xFFFFFFFF and the cast on loading turns it back into -1.
    data.SetUInt32Field(GroupField, static_cast<uint32_t>(GetGroupId()));
    data.SetInt32Field(TeamField, GetTeamId());
    data.SetFloatField(InteractRadiusField, GetInteractRadius());
    data.SetByteField(StealthField, static_cast<uint8_t>(m_stealthMode));
    data.SetByteField(DerivedFlagField, IsPlotGiver() ? 1 : 0);
    data.SetByteField(GhostField, m_ghost ? 1 : 0);
    data.SetByteField(StatueField, m_statue ? 1 : 0);
    data.SetByteField(MaterialProgressionField, m_materialProgressionDone ? 1 : 0);
    // Only the low byte is stored, here and for the race. A value of 255 survives, while 256 would
    // come back as 0, so both must stay within 0 to 255.
    data.SetByteField(TrackableField, static_cast<uint8_t>(m_trackable & 0xFF));
    data.SetByteField(RaceField, static_cast<uint8_t>(GetRacialType() & 0xFF));
    data.SetByteField(SelectableField, m_selectable ? 1 : 0);
    data.SetByteField(ControllableField, m_controllable ? 1 : 0);

    // The list is sized once to the number of ranks and then filled by index. If the resize fails,
    // no element is touched.
    if (GFF4List ranks = data.GetList(ClassRankListField); !ranks.IsEmpty())
    {
        const YDBase::YDDynArray<ClassRank*>& entries = m_classRanks.Value();
        if (ranks.Resize(static_cast<uint32_t>(entries.Size())))
        {
            for (int32_t i = 0; i < entries.Size(); ++i)
            {
                GFF4Struct element = ranks.GetStructElement(static_cast<uint32_t>(i));
                element.SetUInt32Field(ClassIdField, entries[i]->GetClassId());
                element.SetUInt32Field(ClassRankValueField, entries[i]->GetRank());
            }
        }
    }

    if (const Equipment* equipment = GetEquipment())
        equipment->Save(data);
    // A follower's belongings are the party's; only a creature on its own keeps an inventory.
    if (followerState == 0)
    {
        if (const Inventory* inventory = GetInventory())
            inventory->SaveToStruct(data);
    }

    data.SetUInt32Field(LootContainerField, static_cast<uint32_t>(m_lootContainerId));
    data.SetUInt32Field(RankField, static_cast<uint32_t>(m_rank.Value()));
    data.SetInt32Field(TreasureField, m_treasureCategory);
    // Both sides are needed: a struct that declares the field and a creature that has an
    // appearance. The player's creature struct declares no such field, so this step does nothing
    // for it.
    if (GFF4Struct appearance = data.GetStruct(AppearanceField); !appearance.IsEmpty() && m_appearance)
        m_appearance->SaveToGff(appearance);
    data.SetStringField(TemplateSoundSetField, m_soundSetName);
    data.SetStringField(CurrentSoundSetField, m_currentSoundSetName);
    // Without portrait properties the framing, tint and pose fields are not set at all. The loader
    // likewise skips them unless the creature already has portrait properties.
    if (const PortraitProperties* portrait = m_portraitProperties.Value())
    {
        for (int32_t i = 0; i < PortraitProperties::FramingValueCount; ++i)
            data.SetFloatField(FramingFields[static_cast<size_t>(i)], portrait->GetFramingValue(i));
        data.SetFloatField(PortraitTintField, portrait->GetTint());
        data.SetFloatField(PortraitPoseField, portrait->GetPoseValue());
    }
    data.SetByteField(CanChangeEquipmentField, m_canChangeEquipment.Value() ? 1 : 0);
    data.SetInt8Field(ShowAsAllyField, m_showAsAllyOnMap.Value() ? 1 : 0);

    SaveHeaders(data, SkillHeadersField, m_minimizedSkillHeaders);
    SaveHeaders(data, TalentHeadersField, m_minimizedTalentHeaders);

    data.SetFloatField(HeartbeatField, m_heartbeatInterval);
    data.SetVector3Field(LeashPointField, m_leashPoint);
    data.SetFloatField(LeashRadiusField, m_leashRadius);
    // A creature outside any pool saves an empty name, and the loader takes that to mean no pool.
    // The waiting flag on the next line therefore matters only when the name is not empty.
    data.SetStringField(PoolNameField, m_poolEntry ? m_poolEntry->name : YDBase::YDString());
    data.SetByteField(PoolWaitingField, IsPoolWaiting() ? 1 : 0);
    data.SetByteField(NoPermDeathField, m_noPermDeath ? 1 : 0);
    data.SetInt32Field(DeathTimerField, m_deathTimerMs);
}

// --- restoring ----------------------------------------------------------------------------------

void CCCreature::LoadStatsFromGff(const GFF4Struct& data)
{
    if (CCCreatureStats* stats = GetStats())
        stats->LoadFromGff(data);
}

// Lays the saved values over a creature already built from its template, returning 1 once restored
// and 0 when the struct is empty or of a wrong type. In both refusals nothing has been changed
// yet, since the checks come before the base class restores its part.
int32_t CCCreature::LoadFromSaveGff(const GFF4Struct& data)
{
    if (data.IsEmpty())
        return 0;
    // Only the creature structs hold a creature: reading any other struct's fields by their
    // numbers would take foreign values for its own.
    const uint32_t type = data.GetStructType();
    if (type != AreaCreatureStructType && type != FollowerStructType && type != PlayerCreatureStructType)
    {
        QM_LOG(Error, u"Creature save: a struct of type %08x is not a creature's; creature %u not restored", type,
               static_cast<uint32_t>(GetId()));
        return 0;
    }
    // The base class goes first, so where a later step touches the same state, such as SetActive
    // for a follower, the creature's step has the last word.
    CCObject::LoadFromSaveGff(data);
    CreatureServices& services = CreatureServices::Get();

    if (!data.IsFieldUnset(ImportanceField))
        m_importance = data.GetInt32Field(ImportanceField, m_importance);
    // States 1 and 7 make the creature active as well as restoring the state. Another non-zero
    // state, say 2, is passed to the services without touching the active flag, and zero does
    // neither.
    if (data.HasField(FollowerStateField))
    {
        const int32_t state = data.GetInt8Field(FollowerStateField, 0);
        if (state == ActiveFollowerState || state == ActiveFollowerStateAlt)
            SetActive(true);
        if (state != 0)
            services.RestoreFollowerState(GetId(), state);
    }
    if (data.GetInt8Field(NonPartyFollowerField, 0) != 0)
        services.RestoreNonPartyFollower(GetId());
    if (m_combatant == 0)
    {
        // The false argument asks only for an existing struct, so reading doesn't add an empty one
        // to the save. If none is there, the stats from the template stand.
        const GFF4Struct stats = data.GetOrCreateStruct(StatsField, false);
        if (!stats.IsEmpty())
            LoadStatsFromGff(stats);
    }
    // This has to follow the stats step, so that the health it tests is the one the creature has
    // after restoring and not just the template's.
    if (GetDeathPose() && GetCurrentHealth() > 0)
        ChangeHealth(0, 1);
    if (data.HasField(FollowerSubStateField))
    {
        FollowerStatus values;
        values.subState = data.GetInt32Field(FollowerSubStateField, 0);
        values.locked = data.GetByteField(FollowerLockedField, 0);
        // An unset follow flag counts as 1, so the follower goes after the leader by default,
        // while a missing sub-state or lock counts as 0. The state is not among these values
        // because RestoreFollowerState has already received it.
        values.followPartyLeader = data.IsFieldUnset(FollowLeaderField) ? 1 : data.GetByteField(FollowLeaderField, 1);
        services.RestoreFollowerValues(GetId(), values);
    }
    if (data.GetByteField(HasTacticsField, 0) != 0)
    {
        // The tactics are created before they are read, since LoadFromGff needs an object to fill.
        // The object is then fetched and tested again, so a creature that still has none skips the
        // reading.
        CreateTactics();
        if (PartyTactics* tactics = GetTactics())
            tactics->LoadFromGff(data);
    }
    // Values that go through a setter are guarded by HasField, so a missing field doesn't call the
    // setter with a made-up default. Plain members such as m_ghost pass their current value as the
    // default instead, which comes to the same result.
    if (data.HasField(StealthField))
        SetStealthMode(data.GetByteField(StealthField, 0));
    if (data.HasField(GroupField))
        SetGroupId(static_cast<int32_t>(data.GetUInt32Field(GroupField, 0)));
    if (data.HasField(DerivedFlagField))
        SetPlotGiverFlag(data.GetByteField(DerivedFlagField, 0) != 0);
    m_ghost = data.GetByteField(GhostField, m_ghost ? 1 : 0) != 0;
    m_statue = data.GetByteField(StatueField, m_statue ? 1 : 0) != 0;
    m_materialProgressionDone = data.GetByteField(MaterialProgressionField, m_materialProgressionDone ? 1 : 0) != 0;
    if (data.HasField(TrackableField))
        m_trackable = data.GetByteField(TrackableField, 0);
    if (data.HasField(RaceField))
        SetRace(data.GetByteField(RaceField, 0));
    m_selectable = data.GetByteField(SelectableField, m_selectable ? 1 : 0) != 0;
    if (data.HasField(ControllableField))
        SetControllable(data.GetByteField(ControllableField, 1) != 0);
    if (data.HasField(ClassRankListField))
    {
        const GFF4List ranks = data.GetList(ClassRankListField);
        // Nothing clears the ranks beforehand, so this loop doesn't touch a class that the save
        // does not mention. That differs from the header lists, which are replaced.
        for (uint32_t i = 0; i < ranks.GetCount(); ++i)
        {
            const GFF4Struct element = ranks.GetStructElement(i);
            SetClassRank(element.GetUInt32Field(ClassIdField, 0), element.GetUInt32Field(ClassRankValueField, 0));
        }
    }

    // The backpack first: a saved item whose equipment place does not exist goes there. A
    // follower's belongings are the party's, saved and loaded with the party: its own struct holds
    // no inventory, and reading that empty list would empty the party's backpack it carries.
    if (Inventory* inventory = GetInventory(); inventory && data.GetInt8Field(FollowerStateField, 0) == 0)
        inventory->LoadFromStruct(data);
    if (Equipment* equipment = GetEquipment())
        equipment->Load(data);

    m_lootContainerId = static_cast<ObjectId>(data.GetUInt32Field(LootContainerField, static_cast<uint32_t>(m_lootContainerId)));
    if (data.HasField(RankField))
        m_rank.SetValue(static_cast<int32_t>(data.GetUInt32Field(RankField, 0)));
    m_treasureCategory = data.GetInt32Field(TreasureField, m_treasureCategory);
    if (const GFF4Struct appearance = data.GetStruct(AppearanceField); !appearance.IsEmpty() && m_appearance)
        m_appearance->LoadFromGff(appearance);
    if (data.HasField(TemplateSoundSetField))
        m_soundSetName = data.ReadStringField(TemplateSoundSetField, m_soundSetName);
    if (data.HasField(CurrentSoundSetField))
        m_currentSoundSetName = data.ReadStringField(CurrentSoundSetField, m_currentSoundSetName);
    if (PortraitProperties* portrait = m_portraitProperties.Value())
    {
        // A missing framing field sets the value the portrait already has, which leaves it as it
        // was. The pose works the same way, while the tint is set only when its field is present.
        for (int32_t i = 0; i < PortraitProperties::FramingValueCount; ++i)
        {
            const uint32_t field = FramingFields[static_cast<size_t>(i)];
            portrait->SetFramingValue(i, data.GetFloatField(field, portrait->GetFramingValue(i)));
        }
        if (data.HasField(PortraitTintField))
            portrait->SetTint(data.GetFloatField(PortraitTintField, portrait->GetTint()));
        portrait->SetPoseValue(data.GetFloatField(PortraitPoseField, portrait->GetPoseValue()));
    }
    if (data.HasField(CanChangeEquipmentField))
        m_canChangeEquipment.SetValue(data.GetByteField(CanChangeEquipmentField, 1) != 0);
    if (data.HasField(ShowAsAllyField))
        m_showAsAllyOnMap.SetValue(data.GetInt8Field(ShowAsAllyField, 0) != 0);
    LoadHeaders(data, SkillHeadersField, m_minimizedSkillHeaders);
    LoadHeaders(data, TalentHeadersField, m_minimizedTalentHeaders);

    // Starting up or changing area, the heartbeat keeps the interval it runs with.
    if (data.HasField(HeartbeatField) && !services.IsStartupOrAreaTransitionLoad())
        InitHeartbeat(data.GetFloatField(HeartbeatField, m_heartbeatInterval));
    if (!data.IsFieldUnset(LeashPointField))
        m_leashPoint = data.GetVector3Field(LeashPointField, m_leashPoint);
    if (!data.IsFieldUnset(LeashRadiusField))
        m_leashRadius = data.GetFloatField(LeashRadiusField, m_leashRadius);
    // The entry is created from the name first and the waiting flag set afterwards, because the
    // flag belongs to a creature in a pool. With a name but no flag, the creature counts as
    // waiting.
    if (!data.IsFieldUnset(PoolNameField))
    {
        const YDBase::YDString pool = data.ReadStringField(PoolNameField, YDBase::YDString());
        if (!pool.IsEmpty())
        {
            CreatePoolEntry(pool);
            SetPoolWaiting(data.GetByteField(PoolWaitingField, 1) != 0);
        }
    }
    if (!data.IsFieldUnset(NoPermDeathField))
        m_noPermDeath = data.GetByteField(NoPermDeathField, 0) != 0;
    if (!data.IsFieldUnset(DeathTimerField))
        m_deathTimerMs = data.GetInt32Field(DeathTimerField, m_deathTimerMs);
    return 1;
}
