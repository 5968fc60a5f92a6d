// The headless sound kit's system: the allocator callbacks and their live count, every load
// through the file callbacks, damaged projects refused whole, the machine and its init answers,
// the record of setting calls, injected failures, the channel-group tree with its DSPs, the
// failure switch and trace, and the stream reader beside the update thread.

#include "tests/platform/fmod/SoundKitFixture.h"
#include "tests/support/ScratchFolder.h"

#include "platform/win32/Trace.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace SoundKitTestLocal
{
using Fixtures::SoundEvent;

// Several tests lean on the exact text this produces. The damaged-project test searches it for
// pieces such as "events 2", "music 1" and "1000 2000", so a change here has to keep them or
// change that test too.
SoundProject SmallProject()
{
    SoundProject project;
    project.name = "small";
    project.categories = {{"sfx", 1.0f}};
    project.reverbs.push_back({});
    project.reverbs[0].name = "cave";
    // Field 4 comes back as the preset's room value in the node tree test.
    project.reverbs[0].fields[4] = "-1200";
    SoundEvent& once = project.AddEvent("fx/once");
    once.bank = "fx_bank";
    once.category = "sfx";
    SoundEvent& streamed = project.AddEvent("music/theme");
    streamed.stream = true;
    streamed.bank = "theme_stream";
    // A looped entry of 60000 ms with sync points at 1000 and 2000 ms; the points have to be in
    // order and inside the entry, or the project is refused.
    streamed.entries = {{60000, true, {1000, 2000}}};
    // The groups come from the event paths in the order they were added: 0 is fx and 1 is music.
    project.groups[0].properties.push_back({"precache", "int", "1"});
    project.groups[1].properties.push_back({"note", "text", "two words"});
    return project;
}

// Counts the blocks the kit takes through the callbacks; refuses once the budget is spent.
std::atomic<int64_t> g_soundTestBlocks{0};
// -1 sets no limit, 0 refuses, and a positive number is how many more allocations succeed: with 2,
// two blocks are given and the third request gets null.
std::atomic<int64_t> g_soundTestBudget{-1};

void* SoundTestAlloc(uint32_t size, uint32_t, const char*)
{
    if (g_soundTestBudget.load() == 0)
        return nullptr;
    if (g_soundTestBudget.load() > 0)
        --g_soundTestBudget;
    // A refused request has returned before this point, so the count holds blocks handed out and
    // not requests.
    ++g_soundTestBlocks;
    return std::malloc(size);
}

// A resized block is still one block, so the count stays as it is. Resizing spends none of the
// budget either, which means the refusal sweep below refuses new blocks but not resizes.
void* SoundTestRealloc(void* block, uint32_t size, uint32_t, const char*)
{
    return std::realloc(block, size);
}

void SoundTestFree(void* block, uint32_t, const char*)
{
    // Freeing null is allowed and gives back no block, so it must not lower the count.
    if (block)
        --g_soundTestBlocks;
    std::free(block);
}

// Runs the kit on the counting allocator above. The allocator is process-wide and cannot be
// changed while blocks are live, so it is installed before a test creates anything and taken out
// after the last block has gone.
class SoundAllocator : public SoundKit
{
protected:
    void SetUp() override
    {
        SoundKit::SetUp();
        g_soundTestBlocks = 0;
        g_soundTestBudget = -1;
        ASSERT_EQ(FMOD_Memory_Initialize(nullptr, 0, SoundTestAlloc, SoundTestRealloc, SoundTestFree, 0x100000),
                  FMOD::kOk);
    }
    void TearDown() override
    {
        // The base releases the event system, which gives back its blocks. Checked the other way
        // round, the count would still include them and the return to the default allocator would
        // be refused with kErrInUse.
        SoundKit::TearDown();
        EXPECT_EQ(g_soundTestBlocks.load(), 0);
        EXPECT_EQ(FMOD_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0), FMOD::kOk);
    }
};

TEST_F(SoundAllocator, EveryBlockGoesThroughTheCallbacksAndAllReturnAtRelease)
{
    Start();
    SoundMemoryFiles::Put("fx_bank.fsb", Fixtures::SoundBankBytes(64));
    Load(SmallProject());
    ASSERT_EQ(Fetch("small/fx/once")->start(), FMOD::kOk);
    EXPECT_GT(g_soundTestBlocks.load(), 0);
    // The kit's own count of live blocks has to match the callbacks' count, so a block taken round
    // the callbacks would show as a difference.
    EXPECT_EQ(g_soundTestBlocks.load(), Control::LiveAllocations());
    int32_t current = 0;
    int32_t peak = 0;
    ASSERT_EQ(FMOD_Memory_GetStats(&current, &peak), FMOD::kOk);
    EXPECT_EQ(current, Control::LiveBytes());
    EXPECT_GE(peak, current);
    // The allocator cannot change under live blocks, and comes whole or not at all.
    EXPECT_EQ(FMOD_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0), FMOD::kErrInUse);
    // Blocks are live here too, yet the answer is kErrInvalidParam: the missing realloc is noticed
    // before the live blocks are.
    EXPECT_EQ(FMOD_Memory_Initialize(nullptr, 0, SoundTestAlloc, nullptr, SoundTestFree, 0), FMOD::kErrInvalidParam);
    ASSERT_EQ(eventSystem->release(), FMOD::kOk);
    eventSystem = nullptr;
    EXPECT_EQ(g_soundTestBlocks.load(), 0);
}

