/*
 * Extends the playback world so that actions with voices, sounds, face sets, weapons and effects
 * can be checked without an engine. The world hands out fake sounds that point back to it:
 * soundLengths decides whether an event exists, and clock whether it still plays. A test fills
 * soundLengths before a sound is initialised and moves clock by hand, then reads the journal for
 * the order of calls and parameters for the values passed on. A separate helper builds the bytes
 * of an events document in memory.
 */
#pragma once
// The world of the cutscene kinds that reach past the actor: voices and sounds are fakes that play
// for as long as the world's clock and lengths say, face sets are there when named, the line's
// text, weapons and frame-buffer effects write to the journal. Animation "wave" of the set
// "cs_body.anb" is the resource "cs_wave.ani"; line 123 has the voice-over "vo/123_m".

#include "base/app/services/ISoundObjects.h"
#include "resources/gff4/GFF4Document.h"
#include "tests/story/CutscenePlaybackWorld.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace CutsceneTestWorld
{
constexpr uint32_t VoicedLine = 123;

// Declared ahead because FakeSound points to it; the sound methods that use the world are defined
// further down, where the struct is complete.
struct ActionWorld;

// A sound that plays from its start for the length the world gives its event.
struct FakeSound final : Ydrin::ISoundInstance
{
    // Not owned; the world has to outlive its sounds.
    ActionWorld* world;
    std::string event;
    // Negative means not started. Zero cannot serve for that, since the clock itself begins at 0
    // and a sound may start there.
    float startedAt = -1.0f;
    explicit FakeSound(ActionWorld* w) : world(w) {}
    void Set3D(bool) override {}
    void SetLevel(float) override {}
    void Stop() override;
    YDBase::YDString GetEventName() const override { return Fixtures::CutsceneDetail::Wide(event); }
    bool Bind(const YDBase::YDString&) override { return false; }
    void SetParameter(const YDBase::YDString&, float) override {}
    bool Start() override;
    YDBase::YDString GetPlayingResource() const override { return {}; }
    bool Init(const YDBase::YDString& name, int32_t, bool, int32_t) override;
    bool IsPlaying() const override;
    // There is one parameter, at index 0, with the range 0.5 to 1.5; index 1 already answers
    // false. Only the two limits are written to the output.
    bool GetParameterAt(int32_t index, Ydrin::SoundEventParameter& out) const override
    {
        if (index != 0)
            return false;
        out.minimum = 0.5f;
        out.maximum = 1.5f;
        return true;
    }
    void SetParameterAt(int32_t index, const Ydrin::SoundEventParameter& parameter) override;
};

// An effect with a float "Strength", "Gain" and "Amount", a vector "Tint" and an engine value
// "Time"; every value it is given goes to the journal.
struct FakeEffect final : YD::Cutscene::EffectNode
{
    // The destructor writes here too, so the vector has to outlive the effect.
    std::vector<std::string>* journal;
    // An entry's position is the handle that FindResource gives out and the setters index with, so
    // the order is part of the results.
    const std::vector<std::pair<std::string, int32_t>> resources = {
        {"Strength", FloatResource}, {"Gain", FloatResource}, {"Amount", FloatResource},
        {"Tint", VectorResource}, {"Time", EngineValueResource}};
    explicit FakeEffect(std::vector<std::string>* j) : journal(j) {}
    ~FakeEffect() override { journal->push_back("effect deleted"); }
    // "Tint", for example, gives 3 and sets kind to VectorResource. An unknown name gives -1,
    // leaves kind alone, and must not be passed to the setters, which do not check the index.
    int32_t FindResource(const YDBase::YDString& name, int32_t& kind) override
    {
        for (size_t i = 0; i < resources.size(); ++i)
            if (resources[i].first == Narrow(name))
            {
                kind = resources[i].second;
                return static_cast<int32_t>(i);
            }
        return -1;
    }
    // std::to_string prints six decimals, so 0.5 on the first resource reads "Strength 0.500000".
    void SetFloat(int32_t resource, float value) override
    {
        journal->push_back(resources[static_cast<size_t>(resource)].first + " " + std::to_string(value));
    }
    void SetVector(int32_t resource, const float (&v)[4]) override
    {
        journal->push_back(resources[static_cast<size_t>(resource)].first + " " + std::to_string(v[0]) + " " +
                           std::to_string(v[1]) + " " + std::to_string(v[2]) + " " + std::to_string(v[3]));
    }
    void HoldEngineValue(int32_t resource) override
    {
        journal->push_back("hold " + resources[static_cast<size_t>(resource)].first);
    }
    // Written in the same form as a float, so only the resource's name tells the two apart in the
    // journal.
    void SetEngineValue(int32_t resource, float value) override { SetFloat(resource, value); }
    void SetInActiveSet(bool in) override { journal->push_back(in ? "effect in set" : "effect out of set"); }
    void SetSwitch(bool on) override { journal->push_back(on ? "effect on" : "effect off"); }
};

struct ActionWorld : PlaybackWorld
{
    // The time the fake sounds measure themselves by, and how long each event plays.
    float clock = 0.0f;
    // Having a key here is what makes Init succeed; the value is in the same unit as clock.
    std::map<std::string, float> soundLengths;
    std::set<std::string> faceSets;
    // Values from all sounds of this world in the order they were set, without the sound or the
    // index.
    std::vector<float> parameters;

    YDBase::YDString FindAnimationResource(const YDBase::YDString& set, const YDBase::YDString& animation) override
    {
        return Narrow(set) == "cs_body.anb" && Narrow(animation) == "wave" ? W(u"cs_wave.ani") : YDBase::YDString();
    }
    bool GetVoiceOverPath(uint32_t id, const YDBase::YDString&, YDBase::YDString& path, YDBase::YDString& name) override
    {
        if (id != VoicedLine)
            return false;
        path = W(u"vo/123_m");
        name = W(u"123_m");
        return true;
    }
    std::unique_ptr<Ydrin::ISoundInstance> CreateSoundInstance() override { return std::make_unique<FakeSound>(this); }
    // The cast relies on the sound having come from CreateSoundInstance. The sound is destroyed on
    // return, and since that does not call Stop, the journal gets "hand over" and no "stop".
    void ReleaseSoundWhenDone(std::unique_ptr<Ydrin::ISoundInstance> sound) override
    {
        journal.push_back("hand over " + static_cast<FakeSound&>(*sound).event);
    }
    // Noted before the lookup, so a failed load leaves an entry as well.
    bool LoadFacialAnimationSet(const YDBase::YDString& name) override
    {
        journal.push_back("load face " + Narrow(name));
        return faceSets.contains(Narrow(name));
    }
    void UnloadFacialAnimationSet(const YDBase::YDString& name) override { journal.push_back("unload face " + Narrow(name)); }
    void ShowLine(const YDBase::YDString&, bool speaking) override
    {
        journal.push_back(std::string("show line ") + (speaking ? "spoken" : "silent"));
    }
    void FinishLine(const YDBase::YDString&) override { journal.push_back("line finished"); }
    void ClearSubtitle(const YDBase::YDString&) override { journal.push_back("subtitle cleared"); }
    // Slot 3 gives appearance 7, slot 4 gives 8, and other slots give -1.
    int32_t GetItemAppearance(ObjectId, int32_t slot) override { return slot == 3 ? 7 : slot == 4 ? 8 : -1; }
    bool AttachWeapon(ObjectId, IAnimatedModel&, int32_t slot, int32_t point) override
    {
        journal.push_back("weapon " + std::to_string(slot) + " at " + std::to_string(point));
        return true;
    }
    std::unique_ptr<YD::Cutscene::EffectNode> LoadFrameBufferEffect(const YDBase::YDString& name) override
    {
        return Narrow(name) == "fx_tint" ? std::make_unique<FakeEffect>(&journal) : nullptr;
    }
};

// Writes an entry only if the sound was started, so a second Stop in a row is silent. A sound that
// ran out by itself still counts as started here and is noted.
inline void FakeSound::Stop()
{
    if (startedAt >= 0.0f)
        world->journal.push_back("stop " + event);
    startedAt = -1.0f;
}

inline bool FakeSound::Start()
{
    world->journal.push_back("start " + event);
    startedAt = world->clock;
    return true;
}

// The event name is kept even when the result is false.
inline bool FakeSound::Init(const YDBase::YDString& name, int32_t, bool, int32_t)
{
    event = Narrow(name);
    return world->soundLengths.contains(event);
}

// The end is exclusive: a sound of length 2 started at clock 1 plays at 2.9 and is over at 3. The
// test of startedAt comes first because at() throws for an event without a length.
inline bool FakeSound::IsPlaying() const
{
    return startedAt >= 0.0f && world->clock < startedAt + world->soundLengths.at(event);
}

inline void FakeSound::SetParameterAt(int32_t, const Ydrin::SoundEventParameter& parameter)
{
    world->parameters.push_back(parameter.value);
}

// An events document: root list 4020 of elements whose fields are (time, id, unused, name) in
// definition order, unless the test gives other field types.
inline std::vector<uint8_t> EventsDocument(const std::vector<std::pair<float, std::string>>& events,
                                    const std::vector<uint32_t>& fieldTypes = {GFF4::Float, GFF4::Int32, GFF4::Int32,
                                                                               GFF4::String})
{
    GFF4Document document;
    document.SetFileType(YDBase::FourCC("EVT "), YDBase::FourCC("V1.0"));
    GFF4StructDefinition event(YDBase::FourCC("EVNT"));
    // Labels follow the position, so the default fields are 10 for the time up to 13 for the name.
    // The list needs at least one type, because the first is read again below.
    for (size_t i = 0; i < fieldTypes.size(); ++i)
        event.AddField(static_cast<uint32_t>(10 + i), fieldTypes[i]);
    const uint32_t eventType = static_cast<uint32_t>(document.AddStructDefinition(event));
    GFF4StructDefinition root(YDBase::FourCC("EVTS"));
    // The element type is the struct's index in the document combined with the flags for a list of
    // structs, which is why the event definition is added first.
    root.AddField(4020, GFF4::ListFlag | GFF4::StructFlag | eventType);
    document.SetRootStructDefinition(root);
    // Comes after both definitions and before the list is reached through the root struct.
    document.ApplySchema();
    GFF4List list = document.GetRootStruct().GetList(4020);
    list.Resize(static_cast<uint32_t>(events.size()));
    for (size_t i = 0; i < events.size(); ++i)
    {
        GFF4Struct element = list.GetStructElement(static_cast<uint32_t>(i));
        // With another type the time is written as text, which suits a string field and lets a
        // test give a time of the wrong type.
        if (fieldTypes[0] == GFF4::Float)
            element.SetFloatField(10, events[i].first);
        else
            element.SetStringField(10, W(u"1.0"));
        // With fewer than four types there is no field 13, and the event names are ignored.
        if (fieldTypes.size() > 3)
            element.SetStringField(13, Fixtures::CutsceneDetail::Wide(events[i].second));
    }
    std::vector<uint8_t> bytes;
    document.Serialize(bytes);
    return bytes;
}

}
