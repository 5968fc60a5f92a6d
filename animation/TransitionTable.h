#pragma once
// Animation::TransitionTable: how a model changes from one animation to the next. Each transition
// is a weight curve that the animation going out follows downwards and the one coming in follows
// upwards, keyed by the two animations' resource names. Tables are shared: one per name for the
// whole process, counted by the models that hold it and deleted with the last of them.
//
// The file is GFF V4.0: the root's list 4034 holds one element per transition with the from name
// (4031), the to name (4032) and the curve (4033: a counted block of eight floats). An element
// whose curve block is not eight floats lying wholly inside the file is skipped.
//
// Update thread only.

#include "base/text/YDString.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>

namespace Animation
{
// Four control points (x, y) of weight over seconds; the last x is the transition's duration.
struct TransitionCurve
{
    static constexpr uint32_t FloatCount = 8;
    static constexpr uint32_t DurationIndex = 6;

    float values[FloatCount] = {};
    float GetDuration() const { return values[DurationIndex]; }
};

class TransitionTable
{
public:
    static constexpr uint32_t TransitionList = 4034;
    static constexpr uint32_t FromField = 4031;
    static constexpr uint32_t ToField = 4032;
    static constexpr uint32_t CurveField = 4033;

    using Key = std::pair<std::u16string, std::u16string>;
    using Map = std::map<Key, TransitionCurve>;

    // The transitions of the bytes; damaged elements and bytes that are no document give none.
    // Returns how many elements were skipped.
    static uint32_t Read(std::span<const uint8_t> bytes, Map& out);

    // The shared table of that name with one more user, loaded on first use; a missing resource
    // gives an empty table. Null for an empty name.
    static TransitionTable* Acquire(const YDBase::YDString& name);
    // One user less; the last one deletes the table. Null is ignored.
    static void Release(TransitionTable* table);
    // Tables alive now (tests and the memory report).
    static size_t GetSharedCount();

    const YDBase::YDString& GetName() const { return m_name; }
    int32_t GetUserCount() const { return m_users; }
    size_t GetTransitionCount() const { return m_transitions.size(); }
    // Names compare without case; null when the pair has no transition.
    const TransitionCurve* Find(const YDBase::YDString& from, const YDBase::YDString& to) const;

private:
    explicit TransitionTable(const YDBase::YDString& name) : m_name(name) {}

    YDBase::YDString m_name;
    int32_t m_users = 0;
    Map m_transitions;
};
}
