// The running game's answers to the ambient dialogue manager: the world timer and the pause of
// the game layer, the game-mode controller's running mode and dialogue mode, the placed creatures
// and their animated models (voice-over, speaker animations, head tracking), the resource manager,
// the audio director's event groups, the facial animation and the floaty manager.

#include "story/conversation/CAmbientDialogManager.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/ISystems.h"
#include "base/math/Vector3f.h"
#include "base/time/WorldTimer.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/IGameModeController.h"
#include "gamemodes/GameMode.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/GameModeDialog.h"
#include "resources/manager/Resource.h"
#include "story/conversation/CConversation.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCCreature.h"
#include "world/objects/HeadTrackingController.h"
#include "world/objects/IAnimatedModel.h"

namespace
{
using YDBase::YDString;

// The head-tracking slot the ambient lines use: one of the two that belong to scripts.
constexpr int32_t AmbientLookAtSlot = 1;
// The creature animation call of a speaker's animation.
constexpr float AnimationSpeed = 1.0f;
constexpr float AnimationBlend = -2.0f;
constexpr int32_t AnimationReset = 1;

// Turns an id into a creature on each call, so no object pointer is held between frames. The
// result is null for the invalid id, for an id the registry does not find (a result other than 0)
// and for an object that is no creature; the callers treat null as nothing to do.
CCCreature* AmbientCreature(ObjectId id)
{
    CGameObject* object = nullptr;
    if (id == InvalidObjectId || ObjectRegistry::Lookup(id, object) != 0 || !object)
        return nullptr;
    return object->AsCreature();
}

IAnimatedModel* SpeakerModel(ObjectId id)
{
    CCCreature* creature = AmbientCreature(id);
    return creature ? creature->GetAnimatedModel() : nullptr;
}

// The app hands out its controller under a more general type, hence the cast. Null means no app,
// no controller or one of another class.
GameModeController* Controller()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? dynamic_cast<GameModeController*>(app->GetGameModeController()) : nullptr;
}
}

CAmbientDialogManager::Environment& CAmbientDialogManager::RunningGame()
{
    // Built on first use and shared by the managers that were given no environment of their own.
    static Environment game;
    return game;
}

double CAmbientDialogManager::Environment::GetWorldTime()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    const YD::WorldTimer* timer = app ? app->GetWorldTimer() : nullptr;
    // The timer counts microseconds, so 2,500,000 becomes 2.5 seconds. Without an app or timer the
    // time is 0.0, and dialogues started then all count as equally old.
    return timer ? static_cast<double>(timer->GetWorldMicroseconds()) / 1000000.0 : 0.0;
}

bool CAmbientDialogManager::Environment::IsPaused()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    // Without an app the answer is not paused; IsPlayMode is then what holds the dialogues back.
    return app && app->IsPaused();
}

bool CAmbientDialogManager::Environment::IsPlayMode()
{
    const GameModeController* controller = Controller();
    const GameMode* mode = controller ? controller->GetCurrentMode() : nullptr;
    // No controller or no current mode counts as not playing, so Update suspends the lines.
    return mode && mode->AllowsAmbientDialogue();
}

bool CAmbientDialogManager::Environment::IsHeldByDialogueMode(ObjectId object)
{
    // True only while the dialogue mode is current, has not finished and lists the object.
    // PrepareLine then refuses the ambient line, so that the creature does not speak in two
    // dialogues at once.
    const GameModeController* controller = Controller();
    if (!controller || controller->GetCurrentGameMode() != GameModeNumber::Dialog)
        return false;
    const auto* dialogue = dynamic_cast<const GameModeDialog*>(controller->GetCurrentMode());
    return dialogue && !dialogue->IsFinished() && dialogue->IsObjectInDialogue(object);
}

int32_t CAmbientDialogManager::Environment::GetSubtitlesLevel()
{
    return Ydrin::GetOptions().GetInt(u"SubtitlesLevel");
}

std::unique_ptr<CConversation> CAmbientDialogManager::Environment::CreateConversation()
{
    return std::make_unique<CConversation>();
}

ObjectId CAmbientDialogManager::Environment::GetPlayerCreature()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetPlayerCreatureId() : InvalidObjectId;
}

