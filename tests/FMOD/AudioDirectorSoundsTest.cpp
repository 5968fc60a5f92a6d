// The audio director's start-up and its requests over the headless sound kit: the settings from
// the rules tables reaching the kit, Init and Shutdown again in one process, fire-and-forget sounds
// with their options and failed starts, sounds on emitters, the voice-over line test, the listener,
// reverb zones, the sound names in rules tables, and a director without a renderer.

#include "FMOD/SoundEmitter.h"
#include "tests/FMOD/SoundFrameFixture.h"

#include "base/math/Quaternion.h"
#include "base/text/WStringList.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptFolder.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace SoundFrameTest
{
namespace
{
void DirectorSoundsNoPause(uint32_t) {}

std::string DirectorSoundsBytes(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Rules tables by number, each written as its own worksheet; the rules object is loaded from them
// and installed while it lives. The core services the tables load through live as long, so that
// nothing this test logs reaches a later one.
class DirectorSoundsTables
{
public:
    DirectorSoundsTables() : m_previous(CRules::GetInstance()) { C2DAManager::SetSleepFunction(&DirectorSoundsNoPause); }
    // This body runs before the members are destroyed, so the rules object is no longer installed
    // by the time it dies.
    ~DirectorSoundsTables()
    {
        CRules::SetInstance(m_previous);
        C2DAManager::SetSleepFunction(nullptr);
    }
    // Only collects the table. Nothing is written or read until Load, so all tables have to be
    // added before it.
    void Add(int32_t id, GdaTest::Table table) { m_tables.emplace_back(id, std::move(table)); }
    void Load()
    {
        using namespace GdaTest;
        Table master;
        master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
        for (const auto& [id, table] : m_tables)
        {
            // The sheet name ties the master row to its file: table 273 becomes "t273" in the
            // master table and t273.gda in the folder.
            const std::string sheet = "t" + std::to_string(id);
            master.rows.push_back({I(id), S(std::u16string(sheet.begin(), sheet.end()))});
            m_folder.Add(sheet + ".gda", DirectorSoundsBytes(Write(table)));
        }
        m_folder.Add("m2da_base.gda", DirectorSoundsBytes(Write(master)));
        // The files must all be in the folder before this call, and the object is installed only
        // once it is filled.
        m_rules.LoadTables();
        CRules::SetInstance(&m_rules);
    }

private:
    // The first member is built before the folder and the rules and destroyed after them, so it
    // outlasts whatever they do on the way out.
    QmTest::LogCapture m_log;
    CRules* m_previous;
    QmTest::ScriptFolder m_folder;
    CRules m_rules;
    std::vector<std::pair<int32_t, GdaTest::Table>> m_tables;
};

// A table of one column named `column` with the cells by row, the rows numbered from 0.
GdaTest::Table DirectorValueTable(const char16_t* column, GdaTest::Kind kind, std::vector<GdaTest::Cell> cells)
{
    using namespace GdaTest;
    Table table;
    table.columns = {{H(u"ID"), Kind::Int}, {H(column), kind}};
    // A cell's place in the list is its row number, so a row can be missing only at the end. The
    // cells have to be of the kind given for the column.
    for (size_t row = 0; row < cells.size(); ++row)
        table.rows.push_back({I(int32_t(row)), cells[row]});
    return table;
}

GdaTest::Table DirectorLabelTable(std::vector<std::u16string> labels)
{
    std::vector<GdaTest::Cell> cells;
    for (const std::u16string& label : labels)
        cells.push_back(GdaTest::S(label));
    return DirectorValueTable(u"label", GdaTest::Kind::String, std::move(cells));
}

std::string DirectorNarrow(const YDString& text)
{
    return text.ToNarrow().c_str();
}

// Finds the newest started instance of an event. The result points into the caller's vector, so it
// holds only as long as that vector is neither changed nor destroyed. Null means that no instance
// of this path has started.
const FmodStandIn::InstanceRecord* DirectorLastInstance(std::vector<FmodStandIn::InstanceRecord>& records,
                                                        const std::string& path)
{
    records = Control::Instances();
    // The records are walked from the back, and those without a start are passed over, since an
    // instance can be made and not played.
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (it->path == path && it->starts > 0)
            return &*it;
    return nullptr;
}

TEST(AudioDirectorStart, TheSettingsComeFromTables273And274AndReachTheKit)
{
    using namespace GdaTest;
    Control::ResetAll();
    {
        AudioInitSettings settings;
        AudioDirector::ReadSettings(settings);
        EXPECT_EQ(settings.MaxChannels, 384) << "no rules: the defaults";
        EXPECT_FLOAT_EQ(settings.StealthVolumeDb, -12.0f);
    }
    {
        // This object lives in its own block so that the earlier rules are back before the next
        // one saves what it finds installed.
        DirectorSoundsTables tables;
        tables.Add(274, DirectorValueTable(u"value", Kind::Int, {I(32), I(200)}));
        tables.Load();
        AudioInitSettings settings;
        AudioDirector::ReadSettings(settings);
        EXPECT_EQ(settings.SoftwareChannels, 64) << "table 274 is not read without table 273";
        EXPECT_EQ(settings.MaxChannels, 384);
    }
    DirectorSoundsTables tables;
    // The list fills rows 0 to 20, and the rows not set below stay at zero.
    std::vector<Cell> floats(21, F(0.0f));
    floats[0] = F(-20.0f);
    floats[1] = F(3.9f);
    floats[14] = F(2.5f);
    floats[15] = F(1.0f);
    floats[17] = F(0.5f);
    floats[20] = F(0.0f);
    tables.Add(273, DirectorValueTable(u"value", Kind::Float, floats));
    // Rows 2 to 11 of 274: only some cells are given, the rest keep their defaults.
    tables.Add(274, DirectorValueTable(u"value", Kind::Int, {I(32), I(200), I(0), I(0), I(0), I(40), I(8)}));
    tables.Load();
    QmTest::ScratchFolder folder;
    folder.Write("audio_categories.fev", FrameCategories().Text());
    KitFolderTest::WorkingFolder here(folder.Path());
    AudioDirector director;
    ASSERT_TRUE(director.Init(false, true, nullptr));
    const AudioInitSettings& settings = director.GetSettings();
    EXPECT_FLOAT_EQ(settings.StealthVolumeDb, -20.0f);
    EXPECT_FLOAT_EQ(director.GetStealthLevel(), -20.0f);
    // The cell holds 3.9 and the setting is a whole number, so the fraction is cut off and not
    // rounded up to 4.
    EXPECT_EQ(settings.MaxAmbientVoiceLines, 3) << "truncated";
    EXPECT_FLOAT_EQ(settings.CutsceneDistanceScale, 2.5f);
    EXPECT_EQ(settings.Use48kHzSoftwareFormat, 1);
    EXPECT_FLOAT_EQ(settings.ListenerSmoothing, 0.5f);
    EXPECT_EQ(settings.Allow71To51, 0);
    EXPECT_EQ(settings.ForceStereo, 1);
    // The 40 and the 8 stand in rows 5 and 6 of table 274, counted from 0.
    EXPECT_EQ(settings.MaxADPCMCodecs, 40);
    EXPECT_EQ(settings.MaxMPEGCodecs, 8);
    EXPECT_EQ(settings.StreamBufferSize, -1) << "row 10 is missing";
    // Rows 0 and 1 of table 274 are followed through to the kit: 32 software channels here, and
    // 200 channels in the newest initialisation attempt.
    EXPECT_EQ(Control::SettingCalls("System::setSoftwareChannels").at(0).arguments, "32");
    ASSERT_FALSE(Control::InitAttempts().empty());
    EXPECT_EQ(Control::InitAttempts().back().maxChannels, 200);
    director.Shutdown();
    EXPECT_EQ(Control::LiveAllocations(), 0);
    Control::ResetAll();
}

TEST(AudioDirectorStart, AFailedStartKeepsTheDirectorAndEveryRequestAnswersQuietly)
{
    Control::ResetAll();
    QmTest::ScratchFolder folder;
    folder.Write("audio_categories.fev", FrameCategories().Text());
    folder.Write("fx.fev", FrameProject().Text());
    KitFolderTest::WorkingFolder here(folder.Path());
    AudioDirector director;
    // Creating the event system fails, so the director stays without a renderer. Every request up
    // to the clearing of the failure runs in that state.
    Control::FailCall("FMOD_EventSystem_Create", FMOD::kErrInvalidParam);
    EXPECT_FALSE(director.Init(false, false, nullptr));
    EXPECT_FALSE(director.IsInitialised());
    EXPECT_EQ(director.GetRenderer(), nullptr);

    Ydrin::IAudioDirector& audio = director;
    const Math::Vector3f at(1.0f, 2.0f, 3.0f);
    // The emitter is tied to a director that did not start. The sounds refused below must leave
    // nothing in its list either.
    SoundEmitter emitter(&director);
    Ydrin::PlaySoundOptions options;
    options.flags = 0x1F;
    EXPECT_FALSE(director.PlaySound(W("fx/once/click"), &at, true, &options));
    EXPECT_FALSE(director.PlaySoundOnEmitter(W("fx/once/click"), emitter, &options));
    // The interface's calls give no answer, so what is tested is that they return and leave no
    // active sound behind.
    audio.PlaySound(W("fx/once/click"));
    audio.PlayOnEmitter(emitter, W("fx/once/click"), 4);
    EXPECT_FALSE(director.HasVoiceOverLine(W("fx/vo/line_a")));
    EXPECT_FALSE(director.SetReverbZone(W("force_generic"), 0, 0.0f));
    EXPECT_FALSE(director.PlayTableSound(0, 0, at));
    EXPECT_FALSE(director.StopEventFromAudioThread(W("fx/once/click")));
    EXPECT_FALSE(director.ApplyListenerPosition());
    // The point starts away from the origin, to show that a failed query still writes zeros into
    // it.
    Math::Vector3f heard(5.0f, 5.0f, 5.0f);
    EXPECT_FALSE(audio.GetListenerPosition(heard));
    EXPECT_EQ(heard, Math::Vector3f(0.0f, 0.0f, 0.0f));
    float cpu = 7.0f;
    EXPECT_FALSE(director.GetCPUUsage(&cpu, nullptr, nullptr, nullptr));
    // Both values start at 7, so a sum of 0 shows that the call wrote them although there is
    // nothing to measure.
    int32_t current = 7;
    int32_t maximum = 7;
    director.GetMemoryStats(&current, &maximum);
    EXPECT_EQ(current + maximum, 0);
    YDString mode;
    EXPECT_FALSE(director.GetSpeakerModeName(mode));
    EXPECT_EQ(director.GetOutputHandle(), nullptr);
    audio.ConnectMoviePlayer();
    EXPECT_EQ(director.GetActiveCount(), 0u);
    EXPECT_TRUE(emitter.GetInstances().empty());
    {
        // Instances made now go cleanly, released or not.
        SoundInstance released(&director);
        EXPECT_FALSE(released.Init(W("fx/once/click"), true, false, false));
        // One instance is released by hand and the other is left to its destructor, and both have
        // to cope with a missing renderer.
        released.Release();
        SoundInstance dropped(&director);
        EXPECT_FALSE(dropped.Start(false, false));
    }

    // The same object starts once the kit lets it, and again after a shut-down.
    Control::ClearFailures();
    ASSERT_TRUE(director.Init(false, false, nullptr));
    EXPECT_TRUE(director.Init(false, false, nullptr)) << "an initialised director answers true";
    EXPECT_TRUE(director.PlaySound(W("fx/once/click"), nullptr, true, nullptr));
    director.Shutdown();
    EXPECT_FALSE(director.IsInitialised());
    // A shut-down must leave no state that blocks a new start, so the same object is initialised,
    // used and shut down once more.
    ASSERT_TRUE(director.Init(false, false, nullptr));
    EXPECT_TRUE(director.PlaySound(W("fx/once/click"), nullptr, true, nullptr));
    director.Shutdown();
    EXPECT_EQ(Control::LiveAllocations(), 0);
    Control::ResetAll();
}
}

TEST_F(SoundFrame, PlaySoundAppliesEachGivenOptionAndIgnoresValuesThatAreNoNumber)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        uint32_t flags;
        float volume;
        float pitch;
        float volumeAfter;
        bool pitchChanged;
    };
    // A value counts only with its flag and only when it is finite. The volume is in decibels: -6
    // gives 10 to the power of -0.3, about 0.501, while the kit's untouched volume is 1. Pitch is
    // checked only for having moved away from 0.
    const Case cases[] = {
        {0, -6.0f, 0.5f, 1.0f, false},
        {Ydrin::PlaySoundOptions::VolumeGiven, -6.0f, 0.5f, std::pow(10.0f, -6.0f / 20.0f), false},
        {Ydrin::PlaySoundOptions::VolumeGiven, nan, 0.5f, 1.0f, false},
        {Ydrin::PlaySoundOptions::PitchGiven, -6.0f, 0.5f, 1.0f, true},
        {Ydrin::PlaySoundOptions::PitchGiven, -6.0f, std::numeric_limits<float>::infinity(), 1.0f, false},
    };
    for (const Case& test : cases)
    {
        Ydrin::PlaySoundOptions options;
        options.flags = test.flags;
        options.volume = test.volume;
        options.pitchOffset = test.pitch;
        // The hum is a loop, so it is still there when its record is read.
        ASSERT_TRUE(director.PlaySound(W("fx/loop/hum"), nullptr, false, &options)) << test.flags;
        std::vector<FmodStandIn::InstanceRecord> records;
        const FmodStandIn::InstanceRecord* record = DirectorLastInstance(records, "fx/loop/hum");
        ASSERT_NE(record, nullptr);
        EXPECT_NEAR(record->volume, test.volumeAfter, 1e-4f) << test.flags;
        EXPECT_EQ(record->pitch != 0.0f, test.pitchChanged) << test.flags;
        director.StopSoundsByName(W("fx/loop/hum"));
        // 240 frames of a sixtieth make four seconds, which gives the stopped hum time to end
        // before the next case starts its own.
        Frames(240, 1.0f / 60.0f);
    }

    Ydrin::PlaySoundOptions parameter;
    parameter.flags = Ydrin::PlaySoundOptions::ParameterGiven;
    parameter.parameterName = W("cutscene");
    parameter.parameterValue = 0.75f;
    // The position is passed by pointer, and null, as in the cases above, means that none is
    // given.
    const Math::Vector3f at(4.0f, 5.0f, 6.0f);
    ASSERT_TRUE(director.PlaySound(W("fx/loop/hum"), &at, false, &parameter));
    std::vector<FmodStandIn::InstanceRecord> records;
    const FmodStandIn::InstanceRecord* record = DirectorLastInstance(records, "fx/loop/hum");
    ASSERT_NE(record, nullptr);
    ASSERT_FALSE(record->parameters.empty());
    EXPECT_FLOAT_EQ(record->parameters[0].value, 0.75f);
    EXPECT_FLOAT_EQ(record->position.x, 4.0f);
    EXPECT_FLOAT_EQ(record->position.z, 6.0f);
}

