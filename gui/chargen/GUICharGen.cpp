/*
 * Turns the character screens' messages into events for the module's script and keeps the
 * generator's paperdoll in step with the hero being made. Most handlers do their work through
 * PostEvent, which only queues, so the creature itself changes when the script runs. The generator
 * owns its paperdoll from Show to Hide, and its handlers check for null because messages can also
 * come while it is hidden. The id held by the base and the published token root must name the same
 * creature, so handlers that swap the hero remove the root first and register it again afterwards.
 */
#include "gui/chargen/GUICharGen.h"

#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/SaveGameGff.h"
#include "gamemodes/InterfaceServices.h"
#include "gamemodes/ModeFrontEnd.h"
#include "gui/chargen/core/GUIPaperdoll.h"
#include "gui/chargen/core/GamePaperdollWorld.h"
#include "gui/chargen/core/HeroFileName.h"
#include "gui/chargen/core/MorphConfig.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/GameFlowMessages.h"
#include "messages/smartdata/TokenManager.h"
#include "world/areas/CCParty.h"
#include "world/objects/CCCreature.h"
#include "world/objects/CCObject.h"

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUICharGenBase, GUIScene)
QM_DEFINE_RECEIVER_TYPE(GUICharGen, GUICharGenBase)
QM_DEFINE_RECEIVER_TYPE(GUILevelUp, GUICharGenBase)

namespace
{
// Put up while the hero's files are written and taken down right after, both in the save handler.
constexpr int32_t kCharGenSavingScreen = 36;

// Host() returns a reference, so it needs an object to give even when there is no GUI system. The
// static is made on first use and then shared by later calls.
GameGUIHost& CharGenFallbackHost()
{
    static GameGUIHost host;
    return host;
}

// The generator's paperdoll while screen 1 shows one (the level-up screen has none of its own).
GUIPaperdoll* CharGenScreenPaperdoll()
{
    QuellmoorGUISystem* game = QuellmoorGUISystem::GetGame();
    // The cast also covers an empty slot: a null screen stays null, and the one check below
    // handles both cases.
    auto* generator = game ? dynamic_cast<GUICharGen*>(game->GetScreen(ScreenId::CharGen)) : nullptr;
    return generator ? generator->GetPaperdoll() : nullptr;
}
}

// --- the base

GUICharGenBase::GUICharGenBase(const char16_t* movie, uint32_t showFlags)
    : GUIScene(YDBase::YDString(movie), YDBase::YDString(movie), 3, showFlags, 0)
{
    RegisterCharGenMessages();
}

// The copy goes on with the same creature id. It does not call RegisterCharGenMessages again, as
// the other constructor does.
GUICharGenBase::GUICharGenBase(const GUICharGenBase& other)
    : GUIScene(other), ICharacterCreationScreen(other), m_creature(other.m_creature)
{
}

// Holds just the messages both screens answer alike. CharGenStartMessage is left to the derived
// classes, because the generator also refreshes its paperdoll on it.
void GUICharGenBase::RegisterMessageHandlers()
{
    using Self = GUICharGenBase;
    Messages::RegisterMemberHandler<Self, ResetMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, CharGenEndMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, CharGenAssignAttributeMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, CharGenAssignAbilityMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, AutoLevelUpMessage>(&Self::HandleMessage);
}

GameGUIHost& GUICharGenBase::Host()
{
    QuellmoorGUISystem* game = QuellmoorGUISystem::GetGame();
    return game ? game->GetHost() : CharGenFallbackHost();
}

// The integers keep the order of the list, which is the order the script reads them in. An empty
// list or a null text leaves that part of the event empty. Most handlers ignore the result and
// report the message as handled even if nothing was queued; the ability handler passes it on.
bool GUICharGenBase::PostEvent(int32_t type, uint32_t creature, std::initializer_list<int32_t> ints,
                               const YDBase::YDString* text)
{
    GameGUIHost& host = Host();
    if (!host.HasModule())
        return false;
    GameGUIHost::ModuleEvent event;
    event.eventType = type;
    event.objects = {creature};
    event.ints.assign(ints.begin(), ints.end());
    if (text)
        event.strings = {*text};
    return host.QueueModuleEvent(event);
}

