#pragma once
// Submission queues: what a camera does with the nodes that survived culling each frame.
// Renderer::SubmissionQueueNULL draws every node with a material instance in submission order.
// Renderer::SubmissionQueueProgram runs a program: ordered groups of ordered instructions, each
// taking the nodes its include directives accept (unless the group's exclude directives refuse
// them), with operations before, per node and after, an optional switch and a render mode.
//
// A node caches which instructions took it under the program's version. Versions come from one
// process-wide 64-bit counter that never wraps, so a node classified by a queue that has since
// been destroyed can never match a newer program by accident and reach freed instructions.
// Node lists hold raw pointers: reset the queue or remove a node before destroying it.

#include "base/text/YDString.h"
#include "graphics/renderer/SubmissionDirectives.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics
{
class IRenderableNode;
class MaterialTechnique;
}

namespace Renderer
{
class ISubmissionOperation;
class ISubmissionSwitch;
class RenderContext;
class SQInstruction;

class SubmissionQueue
{
public:
    enum Kind : int32_t
    {
        kNull = 0,
        kProgram = 1,
    };

    explicit SubmissionQueue(int32_t kind) : m_kind(kind) {}
    SubmissionQueue(const SubmissionQueue&) = delete;
    SubmissionQueue& operator=(const SubmissionQueue&) = delete;
    virtual ~SubmissionQueue() = default;

    virtual void SubmitNodes(const std::vector<Graphics::IRenderableNode*>& nodes);
    virtual void SubmitNode(Graphics::IRenderableNode* node) = 0;
    // Each node loses one occurrence from each list that holds it.
    virtual void RemoveNodes(const std::vector<Graphics::IRenderableNode*>& nodes) = 0;
    virtual void Execute(RenderContext& context) = 0;
    // Empties the node lists, keeping their storage.
    virtual void Reset() = 0;

    int32_t GetKind() const { return m_kind; }

protected:
    // The node becomes the context's current node, with its object and world transforms.
    static void PrepareContext(RenderContext& context, Graphics::IRenderableNode& node);

private:
    int32_t m_kind;
};

class SubmissionQueueNULL final : public SubmissionQueue
{
public:
    SubmissionQueueNULL() : SubmissionQueue(kNull) {}

    void SubmitNode(Graphics::IRenderableNode* node) override;
    void RemoveNodes(const std::vector<Graphics::IRenderableNode*>& nodes) override;
    void Execute(RenderContext& context) override;
    void Reset() override { m_nodes.clear(); }

    const std::vector<Graphics::IRenderableNode*>& GetNodes() const { return m_nodes; }

private:
    std::vector<Graphics::IRenderableNode*> m_nodes;
};

class SQInstruction
{
public:
    enum Flags : uint32_t
    {
        kKeepCopy = 0x8,
        kHasIncludes = 0x10,
        kForceDraw = 0x20,
    };
    enum RenderMode : int32_t
    {
        kMultipass = 0,
        kDisabled = 1,
        kPass = 2,
        kBatched = 3,
        kNormal = 4,
    };

    SQInstruction();
    SQInstruction(const SQInstruction&) = delete;
    SQInstruction& operator=(const SQInstruction&) = delete;
    ~SQInstruction();

    // Mergeable directives of a kind already present are folded into it.
    void AddIncludeDirective(IAffinityDirective* directive);
    // An operation goes to the list of its phase; one of no known phase is deleted.
    void AddOperation(ISubmissionOperation* operation);
    void SetSwitch(ISubmissionSwitch* submissionSwitch);
    // True when the node has a material instance and an include directive takes it.
    bool Accepts(Graphics::IRenderableNode& node) const;
    // The same for a node known to have an instance, its flags and shadow mask read by the caller.
    bool Accepts(Graphics::IRenderableNode& node, uint32_t renderFlags, uint32_t shadowMask) const
    {
        return m_includeTest.Test(node, renderFlags, shadowMask);
    }
    const AffinityTest& GetIncludeTest() const { return m_includeTest; }
    void Run(RenderContext& context);

    std::vector<Graphics::IRenderableNode*>& GetNodes() { return m_nodes; }
    const std::vector<std::unique_ptr<IAffinityDirective>>& GetIncludeDirectives() const { return m_includes; }
    const std::vector<std::unique_ptr<ISubmissionOperation>>& GetOperations(int32_t phase) const
    {
        return m_operations[phase];
    }
    ISubmissionSwitch* GetSwitch() const { return m_switch.get(); }

    YDBase::YDString name;
    uint32_t flags = 0;
    int32_t renderMode = kNormal;
    int32_t passIndex = 0;

private:
    void RunOperations(int32_t phase);
    void ApplyOperations(Graphics::IRenderableNode& node);
    void RunNormal(RenderContext& context, bool draw);
    void RunPass(RenderContext& context);
    void RunMultipass(RenderContext& context);
    void RunBatched(RenderContext& context);

