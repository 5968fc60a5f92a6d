// The running game's answers to a cutscene: its documents from the resource manager, the module's
// area and the renderer's current scene, the placed objects and the party through the client, the
// models from the animation side's factory, and the rules tables.

#include "story/cutscene/Cutscene.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "graphics/renderer/MoviePlayer.h"
#include "client/CClientExoApp.h"
#include "client/module/CCModule.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "resources/rules/M2DA.h"
#include "story/conversation/CConversation.h"
#include "world/areas/CCParty.h"
#include "world/objects/AnimatedModelFactory.h"
#include "world/objects/CCObject.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/IAnimatedModel.h"
#include "base/app/services/ISystems.h"
#include "client/IGameModeController.h"
#include "client/ILodRecycler.h"
#include "gamemodes/GameModeMovie.h"
#include "gamemodes/InterfaceServices.h"
#include "resources/manager/Resource.h"
#include "world/areas/AreaMusic.h"
#include "world/areas/CCArea.h"
#include "world/areas/layout/ChunkManager.h"
#include "world/items/CProjectileManager.h"
#include "world/areas/FrameBufferEffects.h"
#include "world/objects/HeadTrackingController.h"
#include "base/app/services/ISoundObjects.h"
#include "base/log/Log.h"

namespace YD
{
namespace
{
// Movie capture plays cutscenes at this rate.
constexpr float CaptureFrameRate = 30.0f;

// Gives null for the invalid id or when no client runs, so callers need one test for an object
// that cannot be reached. The pointer is borrowed, and callers look the id up again on each call
// instead of keeping it.
CCObject* PlacedObject(ObjectId id)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app && id != InvalidObjectId ? app->GetCCObjectByObjectId(id) : nullptr;
}

// The cast gives null for a current area that is not a CCArea. HasArea tests the area without the
// cast, so it can answer true while this gives null.
CCArea* CurrentArea()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    CCModule* module = app ? app->GetModule() : nullptr;
    return module ? dynamic_cast<CCArea*>(module->GetCurrentArea()) : nullptr;
}

// Null without an area, and also when the area's layout is not a ChunkManager; the streamer
// functions then do nothing or give a neutral answer.
YD::ChunkManager* AreaStreamer()
{
    CCArea* area = CurrentArea();
    return area ? dynamic_cast<YD::ChunkManager*>(area->GetLayout()) : nullptr;
}

IGUISystem* GuiSystem()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetGUISystem() : nullptr;
}

C2DAManager* RulesManager()
{
    const CRules* rules = CRules::GetInstance();
    return rules ? rules->GetManager() : nullptr;
}

// Narrows the lookup to creatures, so an id of another kind of object is treated like a missing
// one.
CCCreature* PlacedCreature(ObjectId id)
{
    CCObject* placed = PlacedObject(id);
    return placed ? placed->AsCreature() : nullptr;
}

// An actor's part mask keeps the parts whose bits are set: bit 0 the body, bit 1 the two parts after
// it, bits 2 to 5 parts 4 to 7. Part 3 always stays.
void RemoveMaskedParts(CAppearance& appearance, uint8_t mask)
{
    static constexpr int32_t PartsOfBit[6][2] = {{0, -1}, {1, 2}, {4, -1}, {5, -1}, {6, -1}, {7, -1}};
    for (int32_t bit = 0; bit < 6; ++bit)
    {
        if ((mask & (1u << bit)) != 0)
            continue;
        // The -1 fills the second slot of bits that stand for one part.
        for (int32_t part : PartsOfBit[bit])
            if (part >= 0)
                appearance.ForgetPartItem(part);
    }
}
}

// Outside movie capture the answer is 0, meaning that no rate is forced.
float Cutscene::Environment::GetForcedFrameRate()
{
    const YDWinApp* app = YDWinApp::Get();
    return app && app->IsCaptureMovie() ? CaptureFrameRate : 0.0f;
}

