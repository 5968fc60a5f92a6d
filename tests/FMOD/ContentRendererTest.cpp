// The audio renderer over the headless sound kit: start-up with its speaker-mode, format and init
// fallbacks as the kit's record shows them, category levels, reverb nodes and fades, the
// listener, dumps, and shut-down with content objects still alive.

#include "FMOD/ContentBank.h"
#include "FMOD/ContentRenderer_FMOD.h"
#include "FMOD/Content_FMOD.h"
#include "tests/FMOD/KitFolder.h"

#include "platform/fmod/StandIn.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"
#include "tools/fixtures/SoundProjectWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>

namespace ContentRendererTestLocal
{
namespace Control = FmodStandIn::Control;
using YdrinPrivate::CContentRenderer_FMOD;
using YDBase::YDString;

// Copies the narrowed text into a std::string, so the tests compare contents and the result
// outlives the temporary that ToNarrow returns.
std::string Narrow(const YDString& text)
{
    return text.ToNarrow().c_str();
}

using KitFolderTest::WorkingFolder;

// The project that start-up reads as audio_categories.fev. Its sizes are relied on further down:
// two reverbs, two events and five categories, so an addition here changes the counts and the
// indexed results in the level test.
Fixtures::SoundProject CategoriesProject()
{
    Fixtures::SoundProject project;
    project.name = "audio_categories";
    // The tree is three deep below "music" so that a level which passes to "combat" can be seen
    // stopping before "drums". The leaf name "music" occurs twice, and the top-level one has to
    // stay first in the list, because the level test expects the first to keep the name.
    project.categories = {{"music", 0.8f}, {"music/combat", 1.0f}, {"music/combat/drums", 1.0f}, {"sfx", 0.5f},
                          {"sfx/music", 1.0f}};
    project.reverbs.push_back({});
    project.reverbs[0].name = "cave";
    project.reverbs[0].fields[4] = "-1200";  // room
    project.reverbs[0].fields[7] = "2.5";    // decay time
    project.reverbs.push_back({});
    project.reverbs[1].name = "hall";
    project.reverbs[1].fields[4] = "-400";
    project.AddEvent("ui/click");
    project.AddEvent("ui/menu/open");
    return project;
}

// One start of the renderer per test, or several when a test resets it in between. The kit's
// records are global, so both ends of a test clear them, and a test that starts twice clears them
// itself between the two.
class ContentRenderer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Control::ResetAll();
        // Written before a renderer exists, since Init reads the project from this folder during
        // start-up.
        folder.Write("audio_categories.fev", CategoriesProject().Text());
    }
    void TearDown() override
    {
        // The renderer has to go first: what it still holds from the kit would otherwise count as
        // live, and ResetAll would clear the kit beneath a running renderer.
        renderer.reset();
        EXPECT_EQ(Control::LiveAllocations(), 0);
        Control::ResetAll();
    }

    // Builds and starts a renderer that the fixture owns; the reference is good until the next
    // reset. The assignment constructs the new renderer before it deletes the old one, so a test
    // that starts twice calls renderer.reset() first and the two do not overlap.
    CContentRenderer_FMOD& Started(const AudioInitSettings& settings = AudioInitSettings())
    {
        renderer = std::make_unique<CContentRenderer_FMOD>();
        // Covers Init alone, which finds the project by a relative name. A test that loads another
        // project later has to enter the folder again.
        WorkingFolder here(folder.Path());
        EXPECT_TRUE(renderer->Init(settings, false, nullptr));
        return *renderer;
    }

    std::vector<std::string> Audio() const { return log.Lines("Audio"); }

    // Declared ahead of the renderer and so destroyed after it, which keeps the capture in place
    // for lines written while the renderer shuts down.
    QmTest::LogCapture log;
    QmTest::ScratchFolder folder;
    std::unique_ptr<CContentRenderer_FMOD> renderer;
};