TEST_F(SoundAllocator, ARefusedAllocationAtAnyPointFailsCleanlyAndLeavesNothingBehind)
{
    SoundMemoryFiles::Put("fx_bank.fsb", Fixtures::SoundBankBytes(64));
    SoundMemoryFiles::Put("small.fev", SmallProject().Text());
    bool completed = false;
    // Each round allows one allocation more than the last, so the refusal moves through the whole
    // sequence from Create to addDSP. The first round that gets to the end stops the loop; the
    // limit of 2000 keeps a kit that never gets there from looping for ever.
    for (int64_t budget = 0; !completed && budget < 2000; ++budget)
    {
        g_soundTestBudget = budget;
        FMOD::EventSystem* events = nullptr;
        FMOD::System* low = nullptr;
        FMOD::EventProject* project = nullptr;
        FMOD::Event* event = nullptr;
        FMOD::ChannelGroup* group = nullptr;
        FMOD::DSP* dsp = nullptr;
        // With a budget of 0 the refusal comes here already, and there is no system to release
        // afterwards.
        FMOD::Result result = FMOD_EventSystem_Create(&events);
        if (result == FMOD::kOk)
        {
            events->getSystemObject(&low);
            low->setFileSystem(SoundMemoryFiles::OnOpen, SoundMemoryFiles::OnClose, SoundMemoryFiles::OnRead,
                               SoundMemoryFiles::OnSeek, -1);
            result = events->init(32, FMOD::kInitVolume0Virtual, nullptr, 0);
            if (result == FMOD::kOk)
                result = events->load("small.fev", nullptr, &project);
            if (result == FMOD::kOk)
            {
                FMOD::EventProject* found = nullptr;
                // Loaded means registered whole.
                EXPECT_EQ(events->getProject("small", &found), FMOD::kOk);
                result = events->getEvent("small/fx/once", FMOD::kModeBlocking, &event);
            }
            if (result == FMOD::kOk)
                result = event->start();
            if (result == FMOD::kOk)
                result = low->createChannelGroup("node", &group);
            if (result == FMOD::kOk)
                result = low->createDSPByType(FMOD::kDspSfxReverb, &dsp);
            if (result == FMOD::kOk)
                result = group->addDSP(dsp);
            completed = result == FMOD::kOk;
            if (!completed)
            {
                EXPECT_EQ(result, FMOD::kErrMemory) << "budget " << budget;
                // project is null when the failure came in load or earlier, and then the name must
                // not be found. A later failure leaves the project loaded, so the check does not
                // apply.
                if (!project)
                {
                    FMOD::EventProject* found = nullptr;
                    EXPECT_NE(events->getProject("small", &found), FMOD::kOk) << "budget " << budget;
                }
            }
            // The limit is lifted before the release, so the clean-up is not itself refused
            // memory.
            g_soundTestBudget = -1;
            EXPECT_EQ(events->release(), FMOD::kOk);
        }
        else
            EXPECT_EQ(result, FMOD::kErrMemory);
        g_soundTestBudget = -1;
        // ASSERT and not EXPECT: blocks left by one round would spoil the count of all the later
        // ones, and the first budget that leaks is the one worth knowing.
        ASSERT_EQ(g_soundTestBlocks.load(), 0) << "budget " << budget;
        ASSERT_EQ(SoundMemoryFiles::OpenCount(), 0) << "budget " << budget;
    }
    // Without this the test could pass with each round failing, never having reached the later
    // calls.
    EXPECT_TRUE(completed);
}

