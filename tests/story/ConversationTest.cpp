/*
 * Drives CConversation through small conversation files built in memory, from opening and choosing
 * a start line to advancing by replies and letting participants go. The tests fill a
 * ConversationFileSpec and open it against a world that stands for the game: it supplies scripts,
 * plots, tags and voices, and records the calls made to it in a log. Line numbers, return values
 * and the order of that log are then compared, so the world is set up before the call that needs
 * it and the log is cleared between steps. A last test writes seed files for a fuzz target and
 * skips itself unless an environment variable names a folder.
 */
#include "tests/story/ConversationWorld.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>

namespace ConversationTestLocal
{
using namespace ConversationTestWorld;
using Fixtures::ConversationFileSpec;
using Fixtures::ConversationLine;
using YDBase::YDString;

// Compares whole entries, not parts of them: "script pay" does not match "script payment".
bool Contains(const std::vector<std::string>& log, const std::string& entry)
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

TEST(Conversation, OpenAcceptsOnlyWholeConversationFiles)
{
    ConversationFileSpec spec;
    spec.starts = {0};
    spec.lines = {Npc("Hello")};
    const std::vector<uint8_t> good = Fixtures::WriteConversationFile(spec);
    // Works on a copy of the good file and overwrites one four-byte word of the header, so a
    // refusal can only come from that word.
    auto patched = [&](size_t at, const char* code) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + at, code, 4);
        return bytes;
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool opens;
    };
    // The words at 0, 4, 12 and 16 must match, while the platform word at 8 may differ. The
    // header-only case keeps all these words intact and is refused because nothing follows its 28
    // bytes.
    const std::vector<Case> cases = {
        {"whole file", good, true},
        {"another platform word", patched(8, "MAC "), true},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 28), false},
        {"wrong magic", patched(0, "GFX "), false},
        {"wrong format version", patched(4, "V3.2"), false},
        {"wrong file type", patched(12, "PLOT"), false},
        {"wrong file version", patched(16, "V0.2"), false},
    };
    for (const Case& c : cases)
    {
        // Each case has its own world, so no file of an earlier case can be found by name.
        World world;
        world.files["talk.dlg"] = c.bytes;
        CConversation conversation(&world);
        EXPECT_EQ(conversation.Open(Owner, Hero, YDString(u"talk")), c.opens) << c.what;
    }
    World world;
    world.files["talk.dlg"] = good;
    CConversation named(&world);
    // Above, "talk" was found as "talk.dlg", so the extension is added to a bare name. It must not
    // be added twice.
    EXPECT_TRUE(named.Open(Owner, Hero, YDString(u"talk.dlg"))) << "a name with the extension keeps it";
    EXPECT_EQ(named.GetName(), YDString(u"talk.dlg"));
    CConversation empty(&world);
    EXPECT_FALSE(empty.Open(Owner, Hero, YDString()));
    CConversation missing(&world);
    EXPECT_FALSE(missing.Open(Owner, Hero, YDString(u"nowhere")));
}

TEST(Conversation, StartLinePassesHiddenLinesAndSkipsBadOrUnavailableStarts)
{
    World world;
    // The first value says whether the script gives an int, the second is that int. An int of 0
    // refuses the line.
    world.scripts["never"] = {true, 0};
    world.scripts["hidden_action"] = {};
    ConversationFileSpec spec;
    // Starts: an index outside the list, a reply, a line whose condition fails, a hidden line.
    spec.starts = {99, 1, 2, 3};
    spec.lines = {Npc("unused"), Reply("a reply"), Npc("refused"), Npc("", {5}), Npc("too late"), Reply("", {6}),
                  Npc("Welcome")};
    spec.lines[2].condition.script = "never";
    spec.lines[3].hidden = true;
    spec.lines[3].action.script = "hidden_action";
    auto conversation = OpenTalk(world, spec);
    ASSERT_TRUE(conversation);
    EXPECT_TRUE(conversation->ChooseStartLine());
    EXPECT_EQ(conversation->GetStartLine(), 6) << "the hidden start passes through its empty reply";
    EXPECT_TRUE(Contains(world.log, "script hidden_action")) << "a passed line still runs its action";
    // Lines passed while looking for the start leave the skip count at zero.
    EXPECT_EQ(conversation->GetSkipCount(), 0u);

    World none;
    ConversationFileSpec bad;
    // The second index turns into -1 when read as a signed number, so a check against the upper
    // end alone would let it through.
    bad.starts = {7, 0xFFFFFFFFu};
    bad.lines = {Npc("only")};
    auto nothing = OpenTalk(none, bad);
    ASSERT_TRUE(nothing);
    EXPECT_FALSE(nothing->ChooseStartLine()) << "indices outside the line list are unavailable lines";
}