// With wait set, true means the data is there. Without it, true means only that the request gave
// an entry, which may still be loading; GetPreloadState and WaitForPreload follow it from there.
bool Cutscene::Environment::RequestDocument(const YDBase::YDString& name, uint32_t priority, bool wait, Document& out)
{
    out = Document();
    // An empty or unreadable cutscene file is named in the log when it is waited for.
    out.handle = wait ? YDResMan::RequestContentAndWait(name, priority) : YDResMan::RequestResource(name, priority);
    if (out.handle.IsEmpty() || (wait && !out.handle.GetData()))
    {
        // Resetting the result lets go of a handle whose data could not be read, so a failed call
        // leaves the caller an empty document.
        out = Document();
        return false;
    }
    return true;
}

bool Cutscene::Environment::HasArea()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    CCModule* module = app ? app->GetModule() : nullptr;
    return module && module->GetCurrentArea();
}

Graphics::ISceneInstance* Cutscene::Environment::GetScene()
{
    Ydrin::IGraphicsInternal* graphics = Ydrin::GetAppServices().graphics;
    return graphics ? graphics->GetCurrentScene() : nullptr;
}

bool Cutscene::Environment::HasClient()
{
    return CClientExoApp::GetInstance() != nullptr;
}

// A missing object gives type 0.
int32_t Cutscene::Environment::GetObjectType(ObjectId object)
{
    const CCObject* placed = PlacedObject(object);
    return placed ? static_cast<int32_t>(placed->GetObjectType()) : 0;
}

YDBase::YDString Cutscene::Environment::GetTag(ObjectId object)
{
    const CCObject* placed = PlacedObject(object);
    return placed ? placed->GetTag() : YDBase::YDString();
}

ObjectId Cutscene::Environment::GetPartyLeader()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    const CCParty* party = app ? app->GetPlayerParty() : nullptr;
    return party ? party->GetLeaderId() : InvalidObjectId;
}

// On false both outputs keep what the caller had in them. The facing is stored with four
// components, of which the first three are returned.
bool Cutscene::Environment::GetPlacement(ObjectId object, Math::Vector3f& position, Math::Vector3f& facing)
{
    const CCObject* placed = PlacedObject(object);
    if (!placed)
        return false;
    position = placed->GetPositionValue();
    const Math::Vector4f& f = placed->GetFacing();
    facing = Math::Vector3f(f.x, f.y, f.z);
    return true;
}

void Cutscene::Environment::SetPlacement(ObjectId object, const Math::Vector3f& position, const Math::Vector3f& facing)
{
    CCObject* placed = PlacedObject(object);
    if (!placed)
        return;
    placed->SetPosition(position, true);
    placed->SetOrientation(facing);
}

IAnimatedModel* Cutscene::Environment::GetObjectModel(ObjectId object)
{
    const CCObject* placed = PlacedObject(object);
    return placed ? placed->GetAnimatedModel() : nullptr;
}

// Preparation and its undoing go through the running conversation game, so cutscenes and
// conversations treat a creature the same way. Each call here has its counterpart in
// RestoreCreature.
void Cutscene::Environment::PrepareCreature(ObjectId object)
{
    CConversation::RunningGame().PrepareCreature(object);
}

void Cutscene::Environment::RestoreCreature(ObjectId object)
{
    CConversation::RunningGame().RestoreCreature(object, -1);
}

void Cutscene::Environment::RefreshModelRoom(ObjectId object)
{
    if (CCObject* placed = PlacedObject(object))
        placed->UpdateRoom();
}

void Cutscene::Environment::ResetAnimationSpeed(ObjectId object)
{
    if (CCObject* placed = PlacedObject(object))
        placed->ResetAnimationSpeed();
}

void Cutscene::Environment::SetAutomaticEnable(ObjectId object, bool on)
{
    if (CCObject* placed = PlacedObject(object))
        placed->SetAutomaticEnable(on);
}

// 0xFFFF means no appearance, for a missing object, an object that is no creature, or a creature
// without one.
uint16_t Cutscene::Environment::GetAppearanceId(ObjectId object)
{
    const CCCreature* creature = PlacedCreature(object);
    const CAppearance* appearance = creature ? creature->GetAppearance() : nullptr;
    return appearance ? static_cast<uint16_t>(appearance->GetAppearanceType()) : 0xFFFF;
}