// Runs one complete start per row: clear the kit, describe the machine, start with the row's
// settings, compare the record, shut down. A new row needs no code unless it expects a setting
// that is not in the table.
TEST_F(ContentRenderer, SpeakerModeFormatAndDriverFollowTheMachineAndTheSettings)
{
    struct Case
    {
        const char* what;
        int32_t driverMode;
        const char* driverName;
        uint8_t allow71, forceStereo, use48k;
        uint32_t caps;
        // An empty string means that GetSpeakerModeName has to answer false, not that it gives an
        // empty name.
        const char* modeName;
        const char* format; // the setSoftwareFormat call, or "" for none
    };
    // The first two rows differ in allow71 alone: the same 7.1 driver ends as 5.1 with 1 and stays
    // 7.1 with 0. Forced stereo wins over a 5.1 driver. The two rows with use48k set are the ones
    // that expect a format call, and they differ by driver name: format 2 with the last value 2
    // becomes 5 with 1.
    const Case cases[] = {
        {"7.1 driven as 5.1", FMOD::kSpeaker7Point1, "Card", 1, 0, 0, 0, "5.1", ""},
        {"7.1 kept", FMOD::kSpeaker7Point1, "Card", 0, 0, 0, 0, "7.1", ""},
        {"forced stereo", FMOD::kSpeaker5Point1, "Card", 1, 1, 0, 0, "Stereo", ""},
        {"48 kHz cubic", FMOD::kSpeakerQuad, "Card", 1, 0, 1, 0, "Quad", "48000 2 0 0 2"},
        {"SigmaTel always float", FMOD::kSpeakerStereo, "A SigmaTel card", 1, 0, 1, 0, "Stereo", "48000 5 0 0 1"},
        {"hardware emulated", 8, "Card", 1, 0, 0, FMOD::kCapsHardwareEmulated, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // SetUp ran once for the whole table. Without this, formats[0] and buffers[0] below would
        // still be the calls of an earlier row.
        Control::ResetAll();
        FmodStandIn::Machine machine;
        machine.speakerMode = c.driverMode;
        machine.driverName = c.driverName;
        machine.caps = c.caps;
        // Has to come before Started, because Init asks the driver for its mode, name and
        // capabilities while it runs.
        Control::SetMachine(machine);
        AudioInitSettings settings;
        settings.Allow71To51 = c.allow71;
        settings.ForceStereo = c.forceStereo;
        settings.Use48kHzSoftwareFormat = c.use48k;
        CContentRenderer_FMOD& started = Started(settings);
        YDString name;
        const bool named = started.GetSpeakerModeName(name);
        EXPECT_EQ(named, *c.modeName != '\0');
        if (named)
        {
            EXPECT_EQ(Narrow(name), c.modeName);
            const std::vector<std::string> lines = Audio();
            EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("Speaker mode: ") + c.modeName), lines.end());
        }
        const auto formats = Control::SettingCalls("System::setSoftwareFormat");
        // No call is compared as an empty string, so one expectation covers both the rows that set
        // a format and those that must leave the kit's own.
        EXPECT_EQ(formats.empty() ? std::string() : formats[0].arguments, c.format);
        const auto buffers = Control::SettingCalls("System::setDSPBufferSize");
        // The buffer size is changed for emulated hardware alone. In the other rows caps is 0 and
        // a single call would already fail the test.
        EXPECT_EQ(buffers.size(), c.caps ? 1u : 0u);
        if (c.caps)
        {
            EXPECT_EQ(buffers[0].arguments, "1024 10");
            // An unknown speaker mode of the driver is refused by the kit: none stored, "Invalid" logged.
            const std::vector<std::string> lines = Audio();
            EXPECT_NE(std::find(lines.begin(), lines.end(), "Speaker mode: Invalid"), lines.end());
            EXPECT_NE(std::find(lines.begin(), lines.end(), "Sound hardware emulated! There can be some latency issues!"),
                      lines.end());
        }
        // Ends this row's renderer while the kit still has its state; the next pass begins by
        // clearing that state.
        renderer.reset();
    }
}

