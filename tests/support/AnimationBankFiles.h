#pragma once
// The animation bank files that tests and the fixture campaign build: a bank (an animation tree
// whose group root holds one node per animation) and a transition table of weight curves between
// animation resources.

#include "animation/AnimationTreeFile.h"
#include "resources/gff4/GFF4DocumentForBuild.h"
#include "tests/support/AnimationTestFiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QmTest
{
struct BankNode
{
    std::u16string name;
    std::u16string animation;
    // 1: the animation plays once.
    uint32_t flags = 0;
};

// The root group is named like the bank, so that the bank's own weight is that node's.
inline std::vector<uint8_t> MakeAnimationBank(const std::u16string& name, const std::vector<BankNode>& nodes)
{
    Animation::AnimationTreeFile tree;
    tree.name = YDBase::YDString(name.c_str());
    const auto rootIndex = static_cast<int32_t>(nodes.size());
    for (const BankNode& node : nodes)
    {
        Animation::AnimationTreeRecord record;
        record.name = YDBase::YDString(node.name.c_str());
        record.animation = YDBase::YDString(node.animation.c_str());
        record.flags = node.flags;
        record.parent = rootIndex;
        tree.nodes.push_back(record);
    }
    Animation::AnimationTreeRecord root;
    root.name = tree.name;
    root.startWeight = 1.0f;
    root.childCount = static_cast<uint32_t>(nodes.size());
    tree.nodes.push_back(root);
    return Animation::WriteAnimationTreeFile(tree, GFF4::PlatformPC);
}

// A transition's curve block: the count of floats (8), then a curve rising from 0 to 1 over the
// duration.
inline std::vector<uint8_t> TransitionCurveBlock(float duration)
{
    return FloatBlock({0.0f, 0.0f, duration / 3.0f, 0.0f, 2.0f * duration / 3.0f, 1.0f, duration, 1.0f});
}

struct TransitionEntry
{
    std::u16string from;
    std::u16string to;
    // The curve field's block as it is stored (a damaged one is shorter or miscounted).
    std::vector<uint8_t> block;
};

// The curve field is a generic reference to its block, which lies inside a byte list.
inline std::vector<uint8_t> MakeTransitionTable(const std::vector<TransitionEntry>& entries)
{
    GFF4DocumentForBuild b(YDBase::FourCC("TRAN"), YDBase::FourCC("V4.0"));
    GFF4StructDefinition element(YDBase::FourCC("TRNS"));
    element.AddField(4031, GFF4::String);
    element.AddField(4032, GFF4::String);
    element.AddField(4033, GFF4::GenericReference);
    const int32_t index = b.AddStructDefinition(element);
    GFF4StructDefinition root(YDBase::FourCC("TRAN"));
    root.AddField(4034, 0xC0000000u | static_cast<uint32_t>(index));
    b.SetRootStructDefinition(root);
    const uint32_t list = b.AllocateStructList(static_cast<uint32_t>(index), static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const TransitionEntry& entry = entries[i];
        // The block goes last, so that the last element's block ends the file.
        const uint32_t from = b.AllocateString(YDBase::YDString(entry.from.c_str()));
        const uint32_t to = b.AllocateString(YDBase::YDString(entry.to.c_str()));
        const uint32_t bytes = b.AllocateUInt8List(static_cast<uint32_t>(entry.block.size()), entry.block.data());
        GFF4BuildCursor e = b.ListAt(list).GetElement(static_cast<uint32_t>(i));
        e.SetOffsetField(e.FindField(4031), from);
        e.SetOffsetField(e.FindField(4032), to);
        e.SetGenericReference(e.FindField(4033), GFF4::UInt8, bytes + 4);
    }
    GFF4BuildCursor r = b.GetRootCursor();
    r.SetOffsetField(r.FindField(4034), list);
    const std::span<const uint8_t> written = b.Write(GFF4::PlatformPC);
    return {written.begin(), written.end()};
}
}
