// The module's part of a save game: the struct "MODU" in field 16000 of the save document. It
// holds the module's id and name, the place to resume (area list, area, position and facing), the
// corpse decay time, the module's script variables, the faction groups (field 16450), the journal
// (field 16504, "JRNL"), the ambient dialogues (list 16530, "AMBD"), the world map (field 16780,
// "WRLD") and the army control (field 16840, "PTAA").
#include "client/module/CCModule.h"

#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/CCPlayer.h"
#include "client/GameLayerServices.h"
#include "client/GameModeData.h"
#include "client/IPlayerWorld.h"
#include "client/SaveGameGff.h"
#include "client/module/CSAreaList.h"
#include "client/module/ModuleAmbientDialogs.h"
#include "client/module/ModuleServices.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"

namespace
{
using YDBase::YDString;

constexpr uint32_t kModuleStructType = YDBase::FourCC("MODU");
constexpr uint32_t kResumeAreaListLabel = 17100;
constexpr uint32_t kResumeAreaLabel = 17101;
constexpr uint32_t kResumePositionLabel = 17102;
constexpr uint32_t kResumeFacingLabel = 17103;
constexpr uint32_t kCorpseDecayLabel = 16499;

Client::IFactionTable* Factions()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetFactionTable() : nullptr;
}

SaveGameGff* SaveStorage()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetSaveGameGff() : nullptr;
}

// A vector field as saved; a declared field whose bytes cannot be read counts as zero, a missing
// one keeps the caller's default.
Math::Vector3f ReadVector(const GFF4Struct& data, uint32_t label, const Math::Vector3f& missing)
{
    if (!data.HasField(label))
        return missing;
    return data.GetVector3Field(label, Math::Vector3f(0.0f, 0.0f, 0.0f));
}
}

SaveGameGff* CCModule::GetSaveBeingLoaded()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    const GameModeLoadingData* loading = app ? app->GetLoadingModeData() : nullptr;
    SaveGameGff* save = app ? app->GetSaveGameGff() : nullptr;
    if (!loading || loading->GetKind() != GameModeLoadingData::LoadSave || !save || !save->HasDocument())
        return nullptr;
    return save;
}

ObjectId CCModule::SavedModuleId()
{
    const SaveGameGff* save = GetSaveBeingLoaded();
    const GFF4Struct data = save ? save->GetModuleStruct() : GFF4Struct();
    return data.IsEmpty() ? InvalidObjectId
                          : static_cast<ObjectId>(data.GetInt32Field(ObjectIdField, static_cast<int32_t>(InvalidObjectId)));
}

int32_t CCModule::DeclareSaveStruct(GFF4Document& document)
{
    GFF4StructDefinition definition(kModuleStructType);
    CGameObject::DeclareGffFields(definition);
    definition.AddField(SaveGameGff::kModuleNameLabel, GFF4::String);
    definition.AddField(kResumeAreaListLabel, GFF4::String);
    definition.AddField(kResumeAreaLabel, GFF4::String);
    definition.AddField(kResumePositionLabel, GFF4::Vector3);
    definition.AddField(kResumeFacingLabel, GFF4::Vector3);
    definition.AddField(kCorpseDecayLabel, GFF4::Int32);
    if (!ScriptVarTable::DeclareV4Structs(definition, document))
        return -1;
    // Every table declares the same structs. A save being loaded is declared before the new
    // module makes its table, so a table made for the purpose stands in.
    std::unique_ptr<Client::IFactionTable> madeForDeclaring;
    Client::IFactionTable* factions = Factions();
    if (!factions && (madeForDeclaring = Client::MakeFactionTable()))
        factions = madeForDeclaring.get();
    if (factions)
        factions->DeclareGffStructs(definition, document);
    // The journal's struct: every journal declares the same, so none need exist yet.
    if (const Client::ModuleJournalFactory& journals = Client::GetModuleJournalFactory(); journals.declareSaveStructs)
    {
        const int32_t journal = journals.declareSaveStructs(document);
        if (journal < 0)
            return -1;
        definition.AddField(Client::IModuleJournal::SaveField, GFF4::StructFlag | static_cast<uint32_t>(journal));
    }
    // The ambient dialogues running when the game was saved.
    if (const Client::ModuleAmbientDialogs& ambient = Client::GetModuleAmbientDialogs();
        ambient.declareSaveStructs && !ambient.declareSaveStructs(definition, document))
        return -1;
    if (const Client::ModuleWorldMapFactory& worldMaps = Client::GetModuleWorldMapFactory();
        worldMaps.declareSaveStructs)
    {
        const int32_t worldMap = worldMaps.declareSaveStructs(document);
        if (worldMap < 0)
            return -1;
        definition.AddField(Client::IModuleWorldMap::SaveField, GFF4::StructFlag | static_cast<uint32_t>(worldMap));
    }
    if (const Client::ModuleGuidanceFactory& guidance = Client::GetModuleGuidanceFactory(); guidance.declareArmySaveStructs)
    {
        const int32_t army = guidance.declareArmySaveStructs(document);
        if (army < 0)
            return -1;
        definition.AddField(Client::IModuleArmyControl::SaveField, GFF4::StructFlag | static_cast<uint32_t>(army));
    }
    return document.AddStructDefinition(definition);
}