TEST(Conversation, EveryAvailabilityTestRunsAndAllMustHold)
{
    World world;
    StoryTest::RecordingPlotWorld plotWorld;
    PlotManager plots(&plotWorld);
    // Neither flag is set, so a condition that wants 0 holds and one that wants 1 fails.
    StoryTest::AddPlots(plots, {StoryTest::Plot("q_talk", "G-TALK", PlotManager::QuestType, "Talk",
                                                {StoryTest::Flag(0, "asked"), StoryTest::Flag(1, "told")})});
    world.plots = &plots;
    world.scripts["yes"] = {true, 1};
    world.scripts["no"] = {true, 0};
    world.scripts["silent"] = {false, 0};
    ConversationFileSpec spec;
    spec.lines = {Npc("root")};
    struct Case
    {
        const char* what;
        const char* script;
        bool plotWanted;
        bool available;
    };
    // Only the first row meets both conditions. The last row has a willing script and a failing
    // plot, which shows that the script runs even when the plot already decides the result.
    const std::vector<Case> cases = {
        {"script yes, plot holds", "yes", false, true},
        {"script no", "no", false, false},
        {"script gives no int", "silent", false, false},
        {"script missing", "missing", false, false},
        {"plot fails, script still runs", "yes", true, false},
    };
    for (const Case& c : cases)
    {
        // The spec is used again for each row, so the condition is reset before it is filled.
        spec.lines[0].condition = {};
        spec.lines[0].condition.script = c.script;
        spec.lines[0].condition.parameter = 44;
        spec.lines[0].condition.plot = "q_talk";
        spec.lines[0].condition.flag = 0;
        spec.lines[0].condition.value = c.plotWanted ? 1 : 0;
        // Clearing the runs makes the size check below mean exactly one run for this row. A script
        // that does not exist is recorded too.
        world.scriptRuns.clear();
        auto conversation = OpenTalk(world, spec);
        ASSERT_TRUE(conversation);
        EXPECT_EQ(conversation->IsLineAvailable(0), c.available) << c.what;
        ASSERT_EQ(world.scriptRuns.size(), 1u) << c.what;
        EXPECT_EQ(world.scriptRuns[0].second, 44) << "the entry parameter is set before the script runs";
    }

    world.plots = nullptr;
    spec.lines[0].condition = {};
    spec.lines[0].condition.plot = "q_talk";
    auto withoutPlots = OpenTalk(world, spec);
    EXPECT_FALSE(withoutPlots->IsLineAvailable(0)) << "a plot condition fails without a plot manager";
}

