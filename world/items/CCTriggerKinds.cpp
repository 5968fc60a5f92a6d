// The trigger kinds: the trap and the area transition (values read from their templates), the
// reverb zone with its nesting, the audio volume that owns its ambient sounds, and the music zone.
#include "world/items/CCTrigger.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/log/Log.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Struct.h"
#include "world/areas/CCArea.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCSoundObject.h"
#include "world/objects/WorldObjectServices.h"

#include <cmath>

namespace
{
// The music zone's OnExit ignores the player leaving while the game mode has this value; its
// OnEnter makes no such test.
constexpr int32_t TriggerLoadingGameMode = 9;
// Elements of "SoundList" with another struct type are skipped by the audio volume's template
// load.
constexpr uint32_t SoundListStructType = 6;
}

// --- trap --------------------------------------------------------------------------------------

bool CCTriggerTrap::LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag)
{
    // The shared trigger fields are read first, and their result is what the method returns. The
    // trap fields after it have fallbacks and cannot turn a good load into a failed one.
    const bool loaded = LoadTriggerLabels(gff, data, flag);
    if (!gff.IsLoaded())
        return loaded;
    bool found = false;
    // The fallback is 0 and `found` is not consulted, so a template without these fields gives a
    // trap that can be neither disarmed nor detected, whatever the members held before.
    m_disarmable = gff.ReadFieldBYTE(data, "TrapDisarmable", found, 0) != 0;
    m_detectable = gff.ReadFieldBYTE(data, "TrapDetectable", found, 0) != 0;
    m_disarm = gff.ReadFieldBYTE(data, "TrapDisarm", found, 0);
    m_detection = gff.ReadFieldBYTE(data, "TrapDetection", found, 0);
    ClearCursor();
    return loaded;
}

void CCTriggerTrap::SaveToGff(GFF4Struct& data)
{
    if (data.IsEmpty())
        return;
    CCTrigger::SaveToGff(data);
    data.SetByteField(TrapDetectableField, m_detectable ? 1 : 0);
    data.SetByteField(TrapDisarmableField, m_disarmable ? 1 : 0);
    // Detection and disarm are bytes in the template but 32-bit integers in a save.
    data.SetInt32Field(TrapDetectionField, m_detection);
    data.SetInt32Field(TrapDisarmField, m_disarm);
    data.SetInt32Field(TrapWordField, m_trapWord);
}

// --- area transition ---------------------------------------------------------------------------

bool CCTriggerAreaTransition::LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag)
{
    const bool loaded = LoadTriggerLabels(gff, data, flag);
    if (!gff.IsLoaded())
        return loaded;
    bool found = false;
    // A WORD holds at most 65535, so an id read here passes through the signed cast in SaveToGff
    // unchanged.
    m_loadScreenId = gff.ReadFieldWORD(data, "LoadScreenID", found, 0);
    return loaded;
}

void CCTriggerAreaTransition::SaveToGff(GFF4Struct& data)
{
    if (data.IsEmpty())
        return;
    CCTrigger::SaveToGff(data);
    data.SetInt32Field(LoadScreenField, static_cast<int32_t>(m_loadScreenId));
}

// --- reverb zone -------------------------------------------------------------------------------

CCTriggerAudioReverb::~CCTriggerAudioReverb()
{
    // The area keeps the ids of entered zones, and OnExit of another zone takes the last of them
    // to choose a preset. The id has to go with the zone, or such an exit could look up a zone
    // that no longer exists.
    if (CCArea* area = GetAreaObject())
        area->RemoveEnteredReverb(GetId());
}

// Shared by the reverb zone and the audio volume. The preset falls back to its current value when
// the field is missing, while the priority falls back to 0. False means that the GFF was not
// loaded and nothing was changed.
bool CCTriggerAudioReverb::LoadReverbLabels(const CResGFF& gff, CResStruct data)
{
    if (!gff.IsLoaded())
        return false;
    bool found = false;
    m_reverbPreset = gff.ReadFieldString(data, "ReverbPreset", found, m_reverbPreset);
    m_priority = gff.ReadFieldINT(data, "Priority", found, 0);
    return true;
}

// The result is that of the trigger labels; a reverb part that could not be read does not show in
// it.
bool CCTriggerAudioReverb::LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag)
{
    LoadReverbLabels(gff, data);
    return LoadTriggerLabels(gff, data, flag);
}

