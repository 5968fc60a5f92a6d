/*
 * Drives ambient conversations in a fake world: a conversation file is built from a spec, begun
 * for an owner and moved on by timed steps. The checks read back the events of the fake speakers,
 * the log of the conversation side and the manager's dialogues. Both records keep growing, so a
 * test clears them before the step it wants to look at alone. The later tests save running
 * dialogues into a GFF4 structure, let a new world load them and check how they start again; the
 * last one writes such saves as fuzz seeds.
 */
#include "tests/story/AmbientDialogWorld.h"

#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "tools/fixtures/SaveStructSlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace AmbientDialogTestLocal
{
using namespace AmbientTestWorld;
using Fixtures::ConversationFileSpec;
using Fixtures::ConversationLine;

bool Has(const std::vector<std::string>& log, const std::string& entry)
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

size_t Count(const std::vector<std::string>& log, const std::string& entry)
{
    return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
}

// A line known by its string id, with no text of its own. The id names its resources, as 500 does
// in 500_m.fxe, and a floaty shown for it is empty.
ConversationLine Voiced(uint32_t stringId)
{
    ConversationLine line = AmbientLine("");
    line.textId = stringId;
    return line;
}

TEST(AmbientDialog, AnAmbientStartIsTakenOverAndItsLinesFollowOneAnotherOnTheirTimers)
{
    Ambient world;
    ConversationFileSpec spec = Chain({AmbientLine("Psst"), AmbientLine("Go away")});
    // The start animation shows up as "anim 10 12" at once. endAnimation adds "anim 10 1" when the
    // line is over, so that event is looked for after the change of line.
    spec.lines[0].animation = 12;
    spec.lines[0].endAnimation = true;
    // The second spoken line of a chain has index 2 and the third index 4, which is why the tests
    // count lines in steps of two.
    spec.lines[2].speaker = "guard";
    ASSERT_TRUE(world.Begin("talk", spec));
    EXPECT_FALSE(Has(world.talk.log, "mode start")) << "an ambient conversation needs no dialogue mode";
    EXPECT_EQ(world.manager.GetOwners(), std::vector<ObjectId>{Owner});
    EXPECT_EQ(world.speakers.Shown(), "Psst");
    EXPECT_TRUE(Has(world.speakers.events, "floaty 1 over 10 \"Psst\" kind 3"));
    EXPECT_TRUE(Has(world.speakers.events, "anim 10 12"));
    EXPECT_TRUE(Has(world.speakers.events, "look 10 1")) << "speaker and listener look at each other";
    EXPECT_TRUE(Has(world.speakers.events, "look 1 10"));

    // 6.9 seconds stay short of the seven and the 0.2 that follow go past them, so the change of
    // line must fall in the second step.
    world.Step(6.9f);
    EXPECT_EQ(world.speakers.Shown(), "Psst") << "a line without voice lasts seven seconds";
    // Cleared so that front() is the first event of the change: the old text has to be dropped
    // before the new one appears.
    world.speakers.events.clear();
    world.Step(0.2f);
    EXPECT_EQ(world.speakers.Shown(), "Go away");
    EXPECT_EQ(world.speakers.events.front(), "drop floaty 1");
    EXPECT_TRUE(Has(world.speakers.events, "anim 10 1")) << "the line asked for its end animation";
    EXPECT_TRUE(Has(world.speakers.events, "floaty 2 over 20 \"Go away\" kind 3"));

    world.Step(7.1f);
    EXPECT_EQ(world.manager.GetDialogCount(), 0) << "a conversation that cannot go on ends its dialogue";
    EXPECT_EQ(Count(world.talk.log, "script bye"), 1u) << "the conversation was destroyed and ran its end action";
    EXPECT_EQ(world.speakers.Shown(), "");
}

TEST(AmbientDialog, AVoicedLineLastsAsLongAsItsVoiceAndAtLeastTwoSeconds)
{
    struct Case
    {
        float voice;
        int32_t subtitles;
        float lasts;
        bool floaty;
    };
    const Case cases[] = {
        {0.0f, 0, 7.0f, true},  // no recording: text for seven seconds
        {1.0f, 0, 2.0f, false}, // a short voice holds the line two seconds
        {5.0f, 0, 5.0f, false}, // a long one until it has finished
        {5.0f, 2, 5.0f, true},  // subtitles above 1 show the text as well
    };
    for (const Case& c : cases)
    {
        Ambient world;
        world.speakers.voiceSeconds = c.voice;
        world.speakers.subtitles = c.subtitles;
        ASSERT_TRUE(world.Begin("talk", Chain({Voiced(500), Voiced(501)})));
        // A copy from the start of the first line, because events goes on growing while the loop
        // below steps the world.
        const std::vector<std::string> first = world.speakers.events;
        // The two files are requested even when the fake reports a voice of 0 seconds; just the
        // start of the voice depends on its length.
        EXPECT_TRUE(Has(first, "request 500_m.fxe")) << c.voice;
        EXPECT_TRUE(Has(first, "request vo_fixture.fev")) << c.voice;
        EXPECT_EQ(Count(first, "load group vo_fixture"), 1u) << c.voice;
        EXPECT_EQ(Has(first, "voice 500_m vo_fixture/VO/500_m by 10"), c.voice > 0.0f);
        EXPECT_EQ(Has(first, "floaty 1 over 10 \"\" kind 3"), c.floaty) << c.voice << " " << c.subtitles;

        float elapsed = 0.0f;
        // 0.25 is exact in binary, so the steps add up without rounding: 28 of them make the 7
        // seconds, 8 the 2 seconds of a voice that lasts 1. The limit of 20 ends the loop if the
        // line never changes.
        while (world.manager.FindDialog(Owner)->line == 0 && elapsed < 20.0f)
        {
            world.Step(0.25f);
            elapsed += 0.25f;
        }
        EXPECT_FLOAT_EQ(elapsed, c.lasts) << c.voice << " " << c.subtitles;
        EXPECT_EQ(world.manager.FindDialog(Owner)->line, 2);
        // The events have not been cleared since the start, so the count covers both lines.
        EXPECT_EQ(Count(world.speakers.events, "request vo_fixture.fev"), 1u)
            << "once the group is loaded its project is not asked for again";
        EXPECT_TRUE(Has(world.speakers.events, "request 501_m.fxe"));
    }
}

TEST(AmbientDialog, ALineIsPreparedAndPlaysOnceItsResourcesHaveComeIn)
{
    Ambient world;
    // The look at the resources during Begin finds them still loading, and the one in the next
    // step finds them ready.
    world.speakers.loadingPolls = 1;
    ASSERT_TRUE(world.Begin("talk", Chain({AmbientLine("Wait"), AmbientLine("Now")})));
    EXPECT_TRUE(world.manager.FindDialog(Owner)->prepared);
    EXPECT_EQ(world.speakers.Shown(), "") << "still loading";
    world.Step(0.1f);
    EXPECT_EQ(world.speakers.Shown(), "Wait");
    EXPECT_FALSE(world.manager.FindDialog(Owner)->prepared);
    // The timer begins at its full length when the line is shown; the 0.1 seconds of that same
    // step are not taken off.
    EXPECT_FLOAT_EQ(world.manager.FindDialog(Owner)->lineTimer, CAmbientDialogManager::LineSeconds);
}

TEST(AmbientDialog, ASpeakerOutOfHearingPassesOneLinePerUpdateUnheard)
{
    struct Case
    {
        const char* what;
        Place owner;
        bool creature;
    };
    // The second owner stands one unit from the origin, so it is the area, 101 instead of 100,
    // that puts him out of hearing and not the distance.
    const Case cases[] = {
        {"forty units away", {100, {40.0f, 0.0f, 0.0f}}, true},
        {"in another area", {101, {1.0f, 0.0f, 0.0f}}, true},
        {"no creature", {}, false},
    };
    for (const Case& c : cases)
    {
        Ambient world;
        if (c.creature)
            world.speakers.places[Owner] = c.owner;
        else
            world.speakers.places.erase(Owner);
        ASSERT_TRUE(world.Begin("talk", Chain({AmbientLine("One"), AmbientLine("Two"), AmbientLine("Three")}))) << c.what;
        // 0.01 seconds are far below the length of a line, so the update itself moves the
        // conversation and no timer does: from 0 to 2, from 2 to 4, then to its end.
        world.Step(0.01f);
        EXPECT_EQ(world.manager.FindDialog(Owner)->conversation->GetCurrentLine(), 2) << c.what;
        world.Step(0.01f);
        EXPECT_EQ(world.manager.FindDialog(Owner)->conversation->GetCurrentLine(), 4) << c.what;
        world.Step(0.01f);
        EXPECT_EQ(world.manager.GetDialogCount(), 0) << c.what;
        // rfind at position 0 tests how an event begins, so "drop floaty" or "stop voice" would
        // pass. Ruled out are showing a text, starting a voice and requesting a file.
        for (const std::string& event : world.speakers.events)
            EXPECT_TRUE(event.rfind("floaty", 0) != 0 && event.rfind("voice", 0) != 0 && event.rfind("request", 0) != 0)
                << c.what << ": " << event;
    }
}

TEST(AmbientDialog, PausingOrLeavingThePlayModesSetsEveryLineTimerToZero)
{
    for (const bool pause : {true, false})
    {
        Ambient world;
        world.speakers.voiceSeconds = 4.0f;
        ASSERT_TRUE(world.Begin("talk", Chain({Voiced(500), AmbientLine("Next")})));
        world.Step(1.0f);
        if (pause)
            world.speakers.paused = true;
        else
            world.speakers.playMode = false;
        // The voice lasts four seconds and one has passed. Suspending does not freeze the
        // remaining time but sets the timer to 0.
        world.Step(1.0f);
        EXPECT_TRUE(world.manager.IsSuspended());
        EXPECT_FLOAT_EQ(world.manager.FindDialog(Owner)->lineTimer, 0.0f);
        // Ten seconds are more than the voiced line and the seven-second one after it need one at
        // a time, so a timer still running would show here.
        world.Step(10.0f);
        EXPECT_EQ(world.manager.FindDialog(Owner)->line, 0) << "nothing moves while suspended";

        world.speakers.paused = false;
        world.speakers.playMode = true;
        // With the timer at 0 the voice alone holds the line. Of its half second some is left
        // after the first step of 0.25 and none after the second, when the next line comes.
        world.speakers.voices[Owner] = 0.5f;
        world.Step(0.25f);
        EXPECT_EQ(world.manager.FindDialog(Owner)->line, 0) << "the voice still plays";
        world.Step(0.25f);
        EXPECT_EQ(world.manager.FindDialog(Owner)->line, 2) << "the line ends once its voice has finished";
    }
}

TEST(AmbientDialog, TheOlderOfTwoDialoguesGivesUpASharedSpeaker)
{
    // The guard's conversation speaks through the innkeeper, who owns a dialogue of his own.
    ConversationFileSpec innkeeper = Chain({AmbientLine("Ale!"), AmbientLine("More ale!")});
    ConversationFileSpec guard = Chain({AmbientLine("Halt"), AmbientLine("Move along")});
    // The guard owns this conversation but its first line is spoken by the innkeeper, so both
    // dialogues want the same speaker.
    guard.lines[0].speaker = "innkeeper";

    Ambient older;
    ASSERT_TRUE(older.Begin("inn", innkeeper, Owner));
    // Moves the clock on, so that the guard's dialogue starts later than the innkeeper's and wins
    // the speaker.
    older.speakers.now = 5.0;
    ASSERT_TRUE(older.Begin("gate", guard, Guard));
    EXPECT_EQ(older.manager.GetOwners(), std::vector<ObjectId>{Guard}) << "the older dialogue was stopped";
    EXPECT_EQ(Count(older.talk.log, "script bye"), 1u);
    EXPECT_TRUE(Has(older.speakers.events, "stop voice 10 skipped"));
    EXPECT_EQ(older.manager.FindDialog(Guard)->speaker, Owner);

    // The innkeeper's dialogue starts at 0. The guard's starts at the same time or, at -1, even
    // earlier, and is refused both times: taking a speaker over needs a strictly later start.
    for (const double guardStart : {0.0, -1.0})
    {
        Ambient same;
        same.speakers.now = 0.0;
        ASSERT_TRUE(same.Begin("inn", innkeeper, Owner));
        same.speakers.now = guardStart;
        // The steps are done by hand here, so that PlayLine can be called directly and its refusal
        // read from the result.
        same.talk.files["gate.dlg"] = Fixtures::WriteConversationFile(guard);
        auto conversation = std::make_unique<CConversation>(&same.talk);
        ASSERT_TRUE(conversation->Open(Guard, Hero, YDBase::YDString(u"gate")));
        conversation->ChooseStartLine();
        // release() gives up the pointer because the manager owns the conversation from here on; a
        // unique_ptr still holding it would delete it a second time.
        same.manager.StartDialog(Guard, conversation.release(), false);
        EXPECT_FALSE(same.manager.PlayLine(Guard, Owner, Hero, 0)) << "a holder as old or newer keeps its speaker";
        EXPECT_NE(same.manager.FindDialog(Owner), nullptr);
    }
}

TEST(AmbientDialog, TheDialogueModeHoldingASpeakerEndsItsAmbientConversation)
{
    Ambient world;
    world.speakers.heldByMode.insert(Owner);
    // Begin succeeds although the speaker is held. The refusal shows as an empty text, and the
    // dialogue leaves the table with the next update.
    ASSERT_TRUE(world.Begin("talk", Chain({AmbientLine("Psst"), AmbientLine("Later")})));
    EXPECT_EQ(world.speakers.Shown(), "");
    world.Step(0.1f);
    EXPECT_EQ(world.manager.GetDialogCount(), 0) << "the refused line ends the conversation at the next update";
    EXPECT_EQ(Count(world.talk.log, "script bye"), 1u);

    // A conversation of the dialogue mode showing a line of the speaker stops its ambient one.
    Ambient shown;
    ASSERT_TRUE(shown.Begin("talk", Chain({AmbientLine("Psst"), AmbientLine("Later")})));
    ConversationFileSpec spoken;
    spoken.starts = {0};
    spoken.lines = {Npc("Welcome, friend", {1}), Reply("Thanks")};
    shown.talk.files["hello.dlg"] = Fixtures::WriteConversationFile(spoken);
    // Declared after shown and therefore destroyed before it, so its pointer to shown.talk stays
    // valid for its whole life.
    CConversation hello(&shown.talk);
    ASSERT_TRUE(hello.Open(Owner, Hero, YDBase::YDString(u"hello")));
    ASSERT_TRUE(hello.ChooseStartLine());
    // Begin shows the first line of this conversation, and that is enough to end the ambient
    // dialogue of the same speaker without a further step.
    ASSERT_TRUE(hello.Begin());
    EXPECT_EQ(shown.manager.GetDialogCount(), 0);
    EXPECT_TRUE(Has(shown.speakers.events, "drop floaty 1"));
}

TEST(AmbientDialog, StoppingByOwnerOrParticipantReleasesTheLinesResources)
{
    for (const ObjectId stopped : {Owner, Guard})
    {
        Ambient world;
        world.speakers.voiceSeconds = 3.0f;
        ConversationFileSpec spec = Chain({Voiced(500), AmbientLine("Later")});
        // The dialogue is filed under its owner, 10, while the voice to stop belongs to the guard,
        // 20. This makes him a participant, so stopping him must find a dialogue he does not own.
        spec.lines[0].speaker = "guard";
        ASSERT_TRUE(world.Begin("talk", spec));
        ASSERT_TRUE(world.manager.FindDialog(Owner)->conversation->IsParticipant(Guard));
        world.speakers.events.clear();
        world.manager.StopDialogs(stopped, false, true);
        EXPECT_EQ(world.manager.GetDialogCount(), 0) << stopped;
        // The whole list is compared, so the order counts too, and both ways of stopping must
        // produce the same events.
        EXPECT_EQ(world.speakers.events,
                  (std::vector<std::string>{"stop voice 20 skipped", "unload group vo_fixture", "look 10 none", "look 1 none"}))
            << stopped;
        EXPECT_EQ(Count(world.talk.log, "script bye"), 1u);
    }
    Ambient untouched;
    ASSERT_TRUE(untouched.Begin("talk", Chain({AmbientLine("Psst")})));
    untouched.manager.StopDialogs(Morra, false, true);
    EXPECT_EQ(untouched.manager.GetDialogCount(), 1) << "an object with no part in it";
}

TEST(AmbientDialog, ScriptsThatClearEveryDialogueWhileOneEndsOrSpeaksLeaveNothingBehind)
{
    // Every end action clears all the ambient dialogues, as COMMAND_CLEARAMBIENTDIALOGS(-1) does.
    Ambient world;
    // The script runs while the manager is still stopping a dialogue, so the nested call changes
    // the table the outer call is working on. The nesting comes to an end because a conversation
    // runs its end action once: three dialogues, three entries in the log.
    world.talk.onScript = [&](const std::string& script) {
        if (script == "bye")
            world.manager.StopDialogs(InvalidObjectId, true, true);
    };
    ConversationFileSpec spec = Chain({AmbientLine("Psst"), AmbientLine("Later")});
    ASSERT_TRUE(world.Begin("a", spec, Owner));
    ASSERT_TRUE(world.Begin("b", spec, Guard));
    ASSERT_TRUE(world.Begin("c", spec, Alistan));
    world.manager.StopDialogs(InvalidObjectId, true, false);
    EXPECT_EQ(world.manager.GetDialogCount(), 0);
    EXPECT_EQ(Count(world.talk.log, "script bye"), 3u) << "each conversation ends once";
    EXPECT_EQ(world.speakers.floaties.size(), 0u);

    // A line's own action clears them while the conversation is walking to it: the conversation
    // lives until its walk has returned.
    Ambient walking;
    walking.talk.onScript = [&](const std::string& script) {
        if (script == "clear")
            walking.manager.StopDialogs(InvalidObjectId, true, false);
    };
    ConversationFileSpec cleared = Chain({AmbientLine("Psst"), AmbientLine("Enough")});
    // The action sits on the second spoken line, so it does not run at the start but on the way
    // from the first line to the second.
    cleared.lines[2].action.script = "clear";
    ASSERT_TRUE(walking.Begin("talk", cleared));
    // 7.5 seconds end the first line. Walking to the next one runs "clear", which empties the
    // table before the walk is over; a conversation deleted at that point would return into freed
    // memory.
    walking.Step(7.5f);
    EXPECT_EQ(walking.manager.GetDialogCount(), 0);
    // The end action is counted after one more update, so it may run in either step, but it must
    // run once.
    walking.Step(0.1f);
    EXPECT_EQ(Count(walking.talk.log, "script bye"), 1u);
}

// --- the module's save ---------------------------------------------------------------------------

int32_t DeclareModule(GFF4Document& document)
{
    GFF4StructDefinition module(YDBase::FourCC("MODU"));
    // The manager adds its own fields to the definition before the document receives it. The -1
    // tells the caller that declaring them failed.
    if (!CAmbientDialogManager::DeclareSaveStructs(module, document))
        return -1;
    return document.AddStructDefinition(module);
}

TEST(AmbientDialog, SavedDialoguesStartAgainAtTheirLineFirstLastThenSecondToLast)
{
    ConversationFileSpec spec = Chain({Voiced(500), Voiced(501), Voiced(502)});
    GFF4Document document;
    GFF4Struct module = Fixtures::NewSaveSlot(document, &DeclareModule);
    ASSERT_FALSE(module.IsEmpty());
    {
        Ambient saving;
        ASSERT_TRUE(saving.Begin("a", spec, Owner));
        ASSERT_TRUE(saving.Begin("b", spec, Guard));
        ASSERT_TRUE(saving.Begin("c", spec, Alistan));
        saving.Step(7.5f);
        saving.manager.SaveState(module);
    }
    GFF4List list = module.GetList(CAmbientDialogManager::SaveListLabel);
    ASSERT_EQ(list.GetCount(), 3u);
    // A fourth element keeps its default values, as an entry of the table without a dialogue leaves.
    ASSERT_TRUE(list.Resize(4));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(document.Serialize(bytes));
    // The save is read back from its bytes into a second document, so the loading world depends on
    // what was really serialized.
    GFF4Document reread;
    ASSERT_TRUE(reread.Load(bytes.data(), bytes.size()));

    Ambient loading;
    // Begin is not used in this world, so the files the restarts will open have to be put there by
    // hand.
    loading.talk.files["a.dlg"] = loading.talk.files["b.dlg"] = loading.talk.files["c.dlg"] =
        Fixtures::WriteConversationFile(spec);
    // Loading just fills the restart list, and the conversations are opened in the next step.
    // Between the two, the test can read the list.
    loading.manager.LoadState(reread.GetRootStruct().GetStruct(Fixtures::SaveSlotField));
    const auto& restart = loading.manager.GetRestartList();
    ASSERT_EQ(restart.Size(), 4);
    std::vector<std::string> saved;
    // The order in which the manager saved its dialogues is not assumed. The names are taken from
    // the list, and the expected order of opening is built from them.
    for (const auto& entry : restart)
        saved.push_back(Narrow(entry.conversation));
    loading.talk.log.clear();
    loading.Step(0.1f);
    EXPECT_TRUE(loading.manager.GetRestartList().IsEmpty());
    ASSERT_EQ(loading.manager.GetDialogCount(), 3) << "the element with default values is dropped";
    for (const ObjectId owner : {Owner, Guard, Alistan})
    {
        const AmbientDialog* dialog = loading.manager.FindDialog(owner);
        ASSERT_NE(dialog, nullptr) << owner;
        EXPECT_EQ(dialog->conversation->GetCurrentLine(), 2) << "at the line of the saved string id";
        // Lines out of hearing record no speaker (Alistan stands nowhere).
        EXPECT_EQ(dialog->conversation->GetListenerId(), owner == Alistan ? InvalidObjectId : owner)
            << "the saved speaker listens";
    }
    // The restart order: first, last, second to last, ...
    std::vector<std::string> opened;
    // A file access is logged as "load " and the name, and substr(5) cuts that prefix off. The log
    // was cleared before the step, so it holds the restarts alone.
    for (const std::string& entry : loading.talk.log)
        if (entry.rfind("load ", 0) == 0)
            opened.push_back(entry.substr(5));
    // The four elements are taken in the order 0, 3, 2, 1. Element 3 has an empty name and opens
    // no file, which leaves 0, 2, 1 in the log.
    EXPECT_EQ(opened, (std::vector<std::string>{saved[0] + ".dlg", saved[2] + ".dlg", saved[1] + ".dlg"}))
        << "the default element, last, went second and named nothing to open";
    EXPECT_EQ(saved[3], "") << "the default element comes last";
}

TEST(AmbientDialog, ARestartThatCannotBeginIsDestroyedAndABadNameIsNeverOpened)
{
    Ambient world;
    // The saved line needs the dialogue mode, which is not there: Begin fails.
    ConversationFileSpec spec;
    spec.starts = {0};
    spec.lines = {Npc("Hello")};
    // The same id goes into the saved elements below, so the restart finds this line and fails at
    // Begin rather than at the search for the line.
    spec.lines[0].textId = 700;
    spec.lines[0].text.clear();
    spec.endAction.script = "bye";
    world.talk.files["plain.dlg"] = Fixtures::WriteConversationFile(spec);
    world.talk.hasMode = false;

    GFF4Document document;
    GFF4Struct module = Fixtures::NewSaveSlot(document, &DeclareModule);
    GFF4List list = module.GetList(CAmbientDialogManager::SaveListLabel);
    const char* names[] = {"plain", "../plain", "data/plain"};
    ASSERT_TRUE(list.Resize(3));
    // The elements agree in owner and string id and differ in the name alone, so the name decides
    // which of them gets as far as opening a conversation.
    for (uint32_t i = 0; i < 3; ++i)
    {
        GFF4Struct element = list.GetStructElement(i);
        element.SetUInt32Field(CAmbientDialogManager::OwnerLabel, Owner);
        YDBase::YDString name;
        name.AssignNarrow(names[i]);
        element.SetStringField(CAmbientDialogManager::ConversationLabel, name);
        element.SetUInt32Field(CAmbientDialogManager::StringIdLabel, 700);
    }
    world.manager.LoadState(module);
    world.talk.log.clear();
    world.Step(0.1f);
    EXPECT_EQ(world.manager.GetDialogCount(), 0);
    // One end action for three elements: "plain" was opened and destroyed, and the two names with
    // a path produced no conversation.
    EXPECT_EQ(Count(world.talk.log, "script bye"), 1u) << "the conversation that could not begin was destroyed";
    EXPECT_TRUE(world.manager.GetRestartList().IsEmpty());
}
}