// Two starts in one test: the first recovers on its third attempt, the second has all three
// refused. Together they show how far Init lowers its demands and what the public calls answer
// when nothing could be started.
TEST_F(ContentRenderer, InitFallsBackTwiceOnTheBufferErrorAndRunsSilentWhenAllFail)
{
    FmodStandIn::Machine machine;
    machine.speakerMode = FMOD::kSpeaker5Point1;
    machine.version = 0x00042300;
    // One result per attempt, used in order: two refusals, then success.
    machine.initResults = {FMOD::kErrOutputCreateBuffer, FMOD::kErrOutputCreateBuffer, FMOD::kOk};
    Control::SetMachine(machine);
    AudioInitSettings settings;
    settings.StreamBufferSize = 8192;
    CContentRenderer_FMOD& started = Started(settings);
    const auto attempts = Control::InitAttempts();
    // Fatal on a mismatch, because the lines below index all three attempts.
    ASSERT_EQ(attempts.size(), 3u);
    // 0x88 is 0x80 plus 0x8. The first retry drops the 0x80 bit and asks for 16-bit PCM with the
    // linear resampler; the second retry keeps the flags at 0x8 and gives up 5.1 for stereo.
    EXPECT_EQ(attempts[0].flags, 0x88u);
    EXPECT_EQ(attempts[0].maxChannels, 384);
    EXPECT_EQ(attempts[0].speakerMode, FMOD::kSpeaker5Point1);
    EXPECT_EQ(attempts[1].flags, 0x8u);
    EXPECT_EQ(attempts[1].format, FMOD::kFormatPcm16);
    EXPECT_EQ(attempts[1].resampler, FMOD::kResamplerLinear);
    EXPECT_EQ(attempts[2].flags, 0x8u);
    EXPECT_EQ(attempts[2].speakerMode, FMOD::kSpeakerStereo);
    YDString name;
    ASSERT_TRUE(started.GetSpeakerModeName(name));
    // The name follows the mode that finally worked, not the 5.1 the driver reported.
    EXPECT_EQ(Narrow(name), "Stereo");
    EXPECT_TRUE(started.IsEventSystemInitialised());
    std::vector<std::string> tree;
    // Groups that belong to events are passed over, which leaves the renderer's own tree. Each is
    // written as name, parent and DSP state, so one comparison checks nesting and bypass together.
    for (const auto& group : Control::ChannelGroups())
        if (group.eventPath.empty())
            tree.push_back(group.name + " < " + group.parent + (group.dsps.empty() ? "" : " [dsp]") +
                           (!group.dsps.empty() && group.dsps[0].bypass ? " bypassed" : ""));
    // The master group has no parent, hence the empty text after its arrow. Both slave groups hang
    // below 1_masterDSP and not below master. The three DSPs start bypassed because no reverb has
    // been chosen yet.
    EXPECT_EQ(tree, (std::vector<std::string>{"master < ", "1_masterDSP < master [dsp] bypassed",
                                              "0_slaveDSP < 1_masterDSP [dsp] bypassed",
                                              "1_slaveDSP < 1_masterDSP [dsp] bypassed"}));
    const std::vector<std::string> lines = Audio();
    // The version check logs and carries on: the kit reports 00042300, and the event system was
    // still found initialised above.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Error! You are using an old version of FMOD 00042300. This program requires 00042401"),
              lines.end());
    EXPECT_EQ(Control::SettingCalls("System::setStreamBufferSize").at(0).arguments, "8192 8");
    const auto advanced = Control::SettingCalls("System::setAdvancedSettings");
    EXPECT_EQ(advanced.at(0).arguments, "size 68 mpeg 12 adpcm 60 queue 1024 decode 3200");
    EXPECT_EQ(Control::SettingCalls("EventSystem::setPluginPath").at(0).arguments, "(null)");
    EXPECT_NE(started.GetOutputHandle(), nullptr);
    EXPECT_TRUE(started.FindCategory(YDString(u"drums")));
    renderer.reset();

    // Three refusals: Init answers true, the game runs without kit work and says so once.
    Control::ResetAll();
    // Only the results change; the machine object keeps its old version and 5.1 mode, so the
    // second start meets the same driver and differs in the missing success.
    machine.initResults = {FMOD::kErrOutputCreateBuffer, FMOD::kErrOutputCreateBuffer, FMOD::kErrOutputCreateBuffer};
    Control::SetMachine(machine);
    settings.StreamBufferSize = 8191;
    CContentRenderer_FMOD& silent = Started(settings);
    EXPECT_FALSE(silent.IsEventSystemInitialised());
    // With no event system there is no further set-up: no file system is installed, no project is
    // loaded and no reverb node is made. Callers therefore have to cope with empty lists although
    // Init answered true.
    EXPECT_TRUE(Control::SettingCalls("System::setStreamBufferSize").empty());
    EXPECT_TRUE(Control::SettingCalls("System::setFileSystem").empty());
    EXPECT_TRUE(Control::Projects().empty());
    EXPECT_TRUE(silent.GetReverbNodes().empty());
    EXPECT_EQ(Control::InitAttempts().size(), 3u);
    const std::vector<std::string> after = Audio();
    // Counted and not merely found, because the failure must be reported once and not once per
    // refused attempt.
    EXPECT_EQ(std::count_if(after.begin(), after.end(),
                            [](const std::string& line) { return line.find("could not start (result 57)") != std::string::npos; }),
              1);
    // The public calls stay usable after a silent start: Update answers 0, PauseAll does nothing
    // harmful, and the calls that need a category or a node answer false.
    EXPECT_EQ(silent.Update(0.016f), 0);
    silent.PauseAll();
    EXPECT_FALSE(silent.SetCategoryPaused(YDString(u"music"), true));
    EXPECT_FALSE(silent.SetReverbZone(YDString(u"cave"), 0, 0.0f));
    // The mode of the last attempt is still stored, so the name is "Stereo" even though nothing
    // plays.
    ASSERT_TRUE(silent.GetSpeakerModeName(name));
    EXPECT_EQ(Narrow(name), "Stereo");
}