// Uses the token manager only if one exists, so hiding a screen late in shutdown does not create
// one. The root is named here by the hash of the same string it was registered under.
void GUICharGenBase::RemoveCreatureRoot()
{
    if (SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting())
        tokens->RemoveRoot(Crc32Wide(kCharGenCreatureRoot));
}

bool GUICharGenBase::HandleMessage(const ResetMessage&)
{
    Host().ResetHeroRecord();
    return true;
}

// Ends both a creation (mode 0) and a level-up (any other mode). For example, mode 1 with flag 1
// on the player's creature sends telemetry, queues End with {1, 1}, and records the level if no
// further level-up waits; the portrait and stats steps are left to mode 0.
bool GUICharGenBase::HandleMessage(const CharGenEndMessage& message)
{
    GameGUIHost& host = Host();
    const bool creation = message.mode == 0;
    if (host.HasModule())
    {
        // Only a level-up with flag 1 on the player's own creature is counted; one for another
        // creature still posts its event below.
        if (!creation && message.flag == 1 && message.creatureId == host.GetPlayerCreature())
            InterfaceServices::Get().SendTelemetry(CClientExoApp::TelemetryCode("GAME"),
                                                   CClientExoApp::TelemetryCode("LAUT"), YDBase::YDString(u"0"));
        PostEvent(CharGenEvent::End, message.creatureId,
                  {static_cast<int32_t>(message.mode), static_cast<int32_t>(message.flag)});
        // A level-up records the level it ends on only once no further level-up waits.
        if (creation)
            host.RecordLevelSnapshot();
        else if (message.flag == 1 && message.creatureId == host.GetPlayerCreature() && !host.CanPlayerLevelUp())
            host.RecordLevelSnapshot();
        if (creation)
        {
            // Both screens inherit this handler and the level-up screen's GetPaperdoll gives null,
            // so the generator's paperdoll is looked up through the GUI system and not through
            // this object.
            if (GUIPaperdoll* paperdoll = CharGenScreenPaperdoll())
            {
                paperdoll->SavePortraitImages();
                paperdoll->WriteHeroStats();
            }
            // The script finishes the hero before the loading mode takes the game on.
            host.ProcessDueScriptEvents();
            // Comes after the portraits, the stats and the due events, which all still need the
            // creation to be running.
            host.EndCharacterCreation();
        }
    }
    // Outside the module check on purpose: the movie must lose the creature even when there was no
    // module to tell.
    RemoveCreatureRoot();
    return true;
}

// The paperdoll's state keeps a record of the points beside the event. On the level-up screen
// there is no paperdoll, so the event alone carries the choice.
bool GUICharGenBase::HandleMessage(const CharGenAssignAttributeMessage& message)
{
    if (GUIPaperdoll* paperdoll = GetPaperdoll())
        paperdoll->GetCharGenState().AssignAttribute(message.attribute, message.amount);
    PostEvent(CharGenEvent::AttributePoint, message.creatureId, {static_cast<int32_t>(message.attribute), message.amount});
    return true;
}

// Unlike the attribute handler, this one returns what PostEvent gives, so it is false when no
// module took the event, although the paperdoll's state already has the ability.
bool GUICharGenBase::HandleMessage(const CharGenAssignAbilityMessage& message)
{
    if (GUIPaperdoll* paperdoll = GetPaperdoll())
        paperdoll->GetCharGenState().AssignAbility(message.ability);
    return PostEvent(CharGenEvent::Ability, message.creatureId, {message.ability, message.value});
}

bool GUICharGenBase::HandleMessage(const AutoLevelUpMessage& message)
{
    PostEvent(CharGenEvent::AutoLevelUp, message.creatureId, {});
    return true;
}

// --- the character generator

GUICharGen::GUICharGen() : GUICharGenBase(u"CharGen", 0), m_member(u"GUICharGen", this)
{
    MakeSliderGroups();
    DeclareCharGenAttributes();
    InitClass();
}

// The paperdoll, its world and the sliders have a single owner and are not copied; the copy gets
// its own in Show. The slider groups are made anew because the published array holds plain
// pointers, which would otherwise lead into the other screen's groups.
GUICharGen::GUICharGen(const GUICharGen& other)
    : GUICharGenBase(other), IPaperdollLister(other), m_importEnabled(other.m_importEnabled.Value()),
      m_charCreatorRunning(other.m_charCreatorRunning.Value()), m_tempCharName(other.m_tempCharName.Value()),
      m_member(other.m_member)
{
    MakeSliderGroups();
    DeclareCharGenAttributes();
}