TEST_F(SoundKit, EveryLoadReadsThroughTheFileCallbacksUnderTheProjectsPrefix)
{
    Start();
    const std::string text = SmallProject().Text();
    // The bank is stored under the prefix of the project's file name, although the project itself
    // says just "fx_bank". 70000 bytes are more than one read takes: 65536 and then 4464.
    SoundMemoryFiles::Put("AUDIO_SOUND:fx_bank.fsb", Fixtures::SoundBankBytes(70000));
    Control::ClearCalls();
    FMOD::EventProject* project = Load(SmallProject(), "AUDIO_SOUND:small.fev");
    ASSERT_NE(project, nullptr);
    Fetch("small/fx/once");
    std::vector<std::string> calls;
    // Flattens each recorded call to "call argument result", so that the order, the sizes and the
    // results are compared in one go.
    for (const FmodStandIn::FileCall& call : Control::FileCalls())
        calls.push_back(call.call + " " + call.argument + " " + std::to_string(call.result));
    const std::vector<std::string> expected = {
        "open AUDIO_SOUND:small.fev 0", "seek 0 0", "read " + std::to_string(text.size()) + " 0",
        "close AUDIO_SOUND:small.fev 0", "open AUDIO_SOUND:fx_bank.fsb 0", "seek 0 0", "read 65536 0",
        "read 4464 0", "close AUDIO_SOUND:fx_bank.fsb 0"};
    EXPECT_EQ(calls, expected);
    // Loaded banks are not read again; precaching reads streams only when asked.
    Control::ClearCalls();
    FMOD::EventGroup* fx = nullptr;
    ASSERT_EQ(project->getGroup("fx", true, &fx), FMOD::kOk);
    ASSERT_EQ(fx->loadEventData(FMOD::kResourceSamples, 0), FMOD::kOk);
    EXPECT_TRUE(Control::FileCalls().empty());
    FMOD::EventGroup* music = nullptr;
    ASSERT_EQ(project->getGroup("music", true, &music), FMOD::kOk);
    ASSERT_EQ(music->loadEventData(FMOD::kResourceSamples, 0), FMOD::kOk);
    // theme_stream.fsb was never put among the files, so the error shows that the stream bank is
    // really asked for this time, while the call above left it alone.
    EXPECT_EQ(music->loadEventData(FMOD::kResourceStreamsAndSamples, 0), FMOD::kErrFileNotFound);
    FMOD::PropertyValue note;
    ASSERT_EQ(music->getProperty("note", &note), FMOD::kOk);
    EXPECT_STREQ(note.text, "two words");
    EXPECT_EQ(music->getProperty("absent", &note), FMOD::kErrNotFound);

    // A missing bank fails the blocking fetch and makes no instance; no callbacks, no files.
    SoundProject other = SmallProject();
    // The name has to change as well, since a second project called "small" would be refused with
    // kErrInUse.
    other.name = "other";
    other.events[0].bank = "missing";
    Load(other);
    FMOD::Event* event = nullptr;
    // The project loaded without complaint although its bank is missing; the bank is first looked
    // for when the event is fetched.
    EXPECT_EQ(eventSystem->getEvent("other/fx/once", FMOD::kModeBlocking, &event), FMOD::kErrFileNotFound);
    EXPECT_EQ(event, nullptr);
    ASSERT_EQ(system->setFileSystem(nullptr, nullptr, nullptr, nullptr, -1), FMOD::kOk);
    FMOD::EventProject* none = nullptr;
    EXPECT_EQ(eventSystem->load("small.fev", nullptr, &none), FMOD::kErrFileNotFound);
    // The callbacks come as a set: all null takes them out, as above, but one without the others
    // is refused.
    EXPECT_EQ(system->setFileSystem(SoundMemoryFiles::OnOpen, nullptr, nullptr, nullptr, -1), FMOD::kErrInvalidParam);
    const std::vector<FmodStandIn::ProjectRecord> projects = Control::Projects();
    ASSERT_EQ(projects.size(), 2u);
    EXPECT_EQ(projects[0].name, "small");
    EXPECT_EQ(projects[0].loads, 1);
}