// 0 stands for an unknown height, which GetPartyLeaderHeight relies on.
float Cutscene::Environment::GetAppearanceHeight(ObjectId object)
{
    const CCCreature* creature = PlacedCreature(object);
    const CAppearance* appearance = creature ? creature->GetAppearance() : nullptr;
    return appearance ? appearance->GetHeight() : 0.0f;
}

// Returns the creature's appearance from before the mask, which the caller keeps and later hands
// to RestoreAppearance. Null means nothing was changed and there is nothing to restore.
std::shared_ptr<const CAppearance> Cutscene::Environment::ApplyPartMask(ObjectId object, uint8_t mask)
{
    CCCreature* creature = PlacedCreature(object);
    return creature ? MaskCreatureAppearance(*creature, mask) : nullptr;
}

void Cutscene::Environment::RestoreAppearance(ObjectId object, const CAppearance& own)
{
    if (CCCreature* creature = PlacedCreature(object))
        RestoreCreatureAppearance(*creature, own);
}

std::shared_ptr<const CAppearance> Cutscene::Environment::MaskCreatureAppearance(CCCreature& creature, uint8_t mask)
{
    const CAppearance* current = creature.GetAppearance();
    if (!current)
        return nullptr;
    // The mask is applied to a copy, so the creature's own appearance stays whole for the
    // comparison and for the saved copy.
    CAppearance masked(*current);
    RemoveMaskedParts(masked, mask);
    // When the removed parts make no difference, the creature is left alone and is not given an
    // equal appearance again.
    if (!masked.Differs(*current))
        return nullptr;
    // The saved copy must be made before SetAppearance, since current points at the creature's own
    // record and could afterwards show the masked look.
    auto own = std::make_shared<const CAppearance>(*current);
    creature.SetAppearance(masked, false, false, false);
    return own;
}

void Cutscene::Environment::RestoreCreatureAppearance(CCCreature& creature, const CAppearance& own)
{
    // A creature that has no appearance by now is left without one.
    if (creature.GetAppearance())
        creature.SetAppearance(own, false, false, false);
}

// The controller belongs to the creature, so the pointer is good only as long as the creature
// lives.
HeadTrackingController* Cutscene::Environment::GetCreatureLookController(ObjectId object)
{
    CCCreature* creature = PlacedCreature(object);
    return creature ? &creature->GetHeadTrackingController() : nullptr;
}

std::unique_ptr<Ydrin::ISoundEmitter> Cutscene::Environment::CreateSoundEmitter()
{
    return Ydrin::GetAudio().CreateEmitter();
}

CConversation* Cutscene::Environment::GetTagResolver()
{
    // Only its speaker resolution is used: it opens no file and takes no participant.
    static CConversation* resolver = new CConversation();
    return resolver;
}

// Loads a model that belongs to no placed object, at the origin and unrotated. The caller owns the
// result, even when it hangs on a parent.
std::unique_ptr<IAnimatedModel> Cutscene::Environment::CreateModel(const YDBase::YDString& name, IAnimatedModel* parent)
{
    std::unique_ptr<IAnimatedModel> model = MakeAnimatedModel();
    // A model that fails to load is destroyed on return, before it has been attached to the
    // parent.
    if (!model || !model->LoadByName(InvalidObjectId, name, Math::Vector3f(0.0f, 0.0f, 0.0f), Math::Quaternion()))
        return nullptr;
    if (parent)
        parent->AttachChild(*model);
    return model;
}