void CCModule::SaveState()
{
    SaveGameGff* save = SaveStorage();
    GFF4Struct data = save ? save->GetModuleStruct() : GFF4Struct();
    if (data.IsEmpty())
        return;
    SaveToGff(data);
    data.SetStringField(SaveGameGff::kModuleNameLabel, m_moduleName);

    // Where the player stands now is where the game resumes; without a player in one of the
    // list's areas, the entry point stays the place.
    EntryPoint resume = m_entry;
    CClientExoApp* app = CClientExoApp::GetInstance();
    Client::IPlayerWorld* world = Client::GetPlayerWorld();
    CCPlayer* player = app ? app->GetPlayer() : nullptr;
    CCObject* playerObject = player ? player->GetPlayerObject() : nullptr;
    Client::IModuleArea* area =
        m_areaList && playerObject && world ? m_areaList->GetAreaById(world->GetObjectAreaId(*playerObject)) : nullptr;
    if (area)
    {
        resume.areaList = m_areaList->GetName();
        resume.area = area->GetTag();
        world->GetObjectPlacement(*playerObject, resume.position, resume.facing);
    }
    data.SetStringField(kResumeAreaListLabel, resume.areaList);
    data.SetStringField(kResumeAreaLabel, resume.area);
    data.SetVector3Field(kResumePositionLabel, resume.position);
    data.SetVector3Field(kResumeFacingLabel, resume.facing);
    data.SetInt32Field(kCorpseDecayLabel, m_corpseDecayMs);
    if (ScriptVarTable::HasSavedTable(data))
        m_variables.WriteV4(data);
    if (m_journal)
    {
        if (GFF4Struct journal = data.GetStruct(Client::IModuleJournal::SaveField); !journal.IsEmpty())
            m_journal->SaveToGff(journal);
    }
    if (m_worldMap)
    {
        if (GFF4Struct worldMap = data.GetStruct(Client::IModuleWorldMap::SaveField); !worldMap.IsEmpty())
            m_worldMap->SaveState(worldMap);
    }
    if (m_armyControl)
    {
        if (GFF4Struct army = data.GetStruct(Client::IModuleArmyControl::SaveField); !army.IsEmpty())
            m_armyControl->SaveState(army);
    }
    if (const Client::IFactionTable* factions = Factions())
        factions->SaveToGff(data);
    if (const Client::ModuleAmbientDialogs& ambient = Client::GetModuleAmbientDialogs(); ambient.saveState)
        ambient.saveState(data);
}

bool CCModule::RestoreFromSave()
{
    const SaveGameGff* save = GetSaveBeingLoaded();
    const GFF4Struct data = save ? save->GetModuleStruct() : GFF4Struct();
    if (data.IsEmpty())
        return false;
    m_entry.areaList = data.ReadStringField(kResumeAreaListLabel, m_entry.areaList);
    m_entry.area = data.ReadStringField(kResumeAreaLabel, m_entry.area);
    m_entry.position = ReadVector(data, kResumePositionLabel, Math::Vector3f(0.0f, 0.0f, 0.0f));
    m_entry.facing = ReadVector(data, kResumeFacingLabel, Math::Vector3f(1.0f, 0.0f, 0.0f));
    m_corpseDecayMs =
        data.HasField(kCorpseDecayLabel) ? data.GetInt32Field(kCorpseDecayLabel, m_corpseDecayMs) : kDefaultCorpseDecayMs;
    if (ScriptVarTable::HasSavedTable(data))
        m_variables.LoadV4(data, true, true);
    if (Client::IFactionTable* factions = Factions())
        factions->LoadFromSave(data);
    if (m_journal)
    {
        if (const GFF4Struct journal = data.GetStruct(Client::IModuleJournal::SaveField); !journal.IsEmpty())
            m_journal->LoadFromGff(journal);
    }
    if (const Client::ModuleAmbientDialogs& ambient = Client::GetModuleAmbientDialogs(); ambient.loadState)
        ambient.loadState(data);
    if (m_worldMap)
    {
        if (const GFF4Struct worldMap = data.GetStruct(Client::IModuleWorldMap::SaveField); !worldMap.IsEmpty())
            m_worldMap->LoadState(worldMap);
    }
    if (m_armyControl)
    {
        if (const GFF4Struct army = data.GetStruct(Client::IModuleArmyControl::SaveField); !army.IsEmpty())
            m_armyControl->LoadState(army);
    }
    return !data.ReadStringField(SaveGameGff::kModuleNameLabel, YDString()).IsEmpty();
}
