#pragma once
// The work an instruction of a submission program does around its nodes (operations: once before,
// on each node just before it draws, once after) and the condition it runs under (a switch).

#include <cstdint>
#include <vector>

namespace Graphics
{
class IRenderableNode;
}

namespace Renderer
{
class SQInstruction;

class ISubmissionOperation
{
public:
    enum Phase : int32_t
    {
        kBefore = 0,
        kPerNode = 1,
        kAfter = 2,
    };

    explicit ISubmissionOperation(int32_t phase) : m_phase(phase) {}
    ISubmissionOperation(const ISubmissionOperation&) = delete;
    ISubmissionOperation& operator=(const ISubmissionOperation&) = delete;
    virtual ~ISubmissionOperation() = default;
    virtual void Run(std::vector<Graphics::IRenderableNode*>& /*nodes*/) {}
    virtual void Apply(Graphics::IRenderableNode& /*node*/) {}
    virtual int32_t GetType() const { return 13; }

    int32_t GetPhase() const { return m_phase; }
    SQInstruction* GetOwner() const { return m_owner; }
    void SetOwner(SQInstruction* owner) { m_owner = owner; }

private:
    SQInstruction* m_owner = nullptr;
    int32_t m_phase;
};

class ISubmissionSwitch
{
public:
    ISubmissionSwitch() = default;
    ISubmissionSwitch(const ISubmissionSwitch&) = delete;
    ISubmissionSwitch& operator=(const ISubmissionSwitch&) = delete;
    virtual ~ISubmissionSwitch() = default;
    virtual bool IsOn() { return true; }
    virtual int32_t GetKind() const = 0;

    SQInstruction* GetOwner() const { return m_owner; }
    void SetOwner(SQInstruction* owner) { m_owner = owner; }

private:
    SQInstruction* m_owner = nullptr;
};
}