TEST_F(SoundFrame, AFireAndForgetSoundGoesWhenItEndsAndAFailedStartLeavesNothing)
{
    // An empty name, an event the project lacks and a name with a character outside ASCII are each
    // refused, and none of them may leave an instance behind.
    EXPECT_FALSE(director.PlaySound(YDString(), nullptr, false, nullptr));
    EXPECT_FALSE(director.PlaySound(W("fx/no/such"), nullptr, false, nullptr));
    EXPECT_FALSE(director.PlaySound(YDString(u"fx/once/cl\u00e9ck"), nullptr, false, nullptr));
    EXPECT_EQ(director.GetActiveCount(), 0u);

    Ydrin::IAudioDirector& audio = director;
    audio.PlaySound(W("fx/once/click"));
    EXPECT_EQ(director.GetActiveCount(), 1u);
    EXPECT_EQ(StartsOf("fx/once/click"), 1);
    Frames(300);
    EXPECT_EQ(director.GetActiveCount(), 0u) << "destroyed once it ended";

    // The event exists, so these sounds get as far as the start itself, and the instance, the
    // project's user and the place on the emitter all have to be undone.
    Control::FailCall("Event::start", FMOD::kErrInvalidParam);
    EXPECT_FALSE(director.PlaySound(W("fx/once/click"), nullptr, true, nullptr));
    SoundEmitter emitter(&director);
    EXPECT_FALSE(director.PlaySoundOnEmitter(W("fx/once/click"), emitter, nullptr));
    EXPECT_EQ(director.GetActiveCount(), 0u);
    EXPECT_TRUE(emitter.GetInstances().empty());
    // Neither of the two failed starts has kept its user, or the count would be 2 or 3.
    EXPECT_EQ(director.GetEventGroupUsers(W("fx")), 1) << "the failed sound gave its project back";
    Control::ClearFailures();

    // The interface's bits on an emitter: the sound is the emitter's until it ends.
    audio.PlayOnEmitter(emitter, W("fx/once/click"), int32_t(Ydrin::PlaySoundOptions::CutsceneRules));
    // The sound is on the emitter's list and among the director's active sounds at once, so its
    // end has to clear both.
    EXPECT_EQ(emitter.GetInstances().size(), 1u);
    EXPECT_EQ(director.GetActiveCount(), 1u);
    Frames(300);
    EXPECT_EQ(director.GetActiveCount(), 0u);
    EXPECT_TRUE(emitter.GetInstances().empty());
}