// These names are part of the token paths. The beard observer builds
// "GUICharGen.AppearanceSliders.<index>.Value" as text, so renaming that attribute here alone
// would cut the observer off without a compile error.
void GUICharGen::DeclareCharGenAttributes()
{
    DeclareAttribute(u"ImportEnabled", m_importEnabled);
    DeclareAttribute(u"CharCreatorRunning", m_charCreatorRunning);
    DeclareAttribute(u"TempCharName", m_tempCharName);
    DeclareAttribute(u"AppearanceSliderGroups", m_sliderGroups);
    DeclareAttribute(u"AppearanceSliders", m_sliders);
}

void GUICharGen::RegisterMessageHandlers()
{
    using Self = GUICharGen;
    Messages::RegisterMemberHandler<Self, CharGenResetCreatureMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, CharGenStartMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, CharGenSelectGenderMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, CharGenSelectRaceMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, CharGenSelectClassMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, CharGenSelectSpecializationMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, CharGenSelectBackgroundMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, CharGenStartAppearanceSceneMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, CharGenSelectAppearanceAndSoundSetMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, CharGenSelectNameMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, UpdateHeroAppearanceMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ImportHeroMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, CharGenUpdateBeardMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, CharGenUploadInfoMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, CharGenSaveInfoMessage>(&Self::HandleMessage);
}

GUICharGen::~GUICharGen()
{
    // Covers a screen destroyed without Hide. After Hide the list is already empty, and the call
    // tells nobody anything.
    ClearAppearanceSliders();
}

// The paperdoll is made, given its lister and its attributes registered before the scene shows, so
// they are in place when the movie starts. A second Show without Hide keeps the paperdoll and only
// places the creature again.
bool GUICharGen::Show()
{
    if (!m_paperdoll)
    {
        // The creator's lists are read once, before the first head is chosen.
        LoadMorphConfig();
        // The world may already exist from a preload, in which case the paperdoll stages in that
        // same one.
        m_paperdoll = std::make_unique<GUIPaperdoll>(-1, -1, GetPaperdollWorld());
        m_paperdoll->SetLister(this);
        m_paperdoll->RegisterAttributes();
    }
    const bool shown = GUIScene::Show();
    m_paperdoll->SetSceneMode(1);
    // The id can still be kNoCharGenCreature on a first opening. The stage then waits for
    // CharGenResetCreatureMessage, which sets the id and hands the creature to the paperdoll.
    if (CCCreature* creature = dynamic_cast<CCCreature*>(Host().GetCreatureObject(GetCharGenCreature())))
    {
        // The preload's creatures stand in when it made any; without them the hero is built at
        // once, so that the stage is never empty while the generator is up.
        const bool preloaded = !GUIPaperdoll::PreloadedCreatureList().empty();
        creature->SetImportedHero(false);
        m_paperdoll->PlaceCreature(creature, true, preloaded, 0);
    }
    return shown;
}

void GUICharGen::FinishPaperdoll()
{
    if (m_paperdoll)
        m_paperdoll->Finish();
}

// Does nothing while the screen is hidden, since the paperdoll exists only between Show and Hide.
void GUICharGen::UpdateFrame(float frameSeconds)
{
    if (m_paperdoll)
        m_paperdoll->Update(frameSeconds);
}

// Takes apart what Show built, from the users inward: scene, sliders, paperdoll, world. Each later
// part is still referred to by an earlier one, so the order must stay.
void GUICharGen::Hide()
{
    GUIScene::Hide();
    // The sliders read and write through the paperdoll: they go first.
    ClearAppearanceSliders();
    if (m_paperdoll)
    {
        m_paperdoll->TearDown();
        m_paperdoll->BindRenderTarget(YDBase::YDString());
        m_paperdoll->Unregister();
        m_paperdoll.reset();
    }
    // Outside the check above because a preload can have made a world without a paperdoll.
    // GetPaperdollWorld builds a new one when next asked.
    m_paperdollWorld.reset();
    RemoveCreatureRoot();
}