TEST(Conversation, OnceMarksPerGameShareTheTextAndPerConversationTheLine)
{
    World world;
    ConversationFileSpec spec;
    spec.starts = {0};
    spec.lines = {Npc("Hi", {1, 2}), Reply("", {3}), Reply("", {4}), Npc("", {}), Npc("", {})};
    spec.lines[0].text.clear();
    spec.lines[0].textId = 500;
    for (int i : {3, 4})
    {
        spec.lines[i].text.clear();
        spec.lines[i].textId = 700;
        spec.lines[i].once = CConversation::OncePerGame;
    }
    spec.lines[0].once = CConversation::OncePerConversation;
    auto conversation = OpenTalk(world, spec);
    ASSERT_TRUE(conversation);
    EXPECT_TRUE(conversation->IsLineAvailable(3));
    ASSERT_TRUE(conversation->ChooseStartLine());
    // Begin shows the start line and so sets its mark; choosing the line has not done that yet.
    ASSERT_TRUE(conversation->Begin());
    EXPECT_FALSE(conversation->IsLineAvailable(0)) << "shown once in this conversation";
    EXPECT_TRUE(conversation->Advance(1));
    EXPECT_EQ(conversation->GetCurrentLine(), 3);
    EXPECT_EQ(world.usedLines, (std::set<uint32_t>{700}));
    EXPECT_FALSE(conversation->IsLineAvailable(4)) << "another line with the same text shares the mark";

    // The same world is used again, and with it the set of lines already shown in the game.
    auto again = OpenTalk(world, spec);
    EXPECT_TRUE(again->IsLineAvailable(0)) << "a new conversation starts without its own marks";
    EXPECT_FALSE(again->IsLineAvailable(3)) << "the game's marks stay";
}

TEST(Conversation, RepliesWithTextHideEmptyOnesAndContinueFormsFollowTheLine)
{
    World world;
    ConversationFileSpec spec;
    spec.starts = {0, 6};
    // 0 offers two replies with text and an empty one; 3 has only an empty reply; 5 has none.
    spec.lines = {Npc("Question", {1, 2, 9, 4}), Reply("Yes", {3}), Reply("No", {5}), Npc("Sure?", {4}),
                  Reply("", {5}), Npc("Bye"), Npc("Note", {4})};
    spec.lines[6].textOnly = true;
    auto conversation = OpenTalk(world, spec);
    ASSERT_TRUE(conversation->ChooseStartLine());
    ASSERT_TRUE(conversation->Begin());
    EXPECT_TRUE(conversation->GatherReplies(0));
    EXPECT_EQ(world.mode.replies, (std::vector<int32_t>{1, 2})) << "no empty reply beside replies with text";
    EXPECT_TRUE(conversation->Advance(1));
    EXPECT_TRUE(conversation->GatherReplies(3));
    EXPECT_EQ(world.mode.replies, (std::vector<int32_t>{4}));
    EXPECT_FALSE(world.mode.continueFlag);
    EXPECT_TRUE(conversation->Advance(4));
    EXPECT_TRUE(conversation->GatherReplies(5));
    EXPECT_EQ(world.mode.replies, (std::vector<int32_t>{-1})) << "no reply: the conversation ends after it";
    // -1 is what the mode was offered for a line without replies; choosing it ends the
    // conversation, which Advance reports as false.
    EXPECT_FALSE(conversation->Advance(-1));

    // Replies are gathered for the line passed in, not for the current one, so this works although
    // the conversation has just ended.
    conversation->GatherReplies(6);
    EXPECT_EQ(world.mode.replies, (std::vector<int32_t>{4}));
    EXPECT_TRUE(world.mode.continueFlag) << "a text-only line asks for an explicit Continue";
}

TEST(Conversation, ObjectSwitchesActAtTheirPhase)
{
    World world;
    ConversationFileSpec spec;
    spec.starts = {0};
    spec.lines = {Npc("Go", {1}), Reply("ok", {})};
    // The number holds both action and phase: 1 activates at the start of the line, 2 activates at
    // its end, 3 deactivates at the start and 4 at the end. The door is found but is no creature,
    // and nobody is not found; neither leaves a record.
    spec.lines[0].switches = {{"guard", 1}, {"guard", 2}, {"alistan", 3}, {"morra", 4}, {"door", 1}, {"nobody", 1}};
    auto conversation = OpenTalk(world, spec);
    conversation->ChooseStartLine();
    // Choosing the start line may write to the log, so it is emptied to leave only the switches.
    world.log.clear();
    conversation->ApplyObjectSwitches(0, CConversation::Phase::LineStart);
    EXPECT_EQ(world.log, (std::vector<std::string>{"activate 20", "deactivate 2"})) << "only creatures switch";
    world.log.clear();
    conversation->ApplyObjectSwitches(0, CConversation::Phase::LineEnd);
    EXPECT_EQ(world.log, (std::vector<std::string>{"activate 20", "deactivate 3"}));
}

