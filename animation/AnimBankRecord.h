#pragma once
// What AnimBase keeps per animation bank, and the bank data that every model loading the same bank
// shares: root-motion records and event lists by animation id.

#include "animation/AnimBase.h"

#include <cstdint>
#include <map>
#include <memory>

namespace Animation
{
using BankMotionMap = std::map<uint32_t, std::unique_ptr<RootMotionRecord>>;
using BankEventMap = std::map<uint32_t, std::unique_ptr<AnimEventTable>>;
}

struct AnimBase::BankRecord
{
    // Kinds, by bit: 1 the tree is in the object, 2 event lists, 4 and 8 root-motion records.
    static constexpr uint32_t TreeKind = 1;
    static constexpr uint32_t EventKind = 2;
    static constexpr uint32_t MotionKinds = 4 | 8;
    static constexpr uint32_t DataKinds = EventKind | MotionKinds;
    static constexpr uint32_t ExcludeFlag = 16;

    const Animation::BankMotionMap* motion = nullptr;
    const Animation::BankEventMap* events = nullptr;
    uint32_t kinds = 0;
    uint8_t excluded = 0;
    // The tree was asked for while the model had no object: it joins the object that comes.
    bool treeWanted = false;
    // The name the bank was loaded by, suffix included.
    YDBase::YDString loadedName;
};
