#pragma once
// CCSoundObject: a sound placed in an area (object type 15). Scripts start and stop it, and the
// area switches all sounds of one tag on or off at once. The sound's events, its volume and its
// position in the audio scene come with the sound object's own loading; this is the part the
// scripts and the area see.

#include "world/objects/CCObject.h"

class CCSoundObject : public CCObject
{
public:
    // `requestedId` -1 asks the registry for a new id.
    explicit CCSoundObject(ObjectId requestedId);

    CCSoundObject* AsSoundObject() override { return this; }
    void UpdateHostility() override {}
    // A sound object runs no commands.
    void AITick() override {}

    virtual void Play() { m_playing = true; }
    virtual void Stop() { m_playing = false; }
    bool IsPlaying() const { return m_playing; }
    // An inactive sound stays silent until it is activated again.
    virtual void SetSoundActive(bool active) { m_soundActive = active; }
    bool IsSoundActive() const { return m_soundActive; }

private:
    bool m_playing = false;
    bool m_soundActive = true;
};