TEST(Conversation, SpeakerTagsResolveToOwnerPartyOrNearestObject)
{
    World world;
    ConversationFileSpec spec;
    spec.lines = {Npc("x")};
    auto conversation = OpenTalk(world, spec);
    struct Case
    {
        const char16_t* tag;
        ObjectId owner;
        ObjectId expected;
    };
    // The digits after HENCH and four more characters are a place in the party: 0 is the hero, 1
    // Alistan, 2 Morra, and 3 is past the end. A henchman who is the owner himself is not
    // returned. 4294967297 is 2^32 + 1 and would wrap to 1, giving Alistan, if it were cut to 32
    // bits. Leading zeros do not change the value.
    const std::vector<Case> cases = {
        {u"OWNER", Owner, Owner},
        {u"PLAYER", Owner, Hero},
        {u"HENCH:morra", Owner, Morra},
        {u"HENCH:hero0", Owner, InvalidObjectId},
        {u"HENCHxxxx1", Owner, Alistan},
        {u"HENCHxxxx2", Owner, Morra},
        {u"HENCHxxxx2", Morra, InvalidObjectId},
        {u"HENCHxxxx3", Owner, InvalidObjectId},
        {u"HENCHxxxx4294967297", Owner, InvalidObjectId},
        {u"HENCHxxxx000000001", Owner, Alistan},
        {u"guard", Owner, Guard},
        {u"nobody", Owner, InvalidObjectId},
    };
    for (const Case& c : cases)
        EXPECT_EQ(conversation->ResolveSpeakerTag(YDString(c.tag), c.owner, false), c.expected)
            << StoryTest::Narrow(YDString(c.tag));
    // The hero and Alistan now share a tag, so a search that began with the first member would
    // return the hero.
    world.tags[Hero] = "alistan2";
    world.tags[Alistan] = "alistan2";
    EXPECT_EQ(conversation->ResolveSpeakerTag(YDString(u"HENCH:alistan2"), Owner, false), Alistan)
        << "a tagged henchman is never the first member";
    // This tag has no digits, so the place in the party comes from the last argument.
    EXPECT_EQ(conversation->ResolveSpeakerTag(YDString(u"HENCHxxxxx"), Owner, false, 2), Morra) << "given index";
}

TEST(Conversation, APlotActionWithoutPlotManagerEndsTheConversation)
{
    World world;
    ConversationFileSpec spec;
    spec.starts = {0};
    spec.lines = {Npc("Deal?", {1}), Reply("Deal", {2}), Npc("Done")};
    // The action sits on the reply, so it is carried out when Advance takes that reply and not
    // when the conversation begins.
    spec.lines[1].action.plot = "q_talk";
    spec.lines[1].action.script = "pay";
    world.scripts["pay"] = {};
    auto conversation = OpenTalk(world, spec);
    ASSERT_TRUE(conversation->ChooseStartLine());
    ASSERT_TRUE(conversation->Begin());
    EXPECT_FALSE(conversation->Advance(1));
    EXPECT_TRUE(Contains(world.log, "script pay")) << "the script runs before the plot is looked for";

    StoryTest::RecordingPlotWorld plotWorld;
    PlotManager plots(&plotWorld);
    StoryTest::AddPlots(plots, {StoryTest::Plot("q_talk", "G-TALK", PlotManager::QuestType, "Talk",
                                                {StoryTest::Flag(0, "asked")})});
    // The same spec is opened again, now with a manager that knows the plot. Advance succeeds and
    // flag 0 is set.
    world.plots = &plots;
    auto withPlots = OpenTalk(world, spec);
    withPlots->ChooseStartLine();
    withPlots->Begin();
    EXPECT_TRUE(withPlots->Advance(1));
    EXPECT_TRUE(plots.GetPlotFlag(YDString(u"q_talk"), 0, false, Owner));
}