int32_t CCTriggerAudioReverb::LoadFromSaveGff(const GFF4Struct& data)
{
    const int32_t loaded = CCTrigger::LoadFromSaveGff(data);
    // The current preset is the fallback, so a save without the field keeps the one already
    // loaded.
    if (loaded != 0)
        m_reverbPreset = data.ReadStringField(ReverbPresetField, m_reverbPreset);
    return loaded;
}

void CCTriggerAudioReverb::SaveToGff(GFF4Struct& data)
{
    if (data.IsEmpty())
        return;
    CCTrigger::SaveToGff(data);
    data.SetStringField(ReverbPresetField, m_reverbPreset);
}

void CCTriggerAudioReverb::AddToArea(IPlacementArea* area, const Math::Vector3f& position, bool rejoin)
{
    // Joining comes first because GetAreaObject is asked for the area right afterwards; without
    // one the zone is not registered.
    CCTrigger::AddToArea(area, position, rejoin);
    if (CCArea* target = GetAreaObject())
        target->AddReverbTrigger(GetId());
}

void CCTriggerAudioReverb::RemoveFromArea()
{
    // The reverse order of AddToArea: the id is taken out while the trigger still has its area,
    // before the base class makes it leave.
    if (CCArea* area = GetAreaObject())
        area->RemoveReverbTrigger(GetId());
    CCTrigger::RemoveFromArea();
}

void CCTriggerAudioReverb::OnEnter(bool player)
{
    if (!player)
        return;
    // The priority plays no part here: the zone entered last sets the preset, even inside another
    // zone.
    Ydrin::GetAudio().SetReverbPreset(m_reverbPreset, 0.0f, -1.0f);
    if (CCArea* area = GetAreaObject())
        area->PushEnteredReverb(GetId());
}

// Falls back to the zone entered last among those the player is still in. Enter A, then B, and the
// area holds A, B. Leaving B leaves A, whose preset is set again; leaving A first leaves B, whose
// preset is simply set once more. When no zone remains, the area restores its own reverb.
void CCTriggerAudioReverb::OnExit(bool player)
{
    if (!player)
        return;
    CCArea* area = GetAreaObject();
    if (!area)
    {
        // Without an area there is neither a list of entered zones nor a reverb to restore, so a
        // default-constructed preset name is passed.
        Ydrin::GetAudio().SetReverbPreset(YDBase::YDString(), 0.0f, -1.0f);
        return;
    }
    area->RemoveEnteredReverb(GetId());
    const std::vector<ObjectId>& entered = area->GetEnteredReverbs();
    if (entered.empty())
    {
        area->RestoreReverb(0.0f);
        return;
    }
    // The list holds ids, not pointers, so the zone must be looked up again. If it is gone or is
    // no reverb zone, the current preset stays.
    CCTrigger* last = CCTrigger::Find(entered.back());
    if (CCTriggerAudioReverb* reverb = last ? last->AsAudioReverb() : nullptr)
        Ydrin::GetAudio().SetReverbPreset(reverb->GetReverbPreset(), 0.0f, -1.0f);
}

// --- audio volume ------------------------------------------------------------------------------

CCTriggerAudioVolume::~CCTriggerAudioVolume()
{
    // This runs before the reverb zone's destructor, which then takes the same id out of the
    // entered zones. Both registrations are separate and each needs its own removal.
    if (CCArea* area = GetAreaObject())
        area->RemoveAudioVolume(GetId());
    DeleteSoundObjects();
}

void CCTriggerAudioVolume::DeleteSoundObjects()
{
    // The ids are moved to a local first, so the member is already empty while the sounds are
    // destroyed and the loop does not depend on it. An id that finds no sound gives a null
    // pointer, which delete accepts.
    const std::vector<ObjectId> owned = std::move(m_soundObjects);
    m_soundObjects.clear();
    for (const ObjectId id : owned)
        delete CCSoundObject::Find(id);
}

// Takes over ownership by id: from here on DeleteSoundObjects destroys the sound. It is placed
// where the volume stands at the time of the call. `sound` must not be null.
void CCTriggerAudioVolume::AdoptSoundObject(CCSoundObject* sound)
{
    sound->SetPosition(GetPositionValue(), true);
    m_soundObjects.push_back(sound->GetId());
}