TEST_F(SoundKit, DamagedProjectsAreRefusedWholeWithNothingRegistered)
{
    Start();
    const std::string whole = SmallProject().Text();
    // Changes the first place where from occurs. The check on at names the piece that SmallProject
    // no longer writes.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = whole;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    struct Case
    {
        const char* what;
        std::string bytes;
        // Added to the size the file reports, so a file can promise 10 bytes more than it
        // delivers.
        uint32_t claimedExtra;
    };
    const Case cases[] = {
        {"cut in the middle", whole.substr(0, whole.size() / 2), 0},
        {"cut before end", whole.substr(0, whole.size() - 4), 0},
        {"shorter than it claims", whole, 10},
        {"empty", "", 0},
        {"counts past the end", replaced("events 2", "events 9"), 0},
        {"count beyond its limit", replaced("events 2", "events 99999"), 0},
        {"bank climbs out", replaced("fx_bank", "../fx_bank"), 0},
        {"bank with a folder", replaced("fx_bank", "sub/fx_bank"), 0},
        {"bank with a drive", replaced("fx_bank", "c:fx_bank"), 0},
        {"bank with a backslash", replaced("fx_bank", "sub\\fx_bank"), 0},
        {"other version", replaced("YFEV 1", "YFEV 2"), 0},
        {"bytes after the end", whole + "extra\n", 0},
        {"duplicate group", replaced("music 1", "fx 1"), 0},
        {"sync point beyond the entry", replaced("1000 2000", "1000 70000"), 0},
        {"sync points out of order", replaced("1000 2000", "2000 1000"), 0},
        {"category volume out of range", replaced("sfx 1", "sfx 2"), 0},
        {"category path with an empty part", replaced("sfx 1", "sfx//x 1"), 0},
        {"reverb field missing", replaced(" 831", ""), 0},
        {"reverb instance out of range", replaced("cave 0", "cave 4"), 0},
        {"bank used as stream and sample", replaced("theme_stream", "fx_bank"), 0},
        {"not a number", replaced("entry 60000", "entry 6e4x"), 0},
    };
    // The running event system holds blocks of its own, so a refused load is measured against this
    // count and not against 0.
    const int64_t before = Control::LiveAllocations();
    for (const Case& c : cases)
    {
        SoundMemoryFiles::Put("damaged.fev", c.bytes, c.claimedExtra);
        // Starts as a non-null pointer so that the check below proves load has cleared it, and not
        // just left it as it was.
        FMOD::EventProject* project = reinterpret_cast<FMOD::EventProject*>(this);
        EXPECT_EQ(eventSystem->load("damaged.fev", nullptr, &project), FMOD::kErrFileBad) << c.what;
        EXPECT_EQ(project, nullptr) << c.what;
        FMOD::EventProject* found = nullptr;
        // The damaged files are all made from the project "small", so that is the name a partly
        // registered one would appear under.
        EXPECT_EQ(eventSystem->getProject("small", &found), FMOD::kErrNotFound) << c.what;
        EXPECT_EQ(Control::LiveAllocations(), before) << c.what;
    }
    EXPECT_TRUE(Control::Projects().empty());
    // At least one refusal has to name the line of the project text it stopped at.
    bool reasonGiven = false;
    for (const FmodStandIn::FileCall& call : Control::FileCalls())
        reasonGiven = reasonGiven || (call.call == "refused" && call.argument.find("line ") != std::string::npos);
    EXPECT_TRUE(reasonGiven);
    // The whole file loads; a second project of the same name does not.
    SoundMemoryFiles::Put("damaged.fev", whole);
    FMOD::EventProject* project = nullptr;
    ASSERT_EQ(eventSystem->load("damaged.fev", nullptr, &project), FMOD::kOk);
    // The name inside the project decides, not the load itself: a refused load leaves the name
    // free, a good one takes it.
    EXPECT_EQ(eventSystem->load("damaged.fev", nullptr, &project), FMOD::kErrInUse);
    EXPECT_EQ(eventSystem->load(nullptr, nullptr, &project), FMOD::kErrInvalidParam);
}

TEST_F(SoundKit, TheMachineAnswersTheDriverQueriesAndTheInitSequenceAsScripted)
{
    FmodStandIn::Machine machine;
    machine.driverName = "SigmaTel Audio";
    machine.caps = FMOD::kCapsHardwareEmulated;
    machine.speakerMode = FMOD::kSpeaker7Point1;
    machine.version = 0x00042300;
    // Each init takes the next result from this list, so the first two attempts fail and the third
    // succeeds.
    machine.initResults = {FMOD::kErrOutputCreateBuffer, FMOD::kErrOutputCreateBuffer, FMOD::kOk};
    Control::SetMachine(machine);
    ASSERT_EQ(FMOD_EventSystem_Create(&eventSystem), FMOD::kOk);
    ASSERT_EQ(eventSystem->getSystemObject(&system), FMOD::kOk);
    uint32_t version = 0;
    uint32_t caps = 0;
    int32_t mode = 0;
    // Too short for the driver name on purpose: 8 bytes hold 7 characters and the closing zero,
    // "SigmaTe".
    char name[8];
    ASSERT_EQ(eventSystem->getVersion(&version), FMOD::kOk);
    EXPECT_EQ(version, 0x00042300u);
    ASSERT_EQ(system->getDriverCaps(0, &caps, &mode), FMOD::kOk);
    EXPECT_EQ(caps, FMOD::kCapsHardwareEmulated);
    EXPECT_EQ(mode, FMOD::kSpeaker7Point1);
    ASSERT_EQ(system->getDriverInfo(0, name, sizeof name), FMOD::kOk);
    EXPECT_STREQ(name, "SigmaTe");
    EXPECT_EQ(system->getDriverCaps(1, &caps, &mode), FMOD::kErrInvalidParam);

    // Not null at first, so that the null read back is known to have been written by the call.
    // After setOutput there is a handle, even before init.
    void* output = reinterpret_cast<void*>(1);
    ASSERT_EQ(system->getOutputHandle(&output), FMOD::kOk);
    EXPECT_EQ(output, nullptr);
    ASSERT_EQ(system->setOutput(FMOD::kOutputDirectSound), FMOD::kOk);
    ASSERT_EQ(system->getOutputHandle(&output), FMOD::kOk);
    EXPECT_NE(output, nullptr);
    ASSERT_EQ(system->setSpeakerMode(FMOD::kSpeaker5Point1), FMOD::kOk);
    // From here the test retries init as a caller would after a failure: first with another format
    // and flags, then with stereo speakers. Settings made between failed attempts must still be
    // accepted.
    EXPECT_EQ(eventSystem->init(384, 0x88, nullptr, 0), FMOD::kErrOutputCreateBuffer);
    ASSERT_EQ(system->setSoftwareFormat(48000, FMOD::kFormatPcm16, 0, 0, FMOD::kResamplerLinear), FMOD::kOk);
    EXPECT_EQ(eventSystem->init(384, 0x8, nullptr, 0), FMOD::kErrOutputCreateBuffer);
    // Still uninitialised: nothing loads, nothing updates.
    FMOD::EventProject* project = nullptr;
    EXPECT_EQ(eventSystem->load("x.fev", nullptr, &project), FMOD::kErrUninitialized);
    EXPECT_EQ(eventSystem->update(), FMOD::kErrUninitialized);
    ASSERT_EQ(system->setSpeakerMode(FMOD::kSpeakerStereo), FMOD::kOk);
    ASSERT_EQ(eventSystem->init(384, 0x8, nullptr, 0), FMOD::kOk);
    // A second init on a running system is refused before it counts as an attempt, which is why
    // the record below has three entries and not four.
    EXPECT_EQ(eventSystem->init(384, 0x8, nullptr, 0), FMOD::kErrInUse);

    const std::vector<FmodStandIn::InitAttempt> attempts = Control::InitAttempts();
    ASSERT_EQ(attempts.size(), 3u);
    // Each attempt keeps the settings in force when it was made, so the later change to stereo
    // does not alter the first record.
    EXPECT_EQ(attempts[0].flags, 0x88u);
    EXPECT_EQ(attempts[0].speakerMode, FMOD::kSpeaker5Point1);
    EXPECT_EQ(attempts[1].flags, 0x8u);
    EXPECT_EQ(attempts[1].format, FMOD::kFormatPcm16);
    EXPECT_EQ(attempts[2].speakerMode, FMOD::kSpeakerStereo);
    EXPECT_EQ(attempts[2].result, FMOD::kOk);
    EXPECT_EQ(attempts[2].maxChannels, 384);
    const auto modes = Control::SettingCalls("System::setSpeakerMode");
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[1].arguments, "2");
}