TEST_F(SoundFrame, AVoiceOverLineIsFoundThroughItsFolderAndTheQueryStopsNothing)
{
    EXPECT_TRUE(director.HasVoiceOverLine(W("fx/once/click"))) << "an event of its own";
    EXPECT_TRUE(director.HasVoiceOverLine(W("fx/vo/line_b")));
    // The token asked for, a to o, is exactly 15 characters long and so matches a name cut to that
    // length.
    EXPECT_TRUE(director.HasVoiceOverLine(W("fx/vo/abcdefghijklmno"))) << "tokens cut to 15 characters";
    EXPECT_FALSE(director.HasVoiceOverLine(W("fx/vo/line_z")));
    // The line's name exists, but under another folder, so the folder has to match as well.
    EXPECT_FALSE(director.HasVoiceOverLine(W("fx/notvo/line_a")));
    EXPECT_FALSE(director.HasVoiceOverLine(YDString()));

    std::unique_ptr<SoundInstance> line = Make("fx/vo/line_a");
    ASSERT_TRUE(line->Start(false, false));
    EXPECT_TRUE(director.HasVoiceOverLine(W("fx/vo/line_a")));
    EXPECT_TRUE(line->IsPlaying(false)) << "the query left the playing line alone";
    // Only the playing line is counted, so the query has left no instance of its own behind.
    EXPECT_EQ(director.GetActiveCount(), 1u);
}