TEST_F(ContentRenderer, DuckLevelsKeepTheStrongestRequestAndReachOnlyDirectSubCategories)
{
    CContentRenderer_FMOD& started = Started();
    const YDString music(u"music");
    const float duck1 = 0.5f, duck2 = 0.7f, pitch1 = -2.0f, pitch2 = 1.0f, user = 0.25f;
    // The arguments are duck volume, user volume and duck pitch; a null pointer leaves that level
    // as it is. The second request is weaker on both duck values, 0.7 after 0.5 and 1 after -2, so
    // neither replaces the stored one. The user volume is not a contest and becomes 0.25 directly.
    ASSERT_TRUE(started.SetCategoryLevels(music, &duck1, nullptr, &pitch1));
    ASSERT_TRUE(started.SetCategoryLevels(music, &duck2, &user, &pitch2));
    // Points into the renderer's own record. The checks after the reset read through the same
    // pointer, so they also show that records are changed in place and not replaced.
    const auto* levels = started.FindCategory(music);
    ASSERT_TRUE(levels);
    EXPECT_FLOAT_EQ(levels->duckVolume, 0.5f);
    EXPECT_FLOAT_EQ(levels->duckPitch, -2.0f);
    EXPECT_FLOAT_EQ(levels->userVolume, 0.25f);
    EXPECT_FLOAT_EQ(levels->authoredVolume, 0.8f);
    // "combat" lies directly below "music" and takes 0.5; "drums" is one level deeper and stays at
    // 1.
    EXPECT_FLOAT_EQ(started.FindCategory(YDString(u"combat"))->duckVolume, 0.5f);
    EXPECT_FLOAT_EQ(started.FindCategory(YDString(u"drums"))->duckVolume, 1.0f);
    EXPECT_FALSE(started.SetCategoryLevels(YDString(u"nothing"), &duck1, nullptr, nullptr));
    // The empty name sets every record as given.
    const float reset = 1.0f, zero = 0.0f;
    // This is how a duck is lifted: a named request for 1.0 would lose against the stored 0.5,
    // while the empty name overwrites it. The null user volume leaves 0.25 standing.
    ASSERT_TRUE(started.SetCategoryLevels(YDString(), &reset, nullptr, &zero));
    EXPECT_FLOAT_EQ(levels->duckVolume, 1.0f);
    EXPECT_FLOAT_EQ(levels->duckPitch, 0.0f);
    EXPECT_FLOAT_EQ(levels->userVolume, 0.25f);

    // A second "music" (below "sfx") keeps its record as a sub-category; the name stays the first's.
    EXPECT_EQ(started.FindCategory(music)->authoredVolume, 0.8f);
    const std::vector<std::string> lines = Audio();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Duplicate sound category music: the first keeps its name"),
              lines.end());
    YDString dump;
    started.DumpCategories(dump);
    const std::string categories = Narrow(dump);
    // The printed vol is the authored 0.8 and not the user volume of 0.25, which is still set at
    // this point.
    EXPECT_NE(categories.find(" Category: music, vol = 0.80, duckvol = 1.00, duckPitch = 0.00\n"), std::string::npos);
    EXPECT_EQ(std::count(categories.begin(), categories.end(), '\n'), 6);

    // The caller gives the leaf name, while the kit's record is found by its full path below
    // "master".
    ASSERT_TRUE(started.SetCategoryPaused(YDString(u"combat"), true));
    EXPECT_FALSE(started.SetCategoryPaused(YDString(u"nothing"), true));
    const auto records = Control::Categories();
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const FmodStandIn::CategoryRecord& c) {
        return c.path == "master/music/combat" && c.paused;
    }));

    std::vector<YDString> events;
    // The project is named without its file extension, and the listed paths begin with that
    // project name, so they can be passed on as event paths.
    ASSERT_TRUE(started.ListProjectEvents(YDString(u"audio_categories"), events));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(Narrow(events[1]), "audio_categories/ui/menu/open");
    EXPECT_FALSE(started.ListProjectEvents(YDString(u"absent"), events));
    std::vector<YDString> presets;
    ASSERT_TRUE(started.ListReverbPresets(presets));
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(Narrow(presets[1]), "hall");
}

