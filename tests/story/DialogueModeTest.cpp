// The dialogue mode over a real conversation: a fake voice of set length times the lines, the
// interface model shows the text and replies, skips and choices move the conversation on, and
// leaving puts the world back.

#include "client/IGameModeController.h"
#include "gamemodes/GameModeDialog.h"
#include "messages/game/StoryMessages.h"
#include "resources/rules/G2DA.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/story/ConversationWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace DialogueModeTestLocal
{
using namespace ConversationTestWorld;
using Fixtures::ConversationFileSpec;
using YDBase::YDString;

// Answers the mode's questions about the game from plain fields and writes down what the mode does
// to it. A test fills the fields before entering, drives the mode, then reads the same fields and
// lists to see the result. Nothing moves by itself: time passes through the mode's Update, and a
// voice is finished when the test sets the flag.
struct DialogueWorld final : GameModeDialog::Environment
{
    std::vector<std::string> log;
    bool paused = false;
    int32_t returns = 0;
    std::vector<std::string> telemetry;
    std::vector<std::string> history;
    // The fake voice: every voiced line lasts `voiceSeconds`; it is finished once the test says so.
    float voiceSeconds = 2.0f;
    bool voiceActive = false;
    bool voiceFinished = false;
    std::vector<std::string> voices;
    Math::Vector3f camera{5.0f, 5.0f, 5.0f};
    Math::Quaternion orientation;
    float zoom = 70.0f;
    float aspect = 2.0f;
    // Owner and hero stand two units apart along x, and the framing and box numbers in the tests
    // rest on that. IsCreature and GetPosition both read this map, so an object missing here, such
    // as the guard, is no creature and has no place.
    std::map<ObjectId, Math::Vector3f> positions{{Owner, {0.0f, 0.0f, 0.0f}}, {Hero, {2.0f, 0.0f, 0.0f}}};
    std::vector<ObjectId> hostiles;
    std::map<ObjectId, bool> active;
    std::vector<ObjectId> released;
    // The bytes a table was loaded from are kept beside it, so the buffer lives as long as the map
    // entry.
    std::map<int32_t, std::pair<std::vector<uint8_t>, std::unique_ptr<G2DA>>> tables;
    std::vector<std::pair<std::string, float>> depthOfField;

    bool IsPaused() override { return paused; }
    void SetPaused(bool value) override { paused = value; }
    void ReturnFromDialogue() override { ++returns; }
    void SendTelemetry(uint32_t group, uint32_t code, const YDString& text) override
    {
        EXPECT_EQ(group, GameModeDialog::TelemetryGroup);
        EXPECT_EQ(code, GameModeDialog::TelemetrySkipEvent);
        telemetry.push_back(Narrow(text));
    }
    const C2DASource* GetRulesTable(int32_t table) override
    {
        // A table that was not added gives null; that is how the reply icon in the first test ends
        // up without a name.
        const auto found = tables.find(table);
        return found == tables.end() ? nullptr : found->second.second.get();
    }
    void AddTable(int32_t id, const GdaTest::Table& table)
    {
        // Both names refer into the map entry, so the buffer is already in its final place when
        // the table loads from it. ASSERT_TRUE needs a function returning void, and a failure
        // leaves this function but not the calling test.
        auto& [bytes, loaded] = tables[id];
        bytes = GdaTest::Write(table);
        loaded = std::make_unique<G2DA>(YDString(u"table"));
        ASSERT_TRUE(loaded->LoadFromBuffer(bytes.data(), bytes.size()));
    }
    // The id itself is the text, so a shown string tells which talk entry was asked for: 102 gives
    // "#102".
    YDString GetTalkText(uint32_t id) override { return YDString::Formatted(u"#%u", id); }
    bool HasCamera() override { return true; }
    void GetCamera(Math::Vector3f& position, Math::Quaternion& o, float& z) override
    {
        position = camera;
        o = orientation;
        z = zoom;
    }
    void SetCamera(const Math::Vector3f& position, const Math::Quaternion& o) override
    {
        camera = position;
        orientation = o;
    }
    void SetCameraZoom(float z) override { zoom = z; }
    float GetAspectRatio() override { return aspect; }
    void SetDepthOfFieldParameter(const YDString& name, float value) override
    {
        depthOfField.emplace_back(Narrow(name), value);
    }
    ObjectId GetPlayerCreature() override { return Hero; }
    ObjectId GetFocusCreature() override { return Alistan; }
    bool IsCreature(ObjectId object) override { return positions.count(object) != 0; }
    bool GetPosition(ObjectId object, Math::Vector3f& position) override
    {
        const auto found = positions.find(object);
        if (found == positions.end())
            return false;
        position = found->second;
        return true;
    }
    bool GetFacing(ObjectId, Math::Vector3f& facing) override
    {
        facing = Math::Vector3f(0.0f, 1.0f, 0.0f);
        return true;
    }
    // The offset keeps speaker names apart from line ids in the history. The owner's lines are
    // recorded under 9010, so its id is 10.
    uint32_t GetNameStringId(ObjectId object) override { return 9000 + object; }
    void PlayAnimation(ObjectId creature, int32_t animation, float, float, int32_t) override
    {
        log.push_back("animation " + std::to_string(animation) + " on " + std::to_string(creature));
    }
    std::vector<ObjectId> GetActiveHostileCreatures() override { return hostiles; }
    void SetActive(ObjectId object, bool value) override { active[object] = value; }
    void ReleaseBlockedCreature(ObjectId creature) override { released.push_back(creature); }
    bool PlayVoiceOver(ObjectId, const YDString& name, const YDString& path) override
    {
        voices.push_back(Narrow(name) + " " + Narrow(path));
        voiceActive = true;
        // A new voice clears the flag, so a test has to set it again for each line whose voice it
        // wants to end.
        voiceFinished = false;
        return true;
    }
    bool IsVoiceActive(ObjectId) override { return voiceActive; }
    bool IsVoiceFinished(ObjectId) override { return voiceFinished; }
    // A stopped voice has length zero. A finished one keeps its length, because finished and
    // active are separate flags.
    float GetVoiceLength(ObjectId) override { return voiceActive ? voiceSeconds : 0.0f; }
    void StopVoice(ObjectId, bool) override { voiceActive = false; }
    void BeginConversationRecord() override { history.push_back("begin"); }
    void AddConversationLine(uint32_t speaker, uint32_t text) override
    {
        history.push_back(std::to_string(speaker) + ": " + std::to_string(text));
    }
    void AddPlayerConversationLine(uint32_t text) override { history.push_back("player: " + std::to_string(text)); }
};

// The children are positions in the file's line list, not text ids.
Fixtures::ConversationLine Line(bool reply, uint32_t id, std::vector<uint32_t> children = {})
{
    Fixtures::ConversationLine line;
    line.reply = reply;
    line.textId = id;
    line.children = std::move(children);
    return line;
}

// A conversation of the owner with the hero, shown in a dialogue mode over the test worlds.
struct Scene
{
    // Declared before the mode so that it is destroyed after it: the conversation handed to the
    // mode was built with this world's address.
    World world;
    // Borrowed: the mode owns the environment, so this pointer is good for as long as the mode
    // lives.
    DialogueWorld* dialogue = nullptr;
    std::unique_ptr<GameModeDialog> mode;

    explicit Scene(const ConversationFileSpec& spec)
    {
        auto environment = std::make_unique<DialogueWorld>();
        // Taken before the move, because the local unique_ptr is empty afterwards.
        dialogue = environment.get();
        mode = std::make_unique<GameModeDialog>(nullptr, std::move(environment));
        world.realMode = mode.get();
        world.files["talk.dlg"] = Fixtures::WriteConversationFile(spec);
    }
    // Opens the file stored by the constructor and enters the mode once both the opening and the
    // handover have succeeded. Pause, hostiles, positions and tables must be set before this call,
    // because entering already shows the first line and frames the camera.
    bool Enter()
    {
        auto conversation = std::make_unique<CConversation>(&world);
        if (!conversation->Open(Owner, Hero, YDString(u"talk")))
            return false;
        GameModeDialogData data(0, std::move(conversation));
        if (!mode->TakeModeData(data))
            return false;
        mode->OnEnter();
        return true;
    }
    std::vector<std::string> Responses()
    {
        std::vector<std::string> out;
        for (const Response* response : mode->GetConversationData().responses.Value())
            out.push_back(Narrow(response->text.Value()));
        return out;
    }
    bool Ready() { return mode->GetConversationData().responsesReady.Value(); }
    void Select(int32_t n) { mode->HandleMessage(SelectResponseMessage(n)); }
};

// 0 (voiced) offers 1 and 2, the latter marked to lead; 1 leads to 3, a text-only line whose only
// reply is the empty 4; 2 leads to 5, a voiced line with no reply.
ConversationFileSpec Talk()
{
    ConversationFileSpec spec;
    spec.starts = {0};
    spec.lines = {Line(false, 100, {1, 2}), Line(true, 101, {3}), Line(true, 102, {5}),
                  Line(false, 103, {4}),  Line(true, TlkString::NoStringId, {}), Line(false, 105)};
    spec.lines[2].firstReply = true;
    spec.lines[1].icon = 3;
    spec.lines[3].textOnly = true;
    spec.lines[0].speaker = "OWNER";
    return spec;
}

TEST(DialogueMode, VoicedLineOffersRepliesBeforeTheVoiceEndsAndAnEndAdvancesByItself)
{
    Scene scene(Talk());
    scene.dialogue->hostiles = {Guard};
    ASSERT_TRUE(scene.Enter());
    GameModeDialog& mode = *scene.mode;
    EXPECT_TRUE(mode.IsStarted());
    EXPECT_FALSE(mode.IsFinished());
    EXPECT_EQ(scene.dialogue->voices, (std::vector<std::string>{"100_m vo_fixture/VO/100_m"}));
    EXPECT_TRUE(mode.GetConversationData().hasVO.Value());
    // The voice's 2.0 seconds less the lead of 0.3 leave 1.7. The next two updates take off 1.6,
    // with 0.1 still to go, and then 0.15, which passes zero.
    EXPECT_NEAR(mode.GetLineTimer(), 1.7f, 1e-5f);
    EXPECT_FALSE(scene.dialogue->active[Guard]) << "hostile creatures are hidden";

    mode.Update(1.6f);
    EXPECT_FALSE(scene.Ready());
    mode.Update(0.15f);
    ASSERT_TRUE(scene.Ready()) << "0.3 seconds before the voice ends";
    EXPECT_EQ(scene.Responses(), (std::vector<std::string>{"#102", "(\?\?\?) #101"}))
        << "the leading reply first; an icon without its table reads ???";
    EXPECT_EQ(mode.GetReplyIndices()[0], 2);

    // Out-of-range numbers change nothing.
    scene.Select(-1);
    // With two replies on offer, 0 and 1 are valid and 2 is the first number past the end.
    scene.Select(2);
    EXPECT_EQ(mode.GetPendingChoice(), -1);
    scene.Select(0);
    mode.Update(0.01f);
    EXPECT_EQ(mode.GetSpeaker(), Owner);
    // Line 5 has no reply: once its voice has finished the conversation ends by itself.
    mode.Update(2.0f);
    // A line without children still gets one reply entry, which stands for the end.
    EXPECT_EQ(mode.GetReplyIndices().Size(), 1);
    scene.dialogue->voiceFinished = true;
    mode.Update(0.01f);
    EXPECT_TRUE(mode.IsFinished());
    EXPECT_EQ(scene.dialogue->returns, 1);
    // The reply that was offered but not chosen, 101, leaves no trace in the history.
    EXPECT_EQ(scene.dialogue->history,
              (std::vector<std::string>{"begin", "9010: 100", "player: 102", "9010: 105"}));
}

TEST(DialogueMode, TextOnlyLineWaitsThenOffersContinueAndInputWaitsAfterAnAutomaticAdvance)
{
    Scene scene(Talk());
    ASSERT_TRUE(scene.Enter());
    GameModeDialog& mode = *scene.mode;
    mode.Update(2.0f);
    scene.Select(1);
    mode.Update(0.01f);
    EXPECT_EQ(mode.GetSpeaker(), Owner);
    // A second less the lead, and the frame that showed it has run.
    EXPECT_NEAR(mode.GetLineTimer(), 0.69f, 1e-5f);
    EXPECT_FALSE(mode.GetConversationData().hasVO.Value());
    // Of the 0.69 left, 0.68 goes here and 0.01 remains, so the replies stay closed; the next 0.02
    // passes zero.
    mode.Update(0.68f);
    EXPECT_FALSE(scene.Ready());
    mode.Update(0.02f);
    ASSERT_TRUE(scene.Ready());
    EXPECT_TRUE(mode.IsContinue());
    EXPECT_EQ(scene.Responses(), (std::vector<std::string>{"#181162"})) << "the Continue text";
    mode.Update(5.0f);
    EXPECT_FALSE(mode.IsFinished()) << "a text-only line waits for the player";
    scene.Select(0);
    mode.Update(0.01f);
    EXPECT_TRUE(mode.IsFinished()) << "the empty reply leads nowhere";

    // A voiced line whose only reply is the end advances by itself, and input waits a second.
    ConversationFileSpec two;
    two.starts = {0};
    two.lines = {Line(false, 200, {1}), Line(true, TlkString::NoStringId, {2}), Line(false, 201, {3}),
                 Line(true, 202)};
    Scene second(two);
    second.dialogue->voiceSeconds = 0.4f;
    ASSERT_TRUE(second.Enter());
    second.mode->Update(0.2f);
    second.dialogue->voiceFinished = true;
    second.mode->Update(0.01f);
    // The delay is still whole after the frame that started it, unlike the line timer above, which
    // had already lost that frame's 0.01.
    EXPECT_NEAR(second.mode->GetInputDelay(), 1.0f, 1e-5f);
    second.mode->Update(0.2f);
    ASSERT_TRUE(second.Ready());
    EXPECT_EQ(second.Responses(), (std::vector<std::string>{"#202"}));
    second.mode->HandleMessage(SkipDialogMessage());
    EXPECT_EQ(second.mode->GetSkippedLines(), 0u) << "skips are ignored while the delay runs";
    second.Select(0);
    EXPECT_EQ(second.mode->GetPendingChoice(), -1) << "so are replies";
    // Takes off more than the 0.8 that was left, so the same selection is now accepted.
    second.mode->Update(0.9f);
    second.Select(0);
    EXPECT_EQ(second.mode->GetPendingChoice(), 0);
}

// Sets up a paused game with hostile creatures, lets one line be watched and one be skipped, and
// then leaves. Finishing and leaving are separate steps: finishing asks for the return, while the
// telemetry, the end script and the restoring are checked after OnExit.
TEST(DialogueMode, SkipsCountForTheTelemetryAndLeavingRestoresTheWorld)
{
    ConversationFileSpec spec = Talk();
    spec.endAction.script = "farewell";
    Scene scene(spec);
    scene.world.scripts["farewell"] = {};
    scene.dialogue->paused = true;
    scene.dialogue->hostiles = {Guard, Morra};
    ASSERT_TRUE(scene.Enter());
    GameModeDialog& mode = *scene.mode;
    EXPECT_FALSE(scene.dialogue->paused) << "the conversation runs unpaused";
    const float framedZoom = scene.dialogue->zoom;
    EXPECT_FLOAT_EQ(framedZoom, 20.0f) << "40 over the aspect ratio";

    mode.AddBlockedCreature(Guard);
    // Adding the same creature again must not add a second entry; the exit below releases the
    // guard once.
    mode.AddBlockedCreature(Guard);
    // With the owner at x 0 and the hero at x 2, x 1 lies between them and x 4 beyond. Both points
    // are 0.5 off the line in y, so the box must have some width.
    const Math::Vector3f outside(4.0f, 0.5f, 0.0f);
    const Math::Vector3f inside(1.0f, 0.5f, 0.0f);
    EXPECT_TRUE(mode.BlockStep(Guard, outside, inside)) << "a step into the box from outside";
    EXPECT_FALSE(mode.BlockStep(Morra, inside, outside)) << "leaving the box is free";
    EXPECT_FALSE(mode.BlockStep(Morra, inside, inside)) << "within the box is free";
    // Both ends lie outside, so this step never enters the box.
    EXPECT_FALSE(mode.BlockStep(Morra, outside, Math::Vector3f(5.0f, 0.5f, 0.0f)));
    EXPECT_TRUE(mode.IsInParticipantBox(Math::Vector3f(1.0f, 0.5f, 0.0f)));
    EXPECT_FALSE(mode.IsInParticipantBox(Math::Vector3f(4.0f, 0.5f, 0.0f)));
    EXPECT_TRUE(mode.IsObjectInDialogue(Owner));
    // Dividing 40 by a ratio of zero gives no usable zoom, so framing leaves it at 20. The ratio
    // stays zero from here on, and the 70 seen after the exit is therefore the zoom from before
    // the conversation.
    scene.dialogue->aspect = 0.0f;
    mode.FrameCamera();
    EXPECT_FLOAT_EQ(scene.dialogue->zoom, framedZoom) << "an unknown viewport keeps the zoom";

    // Line 0 is watched; the text-only line 3 is skipped, and its Continue follows the skip.
    mode.Update(2.0f);
    scene.Select(1);
    mode.Update(0.01f);
    EXPECT_EQ(mode.GetWatchedLines(), 1u);
    mode.HandleMessage(SkipDialogMessage());
    EXPECT_EQ(mode.GetSkippedLines(), 1u);
    EXPECT_TRUE(mode.IsFinished()) << "the empty reply ends the conversation";
    EXPECT_EQ(scene.dialogue->returns, 1);
    EXPECT_TRUE(scene.dialogue->telemetry.empty()) << "sent when the conversation goes";

    mode.OnExit(GameModeNumber::Explore);
    // The text is the conversation's name followed by the skipped and the watched count, one of
    // each here.
    EXPECT_EQ(scene.dialogue->telemetry, (std::vector<std::string>{"talk_S1_W1"}));
    EXPECT_TRUE(scene.dialogue->paused) << "the pause comes back";
    EXPECT_FLOAT_EQ(scene.dialogue->camera.x, 5.0f);
    EXPECT_FLOAT_EQ(scene.dialogue->camera.z, 5.0f);
    EXPECT_FLOAT_EQ(scene.dialogue->zoom, 70.0f);
    EXPECT_TRUE(scene.dialogue->active[Guard]);
    EXPECT_TRUE(scene.dialogue->active[Morra]);
    EXPECT_EQ(scene.dialogue->released, (std::vector<ObjectId>{Guard}));
    EXPECT_EQ(scene.world.scriptRuns.back().first, "farewell");
    EXPECT_EQ(mode.GetConversation(), nullptr);
    EXPECT_FALSE(mode.IsObjectInDialogue(Owner));
    EXPECT_EQ(scene.dialogue->returns, 1) << "a mode being left asks for no other";
}

// The hero is 3 above the owner, so they differ in height but not in x or y. A direction on the
// ground between them has zero length, and normalising it would give no finite numbers; the
// owner's facing is used in its place.
TEST(DialogueMode, CameraFacesAlongTheSpeakerWhenBothStandInOneSpot)
{
    Scene scene(Talk());
    scene.dialogue->positions[Hero] = Math::Vector3f(0.0f, 0.0f, 3.0f);
    ASSERT_TRUE(scene.Enter());
    const Math::Vector3f& c = scene.dialogue->camera;
    EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
    // The facing (0, 1, 0) turned by 15 degrees, 0.9 away.
    EXPECT_NEAR(c.x, -0.9f * 0.25881904f, 1e-5f);
    EXPECT_NEAR(c.y, 0.9f * 0.9659258f, 1e-5f);
}

// A line's cutscene that drifts its camera along x, when it has one.
struct DriftingLineCutscene final : GameModeDialogData::LineCutscene
{
    bool hasCamera = true;
    float time = 0.0f;
    bool Update(float seconds) override
    {
        // Time adds up, so the camera's x shows how much of it the mode has passed on: updates of
        // 0.5 and 0.25 give 1.5 and then 1.75.
        time += seconds;
        return true;
    }
    // Never finished, so the cutscene is still playing through both updates of the test.
    bool IsFinished() const override { return false; }
    bool IsPlaying() const override { return true; }
    float GetDuration() const override { return 5.0f; }
    bool GetCamera(Math::Vector3f& position, Math::Quaternion& orientation, float& fieldOfView) const override
    {
        // The outputs stay unwritten on false, so the caller has to keep the camera it has.
        if (!hasCamera)
            return false;
        position = Math::Vector3f(1.0f + time, 2.0f, 3.0f);
        orientation = Math::QuaternionFromEulerDegrees(90.0f, 0.0f, 0.0f);
        fieldOfView = 35.0f;
        return true;
    }
};

// The owner's one line, which plays that cutscene.
struct CutsceneLineTalk final : GameModeDialogData::Conversation
{
    // Borrowed, and must be set before the mode is entered, because Begin calls back through it.
    GameModeDialog* mode = nullptr;
    bool withCamera = true;
    bool ChooseStartLine() override { return true; }
    bool Begin() override
    {
        // The mode is started first and the line shown after it; if the mode refuses, Begin fails
        // and no line appears.
        if (!mode->StartConversation())
            return false;
        mode->ShowStatement(Owner, 0);
        return true;
    }
    ObjectId GetOwnerId() const override { return Owner; }
    int32_t GetLineCount() const override { return 1; }
    bool HasLineCutscene(int32_t) const override { return true; }
    std::unique_ptr<GameModeDialogData::LineCutscene> StartLineCutscene(int32_t) override
    {
        auto cutscene = std::make_unique<DriftingLineCutscene>();
        cutscene->hasCamera = withCamera;
        return cutscene;
    }
};

TEST(DialogueMode, ALineWithACutsceneIsSeenThroughTheCutscenesCamera)
{
    for (const bool withCamera : {true, false})
    {
        SCOPED_TRACE(withCamera ? "the cutscene has a camera" : "the cutscene has none");
        auto environment = std::make_unique<DialogueWorld>();
        // Stays good after the move, because moving a unique_ptr hands on the same object.
        DialogueWorld& world = *environment;
        GameModeDialog mode(nullptr, std::move(environment));
        auto talk = std::make_unique<CutsceneLineTalk>();
        talk->mode = &mode;
        talk->withCamera = withCamera;
        GameModeDialogData data(0, std::move(talk));
        ASSERT_TRUE(mode.TakeModeData(data));
        mode.OnEnter();
        ASSERT_TRUE(mode.IsStarted());
        // The conversation's start framed the owner, 0.9 toward the hero and turned by 15 degrees.
        const Math::Vector3f framed = world.camera;
        EXPECT_NEAR(framed.x, 0.9f * 0.9659258f, 1e-4f);
        for (const float seconds : {0.5f, 0.25f})
        {
            mode.Update(seconds);
            if (withCamera)
            {
                // Halves and quarters are exact in binary floating point, so the whole vector can
                // be compared for equality.
                EXPECT_EQ(world.camera, Math::Vector3f(1.0f + (seconds == 0.5f ? 0.5f : 0.75f), 2.0f, 3.0f));
                // A turn of 90 degrees about z gives a quaternion whose z part is the sine of half
                // the angle, 45 degrees.
                EXPECT_NEAR(world.orientation.z, std::sin(3.14159265f / 4.0f), 1e-4f);
                EXPECT_FLOAT_EQ(world.zoom, 35.0f);
            }
            else
            {
                EXPECT_EQ(world.camera, framed) << "the speaker is not framed again while the cutscene plays";
                EXPECT_FLOAT_EQ(world.zoom, 20.0f);
            }
        }
    }
}

// Row 0 has a focus distance of 2.0 and is passed over; row 1 has -1.0 and supplies 0.75. The
// parameter "Blur" finds the column "blur", and it is set under the spelling of the parameter
// table.
TEST(DialogueMode, DepthOfFieldTakesTheFirstNegativeFocusRowOrNothing)
{
    using namespace GdaTest;
    Table values;
    values.columns = {{H(u"ID"), Kind::Int}, {H(u"FocusDistance"), Kind::Float}, {H(u"blur"), Kind::Float}};
    values.rows = {{I(0), F(2.0f), F(0.5f)}, {I(1), F(-1.0f), F(0.75f)}};
    Table parameters;
    parameters.columns = {{H(u"ID"), Kind::Int}, {H(u"Parameter"), Kind::String}};
    parameters.rows = {{I(0), S(u"Blur")}};
    {
        Scene scene(Talk());
        // The tables go in before entering, because the settings are checked right after it with
        // no Update between.
        scene.dialogue->AddTable(GameModeDialog::DepthOfFieldValueTable, values);
        scene.dialogue->AddTable(GameModeDialog::DepthOfFieldParameterTable, parameters);
        ASSERT_TRUE(scene.Enter());
        ASSERT_FALSE(scene.dialogue->depthOfField.empty());
        EXPECT_EQ(scene.dialogue->depthOfField.front(), (std::pair<std::string, float>{"Blur", 0.75f}));
    }
    // Without row 1 no focus distance is negative, so "Blur" has no row to take a value from. The
    // loop below accepts an empty list as well as entries named "focus".
    values.rows = {{I(0), F(2.0f), F(0.5f)}};
    Scene scene(Talk());
    scene.dialogue->AddTable(GameModeDialog::DepthOfFieldValueTable, values);
    scene.dialogue->AddTable(GameModeDialog::DepthOfFieldParameterTable, parameters);
    ASSERT_TRUE(scene.Enter());
    for (const auto& [name, value] : scene.dialogue->depthOfField)
        EXPECT_EQ(name, "focus") << "no row with a negative focus distance: nothing else is set";
}
}
