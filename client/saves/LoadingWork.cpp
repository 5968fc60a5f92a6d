/*
 * Supplies the step tables for starting a module, loading a save, saving and swapping area lists,
 * and connects the save code to the live game objects. AllWork arranges the steps in numbered
 * slots; a step takes the shared loading payload and the elapsed seconds and answers with again,
 * done or a failure code. Steps pass information on through that payload, the save storage and the
 * module's entry point, so their order matters: a save is checked before the old module is
 * unloaded, and areas are written before their list is replaced. RegisterSaveParticipants installs
 * the callbacks that write and restore the player, party, areas and events.
 */
#include "client/saves/LoadingWork.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/files/FileAccess.h"
#include "base/log/Log.h"
#include "client/CCPlayer.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/GameModeData.h"
#include "client/IPlayerWorld.h"
#include "client/ModuleResourceManager.h"
#include "client/SaveGameGff.h"
#include "client/module/CCModule.h"
#include "client/module/CSAreaList.h"
#include "client/module/ModuleStart.h"
#include "client/saves/SaveParticipants.h"
#include "client/saves/SaveSequence.h"
#include "client/story/StoryExport.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "resources/rules/M2DA.h"


namespace LoadingWork
{
namespace
{
using YDBase::YDString;

// Results of a step: kAgain asks for the same step to be called once more, which is how the
// waiting steps poll, and kDone lets the work go on. Failures use other codes, such as
// CSAreaList::kAreaFailed.
constexpr int32_t kAgain = 0;
constexpr int32_t kDone = 1;
// A first-level node of the campaign's area tree names its area list here.
constexpr uint32_t kGroupAreaListLabel = 3293;
// Field of the party struct that holds the party's object id.
constexpr uint32_t kPartyIdLabel = 23;
// The player record of a save being loaded is read as such.
constexpr uint32_t kRestoreFromSave = 1;
// The rules table and row that say where a post-campaign save places the hero.
constexpr int32_t kPostCampaignTable = 288;
constexpr int32_t kPostCampaignRow = 1;

// This and the lookups below fetch their object afresh on each use and give null when a link of
// the chain is missing. A module or area list pointer must not be kept from one step to the next,
// since steps unload the module and delete the list.
CClientExoApp* App()
{
    return CClientExoApp::GetInstance();
}

CCModule* Module()
{
    CClientExoApp* app = App();
    return app ? app->GetModule() : nullptr;
}

CSAreaList* AreaList()
{
    CCModule* module = Module();
    return module ? module->GetAreaList() : nullptr;
}

SaveGameGff* Storage()
{
    CClientExoApp* app = App();
    return app ? app->GetSaveGameGff() : nullptr;
}

// The module start's and the new player's steps take the payload alone.
template <int32_t (*Run)(GameModeLoadingData*)>
int32_t ModuleStep(GameModeLoadingData* data, float)
{
    return Run(data);
}

int32_t WaitForArchives(GameModeLoadingData*, float seconds)
{
    return ModuleStart::WaitForAreaArchives(seconds);
}

// The campaign's own archives, asked for by the mount, before the area list is read.
int32_t WaitForCampaignArchives(GameModeLoadingData*, float seconds)
{
    CClientExoApp* app = App();
    ModuleResourceManager* manager = app ? app->GetModuleResourceManager() : nullptr;
    // The condition groups as (no manager, or Update finished). A missing manager therefore counts
    // as done here; CheckArchiveTree is the step that turns it into a failure.
    return !manager || manager->Update(seconds) ? kDone : kAgain;
}

// The save being loaded lives through the unloading of the module that runs now, and must have
// been read before the load began.
int32_t BeginLoad(GameModeLoadingData* data, float)
{
    SaveGameGff* storage = Storage();
    // Either form of the save will do: the raw file bytes or an already built document. On failure
    // the payload is left untouched.
    if (!data || !storage || (storage->GetFileBytesLength() == 0 && !storage->HasDocument()))
    {
        QM_LOG(Error, u"Loading: there is no save to load");
        return SaveSequence::kSaveNotOpened;
    }
    // UnloadRunningModule reads this flag two slots later and then leaves the save storage alone.
    // Without it, and with no nonzero first value in the payload, the save would be released
    // before OpenSave gets to it.
    data->keepSaveStorage = true;
    return kDone;
}

// The save's picture: the next frame's thumbnail as a DDS file.
bool SaveThumbnail(const YDString& path)
{
    Ydrin::ScreenshotRequest request;
    request.path = path;
    request.format = Ydrin::ScreenshotRequest::DdsFormat;
    request.thumbnail = true;
    return Ydrin::GetGraphics().RequestScreenshot(request);
}

// Fills the facts in stages, so a false result does not mean they are empty: the module's name,
// the story text and the play time may already be set when the creature or the player world turns
// out to be missing.
bool DescribePlayer(SaveMetadataFacts& facts)
{
    CClientExoApp* app = App();
    Client::IPlayerWorld* world = Client::GetPlayerWorld();
    if (CCModule* module = Module())
    {
        facts.hasModule = true;
        facts.moduleName = module->GetModuleName();
        if (const Client::IModuleJournal* journal = module->GetJournal())
            facts.storyText = journal->GetStoryText().GetText();
    }
    if (CCPlayer* player = app ? app->GetPlayer() : nullptr)
        facts.secondsPlayed = static_cast<int32_t>(player->GetTimePlayed());
    CCCreature* creature = app ? app->GetPlayerCreature() : nullptr;
    if (!creature || !world)
        return false;
    facts.hasCreature = true;
    facts.creatureName = world->GetCreatureName(*creature);
    facts.level = world->GetCreatureLevel(*creature);
    facts.areaName = world->GetAreaName(app->GetPlayerAreaId());
    world->DescribeCreature(*creature, facts);
    return true;
}

// Where a post-campaign save places the hero: row 1 of rules table 288. Without the table the hero
// stays where it is; a missing cell reads as 0. (Storing the area names in the same row waits for
// rules tables that take writes.)
bool ReadPostCampaignPlacement(Math::Vector3f& position, Math::Vector3f& facing)
{
    const CRules* rules = CRules::GetInstance();
    const C2DASource* table = rules && rules->GetManager() ? rules->GetManager()->GetTable(kPostCampaignTable) : nullptr;
    if (!table)
        return false;
    const auto cell = [table](const char16_t* column) {
        float value = 0.0f;
        return table->GetFloat(kPostCampaignRow, C2DASource::HashColumnName(column), value) ? value : 0.0f;
    };
    position = Math::Vector3f(cell(u"positionx"), cell(u"positiony"), cell(u"positionz"));
    facing = Math::Vector3f(cell(u"orientationx"), cell(u"orientationy"), cell(u"orientationz"));
    return true;
}

// Moves the hero for the length of the player record's write and puts it back afterwards.
class PostCampaignPlacement
{
public:
    // The order of the tests matters: the present placement is stored before the new one is read
    // and set. If a test fails, m_hero is cleared, which tells the destructor that there is
    // nothing to put back. For save types other than post-campaign it is null from the start.
    PostCampaignPlacement(CClientExoApp& app, int32_t saveType)
    {
        Client::IPlayerWorld* world = Client::GetPlayerWorld();
        m_hero = saveType == SaveGameGff::PostCampaign ? app.GetCCObjectByObjectId(app.GetPlayerCreatureId()) : nullptr;
        Math::Vector3f position;
        Math::Vector3f facing;
        if (!m_hero || !world || !world->GetObjectPlacement(*m_hero, m_position, m_facing) ||
            !ReadPostCampaignPlacement(position, facing) || !world->SetObjectPlacement(*m_hero, position, facing))
            m_hero = nullptr;
    }
    ~PostCampaignPlacement()
    {
        if (Client::IPlayerWorld* world = Client::GetPlayerWorld(); world && m_hero)
            world->SetObjectPlacement(*m_hero, m_position, m_facing);
    }
    PostCampaignPlacement(const PostCampaignPlacement&) = delete;
    PostCampaignPlacement& operator=(const PostCampaignPlacement&) = delete;

private:
    // Not null only while the hero stands at the borrowed placement; m_position and m_facing then
    // hold where it came from.
    CCObject* m_hero = nullptr;
    Math::Vector3f m_position;
    Math::Vector3f m_facing;
};

bool WritePlayer(SaveGameGff& storage, int32_t saveType)
{
    CClientExoApp* app = App();
    CCPlayer* player = app ? app->GetPlayer() : nullptr;
    GFF4Struct record = storage.GetPlayerStruct();
    // The creature struct is looked for in the player record first; the storage's own creature
    // struct is the fallback when that comes back empty.
    GFF4Struct creature = CCPlayer::GetPlayerCreatureStruct(record, true);
    if (creature.IsEmpty())
        creature = storage.GetPlayerCreatureStruct();
    // These checks come before the hero is moved, so a write that cannot happen leaves it in
    // place. A player also proves that the app exists, which the dereference below relies on.
    if (!player || record.IsEmpty() || creature.IsEmpty())
        return false;
    // The object needs its name to live until the function returns. An unnamed temporary would be
    // destroyed at the end of its own statement and put the hero back before SaveToDocument runs.
    const PostCampaignPlacement placement(*app, saveType);
    player->SaveToDocument(record, creature);
    return true;
}

// Has no result to report: when the party, world, storage or party struct is missing, nothing is
// written and the save goes on.
void PrepareParty()
{
    CClientExoApp* app = App();
    Client::IPlayerWorld* world = Client::GetPlayerWorld();
    CCParty* party = app ? app->GetPlayerParty() : nullptr;
    SaveGameGff* storage = Storage();
    if (!party || !world || !storage)
        return;
    GFF4Struct data = storage->GetPartyStruct();
    if (!data.IsEmpty())
        world->SaveParty(*party, data);
}

bool CreateParty(SaveGameGff& storage)
{
    CClientExoApp* app = App();
    CCPlayer* player = app ? app->GetPlayer() : nullptr;
    if (!player)
        return false;
    const GFF4Struct data = storage.GetPartyStruct();
    // The field is read as a signed number and cast back to an object id. When it is missing, the
    // default makes this InvalidObjectId, which is then passed to CreateParty.
    const ObjectId partyId =
        static_cast<ObjectId>(data.GetInt32Field(kPartyIdLabel, static_cast<int32_t>(InvalidObjectId)));
    CCParty* party = player->CreateParty(partyId);
    if (party && !data.IsEmpty())
        Client::GetPlayerWorld()->LoadParty(*party, data);
    // Success depends on the party's creation alone: a save with an empty party struct still
    // succeeds, with the party as CreateParty made it.
    return party != nullptr;
}

bool RestorePlayer(SaveGameGff& storage)
{
    CClientExoApp* app = App();
    CCPlayer* player = app ? app->GetPlayer() : nullptr;
    const GFF4Struct record = storage.GetPlayerStruct();
    const GFF4Struct creature = storage.GetPlayerCreatureStruct();
    return player && player->RestorePlayer(kRestoreFromSave, &record, &creature);
}

Client::IAIMaster* AIMaster()
{
    CClientExoApp* app = App();
    return app ? app->GetAIMaster() : nullptr;
}
}

// The callbacks capture nothing and look up their objects when called, so they can be registered
// before a module exists and stay valid when it is replaced.
void RegisterSaveParticipants()
{
    SaveParticipants& participants = GetSaveParticipants();
    participants.beginAreaWrite = [](SaveGameGff& storage) {
        CSAreaList* list = AreaList();
        // Having no area list means there is nothing to write and counts as success.
        return !list || list->SaveAreaList(storage);
    };
    participants.isAreaWriteFinished = [] {
        CSAreaList* list = AreaList();
        SaveGameGff* storage = Storage();
        // SaveNextArea returns nonzero while areas remain to be written. A missing list or storage
        // reports finished, so that whoever polls this does not wait forever.
        return !list || !storage || list->SaveNextArea(*storage) == 0;
    };
    participants.prepareParty = PrepareParty;
    participants.writePlayer = WritePlayer;
    // The module is the one game object that writes a struct of its own at the top.
    participants.writeObjects = [](SaveGameGff&) {
        if (CCModule* module = Module())
            module->SaveState();
        return true;
    };
    participants.writeAIMaster = [](GFF4Struct& data) {
        Client::IAIMaster* master = AIMaster();
        // Empty data skips the write but does not count as failure; the result tells only whether
        // there is an AI master.
        if (master && !data.IsEmpty())
            master->SaveEvents(data);
        return master != nullptr;
    };
    participants.describePlayer = DescribePlayer;
    participants.saveScreenshot = SaveThumbnail;
    participants.writeStory = [](SaveGameGff& storage, const YDString& slotFolder) {
        StoryExport::WriteStoryXml(storage.GetStoryStruct(), slotFolder, storage.GetHeroFolderName());
    };
    participants.createParty = CreateParty;
    participants.restorePlayer = RestorePlayer;
    participants.readAIMaster = [](const GFF4Struct& data) {
        Client::IAIMaster* master = AIMaster();
        // Here a missing master and a zero from LoadEvents both count as failure.
        return master && master->LoadEvents(data) != 0;
    };
}

// --- the area-list swap ---

int32_t BeginAreaListSwap(GameModeLoadingData*, float)
{
    CClientExoApp* app = App();
    CSAreaList* list = AreaList();
    SaveGameGff* storage = Storage();
    if (!app || !list)
        return CSAreaList::kAreaFailed;
    // The areas left behind live on in the save data only: without it the swap would lose them.
    if (!storage)
    {
        QM_LOG(Error, u"Loading: an area-list swap needs the save-game manager to keep the areas of \"%ls\"",
               list->GetName().c_str());
        return CSAreaList::kAreaFailed;
    }
    // Areas that cannot be written come back as new when the player returns; the swap goes on.
    if (!list->SaveAreaList(*storage))
        QM_LOG(Error, u"Loading: the areas of \"%ls\" were not written before the swap", list->GetName().c_str());
    return kDone;
}

int32_t WriteSwappedAreas(GameModeLoadingData*, float)
{
    CSAreaList* list = AreaList();
    SaveGameGff* storage = Storage();
    // One SaveNextArea call per turn spreads the writing over several calls of this step. It
    // follows BeginAreaListSwap, which starts the write, and must finish before ReplaceAreaList
    // deletes the list being written.
    return list && storage && list->SaveNextArea(*storage) != 0 ? kAgain : kDone;
}

int32_t ReplaceAreaList(GameModeLoadingData* data, float)
{
    CCModule* module = Module();
    // ReadEntryPayload is reached only with at least two names in the payload.
    if (!module || !data || data->names.Size() < 2)
        return CSAreaList::kAreaFailed;
    CCModule::EntryPoint target = CCModule::ReadEntryPayload(*data);
    // A payload may name just the area. Its list is then taken from the group that holds the area
    // in the campaign's tree, and stays empty if that group names none.
    if (target.areaList.IsEmpty())
        target.areaList = module->FindAreaGroup(target.area).GetStringByLabel(kGroupAreaListLabel, YDString());

    // The old list goes first, then the entry point is changed, then the new list is created from
    // it. A list that fails to load is deleted again, so no half-loaded one stays behind. The old
    // list is not brought back.
    module->DeleteAreaList();
    module->GetEntryPoint() = target;
    module->CreateAreaList(target.areaList);
    if (module->GetAreaList()->Load() == 0)
    {
        module->DeleteAreaList();
        return CSAreaList::kAreaFailed;
    }
    return kDone;
}

int32_t StartSwappedAreas(GameModeLoadingData*, float)
{
    CClientExoApp* app = App();
    CCModule* module = Module();
    if (!app || !module)
        return CSAreaList::kAreaFailed;
    // The areas are started before the entry area is activated, and WaitForArchives follows in the
    // same slot. Without a resource manager the activation is skipped and the step still succeeds.
    module->StartAreas();
    if (ModuleResourceManager* manager = app->GetModuleResourceManager())
        manager->ActivateArea(module->GetEntryPoint().area);
    return kDone;
}

int32_t CheckArchiveTree(GameModeLoadingData*, float)
{
    CClientExoApp* app = App();
    ModuleResourceManager* manager = app ? app->GetModuleResourceManager() : nullptr;
    // Failing here gives a logged reason before any area is loaded; the archive wait that follows
    // would let a missing manager pass.
    if (!manager || !manager->IsMounted())
    {
        QM_LOG(Error, u"Loading: no campaign archive tree is mounted; the areas cannot load");
        return CSAreaList::kAreaFailed;
    }
    return kDone;
}

namespace
{
// The running module goes before anything of the new one is read; a new game starts without the
// save-game manager of the game before.
int32_t UnloadRunningModule(GameModeLoadingData* data, float)
{
    CClientExoApp* app = App();
    if (!app)
        return kDone;
    app->UnloadModule();
    // A nonzero first value or the keep flag saves the storage from release. A payload with no
    // values and the flag unset, or no payload at all, releases it.
    const bool fromSave = data && data->values.Size() > 0 && data->values[0] != 0;
    if (!fromSave && !(data && data->keepSaveStorage))
        app->ReleaseSaveStorage();
    return kDone;
}
}

// Each piece of work is a list of slots, and each slot holds the calls made in that step, possibly
// none. The named step constants count from 1 and the vector from 0, hence the "- 1" where they
// serve as an index.
std::vector<Work> AllWork()
{
    using namespace ModuleStart;
    using Calls = std::vector<Step>;
    const Step mount = ModuleStep<MountCampaign>;
    const Step create = ModuleStep<CreateModule>;
    const Step load = ModuleStep<LoadModule>;
    const Step areaList = ModuleStep<LoadAreaList>;
    const Step areas = ModuleStep<LoadAreas>;
    const Step finish = ModuleStep<FinishLoading>;
    const Step place = ModuleStep<PlacePlayer>;

    // The steps both module loads share; the module globals and the entry area's archives follow
    // the areas' start, and the wait for those archives follows them.
    const auto moduleLoad = [&](Calls first, Calls save, Calls hero, Calls timedEvents) {
        // Slots not assigned below stay empty on purpose: they keep the later steps at their
        // numbers. Inserting or removing a slot would shift the steps away from kMountStep and
        // kArchiveTreeStep.
        std::vector<Calls> steps(23);
        steps[0] = std::move(first);
        // Comes after the first slot, where BeginLoad marks the storage as kept, and before the
        // slot that opens the save.
        steps[2] = {UnloadRunningModule};
        steps[4] = std::move(save);
        steps[kMountStep - 1] = {mount};
        steps[6] = {create};
        steps[7] = {load};
        steps[10] = std::move(hero);
        steps[12] = {areaList};
        steps[kArchiveTreeStep - 1] = {CheckArchiveTree};
        steps[14] = {WaitForCampaignArchives};
        steps[16] = {areas, finish, WaitForArchives};
        steps[17] = std::move(timedEvents);
        steps[18] = {place};
        return steps;
    };

    std::vector<Work> work;
    // A new game has no save to check or open and no stored events, so those three slots are
    // empty. Its party is created before its player.
    work.push_back({GameModeLoadingData::StartModule,
                    moduleLoad({}, {},
                               {ModuleStep<PlayerStart::CreateNewGameParty>, ModuleStep<PlayerStart::CreateNewGamePlayer>},
                               {})});
    // The save is opened and its objects and game state are read after the old module is gone. The
    // player is restored before the area list is loaded, and the AI events are read once the areas
    // have been started.
    work.push_back({GameModeLoadingData::LoadSave,
                    moduleLoad({BeginLoad}, {SaveSequence::OpenSave, SaveSequence::ReadObjects, SaveSequence::ReadGameState},
                               {SaveSequence::RestorePlayer}, {SaveSequence::ReadAIMaster})});
    std::vector<Calls> save;
    // Puts each save step in a slot of its own, in the order of kSaveSteps.
    for (const Step step : SaveSequence::kSaveSteps)
        save.push_back({step});
    work.push_back({GameModeLoadingData::Save, std::move(save)});
    // The old areas are written in the third and fourth slots, ahead of the replacement in the
    // sixth. The module stays loaded throughout, so there is no mount, create or unload here.
    std::vector<Calls> swap(14);
    swap[2] = {BeginAreaListSwap};
    swap[3] = {WriteSwappedAreas};
    swap[5] = {ReplaceAreaList};
    swap[6] = {CheckArchiveTree};
    // Shares LoadAreas and the archive wait with the module loads, but StartSwappedAreas stands in
    // place of FinishLoading, and there is no PlacePlayer slot.
    swap[7] = {WaitForCampaignArchives};
    swap[8] = {areas, StartSwappedAreas, WaitForArchives};
    work.push_back({GameModeLoadingData::AreaSwap, std::move(swap)});
    return work;
}
}
