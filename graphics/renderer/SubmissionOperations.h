#pragma once
// The work an instruction of a submission program does around its nodes (operations: once before,
// on each node just before it draws, once after) and the condition it runs under (a switch).

#include "base/text/YDString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics
{
class IRenderableNode;
class MaterialObjectInstance;
class MaterialSemantic;
}

namespace Renderer
{
class FrameBufferEffect;
class FrameBufferStage;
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

class SODistanceSort final : public ISubmissionOperation
{
public:
    // Direction 0 nearest first, 1 farthest first.
    explicit SODistanceSort(int32_t direction) : ISubmissionOperation(kBefore), m_direction(direction) {}
    // Measures from the active scene's camera; without one the order stays as it is.
    void Run(std::vector<Graphics::IRenderableNode*>& nodes) override;
    int32_t GetType() const override { return m_direction; }

private:
    int32_t m_direction;
};

class SOMaterialSort final : public ISubmissionOperation
{
public:
    SOMaterialSort() : ISubmissionOperation(kBefore) {}
    // By technique, then material object, then node, each by address: stable from frame to frame.
    void Run(std::vector<Graphics::IRenderableNode*>& nodes) override;
    int32_t GetType() const override { return 2; }
};

class SOSemanticOverride final : public ISubmissionOperation
{
public:
    explicit SOSemanticOverride(const YDBase::YDString& semanticName);
    void Apply(Graphics::IRenderableNode& node) override;
    int32_t GetType() const override { return 3; }

private:
    int32_t m_nameId;
    int64_t m_cachedMaterialId = -1;
    Graphics::MaterialSemantic* m_cachedSemantic = nullptr;
};

class SOMaterialObjectInstanceOverride final : public ISubmissionOperation
{
public:
    // The second text is received and not used.
    SOMaterialObjectInstanceOverride(const YDBase::YDString& materialObject, const YDBase::YDString& second,
                                     const YDBase::YDString& semanticName);
    ~SOMaterialObjectInstanceOverride() override;
    void Apply(Graphics::IRenderableNode& node) override;
    int32_t GetType() const override { return 4; }
    bool IsValid() const { return m_instance != nullptr; }

private:
    std::unique_ptr<Graphics::MaterialObjectInstance> m_instance;
};

class SOFBEffectEventTrigger final : public ISubmissionOperation
{
public:
    SOFBEffectEventTrigger(int32_t phase, int32_t event) : ISubmissionOperation(phase), m_event(event) {}
    void Run(std::vector<Graphics::IRenderableNode*>& nodes) override;
    int32_t GetType() const override { return 5; }
    int32_t GetEvent() const { return m_event; }

private:
    int32_t m_event;
};

class SOFBEffectStage final : public ISubmissionOperation
{
public:
    SOFBEffectStage(const YDBase::YDString& effectName, const YDBase::YDString& stageName);
    ~SOFBEffectStage() override;
    void Run(std::vector<Graphics::IRenderableNode*>& nodes) override;
    int32_t GetType() const override { return 6; }
    bool IsValid() const { return m_stage != nullptr; }

private:
    FrameBufferEffect* m_effect = nullptr;
    FrameBufferStage* m_stage = nullptr;
};

// The shadow-map operations drive the renderer's shadow maps: a partition renders one map, the
// blur filters the near one, and the back buffer comes back as the main target.
class SOSMStartPartition final : public ISubmissionOperation
{
public:
    explicit SOSMStartPartition(int32_t partition) : ISubmissionOperation(kBefore), m_partition(partition) {}
    void Run(std::vector<Graphics::IRenderableNode*>& nodes) override;
    int32_t GetType() const override { return 7; }
    int32_t GetPartition() const { return m_partition; }

private:
    int32_t m_partition;
};

class SOSMStopPartition final : public ISubmissionOperation
{
public:
    SOSMStopPartition() : ISubmissionOperation(kAfter) {}
    void Run(std::vector<Graphics::IRenderableNode*>& nodes) override;
    int32_t GetType() const override { return 8; }
};

class SOSMBlurPartition final : public ISubmissionOperation
{
public:
    explicit SOSMBlurPartition(int32_t partition) : ISubmissionOperation(kBefore), m_partition(partition) {}
    void Run(std::vector<Graphics::IRenderableNode*>& nodes) override;
    int32_t GetType() const override { return 9; }
    int32_t GetPartition() const { return m_partition; }

private:
    int32_t m_partition;
};

class SOSMBindBackbuffer final : public ISubmissionOperation
{
public:
    SOSMBindBackbuffer() : ISubmissionOperation(kAfter) {}
    void Run(std::vector<Graphics::IRenderableNode*>& nodes) override;
    int32_t GetType() const override { return 10; }
};

class SOSMResetInvisibles final : public ISubmissionOperation
{
public:
    SOSMResetInvisibles() : ISubmissionOperation(kPerNode) {}
    // Clears the invisible-caster flag and always leaves the node to be classified again.
    void Apply(Graphics::IRenderableNode& node) override;
    int32_t GetType() const override { return 11; }
};

class SOSMRenderFadedSpeedTrees final : public ISubmissionOperation
{
public:
    SOSMRenderFadedSpeedTrees() : ISubmissionOperation(kAfter) {}
    // Draws the trees that fade with the occlusion scene, farthest first, with the renderer's
    // render context.
    void Run(std::vector<Graphics::IRenderableNode*>& nodes) override;
    int32_t GetType() const override { return 12; }
};

class SSShadowsEnabled final : public ISubmissionSwitch
{
public:
    bool IsOn() override;
    int32_t GetKind() const override { return 0; }
};

class SSFBEffectsEnabled final : public ISubmissionSwitch
{
public:
    bool IsOn() override;
    int32_t GetKind() const override { return 1; }
};

// The arguments each type takes; the others are ignored. None for an unknown type.
struct SubmissionOperationArguments
{
    int32_t number = 0;
    int32_t phase = 0;
    YDBase::YDString first;
    YDBase::YDString second;
    YDBase::YDString third;
};
ISubmissionOperation* CreateSubmissionOperation(int32_t type, const SubmissionOperationArguments& arguments = {});
ISubmissionSwitch* CreateSubmissionSwitch(int32_t kind);
}