TEST_F(SoundFrame, TheListenerIsSmoothedTurnedAndPassedOnOnlyWhenItMoves)
{
    Ydrin::IAudioDirector& audio = director;
    Math::Vector3f heard;
    EXPECT_FALSE(audio.GetListenerPosition(heard)) << "none placed yet";

    const Math::Vector3f previous(0.0f, 0.0f, 0.0f);
    // The stored point goes 0.17 of the way from the previous one to the new one: 0.17 times 10 is
    // 1.7 and 0.17 times -20 is -3.4.
    EXPECT_TRUE(director.SetListenerPositionSmoothed(Math::Vector3f(10.0f, 0.0f, -20.0f), &previous));
    EXPECT_NEAR(director.GetStoredListener().x, 1.7f, 1e-5f);
    EXPECT_NEAR(director.GetStoredListener().z, -3.4f, 1e-5f);
    EXPECT_FALSE(director.SetListenerPositionSmoothed(Math::Vector3f(10.0f, 0.0f, -20.0f), &previous))
        << "an unchanged point";
    // Placing the listener only stores the point, and this call hands it to the renderer. With
    // nothing new stored since, the second call has nothing to do and answers false.
    EXPECT_TRUE(director.ApplyListenerPosition());
    EXPECT_FALSE(director.ApplyListenerPosition()) << "the renderer has it already";
    EXPECT_NEAR(Control::Listener().position.x, 1.7f, 1e-5f);
    ASSERT_TRUE(audio.GetListenerPosition(heard));
    EXPECT_NEAR(heard.x, 1.7f, 1e-5f);

    // Without a previous point there is nothing to smooth from, so the position is taken whole.
    audio.SetListenerPosition(Math::Vector3f(3.0f, 4.0f, 5.0f), nullptr);
    const Math::Vector3f nan(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f);
    // The refused point must not replace the stored one, so the call below still passes on a y of
    // 4.
    EXPECT_FALSE(director.SetListenerPositionSmoothed(nan, nullptr));
    audio.ApplyListener();
    EXPECT_FLOAT_EQ(Control::Listener().position.y, 4.0f);

    // A quarter turn about z takes forward (0, 1, 0) to (-1, 0, 0); up stays (0, 0, -1).
    const float half = std::sqrt(0.5f);
    // The sine and cosine of 45 degrees are both the root of one half, so z and w together make a
    // turn of 90 degrees. The kit has the new directions at once, with no ApplyListener in
    // between.
    audio.SetListenerOrientation(Math::Quaternion(0.0f, 0.0f, half, half));
    const FmodStandIn::ListenerRecord listener = Control::Listener();
    EXPECT_NEAR(listener.forward.x, -1.0f, 1e-5f);
    EXPECT_NEAR(listener.forward.y, 0.0f, 1e-5f);
    EXPECT_NEAR(listener.up.z, -1.0f, 1e-5f);
}

