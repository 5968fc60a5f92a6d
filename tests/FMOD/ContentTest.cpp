// Sound event content over the headless sound kit: fetching in its three modes, starting with
// levels, 3D attributes, reverb routing and the entry callback, the property snapshot, parameters,
// the length search, the ambient-voice test, and the faults of bad input.

#include "FMOD/ContentRenderer_FMOD.h"
#include "FMOD/Content_FMOD.h"
#include "tests/FMOD/KitFolder.h"

#include "platform/fmod/StandIn.h"
#include "tests/support/ScratchFolder.h"
#include "tools/fixtures/SoundProjectWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace ContentTestLocal
{
namespace Control = FmodStandIn::Control;
using YdrinPrivate::CContent;
using YdrinPrivate::CContentRenderer_FMOD;
using YDBase::YDString;

// Widens a literal for the calls that take a YDString, which keeps the paths in the tables below
// readable.
YDString W(const char* text)
{
    YDString wide;
    wide.AssignNarrow(text);
    return wide;
}

// The categories and reverbs that Init loads. "VOambient" is what the ambient-voice test looks
// for, and the two reverb names are handed to nodes as area presets in the reverb test.
Fixtures::SoundProject ContentCategories()
{
    Fixtures::SoundProject project;
    project.name = "audio_categories";
    project.categories = {{"sfx", 1.0f}, {"voice", 1.0f}, {"voice/VOambient", 1.0f}, {"music", 1.0f}};
    project.reverbs.push_back({});
    project.reverbs[0].name = "cave";
    project.reverbs.push_back({});
    project.reverbs[1].name = "hall";
    return project;
}

// Project "fx": each event shows one rule.
Fixtures::SoundProject ContentProject()
{
    Fixtures::SoundProject project;
    project.name = "fx";
    Fixtures::SoundEvent& shot = project.AddEvent("sfx/shot");
    shot.category = "sfx";
    // 10 ms is below the 34 ms that Setup enforces, so this event shows the raise; "sfx/soft" with
    // 50 ms shows a value left alone.
    shot.Property(FMOD::kPropFadeOut, 10).Property(FMOD::kPropPitch, 0.25).Property(FMOD::kPropMode, FMOD::kMode3D);
    // With a custom curve a distance is stored as a fraction of the authored maximum, here 40: a
    // request for 20 becomes 0.5.
    shot.Property(FMOD::kPropRolloff, FMOD::kRolloffCustom).Property(FMOD::kPropMaxDistance, 40);
    // The range comes first, then the seek speed: "speed" runs from 0 to 10 and seeks at 2, which
    // the immediate-set test has to find unchanged afterwards.
    shot.parameters = {{"speed", 0.0f, 10.0f, 2.0f, 0.0f, 1.0f}, {"load", 0.0f, 1.0f, 0.0f, 0.0f, 0.0f}};
    shot.userProperties = {{"UseMaxPlaybacksFix", "int", "1"}};
    Fixtures::SoundEvent& soft = project.AddEvent("sfx/soft");
    soft.category = "sfx";
    soft.Property(FMOD::kPropFadeOut, 50).Property(FMOD::kPropRolloff, FMOD::kRolloffInverse);
    soft.Property(FMOD::kPropMaxDistance, 20);
    // A custom curve with a maximum of 0, the case in which a scale would divide by zero.
    project.AddEvent("sfx/flat").Property(FMOD::kPropRolloff, FMOD::kRolloffCustom).Property(FMOD::kPropMaxDistance, 0);
    // Loops, so it stays playing for as long as a test needs, and has no finite length. No
    // category is given, which the level test uses.
    project.AddEvent("sfx/loop").entries = {{500, true, {}}};
    project.AddEvent("music/theme").category = "music";
    project.AddEvent("audio_cat/tick");
    Fixtures::SoundEvent& line = project.AddEvent("voice/VO/line");
    // This event has both the "/VO/" part in its path and the ambient category. "voice/VO/chat"
    // has the same folder with another category, so the path alone cannot decide.
    line.category = "voice/VOambient";
    // Three entries, so index 2 is the last valid one and differs from the fallback to entry 0.
    line.entries = {{100, false, {}}, {200, false, {}}, {300, false, {}}};
    project.AddEvent("voice/VO/chat").category = "sfx";
    return project;
}

// A started renderer with the "fx" project loaded and one content object, ready for Setup. The
// tests call the content and then read the kit's record of its event, which shows what really
// arrived.
class SoundContent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Control::ResetAll();
        folder.Write("audio_categories.fev", ContentCategories().Text());
        folder.Write("fx.fev", ContentProject().Text());
        renderer = std::make_unique<CContentRenderer_FMOD>();
        // Stays in force to the end of SetUp because both Init and the load below open their files
        // by relative name.
        KitFolderTest::WorkingFolder here(folder.Path());
        ASSERT_TRUE(renderer->Init(AudioInitSettings(), false, nullptr));
        ASSERT_EQ(renderer->GetEventSystem()->load("fx.fev", nullptr, &project), FMOD::kOk);
        content.reset(renderer->CreateContent());
    }
    void TearDown() override
    {
        // Content before renderer is the usual order. The last test destroys the renderer first,
        // and the resets here then find it already gone.
        content.reset();
        renderer.reset();
        EXPECT_EQ(Control::LiveAllocations(), 0);
        Control::ResetAll();
    }

    // Reads the content's current event unless a handle is passed. Passing one lets a test inspect
    // an event that the content has already replaced.
    FmodStandIn::InstanceRecord Record(FMOD::Event* event = nullptr) const
    {
        FmodStandIn::InstanceRecord record;
        EXPECT_TRUE(Control::Instance(event ? event : content->GetEvent(), record));
        return record;
    }
    // The false argument reads the authored event that new instances are made from, not this
    // instance. The start value of -1 makes a failed read stand out from a real time.
    int32_t AuthoredFadeOut() const
    {
        int32_t fadeOut = -1;
        EXPECT_EQ(content->GetEvent()->getPropertyByIndex(FMOD::kPropFadeOut, &fadeOut, false), FMOD::kOk);
        return fadeOut;
    }

    QmTest::ScratchFolder folder;
    std::unique_ptr<CContentRenderer_FMOD> renderer;
    // Not owned by the fixture; the kit releases it with the event system, or a test does so
    // explicitly.
    FMOD::EventProject* project = nullptr;
    std::unique_ptr<CContent> content;
};