// Builds a figure from a template, with no creature in the world behind it. The steps depend on
// their order: the template fills the appearance, the mask takes parts out, and the model is built
// from what is left.
std::unique_ptr<IAnimatedModel> Cutscene::Environment::CreateAppearanceModel(const YDBase::YDString& appearanceName,
                                                                            uint8_t partMask, uint16_t& appearanceId)
{
    CAppearance appearance;
    // The template's equipment dresses the figure; a template without any still gives its look.
    CCCreature::ApplyTemplateEquipmentToAppearance(appearance, appearanceName);
    // The template call's own result is not used; whether the appearance got loaded decides if
    // there is a figure to build.
    if (!appearance.IsLoaded())
    {
        QM_LOG(Warning, u"Cutscenes: no appearance template \"%ls\"", appearanceName.c_str());
        return nullptr;
    }
    RemoveMaskedParts(appearance, partMask);
    std::unique_ptr<IAnimatedModel> model = MakeAnimatedModel();
    if (!model || !CCCreature::BuildAppearanceModel(appearance, *model))
        return nullptr;
    // The id is written only on success, so after a null result the caller's value is unchanged.
    appearanceId = static_cast<uint16_t>(appearance.GetAppearanceType());
    return model;
}

float Cutscene::Environment::GetAnimationLength(const YDBase::YDString& /*set*/, const YDBase::YDString& animation)
{
    // Animation trees are not kept yet: an animation of a set is its own resource, named with
    // ".ani" when the name has no extension.
    const YDBase::YDString resource = animation.Find(u'.') >= 0 ? animation : animation + u".ani";
    const float seconds = Ydrin::GetAnimation().GetAnimationLength(resource);
    // A length that is not above zero is given as 0, so callers never see a negative one.
    return seconds > 0.0f ? seconds : 0.0f;
}

bool Cutscene::Environment::SetFrameBufferEffectSwitch(bool on)
{
    return Areas::IFrameBufferEffects::Get().SetCutsceneSwitch(on);
}

// Without an area the answer is room -1.
int32_t Cutscene::Environment::FindRoom(const Math::Vector3f& point)
{
    const CCArea* area = CurrentArea();
    return area ? area->GetRoomIndexAt(point) : -1;
}

// The object wins when both are given: its model is not touched directly, and the room passed in
// is not used.
void Cutscene::Environment::SetModelRoom(IAnimatedModel* model, ObjectId object, int32_t room)
{
    // A bound object keeps its own room bookkeeping; a model of the cutscene is told the room alone.
    if (CCObject* placed = PlacedObject(object))
        placed->UpdateRoom();
    else if (model)
        model->SetRoomIds(room, room);
}

void Cutscene::Environment::AddToScene(IAnimatedModel& model)
{
    model.AttachToScene(GetScene());
}

void Cutscene::Environment::RemoveFromScene(IAnimatedModel& model)
{
    model.DetachFromScene();
}

// Null means that the rules or their table manager are not there, so callers must test before
// reading a row.
const C2DASource* Cutscene::Environment::GetRulesTable(int32_t table)
{
    const C2DAManager* manager = RulesManager();
    return manager ? manager->GetTable(table) : nullptr;
}

const C2DASource* Cutscene::Environment::GetRulesTableByName(const YDBase::YDString& name)
{
    const C2DAManager* manager = RulesManager();
    return manager ? manager->GetTableByName(name) : nullptr;
}
}

// --- playback ---

namespace YD
{
bool Cutscene::Environment::IsCaptureMode()
{
    const YDWinApp* app = YDWinApp::Get();
    return app && app->IsCaptureMovie();
}

bool Cutscene::Environment::IsStreamingReady()
{
    // The application keeps no stall flag yet: streaming counts as ready.
    return true;
}

// An empty handle counts as loaded here and as a finished wait in WaitForPreload, so a missing
// resource cannot hold up a preload. RequestDocument, in contrast, reports the same handle as a
// failure.
int32_t Cutscene::Environment::GetPreloadState(const YDResMan::ResourceHandle& handle)
{
    // A request that yielded no entry has nothing to wait for.
    return handle.IsEmpty() ? YDResMan::Resource::StateLoaded : handle.GetState();
}

bool Cutscene::Environment::WaitForPreload(YDResMan::ResourceHandle& handle)
{
    return handle.IsEmpty() || handle.WaitUntilLoaded();
}

// Without an active camera the caller's position is left as it was.
bool Cutscene::Environment::GetActiveCameraPosition(Math::Vector3f& position)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    const CameraPose* camera = app ? app->GetActiveCamera() : nullptr;
    if (!camera)
        return false;
    position = camera->position;
    return true;
}