// Only the last missing id is remembered. If 5 is missing it is logged once however often it is
// asked for; if 7 is then missing it is logged too, and 5 after that would be logged again. The
// "no creature" id is never logged, as it is the normal state before a hero exists.
bool GUICharGen::RegisterCreatureRoot(uint32_t creature)
{
    SmartData::SmartObject* object = Host().GetCreatureObject(creature);
    if (object)
        SmartData::TokenManager::GetInstance().RegisterRoot(kCharGenCreatureRoot, object);
    else if (creature != kNoCharGenCreature && creature != m_missingCreatureLogged)
    {
        // Once per id: the movie repeats its request every time the page is built.
        QM_LOG(Warning, u"GUI: the character generator's creature %u does not exist; nothing is published", creature);
        m_missingCreatureLogged = creature;
    }
    return object != nullptr;
}

// Zero means that no choice was made in that slot. With first 3 and second 0 one event carries {3,
// 0}; with first 0 and second 3 it carries {3, 1}; with both set two events go out, the first
// choice ahead of the second.
bool GUICharGen::PostSelection(int32_t type, uint32_t creature, uint32_t first, uint32_t second)
{
    if (first != 0)
        PostEvent(type, creature, {static_cast<int32_t>(first), 0});
    if (second != 0)
        PostEvent(type, creature, {static_cast<int32_t>(second), 1});
    return true;
}

// Makes the player's creature the one being edited. The old root goes before the id changes, and
// the new one is published only after the paperdoll has the creature. If the id has no creature,
// the id is still stored but no root is published.
bool GUICharGen::HandleMessage(const CharGenResetCreatureMessage&)
{
    RemoveCreatureRoot();
    const uint32_t creature = Host().GetPlayerCreature();
    SetCharGenCreature(creature);
    if (auto* made = dynamic_cast<CCCreature*>(Host().GetCreatureObject(creature)); made && m_paperdoll)
        m_paperdoll->SetCreature(made, true, false);
    RegisterCreatureRoot(creature);
    return true;
}

bool GUICharGen::HandleMessage(const CharGenStartMessage& message)
{
    // The one difference from the level-up screen's answer to this message, which posts the event
    // alone.
    if (m_paperdoll)
        m_paperdoll->RefreshCreature();
    PostEvent(CharGenEvent::Start, message.creatureId, {static_cast<int32_t>(message.value)});
    return true;
}

// Step tells the paperdoll which choice changed: 0 gender, 1 race, 2 class, 3 background. Without
// a paperdoll or a creature nothing happens, so the choice still reaches the script through the
// event its caller has already posted.
void GUICharGen::RefreshPreview(int32_t step)
{
    if (!m_paperdoll)
        return;
    auto* creature = dynamic_cast<CCCreature*>(Host().GetCreatureObject(GetCharGenCreature()));
    if (!creature)
        return;
    // A hero whose head was confirmed keeps it: only a fresh one is placed anew.
    if (!HasStoredHeadMorph())
    {
        // A hero loaded by the import handler may carry this mark; it is taken off before the hero
        // is placed as a freshly made one.
        creature->SetImportedHero(false);
        m_paperdoll->PlaceCreature(creature, true, true, step);
    }
    // Another race or gender has other heads: the first of the new set.
    m_paperdoll->SelectHead(0.0f, true, true);
}

// Does not go through PostSelection, because 0 is a valid gender and would be dropped there. The
// event carries the value alone: a secondValue of 0 posts {0}, with no flag behind it.
bool GUICharGen::HandleMessage(const CharGenSelectGenderMessage& message)
{
    PostEvent(CharGenEvent::Gender, message.creatureId, {static_cast<int32_t>(message.secondValue)});
    if (message.refresh != 0)
        RefreshPreview(0);
    return true;
}

// The event is posted whether or not a refresh is asked for. A caller that sends several choices
// in a row can therefore leave refresh at 0 and set it on the last, so that the preview is rebuilt
// once.
bool GUICharGen::HandleMessage(const CharGenSelectRaceMessage& message)
{
    PostSelection(CharGenEvent::Race, message.creatureId, message.firstValue, message.secondValue);
    if (message.refresh != 0)
        RefreshPreview(1);
    return true;
}

bool GUICharGen::HandleMessage(const CharGenSelectClassMessage& message)
{
    PostSelection(CharGenEvent::Class, message.creatureId, message.firstValue, message.secondValue);
    if (message.refresh != 0)
        RefreshPreview(2);
    return true;
}