TEST_F(SoundContent, SetupRaisesAShortFadeOutOnTheAuthoredEventAndReadsPitchAndCategory)
{
    ASSERT_TRUE(content->Setup(W("fx/sfx/shot"), false, false));
    // The raise reaches the authored event after this instance was made. This one keeps 10, and
    // instances fetched later start with 34.
    EXPECT_EQ(AuthoredFadeOut(), 34);
    EXPECT_EQ(Record().properties[FMOD::kPropFadeOut], 10.0) << "the instance keeps what it was made with";
    auto& fmod = static_cast<YdrinPrivate::CContent_FMOD&>(*content);
    EXPECT_FLOAT_EQ(fmod.GetAuthoredPitch(), 0.25f);
    YDString category;
    ASSERT_TRUE(content->GetCategoryName(category));
    EXPECT_EQ(category, u"sfx");
    EXPECT_TRUE(content->Setup(W("fx/sfx/soft"), false, false));
    EXPECT_EQ(AuthoredFadeOut(), 50);

    // An unknown path leaves no path and no event.
    EXPECT_FALSE(content->Setup(W("fx/sfx/none"), false, false));
    EXPECT_TRUE(content->GetPath().IsEmpty());
    EXPECT_EQ(content->GetEvent(), nullptr);
    // A unit above 0x7F cut to a byte would be "fx/sfx/shot": refused, nothing fetched.
    const size_t before = Control::Instances().size();
    YDString aliased = W("fx/sfx/shot");
    // Index 7 is the "s" of "shot", 0x73. 0x0173 has the same low byte, so a plain cut to eight
    // bits would find the real event.
    aliased[7] = char16_t(0x0173);
    EXPECT_FALSE(content->Setup(aliased, false, false));
    EXPECT_EQ(Control::Instances().size(), before);

    // The silent base answers without a kit.
    CContent silent(nullptr);
    EXPECT_FALSE(silent.Setup(W("fx/sfx/shot"), false, false));
    EXPECT_FALSE(silent.Start(false));
    EXPECT_EQ(silent.GetParameterIndex(W("speed")), -1);
    EXPECT_TRUE(silent.ReleaseEvent());
}

