/*
 * Writes two sound projects to a scratch folder and runs an audio director on them for each test.
 * SetUp empties the kit, writes both files, then initialises the director and acquires "fx" while
 * the scratch folder is the working folder. Tests create instances through Make, move time on with
 * Frame or Frames, and read the resulting category levels from the director's renderer. TearDown
 * shuts the director down first and then expects the kit to hold no live allocation, so an
 * instance or project left open fails the test that left it.
 */
#pragma once
// A started audio director over the headless sound kit with one project ("fx") whose events each
// show one rule of the sound instances and the director's frame, for the instance, emitter and
// frame tests.

#include "FMOD/AudioDirector.h"
#include "FMOD/ContentRenderer_FMOD.h"
#include "FMOD/SoundInstance.h"
#include "tests/FMOD/KitFolder.h"

#include "platform/fmod/StandIn.h"
#include "tests/support/ScratchFolder.h"
#include "tools/fixtures/SoundProjectWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace SoundFrameTest
{
namespace Control = FmodStandIn::Control;
using YDBase::YDString;

inline YDString W(const std::string& text)
{
    YDString wide;
    wide.AssignNarrow(text.c_str());
    return wide;
}

// Each category that an "fx" event names has to be listed here. "ambient" has no event of its own;
// the duck and pause cues refer to it.
inline Fixtures::SoundProject FrameCategories()
{
    Fixtures::SoundProject project;
    project.name = "audio_categories";
    project.categories = {{"sfx", 1.0f},         {"music", 1.0f},       {"voice", 1.0f},
                          {"voice/VOambient", 1.0f}, {"voice/VOconversation", 1.0f}, {"ambient", 1.0f}};
    return project;
}

// A positioned event whose copies the limiter keeps to `maxPlaybacks`.
inline void FrameLimitedEvent(Fixtures::SoundProject& project, const std::string& path, int32_t maxPlaybacks)
{
    Fixtures::SoundEvent& event = project.AddEvent(path);
    event.category = "sfx";
    event.Property(FMOD::kPropMode, FMOD::kMode3D).Property(FMOD::kPropMaxDistance, 10);
    // The written fade-in of 20 differs from the 100 ms the instance test reads back, so that test
    // can tell the replaced value from the file's.
    event.Property(FMOD::kPropMaxPlaybacks, maxPlaybacks).Property(FMOD::kPropFadeIn, 20);
    event.Property(FMOD::kPropRolloff, FMOD::kRolloffLinear);
    event.userProperties = {{"UseMaxPlaybacksFix", "int", "1"}};
    event.entries = {{1000, true, {}}};
}

inline Fixtures::SoundProject FrameProject()
{
    Fixtures::SoundProject project;
    project.name = "fx";
    // A cue travels as the name of an event parameter, so the marker text itself is what the
    // instance has to parse.
    auto duckEvent = [&](const std::string& path, std::vector<std::string> cues, uint32_t lengthMs = 1000) {
        Fixtures::SoundEvent& event = project.AddEvent(path);
        event.category = "sfx";
        for (const std::string& cue : cues)
            event.parameters.push_back({cue});
        event.entries = {{lengthMs, false, {}}};
    };
    // The values after the category are attack, hold and release in milliseconds and the level in
    // decibels: 100, 2000, 500, -12 become 0.1 s, 2 s, 0.5 s and a gain of about 0.251.
    duckEvent("duck/cue", {"#duck: music , 100, 2000, 500, -12"});
    // The optional sixth value is the pitch reached at the end of the attack, here 0.5.
    duckEvent("duck/pitched", {"#duck:music,100,0,500,-6,0.5"});
    // Of these five markers two give an envelope: the ambient one and the voice one.
    duckEvent("duck/odd", {"#duck:music,-5,0,0,-6", "#duck:ambient,10,0,10,6", "#duck:music,10,10",
                           "#duck:music,a,0,0,-6", "lead#duck:voice,0,0,0,-20"});
    duckEvent("cue/combat", {"#music:combat,1"});
    duckEvent("cue/temporary", {"#music: explore ,1,2500", "#pause: ambient ,x", "#pause:ambient"});
    FrameLimitedEvent(project, "limited/step", 2);
    FrameLimitedEvent(project, "limited/free", 0);
    Fixtures::SoundEvent& line = project.AddEvent("vo/VOconversation");
    line.category = "voice/VOconversation";
    // A line's place in this list selects the entry to play: line_b is second, so it plays entry
    // 1. The third name has 17 characters, for the test of overlong leaves.
    line.userProperties = {{"all_lines_list", "text", "line_a;line_b;abcdefghijklmnopq"}};
    line.entries = {{100, false, {}}, {200, false, {}}, {300, false, {}}};
    Fixtures::SoundEvent& ambient = project.AddEvent("VO/chatter");
    ambient.category = "voice/VOambient";
    ambient.entries = {{1000, true, {}}};
    // This event and the cutscene one share a category, so the folder in the path is what makes
    // Init refuse one and take the other.
    project.AddEvent("music/theme").category = "music";
    project.AddEvent("cutscene/theme").category = "music";
    Fixtures::SoundEvent& timed = project.AddEvent("timed/sting");
    timed.category = "sfx";
    timed.parameters = {{"time", 0.0f, 4.0f}};
    timed.entries = {{1000, true, {}}};
    Fixtures::SoundEvent& loop = project.AddEvent("loop/hum");
    loop.category = "sfx";
    loop.Property(FMOD::kPropMode, FMOD::kMode3D).Property(FMOD::kPropMaxDistance, 40);
    loop.Property(FMOD::kPropRolloff, FMOD::kRolloffCustom);
    loop.parameters = {{"cutscene", 0.0f, 1.0f}};
    loop.entries = {{1000, true, {}}};
    Fixtures::SoundEvent& once = project.AddEvent("once/click");
    once.category = "sfx";
    once.entries = {{100, false, {}}};
    return project;
}

// How often the kit started instances of the event.
inline int32_t StartsOf(const std::string& path)
{
    // Sums over all records of the path: two instances started once and one instance started twice
    // both give 2, and an unknown path gives 0.
    int32_t starts = 0;
    for (const FmodStandIn::InstanceRecord& record : Control::Instances())
        if (record.path == path)
            starts += record.starts;
    return starts;
}

class SoundFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Control::ResetAll();
        folder.Write("audio_categories.fev", FrameCategories().Text());
        folder.Write("fx.fev", FrameProject().Text());
        // Stays in scope until SetUp returns, because both calls below name their projects without
        // a folder.
        KitFolderTest::WorkingFolder here(folder.Path());
        ASSERT_TRUE(director.Initialize(false, nullptr));
        ASSERT_TRUE(director.AcquireProject(W("fx"), false));
    }
    void TearDown() override
    {
        // The director is a member and would otherwise be destroyed after TearDown, when the
        // allocation count has already been taken.
        director.Shutdown();
        EXPECT_EQ(Control::LiveAllocations(), 0);
        Control::ResetAll();
    }

    std::unique_ptr<SoundInstance> Make(const std::string& path)
    {
        auto instance = std::make_unique<SoundInstance>(&director);
        // An ASSERT cannot be used in a function that returns a value, so after a failed Init the
        // caller still gets the instance and the test goes on with a recorded failure.
        EXPECT_TRUE(instance->Init(W(path), false, false, false)) << path;
        return instance;
    }
    void Frame(float dt = 1.0f / 60.0f, int32_t mode = 0) { director.Update(mode, dt); }
    void Frames(int32_t count, float dt = 1.0f / 60.0f, int32_t mode = 0)
    {
        for (int32_t i = 0; i < count; ++i)
            Frame(dt, mode);
    }
    YdrinPrivate::CContentRenderer_FMOD& Renderer()
    {
        // The cast is unchecked and the pointer is dereferenced at once, so this needs an
        // initialised director whose renderer is of this type.
        return static_cast<YdrinPrivate::CContentRenderer_FMOD&>(*director.GetRenderer());
    }
    const YdrinPrivate::CategoryLevels& Levels(const std::string& category)
    {
        const YdrinPrivate::CategoryLevels* levels = Renderer().FindCategory(W(category));
        EXPECT_NE(levels, nullptr) << category;
        // An unknown category records a failure and answers with this default, which is static so
        // that the returned reference stays valid.
        static const YdrinPrivate::CategoryLevels none;
        return levels ? *levels : none;
    }
    void Listener(float x, float y, float z) { Renderer().SetListenerPosition(Math::Vector3f(x, y, z)); }

    // Declared before the director, so it is destroyed after it.
    QmTest::ScratchFolder folder;
    AudioDirector director;
};
}