bool GUICharGen::HandleMessage(const CharGenSelectBackgroundMessage& message)
{
    PostSelection(CharGenEvent::Background, message.creatureId, message.firstValue, message.secondValue);
    if (message.refresh != 0)
        RefreshPreview(3);
    return true;
}

// Zero is no choice and posts nothing. There is no first and second slot here, so the event has
// one integer and no flag.
bool GUICharGen::HandleMessage(const CharGenSelectSpecializationMessage& message)
{
    if (message.value != 0)
        PostEvent(CharGenEvent::Specialization, message.creatureId, {static_cast<int32_t>(message.value)});
    return true;
}


// Confirms the appearance page. Opening that page cleared the stored head, and this stores the new
// one; once a head is stored, RefreshPreview no longer places the hero anew.
bool GUICharGen::HandleMessage(const CharGenSelectAppearanceAndSoundSetMessage& message)
{
    PostEvent(CharGenEvent::AppearanceAndSoundSet, message.creatureId, {}, &message.text);
    // The appearance is confirmed: the hero's head goes into the game state with it.
    if (m_paperdoll)
        m_paperdoll->StoreHeadMorphInGameState();
    return true;
}

// The name comes from the TempCharName attribute; of the message only the creature id is used. An
// empty name is replaced in the attribute itself, so the movie, the event and GetTempCharName all
// see "Hero".
bool GUICharGen::HandleMessage(const CharGenSelectNameMessage& message)
{
    if (m_tempCharName.Value().IsEmpty())
        m_tempCharName.SetValue(YDBase::YDString(u"Hero"));
    PostEvent(CharGenEvent::Name, message.creatureId, {}, &m_tempCharName.Value());
    Host().RecordPartyHero(message.creatureId);
    return true;
}

// The root is removed before the load because the load replaces the creature it refers to. The
// player's id is then read from the host again, never carried over from before. A failed load
// returns false and publishes nothing.
bool GUICharGen::HandleMessage(const UpdateHeroAppearanceMessage& message)
{
    RemoveCreatureRoot();
    GameGUIHost& host = Host();
    if (!host.LoadHeroFromSave(message.hero, message.save, 1, message.refreshSaves == 1))
        return false;
    ShowLoadedHero(host.GetPlayerCreature());
    RegisterCreatureRoot(host.GetPlayerCreature());
    return true;
}

void GUICharGen::ShowLoadedHero(uint32_t creature)
{
    // The load replaced the creature being made: the generator goes on with the loaded one.
    SetCharGenCreature(creature);
    // Without a paperdoll only the id changes, and the next Show places the creature from it.
    if (auto* hero = dynamic_cast<CCCreature*>(Host().GetCreatureObject(creature)); hero && m_paperdoll)
        m_paperdoll->SetCreature(hero, false, false);
}

// Unlike the appearance update, this loads with 0 as the third argument, always asks for the saves
// to be refreshed, sends telemetry and may mark the hero as imported. Each early return leaves the
// root unpublished.
bool GUICharGen::HandleMessage(const ImportHeroMessage& message)
{
    RemoveCreatureRoot();
    GameGUIHost& host = Host();
    if (!host.LoadHeroFromSave(message.hero, message.save, 0, true))
        return false;
    const uint32_t creature = host.GetPlayerCreature();
    SmartData::SmartObject* object = host.GetCreatureObject(creature);
    if (!object)
        return false;
    ShowLoadedHero(creature);
    // Through the token, so that what watches the root hears of the new hero.
    SmartData::TokenManager::GetInstance().RegisterRoot(kCharGenCreatureRoot, object);
    InterfaceServices& services = InterfaceServices::Get();
    // Telemetry is skipped without an application, while the import itself goes on.
    if (services.HasApplication())
    {
        auto* named = dynamic_cast<CCObject*>(object);
        services.SendTelemetry(CClientExoApp::TelemetryCode("GAME"), CClientExoApp::TelemetryCode("PIMP"),
                               named ? named->GetName().GetText() : YDBase::YDString());
    }
    // The mark is set last, after the paperdoll has taken the hero, and only in the generator's
    // own mode. Show, a preview refresh and the appearance page each set it back to false.
    if (host.GetGameMode() == GUIPaperdoll::kCharGenMode)
        if (auto* hero = dynamic_cast<CCCreature*>(object))
            hero->SetImportedHero(true);
    return true;
}