namespace AmbientDialogTestLocal
{
// Writes the seeds of the ambient save fuzz target (fuzz/corpus/AmbientDialogSave) into the folder
// QM_AMBIENT_SEEDS names: saved dialogues at their lines with a default element, the same save cut
// short, and names and string ids that open nothing or name no line.
TEST(AmbientDialogSeeds, WriteTheFuzzSeedsWhenAsked)
{
    const char* folder = std::getenv("QM_AMBIENT_SEEDS");
    // Without the variable the test counts as skipped and writes nothing, so an ordinary run
    // leaves no files behind.
    if (!folder)
        GTEST_SKIP() << "QM_AMBIENT_SEEDS not set";
    const auto save = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        // Binary mode keeps the bytes as they are; in text mode Windows would write each byte 0x0A
        // as two.
        std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    // Builds a save with one element per entry. The extra elements at the end are never filled in,
    // so they keep their default values like an entry of the table without a dialogue.
    const auto write = [](const std::vector<std::pair<std::string, uint32_t>>& entries, uint32_t extra) {
        GFF4Document document;
        GFF4Struct module = Fixtures::NewSaveSlot(document, &DeclareModule);
        GFF4List list = module.GetList(CAmbientDialogManager::SaveListLabel);
        list.Resize(static_cast<uint32_t>(entries.size()) + extra);
        for (uint32_t i = 0; i < entries.size(); ++i)
        {
            GFF4Struct element = list.GetStructElement(i);
            // Owners count up from 2, so no two entries of a save share one, and each owner is
            // also its own speaker.
            element.SetUInt32Field(CAmbientDialogManager::OwnerLabel, 2 + i);
            element.SetUInt32Field(CAmbientDialogManager::SpeakerLabel, 2 + i);
            YDBase::YDString name;
            name.AssignNarrow(entries[i].first.c_str());
            element.SetStringField(CAmbientDialogManager::ConversationLabel, name);
            element.SetUInt32Field(CAmbientDialogManager::StringIdLabel, entries[i].second);
        }
        std::vector<uint8_t> bytes;
        document.Serialize(bytes);
        return bytes;
    };
    const std::vector<uint8_t> running = write({{"talk", 500}, {"talk", 501}, {"talk", 500}}, 1);
    save("running.gff", running);
    // Keeps the first half of a save that is otherwise whole, so the data ends while its beginning
    // still describes the full size.
    save("cut.gff", std::vector<uint8_t>(running.begin(), running.begin() + static_cast<std::ptrdiff_t>(running.size() / 2)));
    // Five entries and no default element: an empty name, a name with a path, and three string ids
    // up to the largest 32-bit value.
    save("odd-entries.gff", write({{"", 500}, {"../talk", 500}, {"talk", 999}, {"talk", 700}, {"talk", 0xFFFFFFFFu}}, 0));
}
}
