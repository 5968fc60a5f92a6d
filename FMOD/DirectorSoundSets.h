#pragma once
// The audio director's side of a creature's sound sets. A sound set is an event project of the
// set's name; its lines are dealt out of that project's variant pools. The creature's calls map
// onto the director so:
//
//   Load(set)                            AcquireProject(set, no precache)
//   Release(set)                         ReleaseProject(set, not forced)
//   GetProperty(set, category, name)     GetProjectGroupProperty(set, category, name): an integer,
//                                        or a float cut toward zero; a text property is none
//   GetNextEvent(set, entry)             NextVariant(set, entry): -1 once the pool is drawn empty
//   RegisterEvents(set, entry, events)   RefillVariants(set, entry, events)
//   PlayEvent(creature, line, forced)    the line "<line>_m" of the creature's current set: its
//                                        voice event "<set>/VO/<line>_m", spoken by the model
//                                        with the face of that name (the one LoadSoundSet asks
//                                        for) through the creature's main emitter; `forced`
//                                        stops a face that still runs. A creature without a model
//                                        has the voice played where it stands.
//
// The table reads and Request are the default's.
//
// Update thread only.

#include "world/objects/creature/SoundSetServices.h"

class AudioDirector;

class DirectorSoundSets final : public SoundSetServices
{
public:
    explicit DirectorSoundSets(AudioDirector& director) : m_director(director) {}

    bool Load(const YDBase::YDString& soundSet) override;
    void Release(const YDBase::YDString& soundSet) override;
    bool GetProperty(const YDBase::YDString& soundSet, const YDBase::YDString& category, const YDBase::YDString& name,
                     int32_t& out) override;
    int32_t GetNextEvent(const YDBase::YDString& soundSet, int32_t entry) override;
    void RegisterEvents(const YDBase::YDString& soundSet, int32_t entry, const std::vector<int32_t>& events) override;
    void PlayEvent(CCCreature& creature, int32_t event, bool forced) override;

    // The voice event of a line of the set, and the name its face and face set share.
    static YDBase::YDString LinePath(const YDBase::YDString& soundSet, int32_t event);
    static YDBase::YDString LineFace(int32_t event);

private:
    AudioDirector& m_director;
};