bool GUICharGen::HandleMessage(const CharGenUploadInfoMessage&)
{
    // The portraits and the hero files are the paperdoll's to save; without one nothing goes.
    if (!m_paperdoll)
        return false;
    m_paperdoll->SavePortraitImages();
    m_paperdoll->UploadCharacterFiles(false);
    return true;
}

// Reports the message as handled in every case, also when there is no storage or no generator mode
// and nothing is written.
bool GUICharGen::HandleMessage(const CharGenSaveInfoMessage&)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    SaveGameGff* storage = app ? app->GetSaveGameGff() : nullptr;
    if (!storage || !Host().HasCharGenMode())
        return true;
    QuellmoorGUISystem* game = QuellmoorGUISystem::GetGame();
    // Paired with HideGameScreen at the end. There is no return between the two, and a new early
    // exit in between would leave the saving screen up.
    if (game)
        game->ShowGameScreen(kCharGenSavingScreen);
    // The hero's name is player input: it names the file only through HeroFileName, inside the
    // hero's folder, and without a folder nothing is written.
    if (storage->EnsureHeroFolder() && m_paperdoll)
    {
        // Portraits are taken only while the screen shows; the hero file below is written either
        // way.
        if (IsShown())
            m_paperdoll->SavePortraitImages();
        const CCParty* party = app->GetPlayerParty();
        // The hero is the party's focus creature, not the id this screen holds. Without a party or
        // creature, HeroFileName gets an empty string and decides the name.
        const CCCreature* hero = party ? app->GetCreatureByObjectId(party->GetFocusCreatureId()) : nullptr;
        const YDBase::YDString name = HeroFileName(hero ? hero->GetName().GetText() : YDBase::YDString());
        // With a hero folder "Mira_1" and a file name "Mira" the path ends in "Mira_1\Mira.chr".
        // The players' folder is joined without a separator, so it has to end in one itself.
        m_paperdoll->WriteHeroFile(SaveGameGff::GetPlayersFolder() + storage->GetHeroFolderName() + u"\\" + name +
                                   u".chr");
    }
    if (game)
        game->HideGameScreen(kCharGenSavingScreen);
    return true;
}

// --- the level-up screen

GUILevelUp::GUILevelUp() : GUICharGenBase(u"LevelUp", 8), m_member(u"GUILevelUp", this)
{
    InitClass();
}

GUILevelUp::GUILevelUp(const GUILevelUp& other) : GUICharGenBase(other), m_member(other.m_member) {}

// Adds the two messages this screen answers itself; attribute points, abilities, automatic
// level-up and the end are handled by the base.
void GUILevelUp::RegisterMessageHandlers()
{
    using Self = GUILevelUp;
    Messages::RegisterMemberHandler<Self, CharGenStartMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, CharGenSelectLevelupClassMessage>(&Self::HandleMessage);
}

bool GUILevelUp::HandleMessage(const CharGenStartMessage& message)
{
    PostEvent(CharGenEvent::Start, message.creatureId, {static_cast<int32_t>(message.value)});
    return true;
}

// The class picked at a level-up goes out under the same event type as the generator's
// specialization. Here a class id of 0 is posted too, where the generator drops it.
bool GUILevelUp::HandleMessage(const CharGenSelectLevelupClassMessage& message)
{
    PostEvent(CharGenEvent::Specialization, message.creatureId, {static_cast<int32_t>(message.classId)});
    return true;
}

// Only files the factories; a screen is made when the GUI system calls one, and the caller
// receives the new object as a plain pointer.
void RegisterCharGenScreens()
{
    RegisterScreenFactory(ScreenId::CharGen, []() -> GUIScene* { return new GUICharGen(); });
    RegisterScreenFactory(ScreenId::LevelUp, []() -> GUIScene* { return new GUILevelUp(); });
    // The modes' per-frame call reaches whichever screen of the game GUI updates itself.
    ModeFrontEnd::SetScreenUpdate([](int32_t screen, float frameSeconds) {
        // The GUI system and the screen are looked up on every frame, as either can be gone by
        // then. Screens without the IFrameUpdatedScreen interface, such as the level-up screen,
        // are passed over.
        QuellmoorGUISystem* game = QuellmoorGUISystem::GetGame();
        if (auto* updated = dynamic_cast<IFrameUpdatedScreen*>(game ? game->GetScreen(screen) : nullptr))
            updated->UpdateFrame(frameSeconds);
    });
}
}
