#include "world/actions/SubActionNode.h"

#include "script/data/CDataArrays.h"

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

namespace
{
ISubActionNodeSource* g_subActionSource = nullptr;
}

ISubActionNodeSource* GetSubActionNodeSource()
{
    return g_subActionSource;
}

ISubActionNodeSource* SetSubActionNodeSource(ISubActionNodeSource* source)
{
    ISubActionNodeSource* previous = g_subActionSource;
    g_subActionSource = source;
    return previous;
}

void SubActionNode::ReleaseParameters()
{
    parameters.reset();
}