TEST_F(SoundKit, EachSettingCallIsRecordedAndEachInjectedFailureGivesItsCode)
{
    ASSERT_EQ(FMOD_EventSystem_Create(&eventSystem), FMOD::kOk);
    ASSERT_EQ(eventSystem->getSystemObject(&system), FMOD::kOk);
    FMOD::AdvancedSettings advanced;
    advanced.maxMPEGCodecs = 12;
    advanced.maxADPCMCodecs = 60;
    advanced.eventQueueSize = 1024;
    advanced.defaultDecodeBufferSize = 3200;
    ASSERT_EQ(system->setAdvancedSettings(&advanced), FMOD::kOk);
    FMOD::AdvancedSettings wrongSize;
    // The structure carries its own size, 68 as the record below shows; any other value is taken
    // as a different layout and refused.
    wrongSize.size = 64;
    EXPECT_EQ(system->setAdvancedSettings(&wrongSize), FMOD::kErrInvalidParam);
    ASSERT_EQ(system->setSoftwareChannels(64), FMOD::kOk);
    ASSERT_EQ(system->setStreamBufferSize(8192, FMOD::kTimeUnitRawBytes), FMOD::kOk);
    ASSERT_EQ(system->setDSPBufferSize(1024, 10), FMOD::kOk);
    ASSERT_EQ(eventSystem->setPluginPath(nullptr), FMOD::kOk);
    EXPECT_EQ(system->setSoftwareFormat(48000, 9, 0, 0, 1), FMOD::kErrInvalidParam);
    EXPECT_EQ(system->setSpeakerMode(8), FMOD::kErrInvalidParam);

    struct Case
    {
        const char* call;
        FMOD::Result code;
    };
    // The codes are arbitrary numbers that must come back unchanged. The final 1 limits each
    // failure to one call; without it, as with EventSystem::load further down, the failure stays
    // until ClearFailures.
    for (const Case& c : {Case{"System::setOutput", 23}, Case{"System::setSpeakerMode", 37},
                          Case{"System::setSoftwareFormat", 57}, Case{"EventSystem::init", 57}})
        Control::FailCall(c.call, c.code, 1);
    EXPECT_EQ(system->setOutput(FMOD::kOutputDirectSound), 23);
    void* output = nullptr;
    ASSERT_EQ(system->getOutputHandle(&output), FMOD::kOk);
    // The injected failure happens instead of the call, so no output has been set and there is
    // still no handle.
    EXPECT_EQ(output, nullptr);
    EXPECT_EQ(system->setSpeakerMode(FMOD::kSpeakerStereo), 37);
    EXPECT_EQ(system->setSoftwareFormat(48000, FMOD::kFormatPcmFloat, 0, 0, 1), 57);
    EXPECT_EQ(eventSystem->init(64, 0x88, nullptr, 0), 57);
    // Once only: the next calls go through.
    EXPECT_EQ(system->setOutput(FMOD::kOutputDirectSound), FMOD::kOk);
    ASSERT_EQ(eventSystem->init(64, 0x88, nullptr, 0), FMOD::kOk);

    std::vector<std::string> record;
    for (const FmodStandIn::SettingCall& call : Control::SettingCalls())
        record.push_back(call.call + "(" + call.arguments + ") " + std::to_string(call.result));
    // Refused calls are recorded too, with the arguments they were given. An injected failure has
    // "(failed on request)" in their place, and the init that succeeds adds no line here.
    const std::vector<std::string> expected = {
        "System::setAdvancedSettings(size 68 mpeg 12 adpcm 60 queue 1024 decode 3200) 0",
        "System::setAdvancedSettings(size 64) 37",
        "System::setSoftwareChannels(64) 0",
        "System::setStreamBufferSize(8192 8) 0",
        "System::setDSPBufferSize(1024 10) 0",
        "EventSystem::setPluginPath((null)) 0",
        "System::setSoftwareFormat(48000 9 0 0 1) 37",
        "System::setSpeakerMode(8) 37",
        "System::setOutput((failed on request)) 23",
        "System::setSpeakerMode((failed on request)) 37",
        "System::setSoftwareFormat((failed on request)) 57",
        "EventSystem::init((failed on request)) 57",
        "System::setOutput(6) 0",
    };
    EXPECT_EQ(record, expected);

    // Failures of other calls, until cleared.
    ASSERT_EQ(system->setFileSystem(SoundMemoryFiles::OnOpen, SoundMemoryFiles::OnClose, SoundMemoryFiles::OnRead,
                                    SoundMemoryFiles::OnSeek, -1),
              FMOD::kOk);
    SoundMemoryFiles::Put("small.fev", SmallProject().Text());
    SoundMemoryFiles::Put("fx_bank.fsb", Fixtures::SoundBankBytes(64));
    Control::FailCall("EventSystem::load", FMOD::kErrFileBad);
    FMOD::EventProject* project = nullptr;
    EXPECT_EQ(eventSystem->load("small.fev", nullptr, &project), FMOD::kErrFileBad);
    // Asked twice to show that a failure without a count does not wear off.
    EXPECT_EQ(eventSystem->load("small.fev", nullptr, &project), FMOD::kErrFileBad);
    Control::ClearFailures();
    ASSERT_EQ(eventSystem->load("small.fev", nullptr, &project), FMOD::kOk);
    FMOD::Event* event = Fetch("small/fx/once");
    Control::FailCall("Event::start", FMOD::kErrMaxPlaybacks);
    EXPECT_EQ(event->start(), FMOD::kErrMaxPlaybacks);
    EXPECT_FALSE(Playing(event));
    Control::ClearFailures();
    EXPECT_EQ(event->start(), FMOD::kOk);
}