bool CCTriggerAudioVolume::LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag)
{
    LoadReverbLabels(gff, data);
    const bool loaded = LoadTriggerLabels(gff, data, flag);
    if (!gff.IsLoaded())
        return loaded;
    CResList list;
    // Without a sound list the sounds held so far are kept. A list that is present replaces them
    // all, even when it has no elements.
    if (!gff.GetList(&list, data, "SoundList"))
        return loaded;
    DeleteSoundObjects();
    const uint32_t count = gff.GetListCount(list);
    for (uint32_t i = 0; i < count; ++i)
    {
        CResStruct element;
        if (!gff.GetListElement(&element, list, i) || gff.GetStructType(element) != SoundListStructType)
            continue;
        bool found = false;
        const ObjectId requested = gff.ReadFieldDWORD(element, "ObjectId", found, InvalidObjectId);
        // The unique_ptr owns the sound until it has loaded, so a failed one is destroyed by the
        // `continue`. One bad sound costs neither the others nor the trigger's own result.
        auto sound = std::make_unique<CCSoundObjectPannable>(this, requested);
        if (!sound->LoadInstance(gff, element))
        {
            QM_LOG(Warning, u"Triggers: sound %u of audio volume \"%ls\" could not be read", i, GetTag().c_str());
            continue;
        }
        AdoptSoundObject(sound.release());
    }
    return loaded;
}

int32_t CCTriggerAudioVolume::LoadFromSaveGff(const GFF4Struct& data)
{
    const int32_t loaded = CCTriggerAudioReverb::LoadFromSaveGff(data);
    if (loaded == 0)
        return loaded;
    const GFF4List list = data.GetList(SoundListField);
    // An empty list in the save leaves the sounds already there, such as those from the template,
    // in place.
    if (list.IsEmpty())
        return loaded;
    DeleteSoundObjects();
    const uint32_t count = list.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const GFF4Struct element = list.GetStructElement(i);
        if (element.IsEmpty())
            continue;
        // Ids are stored as signed 32-bit values and cast back with the same bits: InvalidObjectId
        // is -1 in the save and InvalidObjectId again here.
        const ObjectId requested =
            static_cast<ObjectId>(element.GetInt32Field(CGameObject::ObjectIdField, static_cast<int32_t>(InvalidObjectId)));
        auto sound = std::make_unique<CCSoundObjectPannable>(this, requested);
        if (!sound->LoadFromSave(element))
            continue;
        AdoptSoundObject(sound.release());
    }
    return loaded;
}

void CCTriggerAudioVolume::SaveToGff(GFF4Struct& data)
{
    if (data.IsEmpty())
        return;
    CCTriggerAudioReverb::SaveToGff(data);
    GFF4List list = data.GetList(SoundListField);
    // An empty list alone is no reason to stop, since a declared field may just not have been
    // filled yet. The save is skipped when the struct lacks the field as well.
    if (list.IsEmpty() && !data.HasField(SoundListField))
        return;
    for (const ObjectId id : m_soundObjects)
    {
        CCSoundObject* sound = CCSoundObject::Find(id);
        // A sound destroyed elsewhere leaves its id behind in the list; it is passed over.
        if (!sound)
            continue;
        GFF4Struct element = list.Append();
        if (!element.IsEmpty())
            sound->SaveToGff(element);
    }
}

bool CCTriggerAudioVolume::LoadFromArea(const CResGFF* gff, const CResStruct* instance, const GFF4Struct* saved)
{
    const bool loaded = CCTrigger::LoadFromArea(gff, instance, saved);
    // The reach depends on the position and the vertices, so it is computed after the load has
    // succeeded.
    if (loaded)
        UpdateReach();
    return loaded;
}