TEST_F(ContentRenderer, ReverbFadesBlendOverAThirdOfASecondAndZoneChangesHandPresetsBetweenNodes)
{
    CContentRenderer_FMOD& started = Started();
    // Fade 0: at once, on the system reverb of the node's instance.
    ASSERT_TRUE(started.SetNodeReverb(2, YDString(u"cave"), 0.0f));
    EXPECT_EQ(Control::SystemReverb(1).room, -1200);
    EXPECT_EQ(started.FindNode(2)->current.room, -1200);
    EXPECT_FALSE(started.SetNodeReverb(4, YDString(u"cave"), 0.0f));

    // Fade -1: from off (-10000) to cave over 0.33 s, integers truncated toward zero.
    ASSERT_TRUE(started.SetNodeReverb(1, YDString(u"cave"), -1.0f));
    started.Update(0.11f);
    // The pointer is read again after further updates, so it relies on the node staying where it
    // is while its fade runs.
    const YdrinPrivate::ReverbNode* node = started.FindNode(1);
    // After 0.11 s of 0.33 s the remaining progress is two thirds and the blend one third. The
    // room goes from -10000 by 8800 / 3 to -7066.67, stored as -7066; rounding down would give
    // -7067. The decay time goes from 1.0 to 1.5.
    const double blend = 1.0 - (1.0f - 0.11f / 0.33f);
    EXPECT_EQ(node->current.room, static_cast<int32_t>(-10000 + blend * (8800)));
    EXPECT_NEAR(node->current.decayTime, 1.0 + blend * 1.5, 1e-4);
    // Looks the group up anew on every call, so each check sees the state after the latest update.
    // A group that exists without a DSP throws from at(0); an unknown name gives a default record.
    const auto dspOf = [](const std::string& name) {
        for (const auto& group : Control::ChannelGroups())
            if (group.name == name)
                return group.dsps.at(0);
        return FmodStandIn::DspRecord();
    };
    EXPECT_FLOAT_EQ(dspOf("1_masterDSP").parameters[FMOD::kSfxRoom], float(node->current.room));
    EXPECT_FALSE(dspOf("1_masterDSP").bypass);
    // 0.11 + 0.3 passes 0.33, so the fade must stop exactly on the preset and not run beyond it.
    // The progress counts down from 1 to 0, and 0 means that no fade is running.
    started.Update(0.3f);
    EXPECT_EQ(node->current.room, -1200);
    EXPECT_EQ(node->fadeProgress, 0.0f);
    EXPECT_FLOAT_EQ(dspOf("1_masterDSP").parameters[FMOD::kSfxDecayTime], 2.5f);
    // Back to off: the DSP is bypassed below room -9999.
    ASSERT_TRUE(started.SetNodeReverb(1, YDString(), 0.0f));
    started.Update(0.016f);
    EXPECT_TRUE(dspOf("1_masterDSP").bypass);

    // Zones: node 1 takes the zone's preset; the node already playing it takes node 1's previous
    // area preset.
    started.SetAreaReverbs({YDString(u"cave"), YDString(u"hall")});
    EXPECT_EQ(Narrow(started.FindNode(1)->name), "cave");
    EXPECT_EQ(Narrow(started.FindNode(2)->name), "hall");
    EXPECT_EQ(Narrow(started.FindNode(3)->name), "");
    // Before this call node 1 plays "cave" and node 2 "hall". Node 1 takes "hall", and node 2 gets
    // "cave" in exchange, so no preset is playing twice.
    ASSERT_TRUE(started.SetReverbZone(YDString(u"hall"), 0, -1.0f));
    EXPECT_EQ(Narrow(started.FindNode(1)->name), "hall");
    EXPECT_EQ(Narrow(started.FindNode(2)->name), "cave");
    // The node that was handed a preset fades as well. No Update has run since the change, so its
    // progress is still at the starting value.
    EXPECT_EQ(started.FindNode(2)->fadeProgress, 1.0f);
    YDString dump;
    started.DumpReverbNodes(dump);
    EXPECT_EQ(Narrow(dump), "<hall>SYS, <cave>SYS, <>SYS, ");
    // A zone no other node plays leaves nodes 2 and 3 alone.
    ASSERT_TRUE(started.SetReverbZone(YDString(u"force_generic"), 0, 0.0f));
    EXPECT_EQ(Narrow(started.FindNode(2)->name), "cave");
}

