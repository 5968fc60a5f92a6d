// The creature's template: its labels, its equipment list, its start state and the last step of a
// load. The save structs are in CCCreatureSaveFields.cpp.

#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"

#include "base/hash/Crc32.h"
#include "base/math/CrtRandom.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Struct.h"
#include "script/data/ScriptVarTable.h"
#include "world/items/CCItem.h"
#include "world/items/ItemRules.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/CreatureServices.h"

#include <cmath>
#include <string>

namespace
{
// The read kind of a full load from a template.
constexpr uint32_t FullLoad = 2;
// Without a hostile delay a creature's ambient idle starts at a random point of this window, so
// that a crowd loaded together does not fidget in step.
constexpr int32_t AmbientSpreadMs = 5000;
// The integer variable of a creature's start state.
constexpr uint32_t StartStateVariable = 4;
constexpr int32_t StartDead = 1;
constexpr int32_t StartClear = -1;
constexpr int32_t StartEffect = 2;
}

bool CCCreature::LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag)
{
    // A template has no placement: the placed object's labels it lacks keep their values.
    CCObject::LoadFromGffStruct(gff, data, flag);
    ReadCreatureLabels(gff, data, flag);
    return true;
}

void CCCreature::ReadCreatureLabels(const CResGFF& gff, CResStruct data, uint32_t flag)
{
    bool found = false;
    m_importance = gff.ReadFieldINT(data, "Importance", found, m_importance);
    if (m_appearance)
        m_appearance->LoadFromTemplate(gff, data);
    const YDBase::YDString tag = gff.ReadFieldString(data, "Tag", found, GetTag());
    if (found)
        SetTagFromTemplate(tag);
    if (m_appearance)
        SetRace(gff.ReadFieldINT(data, "Race", found, m_appearance->GetRace()));
    const uint32_t group = gff.ReadFieldDWORD(data, "GroupId", found, static_cast<uint32_t>(GetGroupId()));
    if (found)
        SetGroupId(static_cast<int32_t>(group));
    m_package = gff.ReadFieldINT(data, "Package", found, m_package);
    m_packageAI = gff.ReadFieldINT(data, "PackageAI", found, m_packageAI);
    m_rank.SetValue(gff.ReadFieldINT(data, "Rank", found, m_rank.Value()));
    m_treasureCategory = gff.ReadFieldINT(data, "TreasureCategory", found, m_treasureCategory);
    m_combatant = gff.ReadFieldINT(data, "Combatant", found, m_combatant);
    if (gff.GetFieldType(data, "SoundSet") == GFF32::TypeResRef)
    {
        const ResRef soundSet = gff.ReadFieldResRef(data, "SoundSet", found);
        const std::string name(soundSet.GetData(), soundSet.GetLength());
        YDBase::YDString text;
        text.AssignNarrow(name.substr(0, name.find('.')).c_str());
        m_soundSetName = text;
    }
    m_noPermDeath = gff.ReadFieldBYTE(data, "NoPermDeath", found, m_noPermDeath ? 1 : 0) != 0;
    SetCharType(gff.ReadFieldBYTE(data, "CharType", found, m_charType));
    m_selectable = gff.ReadFieldBYTE(data, "IsSelectable", found, m_selectable ? 1 : 0) != 0;
    const uint8_t plotGiver = gff.ReadFieldBYTE(data, "IsPlotGiver", found, 0);
    if (found)
        SetPlotGiverFlag(plotGiver != 0);
    m_trackable = gff.ReadFieldINT(data, "Trackable", found, m_trackable);
    if (m_combatState)
        m_combatState->weaponsDrawn =
            gff.ReadFieldBYTE(data, "WeaponsDrawn", found, m_combatState->weaponsDrawn ? 1 : 0) != 0;
    const uint8_t stealth = gff.ReadFieldBYTE(data, "StealthMode", found, static_cast<uint8_t>(m_stealthMode));
    if (found)
        SetStealthMode(stealth);
    m_stealthRadius = gff.ReadFieldFLOAT(data, "StealthRadius", found, m_stealthRadius);
    LoadEquipmentList(gff, data, true);
    const ResRef dialog = gff.ReadFieldResRef(data, "DialogResRef", found, m_dialog);
    if (found)
    {
        m_dialog = dialog;
        m_hasConversation = dialog.IsSet();
    }
    if (flag == FullLoad)
    {
        ApplyScriptStartState();
        UpdateAILevel();
    }
}

void CCCreature::LoadEquipmentList(const CResGFF& gff, CResStruct data, bool inventoryLists)
{
    if (!m_canChangeEquipment.Value())
        return;
    CResList list;
    const uint32_t count = gff.GetList(&list, data, "Equip_ItemList") ? gff.GetListCount(list) : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        CResStruct entry;
        if (!gff.GetListElement(&entry, list, i))
            continue;
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        if (!item->LoadFromGffStruct(gff, entry, 0))
            continue;
        const int32_t slot = gff.GetStructType(entry);
        bool found = false;
        const int32_t weaponSet = gff.ReadFieldINT(entry, "SetNumber", found, -1);
        int32_t verdict = 0;
        if (CanEquipInSlot(*item, slot, &verdict) && slot < Equipment::SlotCount)
        {
            // An item that lies nowhere is taken over by the equipment, or by the backpack when
            // the slot refuses it.
            EquipItem(*item.release(), slot, weaponSet);
        }
        else if ((verdict == 0 || verdict == 2) && GetInventory())
        {
            GetInventory()->AddItem(std::move(item));
        }
    }
    if (inventoryLists && GetInventory())
        GetInventory()->LoadItemsFromTemplateList(gff, data);
}

bool CCCreature::ApplyScriptStartState()
{
    const int32_t state = GetIndexedIntVariable(StartStateVariable);
    if (state == StartClear)
        WorldObjectServices::Get().RemoveAllEffects(*this);
    else if (state == StartDead)
        ChangeHealth(0, 0);
    else if (state == StartEffect)
        ApplyStartEffect();
    return state != 0;
}

void CCCreature::FinishLoading(int32_t)
{
    int32_t extra = 0;
    if (IsHostile())
    {
        float hostileDelay = 0.0f;
        ItemRules::Get().GetFloat(TimerTable, IdleHostileRow, Crc32Wide(u"value"), hostileDelay);
        if (std::isfinite(hostileDelay) && std::fabs(hostileDelay) < 1e9f)
            extra = -static_cast<int32_t>(hostileDelay);
    }
    else
    {
        extra = YDBase::CrtRandom::Next() % AmbientSpreadMs;
    }
    ResetIdleTimer(extra);
    OnLoadFinished();
}

bool CCCreature::LoadFromTemplate(const CResGFF& gff, CResStruct top, const GFF4Struct* saved, uint32_t flag)
{
    if (!gff.IsLoaded() || !CCObject::LoadFromGffStruct(gff, top, flag))
        return false;
    ReadCreatureLabels(gff, top, flag);
    if (CCCreatureStats* stats = GetStats())
        stats->LoadFromTemplate(gff, top, flag);
    // The saved fields go over the template's; the id was taken when the creature was made.
    if (saved && !saved->IsEmpty())
        LoadFromSaveGff(*saved);
    return true;
}
