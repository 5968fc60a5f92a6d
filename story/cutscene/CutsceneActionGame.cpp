// The running game's answers to the action kinds of animation, speech, sound, weapons and
// frame-buffer effects: the placed objects and creatures through the client, the voice-over paths
// through the conversation's naming, sounds and face sets through the application's services, the
// spoken line's text through the current game mode, and the effects through the loader that the
// program installs over the renderer.

#include "story/cutscene/Cutscene.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISoundObjects.h"
#include "base/app/services/ISystems.h"
#include "client/CClientExoApp.h"
#include "client/IGameModeController.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/GameModeCutscene.h"
#include "gamemodes/GameModeDialog.h"
#include "story/conversation/CConversation.h"
#include "world/objects/CCCreature.h"
#include "world/objects/CCObject.h"
#include "world/objects/creature/Appearance.h"

namespace YD
{
namespace
{
Cutscene::EffectLoader& InstalledEffectLoader()
{
    static Cutscene::EffectLoader loader = nullptr;
    return loader;
}

CCObject* ActionTargetObject(ObjectId id)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app && id != InvalidObjectId ? app->GetCCObjectByObjectId(id) : nullptr;
}

// The current game mode when it is the one of that number.
GameMode* CurrentModeIf(int32_t number)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    auto* controller = app ? dynamic_cast<GameModeController*>(app->GetGameModeController()) : nullptr;
    if (!controller || controller->GetCurrentGameMode() != number)
        return nullptr;
    return controller->GetMode(number);
}
}

void Cutscene::InstallEffectLoader(EffectLoader loader)
{
    InstalledEffectLoader() = loader;
}

YDBase::YDString Cutscene::Environment::FindAnimationResource(const YDBase::YDString&, const YDBase::YDString&)
{
    // The program's models keep no animation trees: no animation names a resource of its own.
    return {};
}

void Cutscene::Environment::ProcessAnimationEvents(ObjectId object)
{
    if (CCObject* placed = ActionTargetObject(object))
        placed->ProcessAnimationEvents(true);
}

bool Cutscene::Environment::GetVoiceOverPath(uint32_t stringId, const YDBase::YDString& folder,
                                             YDBase::YDString& path, YDBase::YDString& name)
{
    CConversation* naming = GetTagResolver();
    return naming && naming->GetVoiceOverPath(stringId, folder, path, name);
}

std::unique_ptr<Ydrin::ISoundInstance> Cutscene::Environment::CreateSoundInstance()
{
    Ydrin::IAudioDirector* audio = Ydrin::GetAppServices().audio;
    return audio ? audio->CreateSoundInstance() : nullptr;
}

void Cutscene::Environment::ReleaseSoundWhenDone(std::unique_ptr<Ydrin::ISoundInstance> sound)
{
    if (Ydrin::IAudioDirector* audio = Ydrin::GetAppServices().audio)
        audio->ReleaseWhenDone(std::move(sound));
}

YDBase::YDString Cutscene::Environment::GetRegionNameAt(const Math::Vector3f&)
{
    // Areas keep no reverb regions yet.
    return {};
}

bool Cutscene::Environment::LoadFacialAnimationSet(const YDBase::YDString& name)
{
    Ydrin::IFacialAnimationManager* faces = Ydrin::GetAppServices().facialAnimation;
    return faces && faces->LoadAnimationSet(name);
}

void Cutscene::Environment::UnloadFacialAnimationSet(const YDBase::YDString& name)
{
    if (Ydrin::IFacialAnimationManager* faces = Ydrin::GetAppServices().facialAnimation)
        faces->UnloadAnimationSet(name);
}

void Cutscene::Environment::ShowLine(const YDBase::YDString& text, bool speaking)
{
    if (auto* cutscene = dynamic_cast<GameModeCutscene*>(CurrentModeIf(GameModeNumber::Cutscene)))
        cutscene->SetSubtitle(text, speaking);
    else if (auto* dialog = dynamic_cast<GameModeDialog*>(CurrentModeIf(GameModeNumber::Dialog)))
        dialog->SetNPCLine(text, speaking);
}

void Cutscene::Environment::FinishLine(const YDBase::YDString& text)
{
    if (auto* cutscene = dynamic_cast<GameModeCutscene*>(CurrentModeIf(GameModeNumber::Cutscene)))
        cutscene->ClearSubtitle(text);
    else if (auto* dialog = dynamic_cast<GameModeDialog*>(CurrentModeIf(GameModeNumber::Dialog)))
        dialog->NotifyNPCLineFinished();
}

void Cutscene::Environment::ClearSubtitle(const YDBase::YDString& text)
{
    if (auto* cutscene = dynamic_cast<GameModeCutscene*>(CurrentModeIf(GameModeNumber::Cutscene)))
        cutscene->ClearSubtitle(text);
}

int32_t Cutscene::Environment::GetItemAppearance(ObjectId object, int32_t slot)
{
    const CCCreature* creature = dynamic_cast<CCCreature*>(ActionTargetObject(object));
    const CAppearance* appearance = creature ? creature->GetAppearance() : nullptr;
    // Slots past the hands' neighbours hold no items.
    const AppearancePart* part = appearance && slot >= 0 && slot <= 6 ? appearance->GetPart(slot) : nullptr;
    return part && part->baseItem != AppearancePart::NoBaseItem ? part->baseItem : -1;
}

bool Cutscene::Environment::AttachWeapon(ObjectId object, IAnimatedModel& model, int32_t slot, int32_t point)
{
    const CCCreature* creature = dynamic_cast<CCCreature*>(ActionTargetObject(object));
    const CAppearance* appearance = creature ? creature->GetAppearance() : nullptr;
    return appearance && CCCreature::SetWeaponAttachment(&model, appearance, slot, point);
}

std::unique_ptr<Cutscene::EffectNode> Cutscene::Environment::LoadFrameBufferEffect(const YDBase::YDString& name)
{
    const EffectLoader loader = InstalledEffectLoader();
    return loader ? loader(name) : nullptr;
}
}