void Cutscene::Environment::SetListenerPosition(const Math::Vector3f& position)
{
    if (Ydrin::IAudioDirector* audio = Ydrin::GetAppServices().audio)
        audio->SetListenerPosition(position, nullptr);
}

void Cutscene::Environment::SetListenerOrientation(const Math::Quaternion& rotation)
{
    if (Ydrin::IAudioDirector* audio = Ydrin::GetAppServices().audio)
        audio->SetListenerOrientation(rotation);
}

// Without an audio service the answer is false, the same as for a group that fails to load.
bool Cutscene::Environment::LoadEventGroup(const YDBase::YDString& group)
{
    Ydrin::IAudioDirector* audio = Ydrin::GetAppServices().audio;
    return audio && audio->LoadEventGroup(group);
}

void Cutscene::Environment::UnloadEventGroup(const YDBase::YDString& group)
{
    if (Ydrin::IAudioDirector* audio = Ydrin::GetAppServices().audio)
        audio->UnloadEventGroup(group, false);
}

void Cutscene::Environment::MusicToMainCue()
{
    if (Areas::IMusicController* music = Areas::IMusicController::Get())
        music->SkipToMainCue();
}

bool Cutscene::Environment::HasStreamer()
{
    return AreaStreamer() != nullptr;
}

void Cutscene::Environment::SetStreamerFocusSwitches(bool first, bool second)
{
    // The layout follows the explore camera unless the cutscene's own focus is switched on.
    if (ChunkManager* streamer = AreaStreamer())
        streamer->SetExternalFocus(!first && second, streamer->GetSecondaryFocus());
}

// The first point is not used; the layout is given the look-ahead point.
void Cutscene::Environment::SetStreamerFocus(const Math::Vector3f&, const Math::Vector3f& lookAhead)
{
    ChunkManager* streamer = AreaStreamer();
    // The point counts only while the external focus is on, so SetStreamerFocusSwitches has to
    // come first. Without this test, moving the focus would also switch it on.
    if (streamer && streamer->HasExternalFocus())
        streamer->SetExternalFocus(true, Math::Vector4f(lookAhead.x, lookAhead.y, lookAhead.z, 0.0f));
}

void Cutscene::Environment::PumpStreamer()
{
    if (ChunkManager* streamer = AreaStreamer())
        streamer->Update();
}

// Counts the rooms still loading. Without a streamer it is 0, so code waiting for the count to run
// out has nothing to wait for.
int32_t Cutscene::Environment::GetStreamerBusyUnits()
{
    const ChunkManager* streamer = AreaStreamer();
    return streamer ? streamer->CountLoadingRooms() : 0;
}

bool Cutscene::Environment::IsLodPending()
{
    return ILodRecycler::Get().IsLoadingSeen();
}

void Cutscene::Environment::UpdateLod(float seconds)
{
    ILodRecycler::Get().Update(seconds);
}

// Entering and leaving belong together, and both act on the area that is current at the time of
// the call.
void Cutscene::Environment::SetAreaCutsceneMode(bool on)
{
    CCArea* area = CurrentArea();
    if (!area)
        return;
    if (on)
        area->EnterCutsceneStage(true);
    else
        area->LeaveCutsceneStage();
}

void Cutscene::Environment::RemoveProjectiles()
{
    if (CProjectileManager* projectiles = CProjectileManager::GetInstance())
        projectiles->DestroyAll();
}

void Cutscene::Environment::SetObjectEnabled(ObjectId object, bool enabled)
{
    if (CCObject* placed = PlacedObject(object))
        placed->SetEnabled(enabled);
}

// Hands the name on as it is for the interface services to queue, while PlayMovie resolves it to a
// path and starts it through the graphics service.
void Cutscene::Environment::QueueMovie(const YDBase::YDString& movie)
{
    InterfaceServices::Get().QueueMovie(movie);
}

void Cutscene::Environment::ShowScreen(int32_t screen)
{
    if (IGUISystem* gui = GuiSystem())
        gui->ShowScreen(screen);
}

void Cutscene::Environment::HideScreen(int32_t screen)
{
    if (IGUISystem* gui = GuiSystem())
        gui->HideScreen(screen);
}

