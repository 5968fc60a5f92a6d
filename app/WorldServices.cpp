#include "app/WorldServices.h"

#include "app/DialogueServices.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "client/CCPlayer.h"
#include "client/CClientExoApp.h"
#include "client/CClientOptions.h"
#include "client/module/ModuleServices.h"
#include "client/options/DebugOptions.h"
#include "client/story/StoryExport.h"
#include "client/GameLayerServices.h"
#include "client/GameModeData.h"
#include "client/IGameModeController.h"
#include "client/module/CCModule.h"
#include "gamemodes/AreaAtmosphere.h"
#include "gamemodes/DetailTests.h"
#include "gamemodes/GameModeExplore.h"
#include "gamemodes/GameModeCharGen.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/GameModeDialog.h"
#include "gamemodes/InterfaceServices.h"
#include "gamemodes/OnScreenTests.h"
#include "gamemodes/WorldMapTravel.h"
#include "graphics/scene/PinholeCamera.h"
#include "gui/chargen/core/HeadMorph.h"
#include "gui/chargen/core/PortraitRenderer.h"
#include "gui/screens/GUICharacterRecord.h"
#include "gui/screens/GUICommunityFeatures.h"
#include "gui/framework/GUIMessages.h"
#include "gui/framework/GUIScene.h"
#include "gui/framework/GameScreens.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "gui/screens/FloatyManager.h"
#include "gui/screens/GUIScoreboards.h"
#include "messages/core/MessageHandler.h"
#include "messages/core/MessageManager.h"
#include "resources/tlk/CTlkTable.h"
#include "script/ai/AIServices.h"
#include "script/ai/CServerAIMaster.h"
#include "story/conversation/CAmbientDialogManager.h"
#include "story/StoryServices.h"
#include "story/guidance/ArmyControl.h"
#include "story/guidance/Minimap.h"
#include "story/guidance/TutorialControl.h"
#include "story/journal/Journal.h"
#include "story/plot/PlotManager.h"
#include "story/worldmap/MapObject.h"
#include "story/worldmap/WorldMap.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/CSCommandHandler.h"
#include "FMOD/AudioDirector.h"
#include "FMOD/DirectorSoundSets.h"
#include "world/actions/CSSubActionHandler.h"
#include "world/actions/EffectsManager.h"
#include "world/actions/VisualEffectManager.h"
#include "world/areas/CCArea.h"
#include "world/areas/CCParty.h"
#include "world/areas/IAreaLayout.h"
#include "world/areas/PartyNotifications.h"
#include "world/areas/PartyServices.h"
#include "world/areas/TemplateObjectMaker.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCAreaOfEffectObject.h"
#include "world/items/CProjectileManager.h"
#include "world/items/ItemInterfaceServices.h"
#include "world/items/PlaceableBodyBags.h"
#include "messages/game/InterfaceMessages.h"
#include "messages/smartdata/TokenManager.h"
#include "world/items/CCPlaceable.h"
#include "world/items/CPhysicsTriggerReport.h"
#include "world/items/PlaceableServices.h"
#include "world/items/ProjectileCache.h"
#include "world/items/VisualEffectCache.h"
#include "world/movement/RowNameTable.h"
#include "world/objects/AbilitySet.h"
#include "world/objects/CCCreature.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/AppearanceCache.h"
#include "world/objects/creature/AppearanceServices.h"
#include "world/objects/creature/CreatureServices.h"
#include "world/objects/creature/CreatureStatsServices.h"