// The reach is the distance from the position to the farthest vertex, plus a margin. With vertices
// at offsets (3, 4, 0) and (0, 0, 2) the distances are 5 and 2, giving 5 + ReachMargin; with no
// vertices it is the margin alone. Call it again after the position or the vertices change, as the
// value is stored.
void CCTriggerAudioVolume::UpdateReach()
{
    float reach = 0.0f;
    const Math::Vector3f& at = GetPositionValue();
    for (const Math::Vector4f& v : GetVertices())
    {
        const float dx = v.x - at.x;
        const float dy = v.y - at.y;
        const float dz = v.z - at.z;
        reach = std::max(reach, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    m_reach = reach + ReachMargin;
}

void CCTriggerAudioVolume::AddToArea(IPlacementArea* area, const Math::Vector3f& position, bool rejoin)
{
    CCTriggerAudioReverb::AddToArea(area, position, rejoin);
    CCArea* target = GetAreaObject();
    if (!target)
        return;
    target->AddAudioVolume(GetId());
    for (const ObjectId id : m_soundObjects)
    {
        // Each sound joins at its own position, which may differ from the volume's by now.
        if (CCSoundObject* sound = CCSoundObject::Find(id))
            sound->AddToArea(area, sound->GetPositionValue(), false);
    }
}

void CCTriggerAudioVolume::RemoveFromArea()
{
    // The volume and its sounds leave before the base call, which comes last because GetAreaObject
    // is needed until then.
    if (CCArea* area = GetAreaObject())
        area->RemoveAudioVolume(GetId());
    for (const ObjectId id : m_soundObjects)
    {
        if (CCSoundObject* sound = CCSoundObject::Find(id))
            sound->RemoveFromArea();
    }
    CCTriggerAudioReverb::RemoveFromArea();
}

// --- music zone --------------------------------------------------------------------------------

bool CCTriggerAudioMusicVolume::LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag)
{
    if (gff.IsLoaded())
    {
        bool found = false;
        m_enterState = gff.ReadFieldINT(data, "EnterState", found, 0);
        m_exitState = gff.ReadFieldINT(data, "ExitState", found, 0);
        // The delays are milliseconds in the data and seconds here.
        m_enterStateDelay = static_cast<float>(gff.ReadFieldINT(data, "EnterStateDelay", found, 0)) * 0.001f;
        // 1500 in the template becomes 1.5. Saves hold the seconds themselves, so LoadFromSaveGff
        // does not scale.
        m_exitStateDelay = static_cast<float>(gff.ReadFieldINT(data, "ExitStateDelay", found, 0)) * 0.001f;
    }
    return LoadTriggerLabels(gff, data, flag);
}

int32_t CCTriggerAudioMusicVolume::LoadFromSaveGff(const GFF4Struct& data)
{
    const int32_t loaded = CCTrigger::LoadFromSaveGff(data);
    // Whether the player stands inside is learnt again from the next enter.
    m_entered = false;
    if (loaded == 0)
        return loaded;
    // The current values serve as fallbacks, so a field missing from the save keeps what the
    // template gave.
    m_enterState = data.GetInt32Field(EnterStateField, m_enterState);
    m_exitState = data.GetInt32Field(ExitStateField, m_exitState);
    m_enterStateDelay = data.GetFloatField(EnterStateDelayField, m_enterStateDelay);
    m_exitStateDelay = data.GetFloatField(ExitStateDelayField, m_exitStateDelay);
    return loaded;
}

void CCTriggerAudioMusicVolume::SaveToGff(GFF4Struct& data)
{
    if (data.IsEmpty())
        return;
    CCTrigger::SaveToGff(data);
    data.SetInt32Field(EnterStateField, m_enterState);
    data.SetInt32Field(ExitStateField, m_exitState);
    data.SetFloatField(EnterStateDelayField, m_enterStateDelay);
    data.SetFloatField(ExitStateDelayField, m_exitStateDelay);
}

void CCTriggerAudioMusicVolume::OnEnter(bool player)
{
    if (!player)
        return;
    Ydrin::GetAudio().SetMusicState(m_enterState, m_enterStateDelay);
    m_entered = true;
}

void CCTriggerAudioMusicVolume::OnExit(bool player)
{
    // In that mode the exit is dropped whole: the music state is not changed and m_entered keeps
    // its value.
    if (!player || WorldObjectServices::Get().GetGameMode() == TriggerLoadingGameMode)
        return;
    Ydrin::GetAudio().SetMusicState(m_exitState, m_exitStateDelay);
    m_entered = false;
}

void CCTriggerAudioMusicVolume::SetEnterState(int32_t state)
{
    m_enterState = state;
    // With the player inside, the new state goes to the audio at once, with the enter delay, by
    // running the enter again. Otherwise it waits for the next enter.
    if (m_entered)
        OnEnter(true);
}