// The height is written only when the answer is true, so a caller can set a fallback beforehand.
bool Cutscene::Environment::GetPartyLeaderHeight(float& height)
{
    const ObjectId leader = GetPartyLeader();
    if (leader == InvalidObjectId)
        return false;
    // Without an appearance record the leader's height is unknown: nothing to adjust by.
    const float h = GetAppearanceHeight(leader);
    // Written as a negation so that NaN is refused along with 0 and negative heights.
    if (!(h > 0.0f))
        return false;
    height = h;
    return true;
}

bool Cutscene::Environment::SetCreatureGore(ObjectId object, float level)
{
    CCCreature* creature = dynamic_cast<CCCreature*>(PlacedObject(object));
    CAppearance* appearance = creature ? creature->GetAppearance() : nullptr;
    if (!appearance)
        return false;
    // The level is stored in the appearance first, because the model is then updated from that
    // record. The order cannot be swapped, or the model would get the old level.
    appearance->SetGoreLevel(level);
    creature->ApplyAppearanceToModel(*appearance);
    return true;
}

// An object that is missing or has no model counts as visible; only a model that is hidden gives
// false.
bool Cutscene::Environment::IsObjectVisible(ObjectId object)
{
    CCObject* placed = PlacedObject(object);
    IAnimatedModel* model = placed ? placed->GetModelForEffects() : nullptr;
    return !model || !model->IsHidden();
}

void Cutscene::Environment::SetObjectVisible(ObjectId object, bool visible)
{
    if (CCObject* placed = PlacedObject(object))
        placed->SetVisible(!visible);
}

void Cutscene::Environment::PlayMovie(const YDBase::YDString& movie)
{
    Ydrin::IGraphicsInternal* graphics = Ydrin::GetAppServices().graphics;
    YDBase::YDString path;
    // A name that does not resolve to a path starts nothing, and the caller is not told.
    if (graphics && GameModeMovie::ResolveMoviePath(movie, path))
        graphics->PlayMovie(path);
}

void Cutscene::Environment::StopMovie()
{
    if (Ydrin::IGraphicsInternal* graphics = Ydrin::GetAppServices().graphics)
        graphics->StopMovie();
}

namespace
{
// Null when there is no graphics service or it has no movie player; preloading, timing and closing
// then do nothing.
Graphics::IMoviePlayer* CutsceneMoviePlayer()
{
    Ydrin::IGraphicsInternal* graphics = Ydrin::GetAppServices().graphics;
    return graphics ? graphics->GetMoviePlayer() : nullptr;
}
}

void Cutscene::Environment::PreloadMovie(const YDBase::YDString& movie)
{
    YDBase::YDString path;
    Graphics::IMoviePlayer* player = CutsceneMoviePlayer();
    // The name is resolved in the same way as in PlayMovie, so a preload and a later playback of
    // one movie use the same path.
    if (player && GameModeMovie::ResolveMoviePath(movie, path))
        player->Preload(path);
}

// Passes a target time in seconds to the player, and does not start a movie by itself.
void Cutscene::Environment::SetMovieTime(float seconds)
{
    if (Graphics::IMoviePlayer* player = CutsceneMoviePlayer())
        player->SetTargetTime(seconds);
}

// Drops the preloaded movies only; ending playback is left to StopMovie.
void Cutscene::Environment::CloseMovies()
{
    if (Graphics::IMoviePlayer* player = CutsceneMoviePlayer())
        player->ClearPreloads();
}

void Cutscene::Environment::PlaySoundEvent(const YDBase::YDString& event)
{
    if (Ydrin::IAudioDirector* audio = Ydrin::GetAppServices().audio)
        audio->PlaySound(event);
}

// Sounds are stopped by event name, since PlaySoundEvent hands back nothing that would tell one
// playing sound from another.
void Cutscene::Environment::StopSoundEvent(const YDBase::YDString& event)
{
    if (Ydrin::IAudioDirector* audio = Ydrin::GetAppServices().audio)
        audio->StopSoundsByName(event);
}
}