namespace Quellmoor
{
namespace
{
CClientExoApp* Game()
{
    return CClientExoApp::GetInstance();
}

PartyFollowers* PlayerFollowers()
{
    CCParty* party = Game() ? Game()->GetPlayerParty() : nullptr;
    return party ? &party->GetFollowers() : nullptr;
}

const Client::IFactionTable* Factions()
{
    return Game() ? Game()->GetFactionTable() : nullptr;
}

// The talk tables follow the hero's gender: the female variants come to the front.
void PreferTalkTables(bool female)
{
    if (CTlkTable* tables = CTlkTable::GetInstance())
        tables->SetPreferredGender(female);
}

// What a creature asks of the party's follower records and of the faction table.
class ProgramCreatureServices final : public CreatureServices
{
public:
    bool IsInPartyPool(ObjectId creature) override
    {
        const PartyFollowers* party = PlayerFollowers();
        return party && party->IsFollower(creature);
    }
    bool IsPartyFollower(ObjectId creature) override { return IsInPartyPool(creature); }
    bool GetFollowerStatus(ObjectId creature, FollowerStatus& out) override
    {
        const PartyFollowers* party = PlayerFollowers();
        const PartyFollowers::PartyFollowerRecord* status = party ? party->FindStatus(creature) : nullptr;
        if (!status)
            return false;
        out.state = status->state;
        out.subState = status->subState;
        out.locked = status->locked ? 1 : 0;
        out.followPartyLeader = status->followLeader ? 1 : 0;
        return true;
    }
    bool IsNonPartyFollower(ObjectId creature) override
    {
        const PartyFollowers* party = PlayerFollowers();
        return party && party->IsNonPartyFollower(creature);
    }
    void RestoreFollowerState(ObjectId creature, int32_t state) override
    {
        if (PartyFollowers* party = PlayerFollowers(); party && state != 0)
            party->SetFollowerState(creature, state);
    }
    // The record's values through the party's setters; the state came back with the creature's
    // membership and stays as it is.
    void RestoreFollowerValues(ObjectId creature, const FollowerStatus& values) override
    {
        CCParty* party = Game() ? Game()->GetPlayerParty() : nullptr;
        if (!party)
            return;
        party->SetFollowerSubstate(creature, values.subState);
        party->SetFollowerLocked(creature, values.locked != 0);
        party->SetFollowPartyLeader(creature, values.followPartyLeader != 0);
    }
    void RestoreNonPartyFollower(ObjectId creature) override
    {
        if (PartyFollowers* party = PlayerFollowers())
            party->AddNonPartyFollower(creature);
    }
    // The corpses kept follow the graphics detail option, as the game modes' option limit does.
    int32_t GetCorpseCountOption() override
    {
        const int32_t option = DetailTests::GetGraphicsDetailOption();
        return option < 0 ? CreatureServices::GetCorpseCountOption() : option;
    }
    // A creature that can no longer be controlled leaves the selection; the last one selected hands
    // it to the next controllable member.
    void OnControllableCleared(ObjectId creature) override
    {
        if (CCParty* party = Game() ? Game()->GetPlayerParty() : nullptr)
            party->Deselect(creature);
    }
    int32_t GetPartyRelation(int32_t group) override
    {
        const Client::IFactionTable* factions = Factions();
        const PartyFollowers* party = PlayerFollowers();
        if (!factions || !party)
            return 0;
        CGameObject* object = nullptr;
        const ObjectId hero = party->GetHero();
        if (hero == InvalidObjectId || ObjectRegistry::Lookup(hero, object) != 0 || !object || !object->AsCCObject())
            return 0;
        return factions->GetGroupHostility(object->AsCCObject()->GetGroupId(), group);
    }
    bool AreHostile(ObjectId a, ObjectId b) override
    {
        const Client::IFactionTable* factions = Factions();
        return factions && factions->AreCreaturesHostile(a, b) != 0;
    }
    // The creature frame's group-change propagation.
    bool AreGroupsHostile(int32_t group1, int32_t group2) override
    {
        const Client::IFactionTable* factions = Factions();
        return factions && factions->GetGroupHostility(group1, group2) == 1;
    }
};

// Placed objects: their effects go through the effects manager, their ambient dialogues through
// the ambient dialogue manager and their object floaties through the floaty manager.
class ProgramWorldObjectServices final : public WorldObjectServices
{
public:
    // An object that goes, and a load that begins, cut the dialogues short.
    void StopAmbientDialogs(ObjectId object) override
    {
        CAmbientDialogManager::GetInstance()->StopDialogs(object, false, true);
    }
    void StopAllAmbientDialogs() override { CAmbientDialogManager::GetInstance()->StopDialogs(InvalidObjectId, true, true); }
    void UpdateAmbientDialogs(float seconds) override { CAmbientDialogManager::GetInstance()->Update(seconds); }
    void DropFloatingTexts(ObjectId object) override { FloatyManager::GetInstance().DestroyObjectFloaties(object); }
    // Where an object's head shows through the active camera, in pixels of the window.
    bool ProjectToScreen(const Math::Vector3f& point, float& x, float& y) override
    {
        Graphics::PinholeCamera camera;
        int32_t px = 0;
        int32_t py = 0;
        if (!OnScreen::GetActiveCamera(camera) || !camera.Project(point, px, py))
            return false;
        x = static_cast<float>(px);
        y = static_cast<float>(py);
        return true;
    }
    // Only while the dialogue mode runs does its participant box keep walkers out.
    bool BlocksDialogueStep(ObjectId creature, const Math::Vector3f& from, const Math::Vector3f& to) override
    {
        auto* modes = Game() ? dynamic_cast<GameModeController*>(Game()->GetGameModeController()) : nullptr;
        if (!modes || modes->GetCurrentGameMode() != GameModeNumber::Dialog)
            return false;
        auto* dialog = dynamic_cast<GameModeDialog*>(modes->GetMode(GameModeNumber::Dialog));
        return dialog && dialog->BlockStep(creature, from, to);
    }
    bool IsLootShimmerOn() override { return Ydrin::GetOptions().GetBool(u"LootShimmer"); }
    bool IsPlotAssistOn() override { return Ydrin::GetOptions().GetBool(u"PlotAssist"); }
    // An object that comes or goes changes the journal's marker lists.
    void RebuildPlotDestinations() override
    {
        if (Journal* journal = Game() ? Game()->GetJournal() : nullptr)
            journal->UpdatePlotDestinations();
    }
    void RebuildPlotGivers() override
    {
        if (Journal* journal = Game() ? Game()->GetJournal() : nullptr)
            journal->UpdatePlotGivers();
    }
    bool HasPlayerParty() override { return PlayerFollowers() != nullptr; }
    bool IsInPlayerParty(ObjectId object) override
    {
        const PartyFollowers* party = PlayerFollowers();
        return party && party->IsActiveMember(object);
    }
    // The explore family's glow of every targetable object.
    bool IsHighlightAllOn() override { return GameModeExplore::GetFamilyState().glowEnabled; }
};

// The game GUI system of the running program, or null before the "GUI" step and after its end.
GUI::QuellmoorGUISystem* ProgramGameGUI()
{
    return Game() ? dynamic_cast<GUI::QuellmoorGUISystem*>(Game()->GetGUISystem()) : nullptr;
}

// Sent at once to the game GUI system, which handles it as a movie's request would be.
void SendToGameGUI(const Messages::Message& message)
{
    if (GUI::QuellmoorGUISystem* gui = ProgramGameGUI())
        Messages::Send(message, gui);
}

// Screen 1 or 46 of the running program as the scripts reach it; null for any other.
GUI::ICharacterCreationScreen* CharacterCreationScreen(int32_t id)
{
    GUI::QuellmoorGUISystem* gui = ProgramGameGUI();
    return gui ? dynamic_cast<GUI::ICharacterCreationScreen*>(gui->GetScreen(id)) : nullptr;
}

class ProgramItemInterfaceServices final : public ItemInterfaceServices
{
public:
    void PlaySound(const YDBase::YDString& name, int32_t soundType) override
    {
        if (GUI::QuellmoorGUISystem* gui = ProgramGameGUI())
            gui->PlaySound(soundType, name);
    }
    void InvokeCallback(const YDBase::YDString& movie, const YDBase::YDString& function,
                        const YDBase::YDString& argument) override
    {
        SendToGameGUI(GUI::InvokeCallbackMessage(movie, function, argument));
    }
    bool IsOptionOn(const YDBase::YDString& name) override
    {
        if (Ydrin::GetOptions().GetBool(name.c_str()))
            return true;
        // The development switches ("DisableItemGrouping", ...) live in the live options' own set.
        CClientOptions* live = GetLiveClientOptions();
        SmartData::IAttribute* debug = live ? live->GetDebugOptions().Find(name) : nullptr;
        return debug && debug->AsFloat() != 0.0f;
    }
    bool IsFollower(ObjectId creature) override
    {
        const PartyFollowers* party = PlayerFollowers();
        return party && party->IsFollower(creature);
    }
    void CreateFloaty(ObjectId creature, const YDBase::YDString& text, int32_t type, int32_t value,
                      float duration) override
    {
        FloatyManager::GetInstance().CreateFloaty(creature, text, type, static_cast<uint32_t>(value), duration);
    }
    void NotifyMoneyChanged(ObjectId, int32_t difference) override { Notifications::Get().SetMoneyAlert(difference); }
};

class ProgramAppearanceServices final : public AppearanceServices
{
public:
    bool IsPartyHero(ObjectId creature) override
    {
        const PartyFollowers* party = PlayerFollowers();
        return party && creature != InvalidObjectId && party->GetHero() == creature;
    }
    void ReloadTalkTables(bool female) override { PreferTalkTables(female); }
    // The head the character generator stored in the game state, which a loaded save brings back.
    bool GetPlayerHeadMorph(std::vector<uint8_t>& out) override { return GUI::ReadStoredHeadMorph(out); }
};

// The party commands act on the local player's party: control, order and talk tables through its
// selection, party bar and leader; group moves and formation places through its formation.
class ProgramPartyServices final : public PartyServices
{
public:
    void SetControlled(ObjectId creature) override
    {
        if (CCParty* party = Party(); party && party->IsActiveMember(creature))
            party->SelectOnly(creature, false);
    }
    void RefreshPartyOrder() override
    {
        if (CCParty* party = Party())
            party->RefreshPartyBar();
    }
    void ReloadTalkTables(bool female) override { PreferTalkTables(female); }
    void NotifyApprovalChange(ObjectId creature, int32_t delta) override
    {
        Notifications::Get().AddApprovalAlert(creature, delta);
    }
    bool ShowTrackedCreatures(const std::vector<ObjectId>& creatures, int32_t displayKind, float seconds) override
    {
        GUI::QuellmoorGUISystem* gui = ProgramGameGUI();
        if (!gui)
            return false;
        gui->UpdateMapCreatures(displayKind, creatures, seconds);
        return true;
    }
    void ForceInventoryRefresh() override { SendToGameGUI(GUI::ForceInventoryRefreshMessage()); }
    void ResetNonPartyFollower(ObjectId creature) override
    {
        if (CCParty* party = Party())
            party->RemoveNonPartyFollower(creature);
    }
    void MoveSelectionTo(const Math::Vector3f& target, int32_t flag) override
    {
        if (CCParty* party = Party())
            party->MoveSelectionTo(target, flag != 0);
    }
    bool GetWouldBePosition(ObjectId creature, Math::Vector3f& out) override
    {
        CCParty* party = Party();
        return party && party->GetFormationPositionFromPlayer(creature, out);
    }
    // The store and restore commands: the party keeps the record of where each item came from.
    void MoveItems(ItemPlace from, ObjectId fromOwner, ItemPlace to, ObjectId toOwner) override
    {
        CCParty* party = Party();
        const bool storing = to == ItemPlace::Placeable;
        CGameObject* object = nullptr;
        const ObjectId placeableId = storing ? toOwner : fromOwner;
        CCPlaceable* placeable = ObjectRegistry::Lookup(placeableId, object) == 0 && object
                                     ? dynamic_cast<CCPlaceable*>(object)
                                     : nullptr;
        if (!party || !placeable)
            return;
        const ItemPlace own = storing ? from : to;
        CCCreature* follower = CCCreature::Find(storing ? fromOwner : toOwner);
        if (own == ItemPlace::PartyInventory)
            storing ? party->StorePartyInventory(*placeable) : party->RestorePartyInventory(*placeable);
        else if (own == ItemPlace::Equipment && follower)
            storing ? party->StoreFollowerInventory(*follower, *placeable)
                    : party->RestoreFollowerInventory(*follower, *placeable);
    }

private:
    static CCParty* Party() { return Game() ? Game()->GetPlayerParty() : nullptr; }
};

// The script query for the maximum level reads the player party's level cap; the preview copy and
// the appearance restriction keep their defaults.
class ProgramCreatureStatsServices final : public CreatureStatsServices
{
public:
    int32_t GetPartyMaxLevel() override
    {
        const CCParty* party = Game() ? Game()->GetPlayerParty() : nullptr;
        return party ? party->GetLevelCap() : 0;
    }
};

// The game flow as the interface script commands see it: the game-mode controller, the options,
// the player's time played, the save/load proxy's requests and the online features.
class ProgramInterfaceServices final : public InterfaceServices
{
    static GUI::GUICharacterRecord* CharacterRecordScreen()
    {
        GUI::QuellmoorGUISystem* gui = GUI::QuellmoorGUISystem::GetGame();
        return gui ? dynamic_cast<GUI::GUICharacterRecord*>(gui->GetScreen(GUI::ScreenId::CharacterRecord)) : nullptr;
    }
    static CCObject* FloatyObject(ObjectId id)
    {
        CGameObject* object = nullptr;
        return id != InvalidObjectId && ObjectRegistry::Lookup(id, object) == 0 && object ? object->AsCCObject()
                                                                                          : nullptr;
    }

public:
    bool HasApplication() override { return Game() != nullptr; }
    void AddSpecUnlockedAlert(int32_t specialisation) override
    {
        Notifications::Get().AddSpecializationUberAlert(specialisation);
    }
    // The area's name picks its picture; the text is what the alert says.
    void AddAreaUnlockedAlert(const YDBase::YDString& area, const YDBase::YDString& text) override
    {
        Notifications::Get().AddAreaUberAlert(text, area);
    }
    bool HasPlayer() override { return Game() && Game()->GetPlayer(); }
    void SendTelemetry(uint32_t group, uint32_t code, const YDBase::YDString& text) override
    {
        Ydrin::GetOnline().SendTelemetry(group, code, text, 0);
    }
    // The folders the game-mode controller writes its screenshots to, user, achievement, story.
    std::vector<YDBase::YDString> GetScreenshotFolders() override
    {
        std::vector<YDBase::YDString> folders;
        for (int32_t category = GUI::ScreenshotUser; category <= GUI::ScreenshotStory; ++category)
        {
            YDBase::YDString folder = GUI::ScreenshotFolderOf(YDBase::YDString(GUI::ScreenshotCategoryPath(category)));
            if (!folder.IsEmpty())
                folders.push_back(folder);
        }
        return folders;
    }
    int32_t GetGameMode() override
    {
        const IGameModeController* modes = Game() ? Game()->GetGameModeController() : nullptr;
        return modes ? modes->GetCurrentGameMode() : 0;
    }
    int32_t GetPreviousGameMode() override
    {
        const IGameModeController* modes = Game() ? Game()->GetGameModeController() : nullptr;
        return modes ? modes->GetPreviousGameMode() : 0;
    }
    void RequestGameMode(int32_t mode, int32_t value) override
    {
        if (Game())
            Game()->RequestGameMode(mode, value, nullptr);
    }
    bool IsPaused() override { return Game() && Game()->IsPaused(); }
    void ShowStatusMessage(const YDBase::YDString& text, int32_t colour) override
    {
        if (IGUISystem* gui = Game() ? Game()->GetGUISystem() : nullptr)
            gui->DisplayStatusMessage(text, static_cast<uint32_t>(colour));
    }
    void ShowFloatyIcon(ObjectId creature, const YDBase::YDString& icon) override
    {
        FloatyManager::GetInstance().SetIconFloaty(creature, icon);
    }
    // Floating texts are for what the player can see: a drawn object near where the area streams
    // around the party (50 units).
    bool CanShowFloaty(ObjectId object) override
    {
        const CCObject* shown = FloatyObject(object);
        if (!shown || !shown->GetAnimatedModel())
            return false;
        const auto* area = Game() ? dynamic_cast<const CCArea*>(Game()->GetPlayerArea()) : nullptr;
        const IAreaLayout* layout = area ? area->GetLayout() : nullptr;
        // Without a layout nothing streams, so no object is too far.
        if (!layout)
            return true;
        const Math::Vector4f& focus = layout->GetStreamFocus();
        const Math::Vector3f& at = shown->GetPositionValue();
        const float dx = at.x - focus.x, dy = at.y - focus.y, dz = at.z - focus.z;
        return dx * dx + dy * dy + dz * dz < 2500.0f;
    }
    void ShowFloaty(ObjectId object, const YDBase::YDString& text, int32_t style, int32_t colour,
                    float duration) override
    {
        if (CCObject* shown = FloatyObject(object))
            Messages::Send(DisplayFloatyMessage(static_cast<uint32_t>(object), text, static_cast<uint32_t>(style),
                                                static_cast<uint32_t>(colour), duration),
                           shown);
    }
    void SetPaused(bool paused) override
    {
        if (Game())
            Game()->SetPaused(paused, false);
    }
    // The start menu shown after the end of the game: its credits play the end-of-game music.
    void SetAudioEndOfGame(bool endOfGame) override { Ydrin::GetAudio().SetEndOfGame(endOfGame); }
    // The character-generation mode runs as the level-up screen the next time it is entered.
    void SetCharGenLevelUp(bool levelUp) override
    {
        auto* modes = Game() ? dynamic_cast<GameModeController*>(Game()->GetGameModeController()) : nullptr;
        if (auto* chargen = modes ? dynamic_cast<GameModeCharGen*>(modes->GetMode(GameModeNumber::CharGen)) : nullptr)
            chargen->SetLevelUp(levelUp);
    }
    // The creature a script hands the character screens, published when they show.
    void SetCharGenCreature(ObjectId creature) override
    {
        for (int32_t id : {GUI::ScreenId::CharGen, GUI::ScreenId::LevelUp})
            if (auto* screen = CharacterCreationScreen(id))
                screen->SetCharGenCreature(creature);
    }
    void SetCharGenScreen(int32_t screen, ObjectId creature, bool, bool) override
    {
        if (auto* found = CharacterCreationScreen(screen))
            found->SetCharGenCreature(creature);
    }
    int32_t GetOption(const char16_t* key) override { return Ydrin::GetOptions().GetInt(key); }
    // Through the save/load proxy, as the interface's saves go: it picks the slot of the kind (a
    // script's automatic save asks for "the next one") and refuses a save while another runs.
    void SendSaveGame(int32_t slot, int32_t saveType) override
    {
        if (Game())
            Game()->RequestRestartSave(slot, saveType, YDBase::YDString());
    }
    // The hero's automatic level-up is a level of its story record.
    void NoteAutoLevelUp() override { StoryExport::AddLevelSnapshotToGame(); }
    bool GetTimePlayedSeconds(int32_t& seconds) override
    {
        CCPlayer* player = Game() ? Game()->GetPlayer() : nullptr;
        if (!player)
            return false;
        seconds = static_cast<int32_t>(player->GetTimePlayed());
        return true;
    }
    // A script's end of the game: the start menu, on the credits screen after the end.
    void StartMainMenu(bool endOfGame) override
    {
        if (Game())
            Game()->StartMainMenuOrNewGame(endOfGame);
    }
    // The online features' achievement records: an id naming no record counts 0.
    bool GetAchievementCount(int32_t index, int32_t& count) override
    {
        count = Ydrin::GetOnline().GetAchievementEntry(index).count;
        return true;
    }
    bool HasGUISystem() override { return Game() && Game()->GetGUISystem(); }
    bool HasScreen(int32_t screen) override
    {
        const IGUISystem* gui = Game() ? Game()->GetGUISystem() : nullptr;
        return gui && gui->HasScreen(screen);
    }
    // Straight to the GUI system, or through the game-mode controller, which offers it to the GUI
    // system and then to the current mode.
    void ShowFullScreen(const YDBase::YDString& panel, bool throughController) override
    {
        const SetFullScreenGUIMessage message(panel);
        if (throughController)
        {
            if (auto* controller = Game() ? dynamic_cast<Messages::MessageReceiver*>(Game()->GetGameModeController()) : nullptr)
                Messages::Send(message, controller);
        }
        else if (IGUISystem* gui = Game() ? Game()->GetGUISystem() : nullptr)
            gui->OfferMessage(message);
    }
    void HideScreen(const YDBase::YDString& screen) override
    {
        IGUISystem* gui = Game() ? Game()->GetGUISystem() : nullptr;
        const int32_t id = gui ? gui->GetScreenId(screen) : -1;
        if (id >= 0)
            gui->HideScreen(id);
    }
    // The character record (screen 0) shows the percentage and keeps it; without the screen a
    // script's value goes nowhere and reads back as 0.
    void SetCompletionPercentage(float percent) override
    {
        if (GUI::GUICharacterRecord* record = CharacterRecordScreen())
            record->SetCompletionPercentage(percent);
    }
    float GetCompletionPercentage() override
    {
        const GUI::GUICharacterRecord* record = CharacterRecordScreen();
        return record ? record->GetCompletionPercentage() : 0.0f;
    }
    // The scoreboards hold what the scripts give them; a board that is not there takes nothing.
    void AddGeneralScoreboardEntry(const GeneralScoreboardEntry& entry) override
    {
        GUI::QuellmoorGUISystem* gui = ProgramGameGUI();
        if (auto* board = gui ? dynamic_cast<GUI::GUIGeneralScoreboard*>(gui->GetScreen(GeneralScoreboard)) : nullptr)
            board->AddEntry(entry.name, entry.victories, entry.defeats, entry.fatalities, entry.qualified, entry.dead);
    }
    void SetScoreboardEntry(int32_t screen, int32_t index, const ScoreboardEntry& entry) override
    {
        GUI::QuellmoorGUISystem* gui = ProgramGameGUI();
        GUI::GUIScene* board = gui ? gui->GetScreen(screen) : nullptr;
        // A negative row from a script is taken as unsigned, past every bracket.
        const auto row = static_cast<uint32_t>(index);
        if (auto* championship = dynamic_cast<GUI::GUIChampionshipScoreboard*>(board))
            championship->SetEntry(row, entry.name, entry.third != 0, entry.isPlayer);
        else if (auto* tournament = dynamic_cast<GUI::GUITournamentScoreboard*>(board))
            tournament->SetEntry(row, entry.name, entry.third != 0, entry.isPlayer);
    }
    void GoToJournalPRCTab(const YDBase::YDString& entry) override
    {
        SendToGameGUI(GUI::GoToJournalPRCTabMessage(entry));
    }
    void InvokeCallback(const YDBase::YDString& movie, const YDBase::YDString& function,
                        const YDBase::YDString& arguments) override
    {
        SendToGameGUI(GUI::InvokeCallbackMessage(movie, function, arguments));
    }
    void ShowCraftingGUI(int32_t kind) override { SendToGameGUI(ShowCraftingGUIMessage(static_cast<uint32_t>(kind))); }
    void HighlightElement(int32_t element, int32_t value) override
    {
        // A negative element wraps to an index past the list and is ignored there.
        if (GUI::QuellmoorGUISystem* gui = ProgramGameGUI())
            gui->SetHighlight(static_cast<uint32_t>(element), true, value);
    }
    // Creatures and placeables hold items; the script's inventory opens only on those.
    bool IsItemPossessor(ObjectId object) override
    {
        CGameObject* found = nullptr;
        return ObjectRegistry::Lookup(object, found) == 0 && found && found->AsItemPossessor();
    }
    void ShowContainer(ObjectId container, bool canAdd) override
    {
        SendToGameGUI(GUI::ShowContainerGUIMessage(container, canAdd));
    }
    // A script's popup reaches the one dialog flow with its talk-table texts resolved; a button
    // the script gave no callback closes the box, so the box can always be answered.
    void ShowDialogBox(const DialogBox& box) override
    {
        if (!Game())
            return;
        GUI::DialogBoxDescription description;
        description.text = Game()->GetDialogText(static_cast<uint32_t>(box.text));
        description.inputBox = box.flag;
        if (box.secondText != 0)
            description.inputText = Game()->GetDialogText(static_cast<uint32_t>(box.secondText));
        for (int32_t n = 0; n < GUI::DialogBoxDescription::kMaxButtons; ++n)
        {
            if (box.buttons[n] == 0)
                continue;
            description.buttons[n].label = Game()->GetDialogText(static_cast<uint32_t>(box.buttons[n]));
            description.buttons[n].message =
                box.callbacks[n].IsEmpty() ? YDBase::YDString(u"GUI.DialogBoxClosed") : box.callbacks[n];
        }
        Client::GetModuleServices().ShowDialogBox(description);
    }
    // A script's target request goes to the running explore or combat mode.
    void StartTargetRequest(const TargetRequest& request) override
    {
        if (GameModeExplore* mode = GameModeExplore::GetRunningMode())
            mode->RequestScriptTarget(request.kind, request.time, 0.0f, request.value, request.caller, request.target,
                                      request.script);
    }

