/*
 * Clears a step, measures its progress, makes its parameters on demand and swaps the node source
 * that is installed.
 */
#include "world/actions/SubActionNode.h"

#include "script/data/CDataArrays.h"

#include <utility>

// Defined here because destroying the parameters needs the complete CDataArrays, which the header
// only declares.
SubActionNode::SubActionNode() = default;
SubActionNode::~SubActionNode() = default;

void SubActionNode::Reset()
{
    id = 0;
    flag = 0;
    reserved = 0;
    elapsed = 0;
    spare = 0;
    duration = 0;
    delay = 0;
    parameters.reset();
}

float SubActionNode::GetProgress() const
{
    // Keeps the division from a zero duration; 250 of 1000 ms gives 0.25.
    if (duration <= 0)
        return 1.0f;
    return static_cast<float>(elapsed) / static_cast<float>(duration);
}

CDataArrays& SubActionNode::EnsureParameters()
{
    if (!parameters)
        parameters = std::make_unique<CDataArrays>();
    return *parameters;
}

ISubActionNodeSource* SetSubActionNodeSource(ISubActionNodeSource* source)
{
    return std::exchange(SubActionNodeSources::g_installed, source);
}

void SubActionNode::ReleaseParameters()
{
    parameters.reset();
}
