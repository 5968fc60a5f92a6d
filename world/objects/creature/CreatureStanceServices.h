#pragma once
// What a creature's animation events, sounds and combat stance need beyond the world: the sound
// permission of the game mode, the system tick that spaces footsteps, the object-link switch, the
// voice-over setting, the party's proximity test, the stats' idle block, the shared table of
// abilities that the impact event tells, and the item's list of ability users. The owners install
// an implementation; the default one below answers as a game with none of them running.
//
// Update thread only.

#include "base/app/services/InstalledService.h"
#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

#include <cstdint>

// A conversation as a creature's voice-over sees it.
class IConversationVoiceOver
{
public:
    virtual ~IConversationVoiceOver() = default;
    // The voice-over file and its facial animation for the line named; false when there is none.
    virtual bool GetVoiceOverPath(const YDBase::YDString& voiceOverName, YDBase::YDString& path,
                                  YDBase::YDString& facialAnimation) = 0;
};

class CreatureStanceServices : public InstalledService<CreatureStanceServices>
{
public:
    virtual ~CreatureStanceServices() = default;

    // Whether the game mode lets the creature be heard: by default only a model in a full detail
    // mode (below 3) makes sounds.
    virtual bool MayPlaySounds(ObjectId /*creature*/, uint8_t /*soundType*/, uint32_t modelMode)
    {
        return modelMode < 3;
    }
    // Milliseconds of the system clock.
    virtual uint32_t GetTickCount();
    // The process-wide switch of object links.
    virtual bool IsObjectLinkEnabled() { return true; }
    // The application's voice-over setting that the facial animation is told about.
    virtual float GetVoiceOverSetting() { return 0.0f; }
    // Whether a member of the player's party is near the point (the value is the squared range).
    virtual bool IsPartyNear(const Math::Vector3f& /*point*/, float /*value*/) { return false; }
    // Whether the creature's stats forbid idle animations now.
    virtual bool DoStatsBlockIdling(ObjectId /*creature*/) { return false; }
    // The shared table of recent abilities hears of an ability's impact.
    virtual void NoteAbilityImpact(int32_t /*abilityId*/) {}
    // Enters the creature among the users of the item's ability: 1 when it is listed (already, or
    // now, under the item's user limit), 0 when the item is gone or full.
    virtual int32_t AddItemAbilityUser(ObjectId item, ObjectId creature);
};