    // The atmosphere of the layout of the area the player stands in.
    Atmosphere* GetAtmosphere(bool defaults) override { return m_atmosphere.Get(PlayerLayout(), defaults); }
    void CommitAtmosphere() override { m_atmosphere.Commit(PlayerLayout()); }

private:
    static IAreaLayout* PlayerLayout()
    {
        const auto* area = Game() ? dynamic_cast<const CCArea*>(Game()->GetPlayerArea()) : nullptr;
        return area ? area->GetLayout() : nullptr;
    }
    AreaAtmosphere m_atmosphere;
};

// What exists of the story side: the module, its area lists, the story record of the save being
// played and the area transition through the area-list swap.
class ProgramStoryServices final : public StoryServices
{
public:
    bool HasModule() override { return Module() != nullptr; }
    void LogStoryEvent(int32_t stringId) override { StoryExport::AddStoryEventToGame(stringId); }
    bool IsModuleArea(const YDBase::YDString& area) override
    {
        const CCModule* module = Module();
        return module && !module->FindAreaGroup(area).IsEmpty();
    }
    void StartAreaTransition(const YDBase::YDString& area, const YDBase::YDString& entryPoint, ObjectId) override
    {
        CCModule* module = Module();
        if (!module)
            return;
        CCModule::EntryPoint target;
        target.area = area;
        target.waypointTag = entryPoint;
        module->RequestAreaListSwap(target);
    }
    void LinkAreaMiniMaps(const YDBase::YDString& first, const YDBase::YDString& second) override
    {
        if (CCModule* module = Module())
            module->LinkAreaMinimaps(first, second);
    }
    // The minimap of the player's area is the current one.
    void RevealPlayerAreaMap() override
    {
        if (Minimap* minimap = Minimap::GetCurrent())
            minimap->RevealAll(true);
    }
    // --- the module's army control and tutorial control ---
    bool SetPlotActionSet(int32_t set) override
    {
        ArmyControl* army = Army();
        if (!army)
            return false;
        army->SetActionSet(set);
        return true;
    }
    void SetPlotActionsEnabled(uint8_t enabled) override
    {
        if (ArmyControl* army = Army())
            army->SetEnabled(enabled != 0);
    }
    ArmyInfo* FindPlotAction(int32_t action) override
    {
        ArmyControl* army = Army();
        return army ? army->FindArmy(action) : nullptr;
    }
    void SetPlotActionState(int32_t action, int32_t state) override
    {
        if (ArmyControl* army = Army())
            army->SetArmyState(action, state);
    }
    void SetPlotActionCount(int32_t action, int32_t count) override
    {
        if (ArmyControl* army = Army())
            army->SetArmyCount(action, count);
    }
    void SetPlotActionCooldown(int32_t action, float seconds, int32_t eventType, ObjectId caller, ObjectId target,
                               const YDBase::YDString& text) override
    {
        if (ArmyControl* army = Army())
            army->SetArmyCooldown(action, seconds, eventType, caller, target, text);
    }
    bool SetTrainingMode(int32_t mode) override
    {
        TutorialControl* tutorials = Tutorials();
        if (!tutorials)
            return false;
        tutorials->SetTrainingMode(mode);
        return true;
    }
    bool BeginTrainingStep(int32_t step, int32_t awaitedEvent, int32_t filter) override
    {
        TutorialControl* tutorials = Tutorials();
        if (!tutorials)
            return false;
        tutorials->BeginTrainingStep(step, awaitedEvent, filter);
        return true;
    }
    // Creature abilities: the module's training control hears of the steps the player reaches.
    void SignalTrainingStep(int32_t step, int32_t filter) override
    {
        if (Client::ITrainingState* training = Client::GetTrainingState())
            training->SignalTrainingStep(step, filter);
    }