TEST_F(SoundKit, MaximumPlaybacksRefuseStartsOnlyWhenTheMachineSaysSo)
{
    FmodStandIn::Machine machine;
    machine.refuseMaxPlaybacks = true;
    Control::SetMachine(machine);
    Start();
    SoundProject project = SmallProject();
    // With "-" for its bank the event can be fetched although no bank file has been put.
    project.events[0].bank = "-";
    // The limit belongs to the event and not to an instance: first and second are two instances of
    // fx/once, and together they may play once.
    project.events[0].Property(FMOD::kPropMaxPlaybacks, 1);
    Load(project);
    FMOD::Event* first = Fetch("small/fx/once");
    FMOD::Event* second = Fetch("small/fx/once");
    ASSERT_EQ(first->start(), FMOD::kOk);
    EXPECT_EQ(second->start(), FMOD::kErrMaxPlaybacks);
    // The default machine does not enforce the limit. The change acts on the running system, so
    // second now starts while first has not been stopped.
    Control::SetMachine({});
    EXPECT_EQ(second->start(), FMOD::kOk);
}

TEST_F(SoundKit, ChannelGroupsDspsAndReverbFormTheRecordedNodeTree)
{
    Start();
    FMOD::ChannelGroup* master = nullptr;
    FMOD::ChannelGroup* node1 = nullptr;
    FMOD::ChannelGroup* node2 = nullptr;
    FMOD::DSP* reverb = nullptr;
    ASSERT_EQ(system->getMasterChannelGroup(&master), FMOD::kOk);
    ASSERT_EQ(system->createChannelGroup("1_masterDSP", &node1), FMOD::kOk);
    ASSERT_EQ(system->createChannelGroup("0_slaveDSP", &node2), FMOD::kOk);
    ASSERT_EQ(system->createDSPByType(FMOD::kDspSfxReverb, &reverb), FMOD::kOk);
    ASSERT_EQ(node1->addDSP(reverb), FMOD::kOk);
    ASSERT_EQ(reverb->setBypass(true), FMOD::kOk);
    ASSERT_EQ(master->addGroup(node1), FMOD::kOk);
    ASSERT_EQ(node1->addGroup(node2), FMOD::kOk);
    // No group goes below itself, nor the master below anything.
    EXPECT_EQ(node2->addGroup(node1), FMOD::kErrInvalidParam);
    EXPECT_EQ(node1->addGroup(master), FMOD::kErrInvalidParam);
    int32_t count = 0;
    ASSERT_EQ(reverb->getNumParameters(&count), FMOD::kOk);
    // The parameters are numbered 0 to 14, which makes 15 below the first number out of range.
    EXPECT_EQ(count, 15);
    ASSERT_EQ(reverb->setParameter(FMOD::kSfxRoom, -1000.0f), FMOD::kOk);
    // A refused value must leave the old one standing: the tree below still shows a room of -1000.
    EXPECT_EQ(reverb->setParameter(FMOD::kSfxRoom, 5.0f), FMOD::kErrInvalidParam);
    EXPECT_EQ(reverb->setParameter(15, 0.0f), FMOD::kErrInvalidParam);
    FMOD::DSP* other = nullptr;
    EXPECT_EQ(system->createDSPByType(3, &other), FMOD::kErrInvalidParam);
    EXPECT_EQ(other, nullptr);

    std::vector<std::string> tree;
    // Writes each group as "name < parent", followed by its DSPs in brackets with type, bypass and
    // room. The master has no parent, so its line ends after the sign.
    for (const FmodStandIn::ChannelGroupRecord& group : Control::ChannelGroups())
    {
        std::string line = group.name + " < " + group.parent;
        for (const FmodStandIn::DspRecord& dsp : group.dsps)
            line += " [" + std::to_string(dsp.type) + (dsp.bypass ? " bypassed" : "") + " room " +
                    std::to_string(int(dsp.parameters[FMOD::kSfxRoom])) + "]";
        tree.push_back(line);
    }
    EXPECT_EQ(tree, (std::vector<std::string>{"master < ", "1_masterDSP < master [18 bypassed room -1000]",
                                              "0_slaveDSP < 1_masterDSP"}));
    // Room for three characters and the closing zero, so the name is cut to "1_m".
    char name[4];
    ASSERT_EQ(node1->getName(name, sizeof name), FMOD::kOk);
    EXPECT_STREQ(name, "1_m");
    EXPECT_EQ(master->release(), FMOD::kErrInvalidParam);
    // A released group's sub-groups go to the master.
    ASSERT_EQ(node1->release(), FMOD::kOk);
    // node2 was below node1 and now hangs directly below the master, which therefore has one
    // group.
    ASSERT_EQ(master->getNumGroups(&count), FMOD::kOk);
    EXPECT_EQ(count, 1);
    bool bypass = false;
    // The DSP was attached to the released group and still answers: releasing a group does not
    // release its DSPs.
    ASSERT_EQ(reverb->getBypass(&bypass), FMOD::kOk);

    FMOD::ReverbProperties properties;
    properties.instance = 2;
    properties.room = -500;
    ASSERT_EQ(system->setReverbProperties(&properties), FMOD::kOk);
    EXPECT_EQ(Control::SystemReverb(2).room, -500);
    // Instances run from 0 to 3, the same limit that refuses "cave 4" in a project file.
    properties.instance = 4;
    EXPECT_EQ(system->setReverbProperties(&properties), FMOD::kErrInvalidParam);
    EXPECT_EQ(system->setReverbProperties(nullptr), FMOD::kErrInvalidParam);

    const FMOD::Vector forward{0.0f, 1.0f, 0.0f};
    const FMOD::Vector at{3.0f, 4.0f, 5.0f};
    // The null pointers leave their values alone: up was not given, and it still reads +y
    // afterwards.
    ASSERT_EQ(eventSystem->set3DListenerAttributes(0, &at, nullptr, &forward, nullptr), FMOD::kOk);
    EXPECT_EQ(eventSystem->set3DListenerAttributes(1, &at, nullptr, nullptr, nullptr), FMOD::kErrInvalidParam);
    const FmodStandIn::ListenerRecord listener = Control::Listener();
    EXPECT_EQ(listener.position.z, 5.0f);
    EXPECT_EQ(listener.forward.y, 1.0f);
    EXPECT_EQ(listener.up.y, 1.0f);

    // Reverb presets by index until refused, and by name.
    SoundMemoryFiles::Put("fx_bank.fsb", Fixtures::SoundBankBytes(64));
    Load(SmallProject());
    const char* preset = nullptr;
    FMOD::ReverbProperties read;
    ASSERT_EQ(eventSystem->getReverbPresetByIndex(0, &read, &preset), FMOD::kOk);
    EXPECT_STREQ(preset, "cave");
    EXPECT_EQ(read.room, -1200);
    // The first index past the end is refused, so a caller can list the presets by counting up
    // until the call fails.
    EXPECT_EQ(eventSystem->getReverbPresetByIndex(1, &read, &preset), FMOD::kErrInvalidParam);
    int32_t index = -1;
    ASSERT_EQ(eventSystem->getReverbPreset("cave", &read, &index), FMOD::kOk);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(eventSystem->getReverbPreset("hall", &read, &index), FMOD::kErrNotFound);

    // Per-event channel reverb records are kept as given.
    FMOD::Event* event = Fetch("small/fx/once");
    FMOD::ChannelReverbProperties sends;
    sends.room = -10000;
    sends.flags = 0xF7;
    ASSERT_EQ(event->setReverbProperties(&sends), FMOD::kOk);
    InstanceRecord record;
    // Fills record with the instance's state as the kit holds it, and answers false if it cannot.
    ASSERT_TRUE(Control::Instance(event, record));
    EXPECT_EQ(record.reverb.flags, 0xF7u);
    EXPECT_EQ(record.reverb.room, -10000);
}