// Holds both built-in presets to literal values. The fades start from the off preset and the DSP
// bypass depends on its room, so a changed field here would alter behaviour elsewhere.
TEST_F(ContentRenderer, BuiltInPresetsHoldTheirValuesFieldByField)
{
    const FMOD::ReverbProperties off = YdrinPrivate::ReverbPresetOff();
    const FMOD::ReverbProperties generic = YdrinPrivate::ReverbPresetGeneric();
    // Integers and floats are both widened to double so that one table and one loop serve every
    // field; the expected value stands beside the one that was read.
    struct Field
    {
        const char* name;
        double off;
        double generic;
        double offRead;
        double genericRead;
    };
    const Field fields[] = {
        {"instance", 0, 0, double(off.instance), double(generic.instance)},
        {"environment", -1, 0, double(off.environment), double(generic.environment)},
        {"environment size", 7.5, 7.5, off.environmentSize, generic.environmentSize},
        {"environment diffusion", 1, 1, off.environmentDiffusion, generic.environmentDiffusion},
        {"room", -10000, -1000, double(off.room), double(generic.room)},
        {"room HF", -10000, -100, double(off.roomHF), double(generic.roomHF)},
        {"room LF", 0, 0, double(off.roomLF), double(generic.roomLF)},
        {"decay", 1.0, 1.49, off.decayTime, generic.decayTime},
        {"decay HF ratio", 1.0, 0.83, off.decayHFRatio, generic.decayHFRatio},
        {"decay LF ratio", 1.0, 1.0, off.decayLFRatio, generic.decayLFRatio},
        {"reflections", -2602, -2602, double(off.reflections), double(generic.reflections)},
        {"reflections delay", 0.007, 0.007, off.reflectionsDelay, generic.reflectionsDelay},
        {"reverb", 200, 200, double(off.reverb), double(generic.reverb)},
        {"reverb delay", 0.011, 0.011, off.reverbDelay, generic.reverbDelay},
        {"echo time", 0.25, 0.25, off.echoTime, generic.echoTime},
        {"echo depth", 0, 0, off.echoDepth, generic.echoDepth},
        {"modulation time", 0.25, 0.25, off.modulationTime, generic.modulationTime},
        {"modulation depth", 0, 0, off.modulationDepth, generic.modulationDepth},
        {"air absorption HF", -5, -5, off.airAbsorptionHF, generic.airAbsorptionHF},
        {"HF reference", 5000, 5000, off.hfReference, generic.hfReference},
        {"LF reference", 250, 250, off.lfReference, generic.lfReference},
        {"room rolloff", 0, 0, off.roomRolloffFactor, generic.roomRolloffFactor},
        {"diffusion", 0, 100, off.diffusion, generic.diffusion},
        {"density", 0, 100, off.density, generic.density},
        {"flags", 0x33F, 0x3F, double(off.flags), double(generic.flags)},
    };
    for (const Field& field : fields)
    {
        // The tolerance is needed because values such as 0.83 and 0.007 are stored as float and
        // differ slightly from the double literals in the table.
        EXPECT_NEAR(field.offRead, field.off, 1e-6) << field.name;
        EXPECT_NEAR(field.genericRead, field.generic, 1e-6) << field.name;
    }
}

