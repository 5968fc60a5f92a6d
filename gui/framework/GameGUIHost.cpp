/*
 * Answers the GUI system's questions about the running game and carries its requests to the
 * application, the module, the party and the game modes. The calls look their objects up afresh,
 * mostly starting from the application, and hold on to none of them, so a module change between
 * two calls needs no care here. A missing link on the way gives a neutral answer such as false, 0,
 * null or InvalidObjectId, which lets screens ask when no module is loaded. Screens of the GUI
 * mode are opened by requesting the mode first and then naming the panel to it.
 */
#include "gui/framework/QuellmoorGUISystem.h"

#include "base/app/YDWinApp.h"
#include "client/CClientExoApp.h"
#include "client/SaveGameGff.h"
#include "client/SaveLoadProxy.h"
#include "client/story/StoryExport.h"
#include "client/GameLayerServices.h"
#include "client/IGameModeController.h"
#include "client/module/CCModule.h"
#include "client/module/ModuleJournal.h"
#include "client/module/ModuleWorldMap.h"
#include "client/GameModeData.h"
#include "gamemodes/GameModeCharGen.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/GameModeLoading.h"
#include "gamemodes/GameModeGUI.h"
#include "messages/smartdata/TokenManager.h"
#include "world/objects/CCObject.h"
#include "script/data/CScriptEvent.h"
#include "world/areas/CCParty.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureComponents.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace GUI
{
namespace
{
// May be null, so callers test it before going further.
CClientExoApp* HostApp()
{
    return CClientExoApp::GetInstance();
}

// Null as well when the controller or the mode is of another class, which callers treat like a
// missing mode.
GameModeGUI* HostGUIMode()
{
    CClientExoApp* app = HostApp();
    auto* controller = app ? dynamic_cast<GameModeController*>(app->GetGameModeController()) : nullptr;
    return controller ? dynamic_cast<GameModeGUI*>(controller->GetMode(GameModeNumber::GUI)) : nullptr;
}

// The training state belongs to the module, so without a module there is none, and IsTrainingMode
// answers false.
Client::ITrainingState* HostTraining()
{
    CClientExoApp* app = HostApp();
    CCModule* module = app ? app->GetModule() : nullptr;
    return module ? module->GetTutorialControl() : nullptr;
}
}

int32_t GameGUIHost::GetGameMode() const
{
    CClientExoApp* app = HostApp();
    return app ? app->GetGameMode() : GameModeNumber::None;
}

void GameGUIHost::RequestGUIMode(int32_t screen)
{
    CClientExoApp* app = HostApp();
    if (!app)
        return;
    // The request carries only the mode number; the screen is handed to the mode object
    // afterwards. If that object cannot be found, the mode is still requested but no panel is
    // named.
    app->RequestGameMode(GameModeNumber::GUI, 0, nullptr);
    if (GameModeGUI* mode = HostGUIMode())
        mode->SetFullScreenPanel(screen);
}

void GameGUIHost::CloseGUIMode()
{
    if (GameModeGUI* mode = HostGUIMode())
        mode->CloseScene();
}

bool GameGUIHost::HasHeroFolder() const
{
    CClientExoApp* app = HostApp();
    const SaveGameGff* storage = app ? app->GetSaveGameGff() : nullptr;
    return storage && storage->HeroFolderExists();
}

void GameGUIHost::FinishCharGen()
{
    CClientExoApp* app = HostApp();
    auto* controller = app ? dynamic_cast<GameModeController*>(app->GetGameModeController()) : nullptr;
    if (auto* chargen = controller ? dynamic_cast<GameModeCharGen*>(controller->GetMode(GameModeNumber::CharGen)) : nullptr)
        chargen->SetFinished(true);
}

bool GameGUIHost::HasCharGenMode() const
{
    CClientExoApp* app = HostApp();
    auto* controller = app ? dynamic_cast<GameModeController*>(app->GetGameModeController()) : nullptr;
    return controller && dynamic_cast<GameModeCharGen*>(controller->GetMode(GameModeNumber::CharGen));
}

void GameGUIHost::RecordPartyHero(uint32_t creature)
{
    CClientExoApp* app = HostApp();
    CCParty* party = app ? app->GetPlayerParty() : nullptr;
    // A party can only have come from an existing application, so testing the party covers both.
    // An unknown creature id leaves the current hero in place.
    if (CCCreature* hero = party ? app->GetCreatureByObjectId(creature) : nullptr)
        party->SetHero(hero);
}

bool GameGUIHost::LoadHeroFromSave(int32_t hero, uint32_t save, int32_t mode, bool flag)
{
    CClientExoApp* app = HostApp();
    SaveLoadProxy* saves = app ? app->GetSaveLoadProxy() : nullptr;
    // A save index past the signed range names no save.
    if (!saves || save > static_cast<uint32_t>(INT32_MAX))
        return false;
    // The limit above keeps this cast from turning negative: 2147483647 still passes, 2147483648
    // is refused. Only mode 1 becomes true; the other values are passed on as false.
    return saves->SelectHeroForImport(hero, static_cast<int32_t>(save), mode == 1, flag);
}

void GameGUIHost::SetBookBackdrop(int32_t state)
{
    CClientExoApp* app = HostApp();
    if (Client::IScreenFade* fade = app ? app->GetScreenFade() : nullptr)
        fade->SetBlurMode(state);
}

bool GameGUIHost::IsSaving() const
{
    CClientExoApp* app = HostApp();
    IGameModeController* controller = app ? app->GetGameModeController() : nullptr;
    // The Loading mode being current is not enough: its operation must also be of kind 3, so an
    // ordinary load answers false.
    return controller && controller->GetCurrentGameMode() == GameModeNumber::Loading &&
           controller->GetLoadingOperationKind() == 3;
}

bool GameGUIHost::IsWorldMapClosed() const
{
    CClientExoApp* app = HostApp();
    CCModule* module = app ? app->GetModule() : nullptr;
    Client::IModuleWorldMap* map = module ? module->GetWorldMap() : nullptr;
    // Without a module or a map the answer is false too, so false does not prove that the map is
    // open.
    return map && map->GetGUIStatus() == 0;
}

bool GameGUIHost::HasModule() const
{
    CClientExoApp* app = HostApp();
    return app && app->GetModule();
}

// Builds a script event aimed at the module and hands it to the AI master. False comes back when
// there is no module or no master, or when the master does not take the event.
bool GameGUIHost::QueueModuleEvent(const ModuleEvent& event)
{
    CClientExoApp* app = HostApp();
    CCModule* module = app ? app->GetModule() : nullptr;
    Client::IAIMaster* master = app ? app->GetAIMaster() : nullptr;
    if (!module || !master)
        return false;
    auto script = std::make_unique<CScriptEvent>();
    script->SetEventType(event.eventType);
    // An event without a creator counts as created by the module itself.
    script->SetCreator(event.creator == InvalidObjectId ? module->GetId() : event.creator);
    script->SetTarget(module->GetId());
    // Integers, objects and strings are numbered separately, each from 0: the level-up event
    // carries its creature as object 0 whatever the other lists hold.
    for (size_t i = 0; i < event.ints.size(); ++i)
        script->SetInt(static_cast<uint32_t>(i), event.ints[i]);
    for (size_t i = 0; i < event.objects.size(); ++i)
        script->SetObjectId(static_cast<uint32_t>(i), event.objects[i]);
    for (size_t i = 0; i < event.strings.size(); ++i)
        script->SetString(static_cast<uint32_t>(i), event.strings[i]);
    // Ownership of the event passes to the master here, so it must not be touched afterwards.
    return master->QueueScriptEventNow(std::move(script), module->GetId(), module->GetId());
}

void GameGUIHost::ProcessDueScriptEvents()
{
    CClientExoApp* app = HostApp();
    if (Client::IAIMaster* master = app ? app->GetAIMaster() : nullptr)
        master->ProcessDueEvents(false);
}

// Ends the creator in one of two ways. While a load is still running, it is enough to mark the
// creator finished, because the load goes on by itself. Otherwise a new Loading mode is requested,
// with the names and values of the current loading data copied over if there are any.
void GameGUIHost::EndCharacterCreation()
{
    CClientExoApp* app = HostApp();
    auto* controller = app ? dynamic_cast<GameModeController*>(app->GetGameModeController()) : nullptr;
    if (!controller)
        return;
    // A new game's start script runs the creator inside the module load, which waits for it.
    auto* loading = dynamic_cast<GameModeLoading*>(controller->GetMode(GameModeNumber::Loading));
    auto* chargen = dynamic_cast<GameModeCharGen*>(controller->GetMode(GameModeNumber::CharGen));
    // This case has to come first: requesting the Loading mode here would start a second load
    // while the first one is still waiting.
    if (chargen && loading && !loading->IsFinished())
    {
        chargen->SetFinished(true);
        return;
    }
    // Handed over to RequestGameMode at the end and not deleted here.
    auto* data = new GameModeLoadingData(GameModeLoadingData::UndecidedTransition);
    if (const GameModeLoadingData* current = loading ? loading->GetCurrentData() : nullptr)
    {
        data->names = current->names;
        data->values = current->values;
    }
    app->RequestGameMode(GameModeNumber::Loading, 1, data);
}

SmartData::SmartObject* GameGUIHost::GetCreatureObject(uint32_t creature) const
{
    CClientExoApp* app = HostApp();
    return app ? app->GetCreatureByObjectId(creature) : nullptr;
}

void GameGUIHost::ResetHeroRecord()
{
    if (CClientExoApp* app = HostApp())
        app->NewSaveStorage();
}

bool GameGUIHost::IsTrainingMode() const
{
    Client::ITrainingState* training = HostTraining();
    return training && training->IsTrainingMode();
}

void GameGUIHost::SignalTrainingStep(int32_t step)
{
    if (Client::ITrainingState* training = HostTraining())
        training->SignalTrainingStep(step);
}

uint32_t GameGUIHost::GetPlayerCreature() const
{
    CClientExoApp* app = HostApp();
    return app ? app->GetPlayerCreatureId() : InvalidObjectId;
}

uint32_t GameGUIHost::GetSummoner(uint32_t creature) const
{
    CClientExoApp* app = HostApp();
    CCCreature* found = app ? app->GetCreatureByObjectId(creature) : nullptr;
    // An unknown creature and one that was not summoned give the same answer, so callers need no
    // separate test.
    if (!found || !found->IsSummonedCreature())
        return InvalidObjectId;
    return found->GetSummonerId();
}

bool GameGUIHost::GetPartyList(PartyList& list) const
{
    CClientExoApp* app = HostApp();
    CCParty* party = app ? app->GetPlayerParty() : nullptr;
    if (!party)
        return false;
    // In camp the list holds the whole follower pool, elsewhere only the party's members. Without
    // a party the function has already returned false and the caller's list is untouched.
    list.members = party->IsInCamp() ? party->GetFollowers().GetPoolMembers() : party->GetMemberIds();
    // The caller may pass a list it has used before, so old summons are dropped before the current
    // ones are added.
    list.summons.clear();
    for (const uint32_t summon : party->GetSummons())
        list.summons.push_back(summon);
    return true;
}

void GameGUIHost::RefreshCharacterViews(uint32_t creature)
{
    CClientExoApp* app = HostApp();
    CCCreature* found = app ? app->GetCreatureByObjectId(creature) : nullptr;
    if (CCCreatureStats* stats = found ? found->GetStats() : nullptr)
        stats->UpdateAttributeViews();
}

Journal* GameGUIHost::GetJournal() const
{
    CClientExoApp* app = HostApp();
    CCModule* module = app ? app->GetModule() : nullptr;
    Client::IModuleJournal* journal = module ? module->GetJournal() : nullptr;
    return journal ? journal->AsJournal() : nullptr;
}

uint32_t GameGUIHost::GetWorldMapTravelStatus() const
{
    CClientExoApp* app = HostApp();
    CCModule* module = app ? app->GetModule() : nullptr;
    Client::IModuleWorldMap* map = module ? module->GetWorldMap() : nullptr;
    // 0 stands for a missing map as well as for a map that reports 0.
    return map ? map->GetGUITravelStatus() : 0;
}

bool GameGUIHost::PublishContainer(uint32_t object)
{
    CClientExoApp* app = HostApp();
    CCObject* found = app ? app->GetCCObjectByObjectId(object) : nullptr;
    if (!found)
        return false;
    // Reached only for an existing object, so an unknown id does not replace the published
    // "Container".
    SmartData::TokenManager::GetInstance().RegisterRoot(u"Container", found);
    return true;
}

void GameGUIHost::RecordLevelSnapshot()
{
    StoryExport::AddLevelSnapshotToGame();
}

bool GameGUIHost::CanPlayerLevelUp() const
{
    CClientExoApp* app = HostApp();
    // The player's id has to resolve to a live creature object; if it does not, the answer is
    // false.
    CCCreature* player = app ? app->GetCreatureByObjectId(app->GetPlayerCreatureId()) : nullptr;
    return player && player->CanLevelUp();
}

bool GameGUIHost::HasPointsToSpend(uint32_t creature) const
{
    CClientExoApp* app = HostApp();
    CCCreature* found = app ? app->GetCreatureByObjectId(creature) : nullptr;
    return found && found->HasPointsToSpend();
}

bool GameGUIHost::IsPoolMember(uint32_t creature) const
{
    CClientExoApp* app = HostApp();
    CCParty* party = app ? app->GetPlayerParty() : nullptr;
    if (!party)
        return false;
    // The whole pool is searched, not just the active members, so a follower left behind counts as
    // well. Keeping the result in one local makes begin and end belong to the same vector.
    const std::vector<ObjectId> pool = party->GetFollowers().GetPoolMembers();
    return std::find(pool.begin(), pool.end(), creature) != pool.end();
}

YDBase::YDString GameGUIHost::GetTalkText(uint32_t stringId) const
{
    CClientExoApp* app = HostApp();
    return app ? app->GetTalkTableString(stringId) : YDBase::YDString();
}

Ydrin::IOnlineFeatures* GameGUIHost::GetOnlineFeatures() const
{
    // Online features come from the platform application, not from the game client object the
    // other calls start from.
    YDWinApp* app = YDWinApp::Get();
    return app ? app->GetOnlineFeatures() : nullptr;
}

// Finds the next character when the player steps through the party. With members 10, 20, 30, of
// which 20 is a summon, step 1 from 10 passes over 20 and returns 30. Called with the list that
// GetPartyList fills.
uint32_t StepCharacterSelection(const GameGUIHost::PartyList& list, uint32_t selected, int32_t step)
{
    const auto count = static_cast<int64_t>(list.members.size());
    const auto found = std::find(list.members.begin(), list.members.end(), selected);
    // A selection that is not in the list, or a step of 0, gives InvalidObjectId rather than a
    // first member. An empty list ends here too, so count is at least 1 below and the division is
    // valid.
    if (found == list.members.end() || step == 0)
        return InvalidObjectId;
    int64_t position = found - list.members.begin();
    // One round at most: a party of summons and empty entries keeps its selection.
    for (int64_t n = 0; n < count; ++n)
    {
        // The remainder of a negative number is negative in C++, so count is added and the
        // remainder taken again: with 4 members, step -1 from position 0 gives -1, then 3. The
        // 64-bit type keeps the sum from overflowing for extreme steps.
        position = ((position + step) % count + count) % count;
        const uint32_t id = list.members[static_cast<size_t>(position)];
        if (id == InvalidObjectId)
            continue;
        if (std::find(list.summons.begin(), list.summons.end(), id) != list.summons.end())
            continue;
        return id;
    }
    return selected;
}
}