    // --- plots and the journal: the player party's plot manager, the module's journal ---
    Plots* GetPlotManager(ObjectId) override
    {
        CCParty* party = Game() ? Game()->GetPlayerParty() : nullptr;
        if (!party || !party->EnsurePlotManager())
            return nullptr;
        return dynamic_cast<PlotManager*>(party->GetPlotManager());
    }
    void SetStoryPlot(const YDBase::YDString& resRef) override
    {
        if (Journal* journal = CurrentJournal())
            journal->SetStoryPlot(resRef);
    }
    bool IsQuestGroup(const YDBase::YDString& name) override
    {
        const Journal* journal = CurrentJournal();
        return journal && journal->IsPlotGroup(name);
    }
    void CloseQuestGroup(const YDBase::YDString& name) override
    {
        if (Journal* journal = CurrentJournal())
            journal->CloseQuestGroup(name, false);
    }
    void CloseQuest(const YDBase::YDString& name) override
    {
        if (Journal* journal = CurrentJournal())
            journal->CompletePlot(name, false);
    }
    void RemoveQuest(const YDBase::YDString& name) override
    {
        if (Journal* journal = CurrentJournal())
            journal->RemoveQuest(name);
    }
    // The flag is the object's; the journal lists the object while it is set.
    void SetPlotGiver(ObjectId id, bool giver) override
    {
        CGameObject* found = Game() ? Game()->GetGameObject(id) : nullptr;
        CCObject* object = found ? found->AsCCObject() : nullptr;
        if (!object || object->IsPlotGiver() == giver)
            return;
        object->SetPlotGiverFlag(giver);
        if (Journal* journal = CurrentJournal())
        {
            if (giver)
                journal->AddPlotGiver(id);
            else
                journal->RemovePlotGiver(id);
        }
        object->UpdatePlotMarker();
    }
    // The chanter board: the journal builds it from the rules tables before the screen opens.
    void SelectChanterBoard(int32_t board) override
    {
        if (Journal* journal = CurrentJournal())
            journal->OpenChanterBoard(board);
    }