    std::vector<std::unique_ptr<IAffinityDirective>> m_includes;
    AffinityTest m_includeTest;
    std::vector<Graphics::IRenderableNode*> m_nodes;
    std::vector<std::unique_ptr<ISubmissionOperation>> m_operations[3];
    std::unique_ptr<ISubmissionSwitch> m_switch;
};

class SQGroup
{
public:
    SQGroup();
    SQGroup(const SQGroup&) = delete;
    SQGroup& operator=(const SQGroup&) = delete;
    ~SQGroup();

    SQInstruction* AddInstruction();
    // Case-insensitive; none when absent.
    SQInstruction* FindInstruction(const YDBase::YDString& name) const;
    void AddExcludeDirective(IAffinityDirective* directive);
    // Offers the node (one with a material instance, whose render flags and shadow mask the caller
    // read) to the instructions in order; false when an instruction without keep-copy took it,
    // which ends the classification.
    bool Classify(Graphics::IRenderableNode& node, uint32_t renderFlags, uint32_t shadowMask);

    const std::vector<std::unique_ptr<SQInstruction>>& GetInstructions() const { return m_instructions; }
    bool HasIncludeDirectives() const;
    // Whether the group classifies a node (with an instance) by its render flags and shadow mask alone.
    bool ClassifiesByMasksAlone() const;

    YDBase::YDString name;
    bool enabled = true;

private:
    std::vector<std::unique_ptr<SQInstruction>> m_instructions;
    std::vector<std::unique_ptr<IAffinityDirective>> m_excludes;
    AffinityTest m_excludeTest;
};

class SubmissionQueueProgram final : public SubmissionQueue
{
public:
    SubmissionQueueProgram();
    ~SubmissionQueueProgram() override;

    void SubmitNode(Graphics::IRenderableNode* node) override;
    void RemoveNodes(const std::vector<Graphics::IRenderableNode*>& nodes) override;
    void Execute(RenderContext& context) override;
    void Reset() override;
    // As the base does, one node after the other; while every active group classifies by the
    // nodes' flags and masks alone, stale nodes with the same flags and mask share one
    // classification for the length of the call (nothing can edit the program meanwhile).
    void SubmitNodes(const std::vector<Graphics::IRenderableNode*>& nodes) override;

    // Loads "<name>.sub.xml"; any failure leaves the default program and returns false.
    bool Load(const YDBase::YDString& name, bool clearFirst);
    bool LoadProgram(const YDBase::YDString& name);
    // Builds from program text already in memory, with the same failure rule.
    bool LoadProgramData(const void* data, uint32_t size);
    // One group with one instruction that takes every node with a material instance.
    void BuildDefaultProgram();
    void Clear(bool releaseStorage);
    SQGroup* AddGroup();
    void ClassifyNode(Graphics::IRenderableNode& node);
    // The context as a node of an instruction draws.
    static void PrepareNode(RenderContext& context, Graphics::IRenderableNode& node);

    const std::vector<std::unique_ptr<SQGroup>>& GetGroups() const { return m_groups; }
    int64_t GetVersion() const { return m_version; }
    uint32_t GetSubmittedCount() const { return m_submitted; }

    YDBase::YDString name;

private:
    // A classification already made in this call of SubmitNodes, for one render flags and shadow
    // mask; valid while its generation is the call's.
    struct SharedClassification
    {
        uint32_t renderFlags = 0;
        uint32_t shadowMask = 0;
        uint64_t generation = 0;
        std::vector<SQInstruction*> instructions;
    };
    static constexpr uint32_t kSharedClassificationBits = 6;

    const std::vector<SQGroup*>& ActiveGroups();
    void RefreshActiveGroups();
    void ClassifyWithMasks(Graphics::IRenderableNode& node, uint32_t renderFlags, uint32_t shadowMask);
    // ClassifyNode through the shared classifications of this call.
    void ClassifyShared(Graphics::IRenderableNode& node);
    void AddToInstructions(Graphics::IRenderableNode* node);

    std::vector<std::unique_ptr<SQGroup>> m_groups;
    std::vector<SQGroup*> m_allGroups;
    std::vector<SQGroup*> m_filteredGroups;
    uint32_t m_submitted = 0;
    bool m_stale = false;
    bool m_useFiltered = false;
    int64_t m_version = 0;
    SharedClassification m_shared[1u << kSharedClassificationBits];
    uint64_t m_sharedGeneration = 0;
};

// Kind 0 a null queue, kind 1 a program queue holding the default program; none otherwise.
SubmissionQueue* CreateSubmissionQueue(int32_t kind);


// The active technique of the semantic the node draws with: the override-instance chain followed
// to its end, then that instance's override semantic when set, else its current one. None without
// an instance, a semantic or a technique.
Graphics::MaterialTechnique* EffectiveTechnique(Graphics::IRenderableNode& node);
}
