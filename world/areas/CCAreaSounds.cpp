/*
 * Switches an area's sounds and music. The tag functions walk the area's id lists and look each id
 * up in the object registry, passing over ids that no longer resolve; the setters change all
 * matches and report whether there was one, while the getter answers from the first. Switching the
 * whole area also drives the music controller, one pointer shared by all areas that stays null
 * until Install sets it.
 */
#include "world/areas/CCArea.h"

#include "world/areas/AreaMusic.h"

#include "world/core/ObjectRegistry.h"
#include "world/items/CCSoundObject.h"
#include "world/items/CCTrigger.h"

bool CCArea::ActivateSoundsByTag(const YDBase::YDString& tag, bool active)
{
    bool matched = false;
    for (const ObjectId id : m_objects)
    {
        CGameObject* object = nullptr;
        if (ObjectRegistry::Lookup(id, object) != 0 || !object)
            continue;
        CCSoundObject* sound = object->AsSoundObject();
        if (sound && sound->GetTag() == tag)
        {
            sound->SetActiveFlag(active);
            matched = true;
        }
    }
    return matched;
}

bool CCArea::SetMusicVolumeStateByTag(const YDBase::YDString& tag, int32_t state)
{
    bool matched = false;
    for (const ObjectId id : m_triggers)
    {
        CGameObject* object = nullptr;
        if (ObjectRegistry::Lookup(id, object) != 0 || !object || !object->AsTrigger())
            continue;
        CCTriggerAudioMusicVolume* music = object->AsTrigger()->AsAudioMusicVolume();
        if (music && music->GetTag() == tag)
        {
            music->SetEnterState(state);
            matched = true;
        }
    }
    return matched;
}

int32_t CCArea::GetMusicVolumeStateByTag(const YDBase::YDString& tag) const
{
    for (const ObjectId id : m_triggers)
    {
        CGameObject* object = nullptr;
        if (ObjectRegistry::Lookup(id, object) != 0 || !object || !object->AsTrigger())
            continue;
        const CCTriggerAudioMusicVolume* music = object->AsTrigger()->AsAudioMusicVolume();
        if (music && music->GetTag() == tag)
            return music->GetEnterState();
    }
    // No music volume carries the tag; callers must tell this apart from a state.
    return -1;
}

void CCArea::SetSoundsActive(bool active)
{
    for (const ObjectId id : m_objectsByX)
    {
        CGameObject* object = nullptr;
        if (ObjectRegistry::Lookup(id, object) == 0 && object && object->AsSoundObject())
            object->AsSoundObject()->SetActive(active);
    }
    Areas::IMusicController* music = Areas::IMusicController::Get();
    // The sound objects are already switched by now, so without a controller just the music is
    // skipped.
    if (!music)
        return;
    // Arriving plays the area's theme; leaving lets the music fall silent.
    if (active)
        music->PlayTheme(m_musicPreset, false);
    else
        music->SetLevels(0.0f, 0.0f);
}

namespace
{
Areas::IMusicController* g_music = nullptr;
}

Areas::IMusicController* Areas::IMusicController::Get()
{
    return g_music;
}

// Returns the controller it replaces, so the caller can put that one back later; null uninstalls.
Areas::IMusicController* Areas::IMusicController::Install(IMusicController* controller)
{
    IMusicController* previous = g_music;
    g_music = controller;
    return previous;
}