TEST_F(SoundKit, TheFailureSwitchStopsCreationAndTheTraceShowsStartsLoadsAndEvents)
{
    QmTest::ScratchFolder folder;
    const std::string trace = folder / "trace.txt";
    ::setenv("QM_PLATFORM_TRACE", trace.c_str(), 1);
    Win32::ResetTrace();
    ::setenv("QM_PLATFORM_FAIL", "physics, Sound", 1);
    // Starts as a non-null pointer, so that a failed creation is seen to clear it. The sound kit
    // is the second name in the list above, after a comma and a space.
    FMOD::EventSystem* refused = reinterpret_cast<FMOD::EventSystem*>(this);
    EXPECT_EQ(FMOD_EventSystem_Create(&refused), FMOD::kErrNoOutput);
    EXPECT_EQ(refused, nullptr);
    ::unsetenv("QM_PLATFORM_FAIL");
    EXPECT_EQ(FMOD_EventSystem_Create(nullptr), FMOD::kErrInvalidParam);

    Start();
    FMOD::EventSystem* second = nullptr;
    // One event system can exist at a time; the creations refused above did not take up that
    // place.
    EXPECT_EQ(FMOD_EventSystem_Create(&second), FMOD::kErrInUse);
    SoundMemoryFiles::Put("fx_bank.fsb", Fixtures::SoundBankBytes(64));
    FMOD::EventProject* project = Load(SmallProject());
    FMOD::Event* event = Fetch("small/fx/once");
    ASSERT_EQ(event->start(), FMOD::kOk);
    ASSERT_EQ(Control::Advance(1000), FMOD::kOk);
    ASSERT_EQ(project->release(), FMOD::kOk);
    ::unsetenv("QM_PLATFORM_TRACE");
    Win32::ResetTrace();

    std::ifstream in(trace);
    std::stringstream lines;
    lines << in.rdbuf();
    // The whole text is compared, so an extra line or a changed order fails too. The refused
    // creations wrote nothing, and the release in TearDown comes after tracing has ended.
    EXPECT_EQ(lines.str(), "sound started: Stereo, 48000 Hz PCM16\n"
                           "sound project loaded: small\n"
                           "sound event started: small/fx/once\n"
                           "sound event stopped: small/fx/once\n"
                           "sound project released: small\n");
}

