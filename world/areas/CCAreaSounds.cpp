#include "world/areas/CCArea.h"

#include "world/core/ObjectRegistry.h"
#include "world/items/CCSoundObject.h"

void CCArea::ActivateSoundsByTag(const YDBase::YDString& tag, bool active)
{
    for (const ObjectId id : m_objects)
    {
        CGameObject* object = nullptr;
        if (ObjectRegistry::Lookup(id, object) != 0 || !object)
            continue;
        CCSoundObject* sound = object->AsSoundObject();
        if (sound && sound->GetTag() == tag)
            sound->SetSoundActive(active);
    }
}

void CCArea::SetMusicVolumeStateByTag(const YDBase::YDString& tag, int32_t state)
{
    m_musicVolumeStates[tag] = state;
}

int32_t CCArea::GetMusicVolumeStateByTag(const YDBase::YDString& tag) const
{
    const auto found = m_musicVolumeStates.find(tag);
    return found == m_musicVolumeStates.end() ? -1 : found->second;
}