TEST(Conversation, ParticipantsArePreparedOnceAndRestoredInOrder)
{
    World world;
    ConversationFileSpec spec;
    spec.lines = {Npc("x")};
    spec.endAction.script = "farewell";
    world.scripts["farewell"] = {};
    {
        // The inner block ends the conversation's life before the log is compared, so the steps
        // taken on destruction are in it.
        auto conversation = OpenTalk(world, spec);
        conversation->TakeParticipant(Guard);
        conversation->TakeParticipant(Alistan);
        // Guard is already taken, so this call does not prepare him again.
        conversation->TakeParticipant(Guard);
        // Adding only makes a record. Morra is a participant but was never prepared, so no restore
        // for her appears in the log.
        conversation->AddParticipant(Morra);
        EXPECT_TRUE(conversation->IsParticipant(Morra));
        conversation->MarkParticipantForRelease(Guard);
        // Marking alone changes nothing in the log; the purge restores Guard and removes his
        // record.
        conversation->PurgeMarkedParticipants();
        EXPECT_FALSE(conversation->IsParticipant(Guard));
        EXPECT_FALSE(conversation->ReleaseParticipant(Morra)) << "never taken";
        // Alistan is restored by this call all the same; the false comes from Morra's record. He
        // can then be taken again, which gives the second "prepare 2".
        EXPECT_FALSE(conversation->ReleaseParticipants(false)) << "one record was never taken";
        conversation->TakeParticipant(Alistan);
        // This entry divides the log, so whatever follows it comes from the destructor.
        world.log.push_back("destroy");
    }
    EXPECT_EQ(world.log, (std::vector<std::string>{"prepare 20", "prepare 2", "restore 20", "restore 2", "prepare 2",
                                                   "destroy", "script farewell", "restore 2"}))
        << "the end action runs before the participants are let go";
}

// The conversation world with the participant steps of the game in place of its one-line record.
struct StepWorld : World
{
    // Filled by SetAmbientPattern, so an object counts as part of ambient life only after it has
    // been given a pattern.
    std::set<ObjectId> ambientLife;
    // The answer of StowWeapons, which decides whether the appearance is applied again.
    bool weaponsChangeLook = false;
    bool animated = true;

    void Log(const std::string& what, ObjectId object) { log.push_back(what + " " + std::to_string(object)); }
    // The qualified call goes to the environment's own steps and past the override in World, which
    // would write a single line. RestoreCreature does the same.
    void PrepareCreature(ObjectId object) override { CConversation::Environment::PrepareCreature(object); }
    void RestoreCreature(ObjectId object, int32_t pattern) override
    {
        CConversation::Environment::RestoreCreature(object, pattern);
    }
    void AddToWorld(ObjectId o) override { Log("into world", o); }
    void PostParticipantEvent(ObjectId o) override { Log("event 86", o); }
    void StopMovement(ObjectId o) override { Log("stop moving", o); }
    void StopHeadTracking(ObjectId o) override { Log("stop looking", o); }
    void ClearCommands(ObjectId o) override { Log("clear commands", o); }
    bool StowWeapons(ObjectId o) override
    {
        Log("stow weapons", o);
        return weaponsChangeLook;
    }
    void ReapplyAppearance(ObjectId o) override { Log("apply look", o); }
    void SetAmbientPattern(ObjectId o, int32_t pattern) override
    {
        Log("pattern " + std::to_string(pattern) + " for", o);
        ambientLife.insert(o);
    }
    bool HasAnimationObject(ObjectId) override { return animated; }
    void StandFree(ObjectId o, bool partyMember) override { Log(partyMember ? "free spot" : "stand again", o); }
    bool TakesPartInAmbientLife(ObjectId o) override { return ambientLife.count(o) != 0; }
    void PostAmbientResume(ObjectId o) override { Log("event 1026", o); }
    void RunFrameUpdate(ObjectId o) override { Log("frame", o); }
    void PlayReleaseAnimation(ObjectId o) override { Log("idle", o); }
    void SyncAnimationObject(ObjectId o) override { Log("sync model", o); }
    void ResumeCreature(ObjectId o) override { Log("resume", o); }
};