bool CAmbientDialogManager::Environment::GetCreaturePlace(ObjectId creature, ObjectId& area, Math::Vector3f& position)
{
    // On failure the two output arguments are left as the caller set them.
    const CCCreature* found = AmbientCreature(creature);
    if (!found)
        return false;
    area = found->GetAreaId();
    position = found->GetPositionValue();
    return true;
}

void CAmbientDialogManager::Environment::PlayAnimation(ObjectId creature, int32_t animation)
{
    if (CCCreature* found = AmbientCreature(creature))
        found->PlayAnimation(animation, AnimationSpeed, AnimationBlend, AnimationReset);
}

void CAmbientDialogManager::Environment::LookAt(ObjectId creature, ObjectId target)
{
    // An invalid target is passed on like any other; StopDialog uses it to end the look.
    if (CCCreature* found = AmbientCreature(creature))
        found->SetLookAtTarget(target, AmbientLookAtSlot);
}

YDResMan::ResourceHandle CAmbientDialogManager::Environment::RequestResource(const YDString& name)
{
    return YDResMan::RequestResource(name, ResourcePriority);
}

bool CAmbientDialogManager::Environment::IsResourceFinished(const YDResMan::ResourceHandle& handle)
{
    // An empty handle means that nothing was requested, so there is nothing to wait for.
    if (handle.IsEmpty())
        return true;
    const int32_t state = handle.GetState();
    // A failed load counts as finished too. Otherwise a line whose file is missing would wait
    // forever and hold up its dialogue.
    return state == YDResMan::Resource::StateLoaded || state == YDResMan::Resource::StateErrorOnLoad;
}

void CAmbientDialogManager::Environment::LoadEventGroup(const YDString& group)
{
    Ydrin::GetAudio().LoadEventGroup(group);
}

void CAmbientDialogManager::Environment::UnloadEventGroup(const YDString& group)
{
    Ydrin::GetAudio().UnloadEventGroup(group, false);
}

void CAmbientDialogManager::Environment::AddLipSync(const YDString& voiceOverName, const YDResMan::ResourceHandle& handle)
{
    // The data and size are read straight from the handle, so call this only once the resource has
    // finished loading.
    Ydrin::GetFacialAnimation().AddAnimSet(voiceOverName, handle.GetData(), handle.GetSize());
}

bool CAmbientDialogManager::Environment::PlayVoiceOver(ObjectId speaker, CConversation& conversation,
                                                       const YDString& name, const YDString&)
{
    // The creature builds the path from the conversation's folder and the voice-over name.
    CCCreature* creature = AmbientCreature(speaker);
    // The model is checked before anything is set, because the answer below is read from it.
    if (!creature || !creature->GetAnimatedModel())
        return false;
    // The name has to be set before the call that plays it.
    creature->SetVoiceOverName(name);
    creature->PlayVoiceOver(&conversation, true);
    // Success is judged by the facial animation: if it is not running after the call, the line
    // counts as unvoiced and keeps its shorter or longer default time.
    return creature->GetAnimatedModel()->IsFacialAnimationPlaying();
}

bool CAmbientDialogManager::Environment::IsVoiceActive(ObjectId speaker)
{
    // Voice-over is recognised by the speaker's facial animation; a speaker without a model is
    // silent.
    const IAnimatedModel* model = SpeakerModel(speaker);
    return model && model->IsFacialAnimationPlaying();
}

bool CAmbientDialogManager::Environment::IsVoiceFinished(ObjectId speaker)
{
    // A speaker that no longer exists also counts as finished, so its dialogue can move on.
    return !IsVoiceActive(speaker);
}

void CAmbientDialogManager::Environment::StopVoice(ObjectId speaker, bool)
{
    // A speaker that has left the world needs no stopping.
    if (IAnimatedModel* model = SpeakerModel(speaker))
        model->StopFacialAnimation();
}

int32_t CAmbientDialogManager::Environment::CreateFloaty(ObjectId object, const YDString& text, int32_t kind,
                                                         uint32_t colour, float value)
{
    Client::IFloatyManager* floaties = Client::GetFloatyManager();
    // Without a floaty manager the result is -1, the same value a dialogue holds when it shows no
    // text.
    return floaties ? floaties->CreateFloaty(object, text, kind, colour, value) : -1;
}

void CAmbientDialogManager::Environment::DestroyFloaty(int32_t floaty)
{
    if (Client::IFloatyManager* floaties = Client::GetFloatyManager())
        floaties->DestroyFloaty(floaty);
}