TEST_F(SoundKit, TheStreamReaderReadsStreamBanksThroughTheCallbacksBesideTheUpdateThread)
{
    Start();
    constexpr uint32_t kBankBytes = 10000;
    SoundMemoryFiles::Put("fx_bank.fsb", Fixtures::SoundBankBytes(100));
    // The size goes into the total checked at the end: 40 starts of 10000 bytes make 400000.
    SoundMemoryFiles::Put("theme_stream.fsb", Fixtures::SoundBankBytes(kBankBytes));
    Load(SmallProject());
    Control::SetStreamReader(true);
    FMOD::Event* theme = Fetch("small/music/theme");
    FMOD::Event* once = Fetch("small/fx/once");
    constexpr int kStarts = 40;
    std::atomic<bool> done{false};
    // A second caller asks for state while the update thread plays and the reader reads.
    std::thread watcher([&] {
        // The state itself is not looked at; the calls are there to overlap with the update thread
        // and the reader.
        uint32_t state = 0;
        while (!done.load())
            theme->getState(&state);
    });
    for (int i = 0; i < kStarts; ++i)
    {
        ASSERT_EQ(theme->start(), FMOD::kOk);
        ASSERT_EQ(once->start(), FMOD::kOk);
        ASSERT_EQ(Control::Advance(16), FMOD::kOk);
        // The stop comes after 16 ms, perhaps before the reader has finished with the bank. The
        // total below still counts each start in full, so a stop must not cut a read short.
        ASSERT_EQ(theme->stop(true), FMOD::kOk);
    }
    done = true;
    watcher.join();
    // The reader may still be working after the last stop, so its count is final once this
    // returns.
    Control::WaitForStreamReader();
    EXPECT_EQ(Control::StreamBytesRead(), uint64_t(kStarts) * kBankBytes);
    FMOD::EventSystemInfo info;
    // The caller supplies the array and its size, and getInfo reports through waveBankCount how
    // many banks there are. The stream bank comes second, as in SmallProject, although its event
    // was fetched first.
    FMOD::WaveBankInfo banks[2];
    info.maxWaveBanks = 2;
    info.waveBanks = banks;
    ASSERT_EQ(eventSystem->getInfo(&info), FMOD::kOk);
    ASSERT_EQ(info.waveBankCount, 2);
    EXPECT_EQ(banks[1].stream, 1);
    EXPECT_EQ(banks[1].streamsInUse, 0);
    // Switches the reader off again before TearDown releases the event system.
    Control::SetStreamReader(false);
}
}
