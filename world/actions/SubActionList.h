#pragma once
// The sub-actions of a creature's current command: the steps that the command's executor carries
// out in order, each a first word (the sub-action's kind) and its typed parameters. Updating a
// running command rewrites the parameters of its first pending step of a kind instead of queuing a
// new command.
//
// Update thread only.

#include "script/data/CDataArrays.h"

#include <cstdint>
#include <memory>
#include <vector>

struct SubActionNode
{
    int32_t firstWord = 0;
    CDataArrays parameters;
};

class SubActionList
{
public:
    SubActionNode& Append(int32_t firstWord)
    {
        m_nodes.push_back(std::make_unique<SubActionNode>());
        m_nodes.back()->firstWord = firstWord;
        return *m_nodes.back();
    }
    // The first pending node of the kind, or null.
    SubActionNode* FindFirst(int32_t firstWord) const
    {
        for (const auto& node : m_nodes)
        {
            if (node->firstWord == firstWord)
                return node.get();
        }
        return nullptr;
    }
    void Clear() { m_nodes.clear(); }
    size_t Size() const { return m_nodes.size(); }

private:
    std::vector<std::unique_ptr<SubActionNode>> m_nodes;
};