    // --- conversations: the globals the running condition or action set, the object's template ---
    bool HasDefaultConversation(ObjectId object) override
    {
        CGameObject* found = Game() ? Game()->GetGameObject(object) : nullptr;
        const CCObject* placed = found ? found->AsCCObject() : nullptr;
        return placed && !placed->GetConversation().ToString().IsEmpty();
    }
    int32_t GetConversationEntryParameter() override { return Game() ? Game()->GetConversationEntryParameter() : 0; }
    bool IsDialogAmbient() override { return Game() && Game()->IsConversationAmbient(); }
    void StartSlideShow(const YDBase::YDString& name) override
    {
        if (!Game())
            return;
        if (GameModeData* data = CreateConversationData(InvalidObjectId, InvalidObjectId, name, true))
            Game()->RequestGameMode(GameModeNumber::Dialog, 1, data);
    }

    // --- the module's world map: each call does nothing without one ---
    void SetWorldMapGUIStatus(int32_t status) override
    {
        if (WorldMap* worldMap = CurrentWorldMap())
            worldMap->SetGUIStatus(static_cast<uint32_t>(status));
    }
    bool IsLocationOnMap(ObjectId mapId, ObjectId locationId) override
    {
        const MapObject* map = Game() ? Game()->GetMapObjectByObjectId(mapId) : nullptr;
        const MapLocation* location = Game() ? Game()->GetMapLocationByObjectId(locationId) : nullptr;
        if (!map || !location)
            return false;
        for (int32_t i = 0; i < map->GetLocationCount(); ++i)
            if (map->GetLocation(i) == location)
                return true;
        return false;
    }
    void SetWorldMapPlayerLocation(ObjectId mapId, ObjectId location) override
    {
        if (MapObject* map = CurrentWorldMap() ? Game()->GetMapObjectByObjectId(mapId) : nullptr)
            map->SetPlayerLocation(location);
    }
    void SetWorldMap(bool primary, ObjectId map) override
    {
        WorldMap* worldMap = CurrentWorldMap();
        if (worldMap && primary)
            worldMap->SetPrimaryMap(map);
        else if (worldMap)
            worldMap->SetSecondaryMap(map);
    }
    void StartTravel(const YDBase::YDString& area, const YDBase::YDString& waypoint, bool, ObjectId start) override
    {
        if (WorldMap* worldMap = CurrentWorldMap())
            worldMap->StartTravelling(area, waypoint, Game()->GetMapLocationByObjectId(start));
    }
    void SetTravelStatus(int32_t status) override
    {
        if (WorldMap* worldMap = CurrentWorldMap())
            worldMap->SetGUITravelStatus(static_cast<uint32_t>(status));
    }
    void SetMapLocationName(ObjectId locationId, int32_t stringId) override
    {
        if (MapLocation* location = CurrentWorldMap() ? Game()->GetMapLocationByObjectId(locationId) : nullptr)
            location->SetName(TlkString(static_cast<uint32_t>(stringId)));
    }
    void OpenPrimaryWorldMap() override
    {
        if (WorldMap* worldMap = CurrentWorldMap())
            worldMap->OpenPrimaryWorldMap();
    }
    void ClosePrimaryWorldMap() override
    {
        if (WorldMap* worldMap = CurrentWorldMap())
            worldMap->ClosePrimaryWorldMap();
    }
    void OpenFadeMap() override
    {
        if (WorldMap* worldMap = CurrentWorldMap())
            worldMap->OpenFadeMap();
    }
    void CompleteRandomEncounter() override
    {
        if (WorldMap* worldMap = CurrentWorldMap())
            worldMap->CompleteRandomEncounter();
    }

private:
    static CCModule* Module() { return Game() ? Game()->GetModule() : nullptr; }
    static Journal* CurrentJournal() { return Game() ? Game()->GetJournal() : nullptr; }
    static WorldMap* CurrentWorldMap() { return Game() ? Game()->GetWorldMap() : nullptr; }
    static ArmyControl* Army()
    {
        const CCModule* module = Module();
        Client::IModuleArmyControl* army = module ? module->GetArmyControl() : nullptr;
        return army ? army->AsArmyControl() : nullptr;
    }
    static TutorialControl* Tutorials()
    {
        const CCModule* module = Module();
        return module ? dynamic_cast<TutorialControl*>(module->GetTutorialControl()) : nullptr;
    }
};

// --- the world map's travel, as the loading and GUI modes see it ---------------------------------
// The travel shows on the map while its status is not 0; the map's own animation has ended once
// it reports the pre-transition, and the loaded area then tells the map the travel is over.
class ProgramWorldMapTravel final : public WorldMapTravel
{
public:
    bool HasTravelToShow() override
    {
        const Client::IModuleWorldMap* map = Map();
        return map && map->GetGUITravelStatus() != 0;
    }
    void EndTravel() override
    {
        if (Client::IModuleWorldMap* map = Map())
            map->RefreshPlayerLocations();
    }
    void FinishTravel() override
    {
        if (Client::IModuleWorldMap* map = Map(); map && map->IsInPreTransition())
            map->SignalAreaLoadedAfterTravel();
    }
    // The world map screen's movie plays the journey; it alone knows when the animation is over.
    bool IsAnimating() override
    {
        GUI::QuellmoorGUISystem* gui = GUI::QuellmoorGUISystem::GetGame();
        auto* screen = gui ? dynamic_cast<GUI::IWorldMapScreen*>(gui->GetScreen(GUI::ScreenId::WorldMap)) : nullptr;
        return screen && !screen->IsTravelFinished();
    }
    void StartTravel(const YDBase::YDString& destination, int32_t value) override
    {
        if (Client::IModuleWorldMap* map = Map())
            map->TravelTo(destination, static_cast<uint32_t>(value));
    }

private:
    static Client::IModuleWorldMap* Map()
    {
        const CClientExoApp* app = CClientExoApp::GetInstance();
        const CCModule* module = app ? app->GetModule() : nullptr;
        return module ? module->GetWorldMap() : nullptr;
    }
};

// --- placeables: their sounds, floaties and the container screen -------------------------------
class ProgramPlaceableServices final : public PlaceableServices
{
public:
    void PlaySound(const YDBase::YDString& soundEvent, const Math::Vector3f& point, bool positioned) override
    {
        if (positioned)
            Ydrin::GetAudio().PlaySound(soundEvent, point, 0, InvalidObjectId);
        else
            Ydrin::GetAudio().PlaySound(soundEvent);
    }
    // Kind 4 is the placeable's one text at a time (message style 4), in the colour for the time.
    int32_t CreateFloaty(ObjectId placeable, int32_t kind, const YDBase::YDString& text, int32_t value,
                         float amount) override
    {
        FloatyManager& floaties = FloatyManager::GetInstance();
        const int32_t id = kind == 4 ? floaties.CreateFloaty(placeable, text, 4, static_cast<uint32_t>(value), amount)
                                     : floaties.CreateObjectFloaty(placeable, kind);
        return id > 0 ? id : 0;
    }
    void DestroyFloaty(int32_t floaty) override { FloatyManager::GetInstance().DestroyFloaty(floaty); }
    ObjectId GetShownContainer() override
    {
        SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting();
        SmartData::SmartObject* shown = tokens ? tokens->GetRootObject(YDBase::YDString(ContainerToken)) : nullptr;
        auto* placeable = dynamic_cast<CCPlaceable*>(shown);
        return placeable ? placeable->GetId() : InvalidObjectId;
    }
    void CloseContainerScreen() override
    {
        if (IGUISystem* gui = Game() ? Game()->GetGUISystem() : nullptr)
            gui->OfferMessage(HideFullScreenGUIMessage());
        SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting();
        SmartData::SmartObject* shown = tokens ? tokens->GetRootObject(YDBase::YDString(ContainerToken)) : nullptr;
        if (const int64_t id = shown ? tokens->FindRootId(shown) : -1; id >= 0)
            tokens->RemoveRoot(static_cast<uint32_t>(id));
    }

private:
    static constexpr const char16_t* ContainerToken = u"Container";
};

struct Installed
{
    ProgramCreatureServices creatures;
    ProgramWorldObjectServices objects;
    ProgramItemInterfaceServices items;
    ProgramAppearanceServices appearance;
    ProgramPartyServices party;
    ProgramCreatureStatsServices creatureStats;
    ProgramInterfaceServices interface;
    ProgramStoryServices story;
    ProgramWorldMapTravel travel;
    PlaceableBodyBags bodyBags;
    ProgramPlaceableServices placeables;
    DirectorSoundSets soundSets{AudioDirector::Get()};
    CPhysicsTriggerReport triggerReport;
    // Made at installation and deleted at removal, while the object registry still stands.
    std::unique_ptr<WorldVisualEffectManager> visuals;
};

Installed& Services()
{
    static Installed services;
    return services;
}
}

void InstallWorldServices(Client::GameLayerFactories& game)
{
    Installed& services = Services();
    CreatureServices::Install(&services.creatures);
    WorldObjectServices::Install(&services.objects);
    ItemInterfaceServices::Install(&services.items);
    AppearanceServices::Install(&services.appearance);
    PartyServices::Install(&services.party);
    CreatureStatsServices::Install(&services.creatureStats);
    InterfaceServices::Install(&services.interface);
    StoryServices::Install(&services.story);
    WorldMapTravel::Install(&services.travel);
    BodyBagServices::Install(&services.bodyBags);
    PlaceableServices::Install(&services.placeables);
    SoundSetServices::Install(&services.soundSets);
    Physics::SetTriggerReport(&services.triggerReport);
    // Scripts and dead creatures make their objects from templates through the areas.
    CCArea::InstallObjectMaker(&MakeObjectFromTemplate);
    // Creatures draw their own portraits.
    InstallPortraitRendererFactory(&PortraitRenderer::Create);

    // The main AI master owns the world's command handler (the command node source), its
    // sub-action handler (the sub-action node source) and its effects manager.
    AI::AIServices ai;
    ai.commandHandler = []() -> std::unique_ptr<AI::ICommandHandler> { return CSCommandHandler::Create(); };
    ai.subActionHandler = []() -> std::unique_ptr<AI::ISubActionHandler> { return CSSubActionHandler::Create(); };
    ai.effectsManager = []() -> std::unique_ptr<AI::IEffectsManager> { return std::make_unique<EffectsManager>(); };
    // The frame's closing steps: the visual effects after the objects, then the projectiles.
    services.visuals = std::make_unique<WorldVisualEffectManager>();
    VisualEffectManager::SetInstance(services.visuals.get());
    ai.updateVisualEffects = [](float seconds, bool force) {
        if (auto* visuals = dynamic_cast<WorldVisualEffectManager*>(&VisualEffectManager::GetInstance()))
            visuals->Update(seconds, force);
    };
    ai.updateProjectiles = [](float seconds) {
        if (CProjectileManager* projectiles = CProjectileManager::GetInstance())
            projectiles->Update(seconds);
    };
    // The player's party refreshes its members' views once the objects have stepped.
    ai.updateParty = [] {
        CClientExoApp* app = CClientExoApp::GetInstance();
        if (CCParty* party = app ? app->GetPlayerParty() : nullptr)
            party->Update();
    };
    // The party's formation clock runs on the frame time of the creature the player leads.
    ai.updatePartyTimers = [](float seconds) {
        CClientExoApp* app = CClientExoApp::GetInstance();
        CCParty* party = app ? app->GetPlayerParty() : nullptr;
        if (party && app->GetPlayerCreature())
        {
            party->UpdateTimers(seconds);
            // The map's tracked creatures follow what the members perceive, frame by frame.
            party->UpdateTrackedCreatures(seconds);
        }
    };
    AI::RegisterAIServices(ai);
    // Type-5 effects make their areas of effect through the area-of-effect objects.
    AreaOfEffects::RegisterEffectFactory();

    // The appearance rows a module's creatures decoded go with its rules tables.
    AppearanceCache::Instance();
    game.clearAbilityCaches = [] {
        ::ClearAbilityCaches();
        AppearanceCache::Instance().Clear();
        // Projectile and visual rows of one module are never read by the next.
        ProjectileCache::Get().Clear();
        VisualEffectCache::Get().Clear();
        // The animation names come from the module's rules tables.
        RowNameTable::Instance().Clear();
        // No visual outlives its module, and the retired ones hold the module's resources.
        if (WorldVisualEffectManager* visuals = Services().visuals.get())
        {
            visuals->DestroyAll();
            visuals->ClearCache();
        }
    };
}

void UninstallWorldServices()
{
    CreatureServices::Install(nullptr);
    WorldObjectServices::Install(nullptr);
    ItemInterfaceServices::Install(nullptr);
    AppearanceServices::Install(nullptr);
    PartyServices::Install(nullptr);
    CreatureStatsServices::Install(nullptr);
    InterfaceServices::Install(nullptr);
    StoryServices::Install(nullptr);
    WorldMapTravel::Install(nullptr);
    BodyBagServices::Install(nullptr);
    PlaceableServices::Install(nullptr);
    SoundSetServices::Install(nullptr);
    Physics::SetTriggerReport(nullptr);
    // The process's ambient dialogues end while the world they speak in still stands.
    CAmbientDialogManager::GetInstance()->StopDialogs(InvalidObjectId, true, true);
    CCArea::InstallObjectMaker(nullptr);
    InstallPortraitRendererFactory(nullptr);
    AI::RegisterAIServices(AI::AIServices{});
    AreaOfEffects::UnregisterEffectFactory();
    VisualEffectManager::SetInstance(nullptr);
    Services().visuals.reset();
}
}
