/*
 * Parses transition curves out of a GFF document and shares the parsed tables through one
 * process-wide map. Acquire creates a table on first request and lets Read fill it, Find looks up
 * curves, and Release erases the entry once its user count reaches zero. Both the shared map and
 * the curve maps take their keys from TransitionTableKey, so storing and looking up fold case
 * alike.
 */
#include "animation/TransitionTable.h"

#include "animation/AnimationResourceData.h"
#include "base/binary/LittleEndian.h"
#include "base/log/Log.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/manager/ResourceHandle.h"

#include <memory>
#include <unordered_map>

namespace
{
// Transition files load at the priority of the other animation data.
constexpr uint32_t TransitionTablePriority = 3;

std::u16string TransitionTableKey(const YDBase::YDString& name)
{
    const YDBase::YDString lower = name.ToLower();
    return std::u16string(lower.c_str(), lower.Length());
}

std::unordered_map<std::u16string, std::unique_ptr<Animation::TransitionTable>>& SharedTransitionTables()
{
    static std::unordered_map<std::u16string, std::unique_ptr<Animation::TransitionTable>> tables;
    return tables;
}
}

namespace Animation
{
uint32_t TransitionTable::Read(std::span<const uint8_t> bytes, Map& out)
{
    if (!IsAnimationData(bytes))
        return 0;
    const GFF4StructView root = GFF4StructView::GetRootStruct(bytes.data(), bytes.size());
    const GFF4ListView list = root.GetListByLabel(TransitionList);
    uint32_t skipped = 0;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
    {
        const GFF4StructView element = list.GetElement(i);
        // The count word and all eight floats must lie inside the file: a shorter block would have
        // the curve read past its end.
        const CountedBlock block = FindCountedBlock(element, CurveField, 4);
        if (!block.first || block.count != TransitionCurve::FloatCount)
        {
            ++skipped;
            continue;
        }
        TransitionCurve curve;
        // The floats are loaded one at a time from little-endian bytes, so the block needs no
        // alignment; value 6, the duration, comes from byte 24.
        for (uint32_t f = 0; f < TransitionCurve::FloatCount; ++f)
            curve.values[f] = YDBase::LoadLE<float>(block.first + 4 * f);
        const YDBase::YDString from = element.GetStringByLabel(FromField, {});
        const YDBase::YDString to = element.GetStringByLabel(ToField, {});
        // Assignment, not insertion: of two elements naming the same pair, the later one in the
        // list wins.
        out[{TransitionTableKey(from), TransitionTableKey(to)}] = curve;
    }
    return skipped;
}

TransitionTable* TransitionTable::Acquire(const YDBase::YDString& name)
{
    if (name.IsEmpty())
        return nullptr;
    auto& tables = SharedTransitionTables();
    // A new name gets an empty slot here. The reference survives later insertions, because
    // unordered_map does not move its elements when it rehashes.
    std::unique_ptr<TransitionTable>& slot = tables[TransitionTableKey(name)];
    if (!slot)
    {
        // Stored before the load, so a missing resource still leaves a table, and later calls do
        // not request it again while it has users.
        slot.reset(new TransitionTable(name));
        YDResMan::ResourceHandle resource = YDResMan::RequestResourceAndWait(name, TransitionTablePriority);
        if (const uint8_t* data = resource.GetData())
        {
            const uint32_t skipped = Read({data, resource.GetSize()}, slot->m_transitions);
            if (skipped != 0)
                QM_LOG(Animation, u"Transition table \"%ls\": %u damaged transitions skipped", name.c_str(), skipped);
        }
        else
        {
            QM_LOG(Animation, u"Transition table \"%ls\" is missing: no transitions", name.c_str());
        }
    }
    ++slot->m_users;
    return slot.get();
}

void TransitionTable::Release(TransitionTable* table)
{
    if (!table || --table->m_users > 0)
        return;
    // The key is a string of its own, built before the erase destroys the table together with its
    // name.
    SharedTransitionTables().erase(TransitionTableKey(table->m_name));
}

size_t TransitionTable::GetSharedCount()
{
    return SharedTransitionTables().size();
}

const TransitionCurve* TransitionTable::Find(const YDBase::YDString& from, const YDBase::YDString& to) const
{
    const auto found = m_transitions.find({TransitionTableKey(from), TransitionTableKey(to)});
    return found == m_transitions.end() ? nullptr : &found->second;
}
}