TEST(Conversation, TakingAndReleasingRunTheParticipantStepsInOrder)
{
    StepWorld world;
    ConversationFileSpec spec;
    spec.lines = {Npc("x")};
    auto conversation = OpenTalk(world, spec);

    conversation->TakeParticipant(Guard);
    conversation->TakeParticipant(Door);
    EXPECT_EQ(world.log, (std::vector<std::string>{"activate 20", "into world 20", "event 86 20", "stop moving 20",
                                                   "stop looking 20", "clear commands 20", "stow weapons 20",
                                                   "activate 30", "into world 30", "clear commands 30"}))
        << "a placeable only has its commands cleared";

    world.log.clear();
    // The look changes only from here on, so the log compared above holds no "apply look".
    world.weaponsChangeLook = true;
    conversation->TakeParticipant(Owner);
    ASSERT_FALSE(world.log.empty());
    EXPECT_EQ(world.log.back(), "apply look 10") << "stowing that changed the look applies it again";

    struct Case
    {
        const char* what;
        ObjectId who;
        int32_t pattern;
        bool animated;
        std::vector<std::string> steps;
    };
    // Pattern 3 puts the guard into ambient life, so he gets event 1026 and a frame update instead
    // of the idle animation. Alistan gets a pattern as well, but as a party member he takes a free
    // spot and idles. Pattern -1 sets nothing for Owner, and without an animation object the step
    // that would stand him somewhere is left out.
    const std::vector<Case> cases = {
        {"a guard of the ambient system goes back to it", Guard, 3, true,
         {"pattern 3 for 20", "stand again 20", "event 1026 20", "frame 20", "sync model 20", "resume 20"}},
        {"a party member stands free and idles, ambient or not", Alistan, 2, true,
         {"pattern 2 for 2", "free spot 2", "idle 2", "sync model 2", "resume 2"}},
        {"without an animation object nobody is moved", Owner, -1, false,
         {"idle 10", "sync model 10", "resume 10"}},
    };
    for (const Case& c : cases)
    {
        world.animated = c.animated;
        conversation->TakeParticipant(c.who);
        // Releasing reads the pattern from this record, which exists only after the object has
        // been taken. Guard and Owner are still held from above, so taking them again prepares
        // nothing.
        conversation->FindParticipantRecord(c.who)->ambientPattern = c.pattern;
        // Cleared after the take, so that only the steps of the release are compared.
        world.log.clear();
        EXPECT_TRUE(conversation->ReleaseParticipant(c.who)) << c.what;
        EXPECT_EQ(world.log, c.steps) << c.what;
    }
    world.log.clear();
    // The door has been held since the beginning of the test, so this take writes nothing and the
    // empty log speaks for the release.
    conversation->TakeParticipant(Door);
    EXPECT_TRUE(conversation->ReleaseParticipant(Door));
    EXPECT_TRUE(world.log.empty()) << "an object that is no creature is not put back";
}

TEST(Conversation, ARingOfHiddenLinesEndsAtTheSkipLimit)
{
    World world;
    ConversationFileSpec spec;
    spec.starts = {0};
    spec.lines.push_back(Npc("Start", {1}));
    // Has to be at least half of MaxSkippedLines. In a shorter ring the walk would come round
    // again, and the current line would no longer tell how many lines were passed.
    constexpr uint32_t Ring = 1500;
    for (uint32_t i = 1; i <= Ring; ++i)
    {
        ConversationLine line = Npc("", {i == Ring ? 1u : i + 1});
        line.hidden = true;
        spec.lines.push_back(line);
    }
    spec.voiceOverFolder = "vo";
    auto conversation = OpenTalk(world, spec);
    ASSERT_TRUE(conversation->ChooseStartLine());
    ASSERT_TRUE(conversation->Begin());
    EXPECT_FALSE(conversation->Advance(-1)) << "the chain ends the conversation";
    EXPECT_EQ(conversation->GetSkipCount(), CConversation::MaxSkippedLines);
    // Each hidden line counts twice: once passed over, once for the empty reply list it offers.
    EXPECT_EQ(conversation->GetCurrentLine(), static_cast<int32_t>(CConversation::MaxSkippedLines / 2));
}

