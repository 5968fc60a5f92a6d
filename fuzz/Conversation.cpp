// Opens a conversation file (".dlg", GFF V4.0) and walks its graph as the dialogue mode would:
// the start line, every line's accessors and speaker, then replies and advances until the
// conversation ends, with recording plot, script and mode doubles (conditions alternate between
// holding and failing). A damaged file must give defaults and unavailable lines, never a read
// outside its bytes, a crash, deep recursion or a hang.
#include "StoryFuzzWorld.h"
#include "tests/story/ConversationWorld.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
// Scripts answer by name length, so that conditions of one file both hold and fail.
struct FuzzConversationWorld final : ConversationTestWorld::World
{
    bool RunScript(const YDBase::YDString& script, ObjectId, bool& gaveInt, int32_t& result) override
    {
        gaveInt = true;
        result = static_cast<int32_t>(script.Length() % 2);
        return true;
    }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzConversationWorld world;
    world.files["fuzz.dlg"] = std::vector<uint8_t>(data, data + size);
    StoryFuzz::QuietJournalWorld journalWorld;
    Journal journal(&journalWorld);
    StoryFuzz::QuietPlotWorld plotWorld;
    plotWorld.journal = &journal;
    PlotManager plots(&plotWorld);
    journalWorld.plots = &plots;
    world.plots = &plots;

    CConversation conversation(&world);
    if (!conversation.Open(ConversationTestWorld::Owner, ConversationTestWorld::Hero, YDBase::YDString(u"fuzz")))
        return 0;
    const int32_t count = conversation.GetLineCount();
    for (int32_t line = -1; line <= count && line < 256; ++line)
    {
        conversation.GetLineSpeaker(line);
        conversation.GetLineListener(line);
        conversation.GetLineTextString(line);
        conversation.IsLineAvailable(line);
        conversation.HasCutsceneReference(line);
        conversation.ApplyObjectSwitches(line, CConversation::Phase::LineStart);
        YDBase::YDString path, name;
        conversation.GetVoiceOverPath(conversation.GetLineStringId(line), path, name);
    }
    if (!conversation.ChooseStartLine() || !conversation.Begin())
        return 0;
    // Each step offers the replies and takes the first; the walk is bounded by the file's own
    // skip limit and once marks, and here by a step count.
    for (int32_t step = 0; step < 64; ++step)
    {
        if (!conversation.GatherReplies(world.mode.npcLine))
            break;
        const int32_t reply = world.mode.replies.empty() ? -1 : world.mode.replies.front();
        if (!conversation.Advance(reply))
            break;
    }
    return 0;
}