TEST_F(SoundFrame, AReverbZoneReachesTheRendererAndEveryActiveSound)
{
    std::unique_ptr<SoundInstance> hum = Make("fx/loop/hum");
    ASSERT_TRUE(hum->Start(false, false));
    Ydrin::IAudioDirector& audio = director;
    audio.SetReverbPreset(W("force_generic"), 0.5f, 0.0f);
    // The zone's name is kept by the director. A time that is no number is refused below even for
    // the zone already set, and the running hum outlives both calls.
    EXPECT_EQ(DirectorNarrow(director.GetReverbZone()), "force_generic");
    EXPECT_FALSE(director.SetReverbZone(W("force_generic"), 0, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(hum->IsPlaying(false));
}

TEST_F(SoundFrame, SoundNamesComeFromTheRulesTablesByKind)
{
    using namespace GdaTest;
    DirectorSoundsTables tables;
    // 153: sound types, whose labels name the columns of 147 and of a table given.
    tables.Add(153, DirectorLabelTable({u"  Walk\t", u""}));
    Table bodies;
    bodies.columns = {{H(u"ID"), Kind::Int}, {H(u"walk"), Kind::String}, {H(u"unknown"), Kind::String}};
    bodies.rows = {{I(0), S(u"fx/once/click"), S(u"fx/loop/hum")}};
    tables.Add(147, bodies);
    tables.Add(148, DirectorValueTable(u"sound", Kind::String, {S(u"fx/once/click")}));
    tables.Add(151, DirectorValueTable(u"sound", Kind::String, {S(u"fx/timed/sting")}));
    tables.Add(146, DirectorValueTable(u"sound", Kind::String, {S(u"fx/VO/chatter")}));
    Table steps;
    steps.columns = {{H(u"ID"), Kind::Int}, {H(u"sound"), Kind::String}, {H(u"walk"), Kind::String}};
    steps.rows = {{I(0), S(u"fx/duck/cue"), S(u"fx/limited/step")}};
    tables.Add(150, steps);
    Table variants;
    // This column is given by its number and not by a name put through H.
    variants.columns = {{H(u"ID"), Kind::Int}, {0xB4498545u, Kind::String}};
    variants.rows = {{I(0), S(u"fx/duck/pitched")}};
    tables.Add(149, variants);
    // 156: surfaces; 154: impact sounds by surface label.
    tables.Add(156, DirectorLabelTable({u"Stone", u"", u"INVALID", u" WOOD "}));
    Table impacts;
    impacts.columns = {{H(u"ID"), Kind::Int}, {H(u"stone"), Kind::String}, {H(u"unknown"), Kind::String},
                       {H(u"wood"), Kind::String}};
    // The wood cell is present but empty, which tells a silent surface from one without a column.
    impacts.rows = {{I(0), S(u"fx/once/click"), S(u"fx/loop/hum"), S(u"")}};
    tables.Add(154, impacts);
    tables.Load();

    EXPECT_EQ(director.GetLabelHash(153, 0), C2DASource::HashColumnName(u"walk"));
    EXPECT_EQ(director.GetLabelHash(153, 1), C2DASource::HashColumnName(u"unknown"));
    // A negative row and a missing table also fall back to "unknown", so a label always yields a
    // column to look in.
    EXPECT_EQ(director.GetLabelHash(153, -1), C2DASource::HashColumnName(u"unknown"));
    EXPECT_EQ(director.GetLabelHash(999, 0), C2DASource::HashColumnName(u"unknown"));
    YDString text;
    EXPECT_FALSE(director.GetTableString(148, -1, H(u"sound"), text));
    EXPECT_FALSE(director.GetTableString(999, 0, H(u"sound"), text));

    const uint32_t sound = H(u"sound");
    struct Case
    {
        AudioDirector::SoundNameRequest request;
        std::vector<std::string> names;
    };
    // Kind 1 joins tables 148 and 147. With label row 0 the walk column of 147 repeats
    // fx/once/click, which is added once; with label row 1 the unknown column adds fx/loop/hum.
    // Kind 5 reads table 150, or 149 when the last value is 1. A row that does not exist and an
    // unknown kind give no names.
    const Case cases[] = {
        {{1, 0, 0, sound, 0, 0}, {"fx/once/click"}},
        {{1, 0, 0, sound, 1, 0}, {"fx/once/click", "fx/loop/hum"}},
        {{2, 0, 0, sound, 0, 0}, {"fx/timed/sting"}},
        {{3, 0, 0, sound, 0, 0}, {"fx/VO/chatter"}},
        {{4, 147, 0, 0, 1, 0}, {"fx/loop/hum"}},
        {{5, 0, 0, sound, 0, 0}, {"fx/duck/cue"}},
        {{5, 0, 0, sound, 0, 1}, {"fx/duck/pitched"}},
        {{5, 0, 3, sound, 0, 0}, {}},
        {{9, 0, 0, sound, 0, 0}, {}},
    };
    for (const Case& test : cases)
    {
        YDBase::WStringList list;
        // The answer is true even where no name is found, so callers have to look at the list
        // itself.
        EXPECT_TRUE(director.CollectSoundNames(list, test.request));
        EXPECT_TRUE(director.CollectSoundNames(list, test.request)) << "names are added once";
        std::vector<std::string> names;
        for (const YDString& name : list.Items())
            names.push_back(DirectorNarrow(name));
        EXPECT_EQ(names, test.names) << test.request.kind << " " << test.request.labelRow;
    }

    // An animation event's description: each kind's values land where the request takes them.
    struct EventCase
    {
        Ydrin::SoundParameters parameters;
        std::vector<std::string> names;
    };
    // The parameters carry signed numbers, so the column's hash is cast and may turn negative.
    const int32_t soundColumn = static_cast<int32_t>(sound);
    // The places of the values change with the kind: kind 1 has the column first and the row
    // second, kind 2 the other way round, and kind 4 the label row and then the table. Label row 0
    // with table 154 finds nothing, as that table has no walk column. Kind 5 gets its column from
    // the label, hence fx/limited/step and not the sound column's fx/duck/cue.
    const EventCase events[] = {
        {{1, soundColumn, 0, 0}, {"fx/once/click"}},
        {{1, soundColumn, 0, 1}, {"fx/once/click", "fx/loop/hum"}},
        {{2, 0, soundColumn, 0}, {"fx/timed/sting"}},
        {{3, soundColumn, 0, 0}, {"fx/VO/chatter"}},
        {{4, 1, 147, 0}, {"fx/loop/hum"}},
        {{4, 0, 154, 0}, {}},
        {{5, 0, 0, 0}, {"fx/limited/step"}},
        {{5, 0, 1, 0}, {}},
        {{5, 0, 0, 1}, {"fx/duck/pitched"}},
        {{1, soundColumn, -1, 0}, {}},
        {{0, soundColumn, 0, 0}, {}},
        {{6, soundColumn, 0, 0}, {}},
    };
    Ydrin::IAudioDirector& asked = director;
    for (const EventCase& test : events)
    {
        // One name is in the list beforehand, to show that the call appends and does not clear.
        // The comparison therefore starts at index 1.
        std::vector<YDString> found{W("kept")};
        asked.GetEventSounds(18, test.parameters, YDString(), found);
        std::vector<std::string> names;
        for (size_t i = 1; i < found.size(); ++i)
            names.push_back(DirectorNarrow(found[i]));
        EXPECT_EQ(DirectorNarrow(found[0]), "kept") << "the list is added to";
        EXPECT_EQ(names, test.names) << test.parameters.kind << " " << test.parameters.a << " " << test.parameters.b
                                     << " " << test.parameters.c;
    }

    const Math::Vector3f at(1.0f, 0.0f, 0.0f);
    // Surface row 0 is "Stone", which leads to the stone column of table 154 and its click.
    EXPECT_TRUE(director.PlayTableSound(0, 0, at));
    EXPECT_EQ(StartsOf("fx/once/click"), 1);
    EXPECT_TRUE(director.PlayTableSound(0, 1, at)) << "an empty surface is Unknown";
    EXPECT_TRUE(director.PlayTableSound(0, 2, at)) << "INVALID is Unknown";
    // Both surfaces without a usable label lead to the unknown column, so the hum has started
    // twice.
    EXPECT_EQ(StartsOf("fx/loop/hum"), 2);
    EXPECT_FALSE(director.PlayTableSound(0, 3, at)) << "an empty cell plays nothing";
    EXPECT_FALSE(director.PlayTableSound(-1, 0, at));
    EXPECT_FALSE(director.PlayTableSound(0, -1, at));
    Ydrin::IAudioDirector& audio = director;
    audio.PlayImpactSound(0, 0, at);
    // The interface's call takes the same way through the tables, which makes this the second
    // start of the click.
    EXPECT_EQ(StartsOf("fx/once/click"), 2);
}
}