TEST_F(SoundContent, AFetchStopsOnlyAnEventItStartedAndANonBlockingOneIsReadyAfterTheNextUpdate)
{
    // The first flag asks for a non-blocking fetch. The handle is valid at once but must not be
    // taken as ready.
    ASSERT_TRUE(content->Setup(W("fx/sfx/loop"), true, false));
    EXPECT_FALSE(content->IsReady());
    EXPECT_TRUE(content->IsValid());
    // A step of zero seconds is enough, as the fetch completes through the update itself and not
    // through elapsed time.
    renderer->Update(0.0f);
    EXPECT_TRUE(content->IsReady());

    // Kept so that the record of the replaced event can still be read after the next Setup.
    FMOD::Event* first = content->GetEvent();
    ASSERT_TRUE(content->Setup(W("fx/sfx/loop"), false, false));
    EXPECT_EQ(Record(first).stops, 0) << "never started, nothing to stop";
    ASSERT_TRUE(content->Start(false));
    FMOD::Event* started = content->GetEvent();
    ASSERT_TRUE(content->Setup(W("fx/sfx/loop"), false, false));
    EXPECT_EQ(Record(started).stops, 1);

    // An information handle is the kit's shared record: a later fetch leaves it alone, and its
    // release frees nothing.
    ASSERT_TRUE(content->IsAmbientVoiceEvent(W("fx/voice/VO/line")));
    EXPECT_FALSE(content->Stop(false)) << "the kit refuses to stop an information handle";
    EXPECT_TRUE(content->Setup(W("fx/voice/VO/line"), false, false));
    EXPECT_TRUE(content->Stop(false));
    ASSERT_TRUE(content->IsAmbientVoiceEvent(W("fx/voice/VO/line")));
    // Answers true although the kit frees nothing, and the content lets go of the handle.
    EXPECT_TRUE(content->ReleaseEvent());
    EXPECT_EQ(content->GetEvent(), nullptr);
}

