// Sounds and music: placed sound objects, sound events at an object, the music's intensity, and
// the sounds and music volumes of the player's area by tag.
//
// Without an audio director the director's stand-in takes every call and plays nothing; without
// a player area the tag commands change nothing.

#include "script/commands/CVirtualMachineCommands.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "client/IScriptGameLayer.h"
#include "world/areas/CCArea.h"
#include "world/items/CCSoundObject.h"
#include "world/objects/CCObject.h"

namespace
{
enum SoundCommand : int32_t
{
    CommandSoundObjectPlay = 480,
    CommandActivateSoundByTag = 487,
};
}

int32_t CVirtualMachineCommands::ExecuteCommandSoundObject(int32_t id, int32_t)
{
    ObjectArg object;
    if (!Pop(object))
        return ErrorPop;
    CGameObject* resolved = ResolveObject(object.id);
    CCSoundObject* sound = resolved ? resolved->AsSoundObject() : nullptr;
    if (!sound)
        return 0;
    if (id == CommandSoundObjectPlay)
        sound->Play();
    else
        sound->Stop();
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandPlaySound(int32_t, int32_t)
{
    ObjectArg source;
    YDBase::YDString event;
    if (!PopArguments(source, event))
        return ErrorPop;
    if (const CCObject* placed = ResolvePlacedObject(source.id))
        Ydrin::GetAudio().PlaySound(event, placed->GetPositionValue(), 0, InvalidObjectId);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandStopSound(int32_t, int32_t)
{
    YDBase::YDString event;
    if (!Pop(event))
        return ErrorPop;
    Ydrin::GetAudio().StopSoundsByName(event);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandMusic(int32_t, int32_t)
{
    // The music follows the areas' music volumes and its intensity; a named piece is not played.
    YDBase::YDString music;
    return Pop(music) ? 0 : ErrorPop;
}

int32_t CVirtualMachineCommands::ExecuteCommandMusicSetIntensity(int32_t, int32_t)
{
    int32_t intensity = 0;
    if (!Pop(intensity))
        return ErrorPop;
    Ydrin::GetAudio().SetMusicIntensity(static_cast<float>(intensity), 0.0f);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandSoundsByTag(int32_t id, int32_t)
{
    YDBase::YDString tag;
    int32_t value = 0;
    if (!PopArguments(tag, value))
        return ErrorPop;
    const ObjectId areaId = m_gameLayer ? m_gameLayer->GetPlayerAreaId() : InvalidObjectId;
    CGameObject* object = ResolveObject(static_cast<int32_t>(areaId));
    CCArea* area = object ? object->AsArea() : nullptr;
    if (!area)
        return 0;
    if (id == CommandActivateSoundByTag)
        area->ActivateSoundsByTag(tag, value != 0);
    else
        area->SetMusicVolumeStateByTag(tag, value);
    return 0;
}
