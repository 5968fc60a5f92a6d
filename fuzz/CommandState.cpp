// Reads an object's saved commands out of a GFF V4.0 document: the "CMD1" list in field 16721 and
// the "CAQ1" action state in field 16740 of the top struct, with the command and sub-action
// handlers installed as in the game. Whatever loads is written into a fresh save and read back;
// both loads must agree on the command types and sub-action ids kept.
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/actions/CSCommandHandler.h"
#include "world/actions/CSSubActionHandler.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/actions/SubActionNode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
constexpr uint32_t QueueField = 16721;
constexpr uint32_t StateField = 16740;

std::vector<int32_t> Contents(const CommandQueue& queue, const CommandActionState& state)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < queue.Count(); ++i)
        out.push_back(queue.At(i)->GetCommandType());
    out.push_back(state.GetCurrentCommand() ? state.GetCurrentCommand()->GetCommandType() : -1);
    for (int32_t i = 0; i < state.SubActionCount(); ++i)
        out.push_back(1000 + state.SubActionAt(i)->id);
    return out;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GFF4Document doc;
    if (!doc.Load(data, size))
        return 0;
    CSCommandHandler commands;
    CSSubActionHandler subActions;
    CommandQueue queue;
    CommandActionState state;
    const GFF4Struct top = doc.GetRootStruct();
    queue.LoadFromGff(top.GetList(QueueField));
    state.LoadFromGff(top.GetStruct(StateField));

    GFF4Document save;
    save.SetFileType(YDBase::FourCC("SAVE"), YDBase::FourCC("V1.0"));
    const int32_t stateIndex = CommandActionState::DeclareGffStruct(save);
    const int32_t nodeIndex = CommandNode::DeclareGffStruct(save);
    if (stateIndex < 0 || nodeIndex < 0)
        std::abort();
    GFF4StructDefinition root(YDBase::FourCC("TOP "));
    root.AddField(QueueField, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(nodeIndex));
    root.AddField(StateField, GFF4::StructFlag | static_cast<uint32_t>(stateIndex));
    if (save.SetRootStructDefinition(root) < 0 || !save.ApplySchema())
        std::abort();
    GFF4List list = save.GetRootStruct().GetList(QueueField);
    queue.SaveToGff(list);
    GFF4Struct saved = save.GetRootStruct().GetStruct(StateField);
    state.SaveToGff(saved);
    std::vector<uint8_t> bytes;
    if (!save.Serialize(bytes))
        std::abort();
    GFF4Document again;
    if (!again.Load(bytes.data(), bytes.size()))
        std::abort();
    CommandQueue requeued;
    CommandActionState restated;
    requeued.LoadFromGff(again.GetRootStruct().GetList(QueueField));
    restated.LoadFromGff(again.GetRootStruct().GetStruct(StateField));
    if (Contents(requeued, restated) != Contents(queue, state))
        std::abort();
    // The nodes go back before their pools.
    queue.ReleaseAll();
    requeued.ReleaseAll();
    state.ReleaseAll();
    restated.ReleaseAll();
    return 0;
}