TEST(Conversation, VoiceOverPathsTakeOnlyPlainFoldersAndTheLeadersVoice)
{
    World world;
    ConversationFileSpec spec;
    spec.lines = {Npc("x")};
    auto conversation = OpenTalk(world, spec);
    struct Case
    {
        const char16_t* folder;
        bool accepted;
    };
    // Two dots are refused only as a whole part of the path, so "a..b" passes as an ordinary name.
    // A leading slash or backslash, a drive-like colon and an empty folder are refused as well.
    const std::vector<Case> cases = {{u"vo/en", true},      {u"a..b", true},   {u"", false},
                                     {u"../secret", false}, {u"vo/../..", false}, {u"/abs", false},
                                     {u"\\share", false},   {u"c:vo", false}};
    for (const Case& c : cases)
    {
        YDString path, name;
        EXPECT_EQ(conversation->GetVoiceOverPath(42, YDString(c.folder), path, name), c.accepted)
            << StoryTest::Narrow(YDString(c.folder));
    }
    YDString path, name;
    ASSERT_TRUE(conversation->GetVoiceOverPath(42, YDString(u"vo"), path, name));
    // The path is the folder, "VO" and the file name, which is made of the text id and a suffix:
    // 42 gives 42_m.
    EXPECT_EQ(path, YDString(u"vo/VO/42_m"));
    EXPECT_EQ(name, YDString(u"42_m"));
    world.female = true;
    conversation->GetVoiceOverPath(42, YDString(u"vo"), path, name);
    EXPECT_EQ(path, YDString(u"vo/VO/42_m")) << "no female recording";
    // Voices are looked up by the full path. Once the female recording exists, the same call
    // returns 42_f instead of falling back to 42_m.
    world.voices.insert("vo/VO/42_f");
    conversation->GetVoiceOverPath(42, YDString(u"vo"), path, name);
    EXPECT_EQ(path, YDString(u"vo/VO/42_f"));
}

