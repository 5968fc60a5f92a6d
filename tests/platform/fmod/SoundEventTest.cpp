// The headless sound kit's events: simulated time (one-shots end, loops wrap, fading and
// immediate stops), fetch modes, the entry callback, parameters at their seek speed, audibility
// and channels, categories, and handles that go stale with what they belonged to.

#include "tests/platform/fmod/SoundKitFixture.h"

#include <cmath>

namespace SoundKitTestLocal
{
using Fixtures::SoundEvent;

// Most tests here load this project, and some edit it through project.events by index, so the
// order of the AddEvent calls matters: 0 is fx/once, 1 is fx/loop. Each event is filled in before
// the next AddEvent, so no reference is used after the list has grown.
SoundProject TimedProject()
{
    SoundProject project;
    project.name = "timed";
    // Nested categories let a test pause the parent and watch an event filed under the child.
    // fx/once is left out of both, so its audibility is not scaled by these volumes.
    project.categories = {{"sfx", 0.5f}, {"sfx/steps", 0.5f}};
    SoundEvent& once = project.AddEvent("fx/once");
    once.entries = {{1000, false, {250, 500}}};
    // 300 ms gives the stop test a round midpoint: after 150 ms the event should be at half
    // audibility.
    once.Property(FMOD::kPropFadeOut, 300);
    SoundEvent& loop = project.AddEvent("fx/loop");
    loop.entries = {{400, true, {}}};
    loop.category = "sfx/steps";
    SoundEvent& choice = project.AddEvent("voice/choice");
    // Three different lengths, so that the length of the sound playing tells which entry was
    // chosen.
    choice.entries = {{100, false, {}}, {200, false, {}}, {300, false, {}}};
    // The range is 0 to 10 and the seek speed is 2 units per second.
    choice.parameters = {{"intensity", 0.0f, 10.0f, 2.0f, 0.0f, 0.0f}};
    SoundEvent& sampled = project.AddEvent("fx/sampled");
    sampled.bank = "fx_bank";
    return project;
}

TEST_F(SoundKit, TimeMovesOnlyInUpdatesAndEndsOneShotsWrapsLoopsAndFadesOnStop)
{
    Start();
    Load(TimedProject());
    FMOD::Event* once = Fetch("timed/fx/once");
    FMOD::Event* loop = Fetch("timed/fx/loop");
    ASSERT_EQ(once->start(), FMOD::kOk);
    ASSERT_EQ(loop->start(), FMOD::kOk);
    EXPECT_EQ(State(once), FMOD::kStateReady | FMOD::kStatePlaying | FMOD::kStateChannelsActive);

    // An update without a delta (the extra one of a length query) moves nothing.
    ASSERT_EQ(system->update(), FMOD::kOk);
    EXPECT_EQ(Position(once), 0u);
    // One millisecond short of the 1000 ms one-shot, to pin the exact moment it ends.
    ASSERT_EQ(Control::Advance(999), FMOD::kOk);
    EXPECT_EQ(Position(once), 999u);
    EXPECT_TRUE(Playing(once));
    // The 400 ms loop has wrapped twice: 999 - 2 * 400 = 199.
    EXPECT_EQ(Position(loop), 199u);
    // A second start of a playing event keeps it where it is.
    ASSERT_EQ(once->start(), FMOD::kOk);
    EXPECT_EQ(Position(once), 999u);
    // Supplies the last millisecond by hand through the event system: 999 + 1 reaches the length
    // and ends the one-shot, while the loop moves from 199 to 200.
    ASSERT_EQ(eventSystem->setUpdateDelta(0.001f), FMOD::kOk);
    ASSERT_EQ(eventSystem->update(), FMOD::kOk);
    EXPECT_EQ(State(once), FMOD::kStateReady);
    EXPECT_EQ(Position(loop), 200u);

    // A fading stop plays on for the fade-out time; an immediate one ends at once.
    ASSERT_EQ(once->start(), FMOD::kOk);
    ASSERT_EQ(once->stop(false), FMOD::kOk);
    ASSERT_EQ(Control::Advance(150), FMOD::kOk);
    EXPECT_TRUE(Playing(once));
    FMOD::EventInfo info;
    ASSERT_EQ(once->getInfo(nullptr, nullptr, &info), FMOD::kOk);
    // 150 of the 300 ms fade have passed, so 1 - 150 / 300 = 0.5 remains.
    EXPECT_FLOAT_EQ(info.audibility, 0.5f);
    // The second 150 ms completes the fade. The event has played 300 of its 1000 ms, so it is the
    // fade and not the entry's length that ends it.
    ASSERT_EQ(Control::Advance(150), FMOD::kOk);
    EXPECT_FALSE(Playing(once));
    ASSERT_EQ(loop->stop(true), FMOD::kOk);
    EXPECT_FALSE(Playing(loop));

    // Paused events, and events under a paused category or master group, hold their position.
    ASSERT_EQ(loop->start(), FMOD::kOk);
    ASSERT_EQ(loop->setPaused(true), FMOD::kOk);
    ASSERT_EQ(Control::Advance(100), FMOD::kOk);
    EXPECT_EQ(Position(loop), 0u);
    ASSERT_EQ(loop->setPaused(false), FMOD::kOk);
    // The loop is filed under sfx/steps, so pausing sfx shows that a pause reaches events through
    // the parent category.
    FMOD::EventCategory* sfx = nullptr;
    ASSERT_EQ(eventSystem->getCategory("sfx", &sfx), FMOD::kOk);
    ASSERT_EQ(sfx->setPaused(true), FMOD::kOk);
    ASSERT_EQ(Control::Advance(100), FMOD::kOk);
    EXPECT_EQ(Position(loop), 0u);
    ASSERT_EQ(sfx->setPaused(false), FMOD::kOk);
    // The master channel group comes from the low-level system and is a separate pause switch from
    // the categories.
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(system->getMasterChannelGroup(&master), FMOD::kOk);
    ASSERT_EQ(master->setPaused(true), FMOD::kOk);
    ASSERT_EQ(Control::Advance(100), FMOD::kOk);
    EXPECT_EQ(Position(loop), 0u);
    ASSERT_EQ(master->setPaused(false), FMOD::kOk);
    ASSERT_EQ(Control::Advance(100), FMOD::kOk);
    // Four advances of 100 ms were made since the start, but the three under a pause left no debt:
    // only the last one counts.
    EXPECT_EQ(Position(loop), 100u);

    InstanceRecord record;
    ASSERT_TRUE(Control::Instance(once, record));
    EXPECT_EQ(record.path, "timed/fx/once");
    // The start made while it was already playing is counted too: first start, repeated start,
    // start after the natural end. Running out at 1000 ms is not a stop, so stops holds just the
    // fading one.
    EXPECT_EQ(record.starts, 3);
    EXPECT_EQ(record.stops, 1);
}

TEST_F(SoundKit, NonBlockingFetchesLoadUntilTheNextUpdateAndInfoOnlyAnswersTheAuthoredEvent)
{
    Start();
    // The sampled event names the bank fx_bank, which is looked up as fx_bank.fsb. The file is put
    // in place before the event is fetched, and its 5000 bytes come back below as the bank's
    // sample memory.
    SoundMemoryFiles::Put("fx_bank.fsb", Fixtures::SoundBankBytes(5000));
    Load(TimedProject());
    FMOD::Event* event = Fetch("timed/fx/sampled", FMOD::kModeNonBlocking);
    // Loading stands alone here: the ready bit is not set until the load is done.
    EXPECT_EQ(State(event), FMOD::kStateLoading);
    // Started while loading, it begins when the load finishes.
    ASSERT_EQ(event->start(), FMOD::kOk);
    EXPECT_FALSE(Playing(event));
    ASSERT_EQ(Control::Advance(40), FMOD::kOk);
    EXPECT_EQ(State(event), FMOD::kStateReady | FMOD::kStatePlaying | FMOD::kStateChannelsActive);
    // The update that finishes the load also begins the event, but its 40 ms are not credited to
    // playback.
    EXPECT_EQ(Position(event), 0u);

    FMOD::EventSystemInfo info;
    FMOD::WaveBankInfo banks[1];
    // The caller states how many array elements it supplies, and waveBankCount reports back how
    // many banks there are.
    info.maxWaveBanks = 1;
    info.waveBanks = banks;
    ASSERT_EQ(eventSystem->getInfo(&info), FMOD::kOk);
    EXPECT_EQ(info.waveBankCount, 1);
    EXPECT_STREQ(banks[0].name, "fx_bank");
    EXPECT_EQ(banks[0].sampleMemory, 5000u);

    // The information-only event is the authored one: the same handle each time, and what is set
    // on it is what later instances start from.
    FMOD::Event* authored = Fetch("timed/fx/once", FMOD::kModeInfoOnly);
    EXPECT_EQ(Fetch("timed/fx/once", FMOD::kModeInfoOnly), authored);
    EXPECT_EQ(authored->start(), FMOD::kErrInfoOnly);
    const int32_t fadeOut = 34;
    ASSERT_EQ(authored->setPropertyByIndex(FMOD::kPropFadeOut, &fadeOut), FMOD::kOk);
    int32_t read = 0;
    // An ordinary instance fetched afterwards reads 34 in place of the 300 the project was built
    // with, so the change reached the authored data.
    ASSERT_EQ(Fetch("timed/fx/once")->getPropertyByIndex(FMOD::kPropFadeOut, &read), FMOD::kOk);
    EXPECT_EQ(read, 34);
    const char* name = nullptr;
    ASSERT_EQ(authored->getPropertyByIndex(FMOD::kPropName, &name), FMOD::kOk);
    EXPECT_STREQ(name, "once");
    // The name can be read through the property interface but not written.
    EXPECT_EQ(authored->setPropertyByIndex(FMOD::kPropName, &name), FMOD::kErrInvalidParam);
}

namespace
{
// Answers the entry selection with the integer userData points to. Every other callback type
// returns kOk with the answer left untouched.
FMOD::Result ChooseEntry(FMOD::Event*, int32_t type, void*, void* answer, void* userData)
{
    if (type == FMOD::kCallbackSoundDefSelectIndex)
        *static_cast<int32_t*>(answer) = *static_cast<int32_t*>(userData);
    return FMOD::kOk;
}
}

TEST_F(SoundKit, TheEntryCallbackChoosesTheEntryAndAnOutOfRangeAnswerPlaysEntryZero)
{
    Start();
    Load(TimedProject());
    FMOD::Event* event = Fetch("timed/voice/choice");
    struct Case
    {
        int32_t answer;
        int32_t entry;
        bool refused;
        uint32_t length;
    };
    // The event has entries 0 to 2, so 3 is the first index past the end and -1 lies below the
    // start. Both fall back to entry 0, 100 ms long, and are marked as refused, while 2 and 1 play
    // their own 300 and 200 ms.
    for (const Case& c : {Case{2, 2, false, 300}, Case{3, 0, true, 100}, Case{-1, 0, true, 100}, Case{1, 1, false, 200}})
    {
        int32_t answer = c.answer;
        // Registered again on each pass because the user data points to that pass's local answer.
        ASSERT_EQ(event->setCallback(ChooseEntry, &answer), FMOD::kOk);
        ASSERT_EQ(event->start(), FMOD::kOk);
        InstanceRecord record;
        ASSERT_TRUE(Control::Instance(event, record));
        EXPECT_EQ(record.entry, c.entry) << c.answer;
        EXPECT_EQ(record.entryRefused, c.refused) << c.answer;
        FMOD::ChannelGroup* group = nullptr;
        FMOD::Channel* channel = nullptr;
        FMOD::Sound* sound = nullptr;
        uint32_t length = 0;
        // Walks from event to channel group to channel to sound, so the entry is confirmed by what
        // is really playing and not just by the record.
        ASSERT_EQ(event->getChannelGroup(&group), FMOD::kOk);
        ASSERT_EQ(group->getChannel(0, &channel), FMOD::kOk);
        ASSERT_EQ(channel->getCurrentSound(&sound), FMOD::kOk);
        ASSERT_EQ(sound->getLength(&length, FMOD::kTimeUnitMs), FMOD::kOk);
        EXPECT_EQ(length, c.length) << c.answer;
        // The stop is also needed for the next pass: starting an event that still plays leaves it
        // as it is, and no new entry would be chosen.
        ASSERT_EQ(event->stop(true), FMOD::kOk);
        // The channel went with the stop.
        EXPECT_EQ(channel->getCurrentSound(&sound), FMOD::kErrInvalidHandle);
    }
}

TEST_F(SoundKit, ParametersMoveTowardTheirValueAtTheirSeekSpeedPerSimulatedSecond)
{
    Start();
    Load(TimedProject());
    // The event is not started in this test, so the parameter is seen to move on a merely fetched
    // event.
    FMOD::Event* event = Fetch("timed/voice/choice");
    FMOD::EventParameter* intensity = nullptr;
    ASSERT_EQ(event->getParameter("intensity", &intensity), FMOD::kOk);
    ASSERT_EQ(intensity->setValue(5.0f), FMOD::kOk);
    float value = -1.0f;
    ASSERT_EQ(intensity->getValue(&value), FMOD::kOk);
    // setValue sets a target; with a non-zero seek speed the current value does not move until
    // time does.
    EXPECT_FLOAT_EQ(value, 0.0f);
    ASSERT_EQ(Control::Advance(1000), FMOD::kOk);
    ASSERT_EQ(intensity->getValue(&value), FMOD::kOk);
    EXPECT_FLOAT_EQ(value, 2.0f);
    ASSERT_EQ(Control::Advance(2000), FMOD::kOk);
    ASSERT_EQ(intensity->getValue(&value), FMOD::kOk);
    // Two more seconds at 2 per second would reach 2 + 4 = 6, but the movement ends at the target
    // of 5.
    EXPECT_FLOAT_EQ(value, 5.0f);
    // Seek speed 0 sets at once; values stay in range.
    ASSERT_EQ(intensity->setSeekSpeed(0.0f), FMOD::kOk);
    ASSERT_EQ(intensity->setValue(50.0f), FMOD::kOk);
    ASSERT_EQ(intensity->getValue(&value), FMOD::kOk);
    // 50 is clamped to the parameter's maximum of 10 and the call still succeeds.
    EXPECT_FLOAT_EQ(value, 10.0f);
    EXPECT_EQ(event->getParameter("missing", &intensity), FMOD::kErrNotFound);
}

TEST_F(SoundKit, AudibilityFollowsVolumeCategoriesDistanceAndOcclusionAndSilenceHasNoChannels)
{
    Start();
    SoundProject project;
    project.name = "space";
    project.categories = {{"world", 0.5f}};
    for (const char* path : {"pos/custom", "pos/linear", "pos/inverse"})
    {
        SoundEvent& event = project.AddEvent(path);
        event.category = "world";
        event.entries = {{1000, true, {}}};
        event.Property(FMOD::kPropMode, FMOD::kMode3D).Property(FMOD::kPropMinDistance, 2).Property(FMOD::kPropMaxDistance, 12);
    }
    // Indexes follow the path list above. The third event, pos/inverse, gets no rolloff property
    // and so shows the default curve.
    project.events[0].Property(FMOD::kPropRolloff, FMOD::kRolloffCustom);
    project.events[1].Property(FMOD::kPropRolloff, FMOD::kRolloffLinear);
    Load(project);
    // The listener stands off the origin, so gains computed from the event's bare position instead
    // of its distance to the listener would come out wrong.
    const FMOD::Vector listener{1.0f, 0.0f, 0.0f};
    ASSERT_EQ(eventSystem->set3DListenerAttributes(0, &listener, nullptr, nullptr, nullptr), FMOD::kOk);
    struct Case
    {
        const char* path;
        float distance;
        float gain;
    };
    // With minimum 2 and maximum 12, linear at 7 gives (12 - 7) / (12 - 2) = 0.5, and at 1 full
    // gain. Inverse at 4 gives 2 / 4 = 0.5, and at 40 it is held at the maximum, 2 / 12. The
    // custom values fit 1 - distance / 12, which ignores the minimum: 3 gives 0.75, where linear
    // would give 0.9.
    for (const Case& c : {Case{"space/pos/custom", 3, 0.75f}, Case{"space/pos/custom", 12, 0}, Case{"space/pos/linear", 1, 1},
                          Case{"space/pos/linear", 7, 0.5f}, Case{"space/pos/inverse", 4, 0.5f},
                          Case{"space/pos/inverse", 40, 2.0f / 12.0f}})
    {
        FMOD::Event* event = Fetch(c.path);
        const FMOD::Vector at{1.0f + c.distance, 0.0f, 0.0f};
        ASSERT_EQ(event->set3DAttributes(&at, nullptr, nullptr), FMOD::kOk);
        ASSERT_EQ(event->start(), FMOD::kOk);
        FMOD::EventInfo info;
        ASSERT_EQ(event->getInfo(nullptr, nullptr, &info), FMOD::kOk);
        // The factor 0.5 is the volume of the world category. No update has run since the start,
        // so audibility is worked out on request.
        EXPECT_NEAR(info.audibility, 0.5f * c.gain, 1e-6) << c.path << " at " << c.distance;
        // Volume 0 flag: a silent event plays without channels.
        EXPECT_EQ(info.channelsPlaying, c.gain > 0 ? 1 : 0) << c.path << " at " << c.distance;
        ASSERT_EQ(event->stop(true), FMOD::kOk);
    }

    FMOD::Event* event = Fetch("space/pos/linear");
    ASSERT_EQ(event->start(), FMOD::kOk);
    ASSERT_EQ(event->set3DOcclusion(0.25f, 0.5f), FMOD::kOk);
    ASSERT_EQ(event->setVolume(0.5f), FMOD::kOk);
    InstanceRecord record;
    ASSERT_TRUE(Control::Instance(event, record));
    // Category 0.5, event volume 0.5 and 1 - 0.25 for the first occlusion value make 0.1875. The
    // second occlusion value does not enter the result.
    EXPECT_FLOAT_EQ(record.audibility, 0.5f * 0.5f * 0.75f);
    EXPECT_EQ(event->set3DOcclusion(1.5f, 0.0f), FMOD::kErrInvalidParam);
    // Channels follow audibility at the next update.
    ASSERT_EQ(event->setVolume(0.0f), FMOD::kOk);
    EXPECT_TRUE(State(event) & FMOD::kStateChannelsActive);
    ASSERT_EQ(Control::Advance(10), FMOD::kOk);
    // Losing its channels does not stop the event: it stays playing and silent.
    EXPECT_EQ(State(event), FMOD::kStateReady | FMOD::kStatePlaying);
    // Error and starving bits come only from the test hooks.
    ASSERT_TRUE(Control::SetEventStarving(event, true));
    ASSERT_TRUE(Control::SetEventError(event, true));
    EXPECT_EQ(State(event), FMOD::kStateReady | FMOD::kStatePlaying | FMOD::kStateStarving | FMOD::kStateError);
}

TEST_F(SoundKit, WithoutTheVolumeZeroFlagSilentEventsKeepTheirChannels)
{
    // Passing flags here replaces the fixture's default set, which leaves the volume zero flag
    // out.
    Start(FMOD::kInitSoftwareOcclusion);
    SoundProject project = TimedProject();
    // Index 0 is fx/once. The volume is authored before loading, so the event is silent from its
    // first start.
    project.events[0].Property(FMOD::kPropVolume, 0);
    Load(project);
    FMOD::Event* event = Fetch("timed/fx/once");
    ASSERT_EQ(event->start(), FMOD::kOk);
    EXPECT_TRUE(State(event) & FMOD::kStateChannelsActive);
}

TEST_F(SoundKit, HandlesGoStaleWithTheirProjectTheirEventDataAndTheSystem)
{
    Start();
    SoundMemoryFiles::Put("fx_bank.fsb", Fixtures::SoundBankBytes(100));
    FMOD::EventProject* project = Load(TimedProject());
    FMOD::EventGroup* fx = nullptr;
    ASSERT_EQ(project->getGroup("fx", false, &fx), FMOD::kOk);
    FMOD::Event* sampled = Fetch("timed/fx/sampled");
    FMOD::Event* other = Fetch("timed/voice/choice");
    ASSERT_EQ(sampled->start(), FMOD::kOk);

    // Freeing a group's event data takes its instances and their banks.
    ASSERT_EQ(fx->freeEventData(nullptr, true), FMOD::kOk);
    EXPECT_EQ(sampled->getState(nullptr), FMOD::kErrInvalidHandle);
    EXPECT_EQ(sampled->start(), FMOD::kErrInvalidHandle);
    InstanceRecord kept;
    // voice/choice lies outside the fx group and survives the call.
    EXPECT_TRUE(Control::Instance(other, kept));
    uint32_t memory = 0;
    ASSERT_EQ(project->getMemoryUsed(&memory), FMOD::kOk);
    // What remains is the size of the project's own text; the bank's 100 bytes are no longer
    // counted.
    EXPECT_EQ(memory, TimedProject().Text().size());
    // An event from another group is refused, even though its handle is valid.
    EXPECT_EQ(fx->freeEventData(other, true), FMOD::kErrInvalidParam);

    // Freeing the data does not remove the event from the project: it can be fetched and started
    // again, under a new handle.
    FMOD::Event* again = Fetch("timed/fx/sampled");
    ASSERT_EQ(again->start(), FMOD::kOk);
    FMOD::ChannelGroup* group = nullptr;
    FMOD::Channel* channel = nullptr;
    FMOD::Sound* sound = nullptr;
    FMOD::EventParameter* parameter = nullptr;
    FMOD::EventCategory* category = nullptr;
    FMOD::Event* authored = Fetch("timed/fx/once", FMOD::kModeInfoOnly);
    // From here on, one handle of each remaining kind is gathered while the project is alive, so
    // that a single release can be checked against all of them.
    ASSERT_EQ(again->getChannelGroup(&group), FMOD::kOk);
    ASSERT_EQ(group->getChannel(0, &channel), FMOD::kOk);
    ASSERT_EQ(channel->getCurrentSound(&sound), FMOD::kOk);
    ASSERT_EQ(other->getParameterByIndex(0, &parameter), FMOD::kOk);
    ASSERT_EQ(eventSystem->getCategory("sfx/steps", &category), FMOD::kOk);
    ASSERT_EQ(project->release(), FMOD::kOk);
    uint32_t state = 0;
    float value = 0.0f;
    int32_t count = 0;
    uint32_t position = 0;
    uint32_t length = 0;
    EXPECT_EQ(again->getState(&state), FMOD::kErrInvalidHandle);
    EXPECT_EQ(authored->getState(&state), FMOD::kErrInvalidHandle);
    EXPECT_EQ(group->getNumChannels(&count), FMOD::kErrInvalidHandle);
    EXPECT_EQ(channel->getPosition(&position, FMOD::kTimeUnitMs), FMOD::kErrInvalidHandle);
    EXPECT_EQ(sound->getLength(&length, FMOD::kTimeUnitMs), FMOD::kErrInvalidHandle);
    EXPECT_EQ(parameter->getValue(&value), FMOD::kErrInvalidHandle);
    EXPECT_EQ(category->getVolume(&value), FMOD::kErrInvalidHandle);
    EXPECT_EQ(fx->getNumEvents(&count), FMOD::kErrInvalidHandle);
    EXPECT_EQ(project->release(), FMOD::kErrInvalidHandle);
    // A project loaded again reuses the slots, not the handles.
    FMOD::EventProject* reloaded = Load(TimedProject());
    EXPECT_NE(reloaded, project);
    // Checked again with the same project loaded, since a handle that merely named a slot would
    // now seem valid.
    EXPECT_EQ(fx->getNumEvents(&count), FMOD::kErrInvalidHandle);

    FMOD::DSP* dsp = nullptr;
    FMOD::ChannelGroup* made = nullptr;
    ASSERT_EQ(system->createDSPByType(FMOD::kDspSfxReverb, &dsp), FMOD::kOk);
    ASSERT_EQ(system->createChannelGroup("node", &made), FMOD::kOk);
    ASSERT_EQ(made->addDSP(dsp), FMOD::kOk);
    // Keeps the old handle for the checks below, since the fixture's member is cleared once the
    // system is gone.
    FMOD::EventSystem* released = eventSystem;
    ASSERT_EQ(eventSystem->release(), FMOD::kOk);
    eventSystem = nullptr;
    bool bypass = false;
    // The DSP and the channel group were not released one by one; they go with the event system,
    // as does the low-level system handle.
    EXPECT_EQ(dsp->getBypass(&bypass), FMOD::kErrInvalidHandle);
    EXPECT_EQ(made->setPaused(true), FMOD::kErrInvalidHandle);
    EXPECT_EQ(system->update(), FMOD::kErrInvalidHandle);
    EXPECT_EQ(released->update(), FMOD::kErrInvalidHandle);
    EXPECT_EQ(reloaded->release(), FMOD::kErrInvalidHandle);
    EXPECT_EQ(Control::LiveAllocations(), 0);
    // A new system does not wake the old handles.
    FMOD::EventSystem* next = nullptr;
    ASSERT_EQ(FMOD_EventSystem_Create(&next), FMOD::kOk);
    EXPECT_EQ(released->update(), FMOD::kErrInvalidHandle);
    // This system was created outside the fixture's member, so the test releases it itself.
    EXPECT_EQ(next->release(), FMOD::kOk);
}

TEST_F(SoundKit, CategoriesFormOneTreeUnderTheMasterAcrossProjects)
{
    Start();
    SoundProject categories;
    categories.name = "audio_categories";
    categories.categories = {{"music", 0.8f}, {"music/combat", 1.0f}, {"sfx", 1.0f}};
    Load(categories);
    SoundProject game = TimedProject();
    // Without categories of its own, the game project depends on those loaded from the other
    // project, which is what ties the two together.
    game.categories.clear();
    game.events[0].category = "music/combat";
    game.events[1].category = "no/such";
    Load(game);
    int32_t count = 0;
    FMOD::EventCategory* master = nullptr;
    ASSERT_EQ(eventSystem->getNumCategories(&count), FMOD::kOk);
    // The master is the single top-level category; music and sfx are its children, and combat is
    // counted under music.
    ASSERT_EQ(count, 1);
    ASSERT_EQ(eventSystem->getCategoryByIndex(0, &master), FMOD::kOk);
    ASSERT_EQ(master->getNumCategories(&count), FMOD::kOk);
    EXPECT_EQ(count, 2);
    FMOD::EventCategory* combat = nullptr;
    // A bare name finds a nested category, and the full path from the master leads to the same
    // handle.
    ASSERT_EQ(eventSystem->getCategory("combat", &combat), FMOD::kOk);
    FMOD::EventCategory* viaPath = nullptr;
    ASSERT_EQ(eventSystem->getCategory("master/music/combat", &viaPath), FMOD::kOk);
    EXPECT_EQ(viaPath, combat);
    FMOD::EventCategory* of = nullptr;
    ASSERT_EQ(Fetch("timed/fx/once")->getCategory(&of), FMOD::kOk);
    EXPECT_EQ(of, combat);
    ASSERT_EQ(Fetch("timed/fx/loop")->getCategory(&of), FMOD::kOk);
    // The unknown category no/such does not fail the load or the fetch; the event lands under the
    // master.
    EXPECT_EQ(of, master);
    const char* name = nullptr;
    int32_t index = -1;
    ASSERT_EQ(combat->getInfo(&index, &name), FMOD::kOk);
    EXPECT_STREQ(name, "combat");
    // The index counts among siblings, and combat is the only child of music.
    EXPECT_EQ(index, 0);
    // A category volume above the range is refused, unlike a parameter value, which is clamped.
    EXPECT_EQ(combat->setVolume(1.5f), FMOD::kErrInvalidParam);
    ASSERT_EQ(combat->setPaused(true), FMOD::kOk);
    const std::vector<CategoryRecord> records = Control::Categories();
    // The master plus the three authored categories. The order master, music, music/combat, sfx
    // puts combat at index 2.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[2].path, "master/music/combat");
    EXPECT_TRUE(records[2].paused);

    // The categories' project goes: events filed under its categories fall back to the master.
    FMOD::EventProject* project = nullptr;
    ASSERT_EQ(eventSystem->getProject("audio_categories", &project), FMOD::kOk);
    ASSERT_EQ(project->release(), FMOD::kOk);
    ASSERT_EQ(Fetch("timed/fx/once")->getCategory(&of), FMOD::kOk);
    EXPECT_EQ(of, master);
    // With its project released the category is gone from the tree, so the lookup finds nothing.
    EXPECT_EQ(eventSystem->getCategory("combat", &combat), FMOD::kErrNotFound);
}
}