TEST_F(ContentRenderer, AFailedReverbNodeLeavesTheLaterNodesAddressedByTheirIndex)
{
    // Node 1's DSP is made; node 2's is refused.
    Control::FailCall("System::createDSPByType", FMOD::kErrMemory, 1, 1);
    CContentRenderer_FMOD& started = Started();
    ASSERT_EQ(started.GetReverbNodes().size(), 3u);
    // FindNode goes by the node's own number and not by its place in the list. The gap stays a
    // null answer, and 3 still means the second slave, so callers have to test the pointer.
    EXPECT_EQ(started.FindNode(2), nullptr);
    ASSERT_NE(started.FindNode(3), nullptr);
    // Until a preset is assigned, a node carries the name of its DSP group.
    EXPECT_EQ(Narrow(started.FindNode(3)->name), "1_slaveDSP");
    // The refused node leaves no channel group behind either.
    for (const auto& group : Control::ChannelGroups())
        EXPECT_NE(group.name, "0_slaveDSP");
    EXPECT_FALSE(started.SetNodeReverb(2, YDString(u"cave"), 0.0f));
    // The area presets skip the missing node; the third lands on node 3, not on list position 2.
    started.SetAreaReverbs({YDString(u"cave"), YDString(u"hall"), YDString(u"cave")});
    EXPECT_EQ(Narrow(started.FindNode(3)->name), "cave");
    EXPECT_EQ(Control::SystemReverb(2).room, -1200);
    YDString dump;
    started.DumpReverbNodes(dump);
    EXPECT_EQ(Narrow(dump), "<cave>SYS, <cave>SYS, ");
}