TEST_F(SoundContent, StartAppliesCategoryLevelsFactorAndOffsetAndASecondApplyChangesNothing)
{
    const float duck = 0.5f, user = 0.8f, duckPitch = 0.1f;
    // Set before the event is fetched: the levels belong to the category and are picked up when
    // the content starts.
    ASSERT_TRUE(renderer->SetCategoryLevels(W("sfx"), &duck, &user, &duckPitch));
    ASSERT_TRUE(content->Setup(W("fx/sfx/shot"), false, false));
    EXPECT_TRUE(content->SetVolumeFactor(0.5f));
    EXPECT_TRUE(content->SetPitchOffset(0.05f));
    // Values that are not finite are refused and the last good one stays. The volume and pitch
    // checked after Start still use 0.5 and 0.05.
    EXPECT_FALSE(content->SetVolumeFactor(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(content->SetPitchOffset(std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(content->Set3DPosition({std::nanf(""), 0.0f, 0.0f}));
    EXPECT_TRUE(content->Set3DPosition({1.0f, 2.0f, 3.0f}));
    EXPECT_TRUE(content->Set3DVelocity({0.0f, 4.0f, 0.0f}));
    ASSERT_TRUE(content->Start(false));
    FmodStandIn::InstanceRecord record = Record();
    // User volume, duck and factor multiply: 0.8 * 0.5 * 0.5 = 0.2. Pitch adds instead: 0.25
    // authored + 0.1 duck + 0.05 offset = 0.4.
    EXPECT_FLOAT_EQ(record.volume, 0.8f * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(record.pitch, 0.25f + 0.1f + 0.05f);
    EXPECT_FLOAT_EQ(record.position.z, 3.0f);
    EXPECT_FLOAT_EQ(record.velocity.y, 4.0f);
    EXPECT_FLOAT_EQ(record.orientation.y, -1.0f) << "the default facing";
    EXPECT_TRUE(record.state & FMOD::kStatePlaying);

    // The kit counts property writes. Applying the same levels again must add none, so that
    // calling this often costs nothing in the kit.
    const int32_t sets = record.propertySets;
    EXPECT_TRUE(content->ApplyLevels());
    EXPECT_EQ(Record().propertySets, sets);
    EXPECT_TRUE(content->SetVolumeFactor(1.0f));
    EXPECT_TRUE(content->ApplyLevels());
    // Only the volume differs now, from 0.2 to 0.4, so exactly one write is expected and the
    // unchanged pitch is not sent again.
    EXPECT_EQ(Record().propertySets, sets + 1);
    EXPECT_FLOAT_EQ(Record().volume, 0.4f);

    // An event whose category is not in the map plays at 1 and its authored pitch.
    ASSERT_TRUE(content->Setup(W("fx/sfx/loop"), false, false));
    ASSERT_TRUE(content->Start(false));
    EXPECT_FLOAT_EQ(Record().volume, 1.0f);
}

TEST_F(SoundContent, OrientationIsNormalisedWhenOfUnitLengthAndFacesDownTheYAxisOtherwise)
{
    ASSERT_TRUE(content->Setup(W("fx/sfx/shot"), false, false));
    struct Case
    {
        Math::Vector3f forward;
        Math::Vector3f stored;
    };
    // Zero, 2 and 0.9 are too far from unit length and give the default facing (0, -1, 0). 1.0005
    // is close enough and is normalised to 1. All of these calls answer true, so the result does
    // not tell a caller that the default was used.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}},
        {{2.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}},
        {{0.0f, 0.0f, 0.9f}, {0.0f, -1.0f, 0.0f}},
        {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {{0.0f, 1.0005f, 0.0f}, {0.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(content->Set3DOrientation(c.forward));
        const FMOD::Vector kit = Record().orientation;
        EXPECT_NEAR(kit.x, c.stored.x, 1e-6f);
        EXPECT_NEAR(kit.y, c.stored.y, 1e-6f);
        EXPECT_NEAR(kit.z, c.stored.z, 1e-6f);
    }
    // A value that is not finite is treated differently from a wrong length: the call answers
    // false and the facing of the last row, +y, is kept.
    EXPECT_FALSE(content->Set3DOrientation({std::numeric_limits<float>::infinity(), 0.0f, 0.0f}));
    EXPECT_NEAR(Record().orientation.y, 1.0f, 1e-6f) << "the last good facing stays";
}

TEST_F(SoundContent, ReverbSendsGoToTheZonesNodeAndAreSilencedForTheNoReverbGroups)
{
    // "cave" goes to the first node and "hall" to the second; the zone names in the table are
    // matched against these.
    renderer->SetAreaReverbs({W("cave"), W("hall")});
    struct Case
    {
        const char* path;
        const char* zone;
        int32_t room;
        uint32_t flags;
    };
    // The low bits 0x07 are common to the routed rows. The first node adds 0x10 and the second
    // 0x20, and an empty or unknown zone falls back to the first. The music event gets 0xF0, all
    // four of those bits, with the room at -10000, which silences it for every instance whatever
    // the zone.
    const Case cases[] = {
        {"fx/sfx/shot", "", 0, 0x17},
        {"fx/sfx/shot", "cave", 0, 0x17},
        {"fx/sfx/shot", "hall", 0, 0x27},
        {"fx/sfx/shot", "nowhere", 0, 0x17},
        {"fx/music/theme", "hall", -10000, 0xF7},
        // The categories' own events keep what the kit gave them.
        {"fx/audio_cat/tick", "hall", 0, 0x0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + " in " + c.zone);
        // Set before Setup, and it survives it, because the route is worked out for the event that
        // Start plays.
        content->SetReverbZoneName(W(c.zone));
        ASSERT_TRUE(content->Setup(W(c.path), false, false));
        ASSERT_TRUE(content->Start(false));
        const FMOD::ChannelReverbProperties sends = Record().reverb;
        EXPECT_EQ(sends.room, c.room);
        EXPECT_EQ(sends.flags, c.flags);
    }
    auto& fmod = static_cast<YdrinPrivate::CContent_FMOD&>(*content);
    // The last row was the "audio_cat" event, so the mark from the music row before it has not
    // stayed on the content.
    EXPECT_FALSE(fmod.HasNoReverbMark());
    ASSERT_TRUE(content->Setup(W("fx/music/theme"), false, false));
    ASSERT_TRUE(content->Start(false));
    EXPECT_TRUE(fmod.HasNoReverbMark());
}

// Takes a snapshot from one event and applies it to a later one, as a caller does that keeps
// settings while its event is gone.
TEST_F(SoundContent, PropertiesRoundTripAChangedFadeStopsThePlayingEventAndNoNameIsKept)
{
    ASSERT_TRUE(content->Setup(W("fx/sfx/shot"), false, false));
    YdrinPrivate::SoundProperties properties;
    ASSERT_TRUE(content->GetProperties(properties, true));
    ASSERT_NE(properties.name, nullptr);
    EXPECT_STREQ(properties.name, "shot");
    EXPECT_EQ(properties.is3D, 1);
    EXPECT_EQ(properties.rolloff, 2);
    // The value of this instance, not the raised 34 of the authored event.
    EXPECT_EQ(properties.fadeOutMs, 10);
    EXPECT_FLOAT_EQ(properties.maxDistance, 40.0f);
    // The name points to text the snapshot does not own. Kept drops it, so the copy can outlive
    // the event without a dangling pointer.
    YdrinPrivate::SoundProperties kept = properties.Kept();
    EXPECT_EQ(kept.name, nullptr);

    // The event goes; a later one takes the kept values, and a custom curve scales the distance.
    ASSERT_TRUE(content->ReleaseEvent());
    ASSERT_TRUE(content->Setup(W("fx/sfx/shot"), false, false));
    ASSERT_TRUE(content->Start(false));
    // Stored as 20 / 40 = 0.5, because the event uses a custom curve.
    kept.maxDistance = 20.0f;
    kept.headRelative = 1;
    // Made after Setup raised the authored fade-out.
    kept.fadeOutMs = 34;
    kept.volume = 0.5f;
    ASSERT_TRUE(content->SetProperties(kept));
    FmodStandIn::InstanceRecord record = Record();
    EXPECT_FLOAT_EQ(float(record.properties[FMOD::kPropMaxDistance]), 0.5f);
    EXPECT_EQ(record.properties[FMOD::kPropPositionMode], double(FMOD::kPositionHeadRelative));
    EXPECT_FLOAT_EQ(record.volume, 0.5f);
    EXPECT_TRUE(record.state & FMOD::kStatePlaying) << "the fades did not change";

    // A fade-in that differs from the instance's stops the event before the new value is written,
    // so the caller has to start it again.
    kept.fadeInMs = 200;
    ASSERT_TRUE(content->SetProperties(kept));
    record = Record();
    EXPECT_FALSE(record.state & FMOD::kStatePlaying);
    EXPECT_EQ(record.properties[FMOD::kPropFadeIn], 200.0);

    // Without an authored maximum distance a custom curve has no scale: the distance is left.
    ASSERT_TRUE(content->Setup(W("fx/sfx/flat"), false, false));
    ASSERT_TRUE(content->SetProperties(kept));
    EXPECT_EQ(Record().properties[FMOD::kPropMaxDistance], 0.0);
}

TEST_F(SoundContent, MaxDistanceScalesOnlyACustomCurveWithAnAuthoredDistance)
{
    struct Case
    {
        const char* path;
        float distance;
        bool set;
        double stored;
    };
    // Row by row: 10 / 40 = 0.25 is stored; an inverse curve refuses and keeps 20; a maximum of 0
    // gives no scale; and NaN is refused before it reaches the kit.
    const Case cases[] = {
        {"fx/sfx/shot", 10.0f, true, 0.25},
        {"fx/sfx/soft", 10.0f, false, 20.0},
        {"fx/sfx/flat", 10.0f, false, 0.0},
        {"fx/sfx/shot", std::numeric_limits<float>::quiet_NaN(), false, 40.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // A fresh instance for each row, so that the last one starts again from the authored 40
        // and not from the 0.25 stored by the first.
        ASSERT_TRUE(content->Setup(W(c.path), false, false));
        EXPECT_EQ(content->SetMaxDistance(c.distance), c.set);
        EXPECT_FLOAT_EQ(float(Record().properties[FMOD::kPropMaxDistance]), float(c.stored));
    }
}

TEST_F(SoundContent, ParametersByIndexAndByNameAndAnImmediateSetRestoresTheSeekSpeed)
{
    ASSERT_TRUE(content->Setup(W("fx/sfx/shot"), false, false));
    YdrinPrivate::SoundParameterInfo info;
    ASSERT_TRUE(content->GetParameterByIndex(0, info));
    EXPECT_STREQ(info.name, "speed");
    EXPECT_FLOAT_EQ(info.maximum, 10.0f);
    EXPECT_FLOAT_EQ(info.seekSpeed, 2.0f);
    // The event has two parameters, so 2 is the first index past the end. Negative indices are
    // refused as well.
    EXPECT_FALSE(content->GetParameterByIndex(2, info));
    EXPECT_FALSE(content->GetParameterByIndex(-1, info));
    EXPECT_FALSE(content->SetParameterByIndex(5, info));
    EXPECT_EQ(content->GetParameterIndex(W("load")), 1);
    EXPECT_EQ(content->GetParameterIndex(W("none")), -1);

    // An immediate set has to get past the seek speed of 2 to reach 6 at once, and must put it
    // back: later sets would otherwise jump too.
    ASSERT_TRUE(content->SetParameter(W("speed"), 6.0f, true));
    FmodStandIn::ParameterRecord speed = Record().parameters.at(0);
    EXPECT_FLOAT_EQ(speed.value, 6.0f);
    EXPECT_FLOAT_EQ(speed.seekSpeed, 2.0f);
    // Without the flag only the target moves to 8. The value stays at 6 until updates carry it
    // there.
    ASSERT_TRUE(content->SetParameter(W("speed"), 8.0f, false));
    speed = Record().parameters.at(0);
    EXPECT_FLOAT_EQ(speed.target, 8.0f);
    EXPECT_FLOAT_EQ(speed.value, 6.0f) << "it moves at its seek speed";
    EXPECT_FALSE(content->SetParameter(W("none"), 1.0f, false));

    // A seek speed that cannot be read sets nothing, and says so.
    Control::FailCall("EventParameter::getSeekSpeed", FMOD::kErrInvalidParam, 1);
    EXPECT_FALSE(content->SetParameter(W("speed"), 1.0f, true));
    EXPECT_FLOAT_EQ(Record().parameters.at(0).target, 8.0f);

    YdrinPrivate::SoundPropertyValue fix;
    ASSERT_TRUE(content->GetUserProperty(W("UseMaxPlaybacksFix"), fix));
    EXPECT_EQ(fix.integer, 1);
    EXPECT_FALSE(content->GetUserProperty(W("all_lines_list"), fix));
}

// GetLength has three sources: the channel of a started event, a silent start when the caller
// allows one, and the event information as the last resort.
TEST_F(SoundContent, LengthIsSearchedInTheChannelTreeWithASilentStartOrTheEventInformation)
{
    ASSERT_TRUE(content->Setup(W("fx/sfx/shot"), false, false));
    uint64_t ms = 7;
    // Not started, no start allowed: the event information's length.
    ASSERT_TRUE(content->GetLength(ms, false));
    EXPECT_EQ(ms, 1000u);

    // The silent start: one system update, then a fresh event in place of the started one.
    FMOD::Event* before = content->GetEvent();
    // Queues two failures as a counter. GetLength uses up one, the explicit update below meets the
    // second, and the one after succeeds. A failed update does not keep the length from being
    // found either.
    Control::FailCall("System::update", FMOD::kErrInvalidParam, 2);
    ASSERT_TRUE(content->GetLength(ms, true));
    EXPECT_EQ(ms, 1000u);
    EXPECT_EQ(renderer->GetSystem()->update(), FMOD::kErrInvalidParam) << "the start ran exactly one update";
    EXPECT_EQ(renderer->GetSystem()->update(), FMOD::kOk);
    // The content swaps in a new event so that the silent start leaves no trace: the old one is
    // stopped and not left paused, and the new one has never been started. Event handles taken
    // before GetLength are out of date afterwards.
    ASSERT_NE(content->GetEvent(), before);
    const FmodStandIn::InstanceRecord old = Record(before);
    EXPECT_EQ(old.starts, 1);
    EXPECT_FALSE(old.state & FMOD::kStatePlaying);
    EXPECT_FALSE(old.paused);
    EXPECT_EQ(Record().starts, 0);

    // A started event's channel answers directly.
    ASSERT_TRUE(content->Start(false));
    ASSERT_TRUE(content->GetLength(ms, true));
    EXPECT_EQ(ms, 1000u);
    // The count stays at 1: a playing event is asked directly and is not restarted for the
    // question.
    EXPECT_EQ(Record().starts, 1);

    // A start the kit refuses falls back to the information; a loop has no end there.
    ASSERT_TRUE(content->Setup(W("fx/sfx/loop"), false, false));
    Control::FailCall("Event::start", FMOD::kErrMaxPlaybacks, 1);
    ASSERT_TRUE(content->GetLength(ms, true));
    // 0 is a successful answer meaning no finite length, so callers must not take it for a
    // failure. The event is kept and is not left paused.
    EXPECT_EQ(ms, 0u);
    EXPECT_NE(content->GetEvent(), nullptr);
    EXPECT_FALSE(Record().paused);
}

TEST_F(SoundContent, TheEntryCallbackPlaysTheStoredEntryAndAFailedStartDropsTheEvent)
{
    ASSERT_TRUE(content->Setup(W("fx/voice/VO/line"), false, true));
    // Has to follow Setup, which clears the stored entry, and come before Start, when the kit asks
    // for it.
    content->SetVoiceEntry(2, W("line_3"));
    ASSERT_TRUE(content->Start(false));
    EXPECT_EQ(Record().entry, 2);
    EXPECT_FALSE(Record().entryRefused);
    int32_t index = 0;
    YDString name;
    content->GetVoiceEntry(index, name);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(name, u"line_3");
    // Setup forgets the entry: the callback's -1 is refused by the kit, which plays entry 0.
    ASSERT_TRUE(content->Setup(W("fx/voice/VO/line"), false, true));
    ASSERT_TRUE(content->Start(false));
    EXPECT_EQ(Record().entry, 0);
    EXPECT_TRUE(Record().entryRefused);
    // Only the entry question is answered.
    int32_t answer = 5;
    // Type 3 is not the question for an entry, so the answer variable must keep its 5. A null
    // event is harmless here because it is not looked at.
    EXPECT_EQ(YdrinPrivate::CContent_FMOD::EntryCallback(nullptr, 3, nullptr, &answer, content.get()), 0);
    EXPECT_EQ(answer, 5);

    // A refused start releases the event, but the content keeps its path. EnsureEvent can
    // therefore fetch it again without another Setup.
    Control::FailCall("Event::start", FMOD::kErrMaxPlaybacks, 1);
    EXPECT_FALSE(content->Start(false));
    EXPECT_EQ(content->GetEvent(), nullptr);
    EXPECT_FALSE(content->IsValid());
    ASSERT_TRUE(content->EnsureEvent());
    EXPECT_NE(content->GetEvent(), nullptr);
    EXPECT_TRUE(content->Start(false));
}

TEST_F(SoundContent, AmbientVoiceNeedsTheMarkerPastTheFirstCharacterAndStopsAPlayingEvent)
{
    // The marker is at the very start of this path and does not count. The next path has it
    // further in but fails on its category.
    EXPECT_FALSE(content->IsAmbientVoiceEvent(W("/VO/line")));
    EXPECT_FALSE(content->IsAmbientVoiceEvent(W("fx/voice/VO/chat")));
    ASSERT_TRUE(content->Setup(W("fx/sfx/loop"), false, false));
    ASSERT_TRUE(content->Start(false));
    FMOD::Event* playing = content->GetEvent();
    // The question fetches the information of another event, so whatever the content was playing
    // is stopped first. Asking it is not free of side effects.
    ASSERT_TRUE(content->IsAmbientVoiceEvent(W("fx/voice/VO/line")));
    EXPECT_EQ(Record(playing).stops, 1);
    renderer->Update(1.0f);
    EXPECT_FALSE(Record(playing).state & FMOD::kStatePlaying);
    // The content now holds the path that was asked about, not that of the loop, so a later fetch
    // by path would get the voice line.
    EXPECT_EQ(content->GetPath(), u"fx/voice/VO/line");
}

TEST_F(SoundContent, ContentThatOutlivesTheRendererOrItsProjectAnswersFalse)
{
    ASSERT_TRUE(content->Setup(W("fx/sfx/loop"), false, false));
    ASSERT_TRUE(content->Start(false));
    // The project goes while the event is held: its handle answers no more.
    ASSERT_EQ(project->release(), FMOD::kOk);
    EXPECT_FALSE(content->IsValid());
    EXPECT_FALSE(content->Start(false));
    EXPECT_FALSE(content->EnsureEvent());
    {
        KitFolderTest::WorkingFolder here(folder.Path());
        ASSERT_EQ(renderer->GetEventSystem()->load("fx.fev", nullptr, &project), FMOD::kOk);
    }
    // After the project is loaded again, the path kept from the first Setup is enough to fetch a
    // new event.
    ASSERT_TRUE(content->EnsureEvent());
    ASSERT_TRUE(content->Start(false));
    // Destroyed while the event is playing. The content loses both event and renderer, and from
    // here on each call has to answer false without reaching the kit.
    renderer.reset();
    EXPECT_EQ(content->GetEvent(), nullptr);
    EXPECT_FALSE(content->IsPlaying(false));
    EXPECT_FALSE(content->Setup(W("fx/sfx/loop"), false, false));
    EXPECT_TRUE(content->Set3DPosition({1.0f, 0.0f, 0.0f}) == false);
}
}
