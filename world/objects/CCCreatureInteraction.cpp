/*
 * Packs the partner, four integers and two flags into a command of type 37 and appends it to the
 * creature's queue.
 */
#include "world/objects/CCCreature.h"

#include "script/data/CDataArrays.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"

bool CCCreature::QueueCommand37(ObjectId partner, int32_t role, int32_t i1, int32_t i2, int32_t i3, bool flag1,
                                bool flag2)
{
    ICommandNodeSource* source = GetCommandNodeSource();
    CommandNode* node = source ? source->NewCommandNode() : nullptr;
    // Without a source or a node the queue stays untouched and the caller gets false.
    if (!node)
        return false;
    node->SetCommandType(37);
    CDataArrays& p = node->EnsureParameters();
    p.SetObjectId(0, partner);
    p.SetInt(0, role);
    p.SetInt(1, i1);
    p.SetInt(2, i2);
    p.SetInt(3, i3);
    p.SetBool(0, flag1);
    p.SetBool(1, flag2);
    GetCommandQueue().PushBack(node);
    return true;
}