TEST_F(ContentRenderer, ListenerOrientationIsNormalisedAndRefusedWhenNotAtRightAngles)
{
    CContentRenderer_FMOD& started = Started();
    // Lengths 2 and 3 at right angles: accepted and scaled to unit length, so callers need not
    // normalise first.
    started.SetListenerOrientation({0.0f, 0.0f, 2.0f}, {0.0f, 3.0f, 0.0f});
    EXPECT_FLOAT_EQ(Control::Listener().forward.z, 1.0f);
    EXPECT_FLOAT_EQ(Control::Listener().up.y, 1.0f);
    // Not at right angles: nothing changes.
    started.SetListenerOrientation({1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f});
    EXPECT_FLOAT_EQ(Control::Listener().forward.z, 1.0f);
    // Zero vectors pass the test and take the engine's unit vector, never a division by zero.
    started.SetListenerOrientation({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(Control::Listener().forward.x, 1.0f);
    EXPECT_FLOAT_EQ(started.GetListenerUp().x, 1.0f);
    started.SetListenerPosition({1.0f, 2.0f, 3.0f});
    EXPECT_FLOAT_EQ(Control::Listener().position.y, 2.0f);
    EXPECT_FLOAT_EQ(started.GetListenerPosition().z, 3.0f);
    started.PauseAll();
    // The first group is the master, so pausing it stands for pausing everything below.
    EXPECT_TRUE(Control::ChannelGroups().at(0).paused);
    started.ResumeAll();
    EXPECT_FALSE(Control::ChannelGroups().at(0).paused);
}

// Content, banks and themes are owned by the caller but registered with the renderer. Whichever
// side goes first has to let go of the other, and both orders are run here.
TEST_F(ContentRenderer, ShutDownDetachesContentObjectsThatOutliveIt)
{
    CContentRenderer_FMOD& started = Started();
    std::unique_ptr<YdrinPrivate::CContent> content(started.CreateContent());
    std::unique_ptr<YdrinPrivate::CContentBank> bank(started.CreateBank());
    std::unique_ptr<YdrinPrivate::CMusicThemeContent> theme(started.CreateMusicTheme());
    {
        // Destroyed at the end of this block while the renderer is alive: the count falls from 4
        // to 3, so the destructor removes the object from the register.
        std::unique_ptr<YdrinPrivate::CContent> gone(started.CreateContent());
        EXPECT_EQ(started.LiveObjectCount(), 4u);
    }
    EXPECT_EQ(started.LiveObjectCount(), 3u);
    EXPECT_EQ(content->GetRenderer(), &started);
    renderer.reset();
    EXPECT_EQ(content->GetRenderer(), nullptr);
    // Checked while the three objects still exist: their kit resources have to go with the
    // renderer and not wait for their own destructors.
    EXPECT_EQ(Control::LiveAllocations(), 0);
    // Deleted after their renderer: nothing freed is touched.
    content.reset();
    bank.reset();
    theme.reset();
}

TEST_F(ContentRenderer, StopFromTheAudioThreadFadesOverFourHundredMillisecondsOnlyOnThatThread)
{
    folder.Write("fx.fev", [] {
        Fixtures::SoundProject project;
        project.name = "fx";
        // A looping entry, so the event cannot end by itself and a stop seen below has to come
        // from the fade.
        project.AddEvent("g/loop").entries = {{1000, true, {}}};
        return project.Text();
    }());
    CContentRenderer_FMOD& started = Started();
    FMOD::Event* event = nullptr;
    {
        WorkingFolder here(folder.Path());
        FMOD::EventProject* project = nullptr;
        ASSERT_EQ(started.GetEventSystem()->load("fx.fev", nullptr, &project), FMOD::kOk);
    }
    ASSERT_EQ(started.GetEventSystem()->getEvent("fx/g/loop", FMOD::kModeBlocking, &event), FMOD::kOk);
    ASSERT_EQ(event->start(), FMOD::kOk);
    bool elsewhere = true;
    // Here the audio thread is the one that ran Init, and a call from a new thread is refused. The
    // join comes before the result is read, so the two threads do not touch it at the same time.
    std::thread([&] { elsewhere = started.StopEventFromAudioThread(event); }).join();
    EXPECT_FALSE(elsewhere);
    EXPECT_FALSE(started.StopEventFromAudioThread(nullptr));
    ASSERT_TRUE(started.StopEventFromAudioThread(event));
    FmodStandIn::InstanceRecord record;
    ASSERT_TRUE(Control::Instance(event, record));
    // The fade is set on the playing instance as its fade-out property, in milliseconds.
    EXPECT_EQ(record.properties[FMOD::kPropFadeOut], 400.0);
    // Brackets the 400 ms: after 0.399 s the event still plays, and 0.002 s more makes 0.401 s and
    // ends it.
    started.Update(0.399f);
    uint32_t state = 0;
    ASSERT_EQ(event->getState(&state), FMOD::kOk);
    EXPECT_TRUE(state & FMOD::kStatePlaying);
    started.Update(0.002f);
    ASSERT_EQ(event->getState(&state), FMOD::kOk);
    EXPECT_FALSE(state & FMOD::kStatePlaying);

    YDString banks;
    started.DumpWaveBanks(banks, false);
    // With nothing streaming, the dump consists of the count alone, with the line break in front.
    EXPECT_EQ(Narrow(banks), "\nActive streams = 0");
}
}