TEST(Conversation, AnAmbientLineHandsTheConversationOver)
{
    World world;
    ConversationFileSpec spec;
    spec.starts = {0};
    spec.lines = {Npc("Hello", {1}), Reply("Hi", {2}), Npc("Psst", {}), Npc("")};
    spec.lines[2].ambient = true;
    auto conversation = OpenTalk(world, spec);
    ASSERT_TRUE(conversation->ChooseStartLine());
    ASSERT_TRUE(conversation->Begin());
    world.log.clear();
    EXPECT_TRUE(conversation->Advance(1));
    // The mode lets go before the ambient conversation starts, and the line is spoken only after
    // that, by the owner 10.
    EXPECT_EQ(world.log, (std::vector<std::string>{"mode detach", "ambient start 10 from mode", "ambient line 2 by 10"}));
    EXPECT_TRUE(conversation->IsAmbient());
    // Once handed over, the conversation has no player any more.
    EXPECT_EQ(conversation->GetPlayerId(), InvalidObjectId);
    EXPECT_FALSE(conversation->IsInDialogMode());

    World alone;
    spec.starts = {2};
    auto ambientStart = OpenTalk(alone, spec);
    // False does not mean failure here: the start line has been found, as the next check shows.
    // When no line is available the result is false too, so a caller can't tell the two apart by
    // it.
    EXPECT_FALSE(ambientStart->ChooseStartLine()) << "an ambient start needs no dialogue mode";
    EXPECT_EQ(ambientStart->GetStartLine(), 2);
}
// Writes the seeds of the conversation fuzz target (fuzz/corpus/Conversation) into the folder
// QM_CONVERSATION_SEEDS names: a full route, the same file cut in half, a short ring of hidden lines
// that the walk circles until the skip limit, and indices outside the line list with a refused
// voice-over folder. A long chain of hidden lines, too large to fuzz from, goes into the folder
// QM_CONVERSATION_REPLAY_SEEDS names (fuzz/replay-only/Conversation) when it is set.
TEST(ConversationSeeds, WriteTheFuzzSeedsWhenAsked)
{
    const char* folder = std::getenv("QM_CONVERSATION_SEEDS");
    if (!folder)
        GTEST_SKIP() << "QM_CONVERSATION_SEEDS not set";
    // Binary mode keeps bytes that look like line ends unchanged. The stream creates files but no
    // folders, so the folder has to exist.
    const auto saveIn = [](const char* into, const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream out(std::string(into) + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    const auto save = [&](const std::string& name, const std::vector<uint8_t>& bytes) { saveIn(folder, name, bytes); };
    ConversationFileSpec spec;
    spec.starts = {9, 0, 1};
    spec.lines = {Npc("Hello", {2, 3, 4}), Npc("", {5}), Reply("Yes", {5}), Reply("", {6}), Reply("No", {7}),
                  Npc("Really?", {3}), Npc("", {}), Npc("Bye")};
    spec.lines[0].condition.script = "ab";
    spec.lines[0].condition.plot = "q_talk";
    spec.lines[0].once = CConversation::OncePerConversation;
    spec.lines[1].hidden = true;
    spec.lines[2].firstReply = true;
    spec.lines[2].icon = 3;
    spec.lines[2].action.script = "pay";
    spec.lines[4].once = CConversation::OncePerGame;
    spec.lines[4].textId = 600;
    spec.lines[5].speaker = "HENCH:alistan";
    // The remaining fields are filled to put switches, a cutscene, an ambient line, both forms of
    // henchman tag and an end action into a single file.
    spec.lines[5].switches = {{"guard", 1}, {"morra", 4}};
    spec.lines[5].cutscene = "CUTR";
    spec.lines[5].cutsceneFile = "cut_talk";
    spec.lines[6].ambient = true;
    spec.lines[6].text = "psst";
    spec.lines[7].speaker = "HENCHxxxx2";
    spec.lines[7].textOnly = true;
    spec.endAction.script = "bye";
    spec.endAction.plot = "q_talk";
    const std::vector<uint8_t> route = Fixtures::WriteConversationFile(spec);
    save("route.dlg", route);
    // Takes the first half of the bytes as they are, so counts and offsets written for the whole
    // file can point past the end.
    save("cut.dlg", std::vector<uint8_t>(route.begin(), route.begin() + static_cast<std::ptrdiff_t>(route.size() / 2)));
    const auto hiddenRing = [](uint32_t length) {
        ConversationFileSpec ring;
        ring.starts = {0};
        ring.lines.push_back(Npc("Start", {1}));
        for (uint32_t i = 1; i <= length; ++i)
        {
            ConversationLine line = Npc("", {i == length ? 1u : i + 1});
            line.hidden = true;
            ring.lines.push_back(line);
        }
        return Fixtures::WriteConversationFile(ring);
    };
    save("hidden-ring-short.dlg", hiddenRing(12));
    // Read only after the first folder was found, so setting this variable alone writes nothing.
    if (const char* replayFolder = std::getenv("QM_CONVERSATION_REPLAY_SEEDS"))
        saveIn(replayFolder, "hidden-ring.dlg", hiddenRing(600));
    ConversationFileSpec bad;
    bad.starts = {0xFFFFFFFFu, 40, 0};
    bad.lines = {Npc("x", {77, 0xFFFFFFF0u, 1}), Reply("y", {0, 99})};
    bad.voiceOverFolder = "../../etc";
    save("bad-indices.dlg", Fixtures::WriteConversationFile(bad));
}
}
