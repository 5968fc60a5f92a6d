// Submission queues over test nodes that log their draws: the null queue, the default program,
// classification with keep-copy and exclude directives, the render modes with their passes, the
// directives' tests and merges, and versions that never come back after a queue is gone.

#include "graphics/renderer/SubmissionQueue.h"

#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/materials/MaterialTechnique.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/renderer/SubmissionDirectives.h"
#include "graphics/renderer/SubmissionOperations.h"
#include "graphics/scene/IRenderableNode.h"
#include "graphics/scene/SceneCamera.h"
#include "graphics/scene/SceneInstance.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tools/fixtures/MaterialFixtureSet.h"
#include "tools/fixtures/SubmissionProgramWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace SubmissionQueueTestLocal
{
using namespace Renderer;
using Graphics::MaterialObjectInstance;

// Points at the fixture's log from the end of SetUp to the start of TearDown, and is null
// otherwise. Nodes and operations write through it, so they need no reference to the fixture.
std::vector<std::string>* g_log = nullptr;

// Drops the line when no log is set, so drawing outside a running test does no harm.
void Log(const std::string& line)
{
    if (g_log)
        g_log->push_back(line);
}

// A node whose draw calls only write to the log. The label identifies it there, while GetName
// returns an empty string. The material instance is borrowed from the fixture and may be null,
// which makes the node one that queues must not draw.
class TestNode final : public Graphics::IRenderableNode
{
public:
    TestNode(std::string name, MaterialObjectInstance* instance) : m_label(std::move(name)), m_instance(instance) {}

    const Math::Matrix4x4f& GetWorldTransform() override { return world; }
    const Math::Matrix4x4f& GetObjectTransform() override { return world; }
    const YDBase::YDString& GetName() override { return m_name; }
    // Also checks the caller: the queue has to set the context's current node before it calls
    // Render. If it did not, the line would end in "(wrong node)" and no expected log would match.
    void Render(RenderContext& context) override
    {
        Log(m_label + (context.currentRenderableNode == this ? " Render" : " Render(wrong node)"));
    }
    MaterialObjectInstance* GetMaterialObjectInstance() override { return m_instance; }
    uint32_t GetNodeType() override { return kTypeMesh; }
    bool SupportsMultiPass() override { return multiPass; }
    void BeginPasses() override { Log(m_label + " BeginPasses"); }
    // A null pass is marked in the log, so a queue that calls this for a pass the technique lacks
    // does not go unnoticed.
    void RenderPass(RenderContext& /*context*/, Graphics::MaterialPass* pass, uint32_t index) override
    {
        Log(m_label + " RenderPass " + std::to_string(index) + (pass ? "" : " (none)"));
    }

    Math::Matrix4x4f world = Math::Matrix4x4f::Identity();
    bool multiPass = false;

private:
    std::string m_label;
    YDBase::YDString m_name;
    MaterialObjectInstance* m_instance;
};

// Logs its runs and applications, so that the log shows where operations fall among draws.
class LoggingOperation final : public ISubmissionOperation
{
public:
    // The phase goes to the base class and decides when the operation is used: before and after
    // operations get one Run per instruction, per-node operations get an Apply for each node.
    LoggingOperation(int32_t phase, std::string label) : ISubmissionOperation(phase), m_label(std::move(label)) {}
    // Logs the number of nodes, which shows that an operation can run for an instruction that took
    // none: "Run 0".
    void Run(std::vector<Graphics::IRenderableNode*>& nodes) override
    {
        Log(m_label + " Run " + std::to_string(nodes.size()));
    }
    void Apply(Graphics::IRenderableNode& /*node*/) override { Log(m_label + " Apply"); }

private:
    std::string m_label;
};

// A switch with a fixed answer, so a test decides whether an instruction runs without needing any
// real render setting.
class FixedSwitch final : public ISubmissionSwitch
{
public:
    explicit FixedSwitch(bool on) : m_on(on) {}
    bool IsOn() override { return m_on; }
    int32_t GetKind() const override { return 0; }

private:
    bool m_on;
};

// Supplies two material instances, Rock and the two-pass TwoPass, along with a log and a render
// context. Tests build nodes over the instances, so nodes must not be used after TearDown releases
// them.
class Queues : public MaterialTest::MaterialFixture
{
protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        for (const Fixtures::MaterialSetFile& file : Fixtures::MaterialSetFiles(0))
            WriteFile(file.name, file.bytes);
        using namespace Fixtures::MaterialLibraryXml;
        // One semantic with one technique of two passes: indices 0 and 1 exist and 2 does not,
        // which the render mode cases rely on.
        WriteFile("TwoPass.mat.xml",
                  Library("TwoPass.mat", {Semantic("Default", "opaque",
                                                   {Logic({Technique("Both", {Pass("Set.vsh", "Set.psh", "Opaque.sta", {}),
                                                                              Pass("Set.vsh", "Set.psh", "Opaque.sta", {})})})})})
                      .Document());
        WriteFile(Fixtures::MaterialObjectFile{"Rock", "Static.mat", {}}.FileName(),
                  Fixtures::MaterialObjectFile{"Rock", "Static.mat", {}}.Xml());
        WriteFile(Fixtures::MaterialObjectFile{"TwoPass", "TwoPass.mat", {}}.FileName(),
                  Fixtures::MaterialObjectFile{"TwoPass", "TwoPass.mat", {}}.Xml());
        // The material files have to be written before this, as the instances are created from
        // them by name. The pointers take ownership.
        rock.reset(Graphics::MaterialObjectManager::GetInstance().CreateInstance(MaterialTest::Wide("Rock")));
        twoPass.reset(Graphics::MaterialObjectManager::GetInstance().CreateInstance(MaterialTest::Wide("TwoPass")));
        // A failed assertion leaves SetUp here, before the log is connected.
        ASSERT_NE(rock, nullptr);
        ASSERT_NE(twoPass, nullptr);
        ASSERT_NE(twoPass->GetCurrentSemantic(), nullptr);
        g_log = &log;
    }
    void TearDown() override
    {
        // Disconnected first, so nothing writes to the log while the instances go. The instances
        // are then released before the base fixture is torn down.
        g_log = nullptr;
        rock.reset();
        twoPass.reset();
        MaterialFixture::TearDown();
    }

    // One whole frame: drop the earlier submissions, submit, draw. It returns a copy of the log,
    // so a second Run does not alter a result already held. Without the Reset, nodes of an earlier
    // call would be drawn again.
    std::vector<std::string> Run(SubmissionQueue& queue, const std::vector<Graphics::IRenderableNode*>& nodes)
    {
        log.clear();
        queue.Reset();
        queue.SubmitNodes(nodes);
        queue.Execute(context);
        return log;
    }

    std::unique_ptr<MaterialObjectInstance> rock;
    std::unique_ptr<MaterialObjectInstance> twoPass;
    std::vector<std::string> log;
    RenderContext context;
};

using Lines = std::vector<std::string>;

TEST_F(Queues, TheFactoryMakesBothKindsAndBothDrawOnlyNodesWithInstances)
{
    // Only 0 and 1 are kinds of queue; numbers on either side give null and not a default.
    EXPECT_EQ(CreateSubmissionQueue(2), nullptr);
    EXPECT_EQ(CreateSubmissionQueue(-1), nullptr);
    TestNode a("a", rock.get()), bare("bare", nullptr), b("b", twoPass.get());
    for (int32_t kind : {0, 1})
    {
        std::unique_ptr<SubmissionQueue> queue(CreateSubmissionQueue(kind));
        ASSERT_NE(queue, nullptr);
        EXPECT_EQ(queue->GetKind(), kind);
        // Submission order; a node given twice is drawn twice; the bare node never.
        EXPECT_EQ(Run(*queue, {&a, &bare, &b, &a}), (Lines{"a Render", "b Render", "a Render"}));
        // Takes out one entry and not every entry of the node: a, b, a becomes b, a. The following
        // Execute works without a new submission, so drawing does not use up what was submitted.
        queue->RemoveNodes({&a});
        log.clear();
        queue->Execute(context);
        EXPECT_EQ(log, (Lines{"b Render", "a Render"})) << kind;
    }
}

TEST_F(Queues, KeepCopyAndExcludeDirectivesDecideWhichInstructionsTakeANode)
{
    SubmissionQueueProgram program;
    // A newly built program already holds the default group, which takes every node with an
    // instance. Clearing it without building the default leaves no groups, so only the
    // instructions added here draw.
    program.Clear(false);
    SQGroup* shadows = program.AddGroup();
    SQInstruction* caster = shadows->AddInstruction();
    caster->AddIncludeDirective(new ADNodeShadowCasterAffinity(-1));
    // Without this flag an instruction ends the search for a node it takes, and the caster would
    // be missing from the scene group.
    caster->flags |= SQInstruction::kKeepCopy;
    caster->AddOperation(new LoggingOperation(ISubmissionOperation::kBefore, "shadow"));
    SQGroup* scene = program.AddGroup();
    // Set on the group, so it applies to all its instructions. A node it matches skips this group
    // only and is still offered to the next.
    scene->AddExcludeDirective(new ADAttributeAffinity(Graphics::IRenderableNode::kFlagHidden));
    scene->AddInstruction()->AddIncludeDirective(new ADAlways());
    SQGroup* late = program.AddGroup();
    late->AddInstruction()->AddIncludeDirective(new ADAlways());
    // With no include directive this instruction takes no node, yet its operation runs:
    // "never-classified Run 0".
    late->AddInstruction()->AddOperation(new LoggingOperation(ISubmissionOperation::kBefore, "never-classified"));

    TestNode castsShadow("caster", rock.get()), hidden("hidden", rock.get()), plain("plain", rock.get());
    // Bit 2 of the mask, that is partition 2. The directive above was made with -1 and accepts any
    // partition.
    castsShadow.SetShadowMask(0x4, 0);
    hidden.SetRenderFlags(Graphics::IRenderableNode::kFlagHidden);
    // The caster draws into the shadow map and again in the scene; the hidden node skips the
    // scene group but the next group still takes it; the plain node goes to the scene only.
    EXPECT_EQ(Run(program, {&castsShadow, &hidden, &plain}),
              (Lines{"shadow Run 1", "caster Render", "caster Render", "plain Render", "hidden Render",
                     "never-classified Run 0"}));
    EXPECT_EQ(castsShadow.GetCachedProgramVersion(), program.GetVersion());
    // The shadow instruction and the one in the scene group. The late group is not reached,
    // because the scene instruction keeps no copy.
    EXPECT_EQ(castsShadow.GetCachedInstructions().size(), 2u);
    // Counts submitted nodes and not draws: the caster is drawn twice but counted once.
    EXPECT_EQ(program.GetSubmittedCount(), 3u);
}

TEST_F(Queues, RenderModesDrawPassesAndPlaceTheirOperations)
{
    TestNode a("a", twoPass.get()), b("b", twoPass.get()), c("c", rock.get());
    struct Case
    {
        int32_t mode;
        int32_t passIndex;
        Lines expected;
    };
    // Mode 7 is no known mode and acts as normal. Disabled still runs its operations and leaves
    // out only the draws. The pass modes begin the passes of all nodes first, then draw pass by
    // pass rather than node by node, and do not apply per-node operations.
    const Case cases[] = {
        {SQInstruction::kNormal, 0, {"before Run 2", "each Apply", "a Render", "each Apply", "b Render", "after Run 2"}},
        {7, 0, {"before Run 2", "each Apply", "a Render", "each Apply", "b Render", "after Run 2"}},
        {SQInstruction::kDisabled, 0, {"before Run 2", "each Apply", "each Apply", "after Run 2"}},
        {SQInstruction::kPass, 1,
         {"before Run 2", "a BeginPasses", "b BeginPasses", "a RenderPass 1", "b RenderPass 1", "after Run 2"}},
        // A pass the technique does not have, or a negative index, draws nothing.
        {SQInstruction::kPass, 2, {"before Run 2", "a BeginPasses", "b BeginPasses", "after Run 2"}},
        {SQInstruction::kPass, -1, {"before Run 2", "a BeginPasses", "b BeginPasses", "after Run 2"}},
        {SQInstruction::kMultipass, 0,
         {"before Run 2", "a BeginPasses", "b BeginPasses", "a RenderPass 0", "b RenderPass 0", "a RenderPass 1",
          "b RenderPass 1", "after Run 2"}},
    };
    for (const Case& c_ : cases)
    {
        // Each case gets its own program, so no operations carry over from the case before.
        SubmissionQueueProgram program;
        program.Clear(false);
        SQInstruction* instruction = program.AddGroup()->AddInstruction();
        instruction->AddIncludeDirective(new ADAlways());
        instruction->renderMode = c_.mode;
        instruction->passIndex = c_.passIndex;
        // Added in the reverse of the order expected in the log, so the order there can come only
        // from the phases and not from insertion.
        instruction->AddOperation(new LoggingOperation(ISubmissionOperation::kAfter, "after"));
        instruction->AddOperation(new LoggingOperation(ISubmissionOperation::kPerNode, "each"));
        instruction->AddOperation(new LoggingOperation(ISubmissionOperation::kBefore, "before"));
        EXPECT_EQ(Run(program, {&a, &b}), c_.expected) << "mode " << c_.mode << " pass " << c_.passIndex;
    }

    // Batched with no nodes runs nothing at all; the other modes still run their operations.
    SubmissionQueueProgram program;
    program.Clear(false);
    SQInstruction* batched = program.AddGroup()->AddInstruction();
    // No node carries this object name, so the instruction stays empty although its program is
    // given a node.
    batched->AddIncludeDirective(new ADMaterialNameAffinity(u"NoSuchObject"));
    batched->renderMode = SQInstruction::kBatched;
    batched->AddOperation(new LoggingOperation(ISubmissionOperation::kBefore, "before"));
    EXPECT_EQ(Run(program, {&c}), Lines{});
    // The mode is read when the queue executes, so it can be changed between frames without
    // rebuilding the program.
    batched->renderMode = SQInstruction::kNormal;
    EXPECT_EQ(Run(program, {&c}), Lines{"before Run 0"});
}

TEST_F(Queues, ASwitchThatIsOffSkipsTheWholeInstruction)
{
    SubmissionQueueProgram program;
    program.Clear(false);
    SQInstruction* instruction = program.AddGroup()->AddInstruction();
    instruction->AddIncludeDirective(new ADAlways());
    instruction->AddOperation(new LoggingOperation(ISubmissionOperation::kBefore, "start"));
    instruction->AddOperation(new LoggingOperation(ISubmissionOperation::kAfter, "stop"));
    TestNode a("a", rock.get());
    // The node is still classified into the instruction; the switch is asked at execution and
    // holds back the draw and both operations.
    instruction->SetSwitch(new FixedSwitch(false));
    EXPECT_EQ(Run(program, {&a}), Lines{});
    // Replaces the previous switch. Setting it also makes the instruction its owner, which the
    // next check reads.
    instruction->SetSwitch(new FixedSwitch(true));
    EXPECT_EQ(instruction->GetSwitch()->GetOwner(), instruction);
    EXPECT_EQ(Run(program, {&a}), (Lines{"start Run 1", "a Render", "stop Run 1"}));
}

TEST_F(Queues, DirectivesTestNodesAndMergeByKind)
{
    // -1 is a special case meaning all partitions. Other values count modulo 32: 33 becomes bit 1,
    // and -2 becomes bit 30, as its lowest five bits are 11110.
    EXPECT_EQ(ShadowPartitionMask(-1), 0xFFFFFFFFu);
    EXPECT_EQ(ShadowPartitionMask(33), ShadowPartitionMask(1));
    EXPECT_EQ(ShadowPartitionMask(-2), 1u << 30);
    // Types 0 to 9 can be made, and each object must report the number it was asked for; 10 is the
    // first to give null.
    for (int32_t type = 0; type < 10; ++type)
    {
        std::unique_ptr<IAffinityDirective> made(CreateAffinityDirective(type));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetType(), type);
    }
    EXPECT_EQ(CreateAffinityDirective(10), nullptr);

    TestNode node("n", rock.get());
    node.SetShadowMask(0x2, 0);
    // Two class directives in one list act as one with both bits.
    SQInstruction instruction;
    // This bit need not match the material: after the merge, one bit in common with the combined
    // mask is enough.
    instruction.AddIncludeDirective(new ADClassAffinity(0x1));
    instruction.AddIncludeDirective(new ADClassAffinity(rock->GetClassMask()));
    ASSERT_EQ(instruction.GetIncludeDirectives().size(), 1u);
    EXPECT_TRUE(instruction.Accepts(node));
    // A node without a material instance is refused whatever the directives say. The temporary
    // node lives until the end of the statement.
    EXPECT_FALSE(instruction.Accepts(*std::make_unique<TestNode>("bare", nullptr)));

    // Partition 33 wraps to bit 1, which is the 0x2 in the node's mask.
    EXPECT_TRUE(ADNodeShadowCasterAffinity(33).Test(node));
    // The mask matches here too, but this directive also needs the invisible caster flag, which is
    // set next.
    EXPECT_FALSE(ADNodeInvisibleShadowCasterAffinity(1).Test(node));
    node.SetRenderFlags(node.GetRenderFlags() | kInvisibleCasterFlag);
    EXPECT_TRUE(ADNodeInvisibleShadowCasterAffinity(1).Test(node));
    // The object is named "Rock", so the comparison ignores case.
    EXPECT_TRUE(ADMaterialNameAffinity(u"ROCK").Test(node));
    EXPECT_FALSE(ADMultiPassAffinity(true).Test(node));
    EXPECT_TRUE(ADMultiPassAffinity(false).Test(node));
    EXPECT_TRUE(ADNoShadowCastAffinity().Test(node));
    // A semantic name never seen before gets an id that no material has yet.
    std::unique_ptr<IAffinityDirective> unseen(CreateAffinityDirective(4, {0, 0, u"NeverSeenSemantic"}));
    EXPECT_FALSE(unseen->Test(node));
}

// Says yes to every node: a class derived from a mask directive is asked as it is, never folded.
class EveryNodeCaster final : public ADNodeShadowCasterAffinity
{
public:
    // Partition 0 gives the base a mask of bit 0 only. Folding that mask in place of calling Test
    // would refuse most of the nodes below.
    EveryNodeCaster() : ADNodeShadowCasterAffinity(0) {}
    bool Test(Graphics::IRenderableNode& /*node*/) override { return true; }
    // Keeps the directive out of merging, where its own Test would be lost and only its mask would
    // count.
    bool IsMergeable() const override { return false; }
};

// Nodes classified in one SubmitNodes share the classification of their flags and mask: each must
// end with the instructions it gets alone, and each instruction's folded test must answer as its
// directives asked in turn, with mask directives only and with a directive that reads the node.
TEST_F(Queues, NodesClassifiedTogetherGetWhatEachGetsAlone)
{
    // 0x1 and 0x2 match includes below and 0x400 matches the exclude, while 0x401 matches both an
    // include and the exclude, so the exclude has to win.
    const uint32_t flags[] = {0x0, 0x1, 0x2, 0x400, 0x401, kInvisibleCasterFlag, kInvisibleCasterFlag | 0x2};
    // No partition, partition 0, partitions 1 and 2 together, and partition 31, the highest bit.
    const uint32_t masks[] = {0x0, 0x1, 0x6, 0x80000000u};
    std::vector<std::unique_ptr<TestNode>> owned;
    std::vector<Graphics::IRenderableNode*> nodes;
    // Every combination appears twice, so the second round can reuse what the first one found: 2 x
    // 7 flags x 4 masks x 2 instances make 112 nodes. The nesting fixes the index: the instance
    // changes at each step, the mask every 2 nodes and the flags every 8.
    for (int repeat = 0; repeat < 2; ++repeat)
        for (uint32_t f : flags)
            for (uint32_t m : masks)
                for (MaterialObjectInstance* instance : {rock.get(), static_cast<MaterialObjectInstance*>(nullptr)})
                {
                    owned.push_back(std::make_unique<TestNode>("n", instance));
                    owned.back()->SetRenderFlags(f);
                    owned.back()->SetShadowMask(m, 0);
                    nodes.push_back(owned.back().get());
                }
    // SubmitNodes must pass over a null entry. It stands last so that the indices of nodes and
    // alone stay equal.
    nodes.push_back(nullptr);

    // Variant 0 uses directives that depend on flags and mask only, variant 1 adds one that asks
    // the node itself, and variant 2 one derived from a mask directive.
    for (int variant = 0; variant < 3; ++variant)
    {
        SubmissionQueueProgram program;
        program.Clear(false);
        SQGroup* shadows = program.AddGroup();
        // All three keep copies, so mask 0x6 enters partitions 1 and 2 and still goes on to the
        // scene group.
        for (int32_t partition : {0, 1, 2})
        {
            SQInstruction* instruction = shadows->AddInstruction();
            instruction->AddIncludeDirective(new ADNodeShadowCasterAffinity(partition));
            instruction->flags |= SQInstruction::kKeepCopy;
        }
        SQGroup* scene = program.AddGroup();
        scene->AddExcludeDirective(new ADAttributeAffinity(0x400));
        SQInstruction* first = scene->AddInstruction();
        first->AddIncludeDirective(new ADAttributeAffinity(0x1));
        first->AddIncludeDirective(new ADNodeInvisibleShadowCasterAffinity(-1));
        scene->AddInstruction()->AddIncludeDirective(new ADAttributeAffinity(0x2));
        SQGroup* rest = program.AddGroup();
        SQInstruction* last = rest->AddInstruction();
        if (variant == 1)
            last->AddIncludeDirective(new ADMultiPassAffinity(false));
        else if (variant == 2)
            last->AddIncludeDirective(new EveryNodeCaster());
        // Added in every variant. In variant 2 it has the same kind as the directive before it and
        // must not be merged with it.
        last->AddIncludeDirective(new ADNodeShadowCasterAffinity(31));
        // Takes any node with an instance that no earlier instruction has kept.
        rest->AddInstruction()->AddIncludeDirective(new ADAlways());

        std::vector<std::vector<SQInstruction*>> alone;
        for (Graphics::IRenderableNode* node : nodes)
        {
            if (!node)
                continue;
            // -1 matches no program's version, so submitting has to classify the node rather than
            // use its cached list.
            node->SetCachedProgramVersion(-1);
            program.SubmitNode(node);
            // Copied, because the joint submission below overwrites the list in the node.
            alone.push_back(node->GetCachedInstructions());
            for (SQGroup* group : {shadows, scene, rest})
                for (const auto& instruction : group->GetInstructions())
                {
                    // The slow answer, each directive asked in turn and any yes sufficing. Accepts
                    // must agree with it, except that a node without an instance is always
                    // refused.
                    bool asked = false;
                    for (const auto& directive : instruction->GetIncludeDirectives())
                        asked = asked || directive->Test(*node);
                    EXPECT_EQ(instruction->Accepts(*node), asked && node->GetMaterialObjectInstance());
                }
        }
        program.Reset();
        // Makes the cached lists from the single submissions stale; otherwise SubmitNodes could
        // reuse them and the comparison would prove nothing.
        for (Graphics::IRenderableNode* node : nodes)
            if (node)
                node->SetCachedProgramVersion(-1);
        program.SubmitNodes(nodes);
        for (size_t i = 0; i < alone.size(); ++i)
            EXPECT_EQ(nodes[i]->GetCachedInstructions(), alone[i]) << "variant " << variant << " node " << i;
        // Nodes without an instance count as submitted although no instruction takes them; the
        // null entry does not.
        EXPECT_EQ(program.GetSubmittedCount(), alone.size());

        // What one call shared is not kept for the next: a node whose flags changed, and every node
        // after an instruction stopped keeping a copy, are classified afresh.
        program.Reset();
        // Node 0 has flags 0x0, mask 0x0 and the rock instance. Changing its flags alone does not
        // refresh its list, hence the version reset after it.
        nodes[0]->SetRenderFlags(0x1);
        nodes[0]->SetCachedProgramVersion(-1);
        program.SubmitNodes({nodes[0], nodes[2]});
        // Index 4 x 2 = 8 is the first node with flags 0x1 and has the same mask and instance, so
        // its list is the one expected.
        EXPECT_EQ(nodes[0]->GetCachedInstructions(), alone[std::size(masks) * 2]) << variant;
        // Editing a flag in place gives the program no new version, so the nodes submitted next
        // are marked stale by hand.
        shadows->GetInstructions()[0]->flags &= ~SQInstruction::kKeepCopy;
        program.Reset();
        for (Graphics::IRenderableNode* node : {nodes[2], nodes[4]})
            node->SetCachedProgramVersion(-1);
        program.SubmitNodes({nodes[2], nodes[4]});
        // Shadow mask 0x1 casts in partition 0, which no longer lets the node go on.
        EXPECT_EQ(nodes[2]->GetCachedInstructions(), std::vector<SQInstruction*>{shadows->GetInstructions()[0].get()});
        // Mask 0x6 does not touch partition 0, so the changed instruction never took this node and
        // its list stays the same.
        EXPECT_EQ(nodes[4]->GetCachedInstructions(), alone[4]) << variant;
        // The nodes are shared by all variants, so the flags must be as they were before the next
        // one starts.
        nodes[0]->SetRenderFlags(0x0);
    }
}

TEST_F(Queues, ANodeFromADestroyedProgramIsClassifiedAgainByAnyLaterOne)
{
    // Outlives the program below, so its cached list then points at instructions that are gone.
    // Only a version that differs from the cached one keeps a later program from using that list.
    TestNode node("n", rock.get());
    {
        SubmissionQueueProgram gone;
        gone.SubmitNode(&node);
        gone.Reset();
    }
    // Far more programs than a 16-bit serial would tell apart.
    int64_t last = 0;
    // 70000 is more than 65536, so a 16-bit counter would have wrapped round and met the node's
    // cached version again.
    for (int i = 0; i < 70000; ++i)
    {
        SubmissionQueueProgram program;
        EXPECT_NE(program.GetVersion(), node.GetCachedProgramVersion());
        last = program.GetVersion();
    }
    SubmissionQueueProgram fresh;
    // Versions grow over all programs, not within one.
    EXPECT_GT(fresh.GetVersion(), last);
    EXPECT_EQ(Run(fresh, {&node}), Lines{"n Render"});
    EXPECT_EQ(node.GetCachedProgramVersion(), fresh.GetVersion());

    // Clearing a program is a new version too: its nodes are classified again.
    const int64_t before = fresh.GetVersion();
    // The new groups replace the instructions the node has cached, so the version has to change
    // along with them.
    fresh.BuildDefaultProgram();
    EXPECT_NE(fresh.GetVersion(), before);
    EXPECT_EQ(Run(fresh, {&node}), Lines{"n Render"});
}

TEST_F(Queues, OperationFactoriesAndTheirBookkeeping)
{
    // Types 0 to 12 can all be made with their default arguments, and 13 gives null.
    for (int32_t type = 0; type <= 12; ++type)
    {
        std::unique_ptr<ISubmissionOperation> made(CreateSubmissionOperation(type));
        ASSERT_NE(made, nullptr) << type;
        EXPECT_EQ(made->GetType(), type);
    }
    EXPECT_EQ(CreateSubmissionOperation(13), nullptr);
    EXPECT_EQ(std::unique_ptr<ISubmissionSwitch>(CreateSubmissionSwitch(1))->GetKind(), 1);
    EXPECT_EQ(CreateSubmissionSwitch(2), nullptr);

    // An effect that is not there leaves its stage operation idle.
    EXPECT_FALSE(SOFBEffectStage(u"NoSuchEffect", u"Stage").IsValid());

    // Resetting invisible casters clears the flag and always forces a new classification.
    TestNode caster("c", rock.get()), plain("p", rock.get());
    // Two flags, to show that only the invisible caster one is cleared.
    caster.SetRenderFlags(kInvisibleCasterFlag | Graphics::IRenderableNode::kFlagHidden);
    caster.SetCachedProgramVersion(5);
    plain.SetCachedProgramVersion(5);
    SOSMResetInvisibles reset;
    reset.Apply(caster);
    reset.Apply(plain);
    EXPECT_EQ(caster.GetRenderFlags(), Graphics::IRenderableNode::kFlagHidden);
    EXPECT_EQ(caster.GetCachedProgramVersion(), -1);
    EXPECT_EQ(plain.GetCachedProgramVersion(), -1);
}

TEST_F(Queues, SortsKeepTheirOrderWithoutACameraAndGroupByMaterial)
{
    TestNode near_("near", rock.get()), far_("far", twoPass.get()), mid("mid", rock.get());
    // Element (0, 3) is the x translation, so the three nodes lie at different places and a
    // working sort would have to move them.
    near_.world(0, 3) = 1.0f;
    far_.world(0, 3) = 9.0f;
    mid.world(0, 3) = 5.0f;
    std::vector<Graphics::IRenderableNode*> nodes{&far_, &near_, &mid};
    // The test's front end has no scene: nothing to measure from, so nothing moves.
    SODistanceSort(1).Run(nodes);
    EXPECT_EQ(nodes, (std::vector<Graphics::IRenderableNode*>{&far_, &near_, &mid}));

    SOMaterialSort sort;
    sort.Run(nodes);
    const std::vector<Graphics::IRenderableNode*> first = nodes;
    // Both rock nodes end side by side, in address order, and another frame gives the same order.
    const auto rockAt = std::find(first.begin(), first.end(), std::min<Graphics::IRenderableNode*>(&near_, &mid,
                                                                                               std::less<>()));
    ASSERT_NE(rockAt, first.end());
    ASSERT_NE(rockAt + 1, first.end());
    EXPECT_EQ(*(rockAt + 1), std::max<Graphics::IRenderableNode*>(&near_, &mid, std::less<>()));
    // The opposite starting order must end in the same result, so the sort cannot depend on the
    // order of submission.
    std::reverse(nodes.begin(), nodes.end());
    sort.Run(nodes);
    EXPECT_EQ(nodes, first);
}

// The front end of the program passes the option's name on; a camera made with a program queue
// loads "<name>.sub.xml" and draws its frame through it.
class NamingFrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    // Both driver getters return the one driver, which stays null in tests that only need the
    // scene.
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return driver; }
    Graphics::GraphicsDriver* GetSubmissionDriver() override { return driver; }
    YDBase::YDString GetDefaultSubmissionQueue() const override { return name; }
    // Null unless a test sets it. The distance sort reads its camera through this scene.
    Graphics::ISceneInstance* GetCurrentScene() const override { return scene; }

    Graphics::GraphicsDriver* driver = nullptr;
    YDBase::YDString name;
    Graphics::ISceneInstance* scene = nullptr;
};

TEST_F(Queues, TheDistanceSortMeasuresFromTheActiveScenesCamera)
{
    Graphics::SceneInstance scene;
    scene.SetSharedCamera(std::make_shared<GraphicsStructures::SceneCamera>(
        u"Main", false, GraphicsStructures::SceneCamera::kPerspectiveMode));
    // Placed away from the origin, so a sort that measured from zero would put the node at 0 first
    // and fail.
    scene.GetCamera()->SetTransform(Math::Vector3f(10.0f, 0.0f, 0.0f), Math::Quaternion::Identity());
    NamingFrontEnd named;
    named.scene = &scene;
    // Installs the front end for the rest of this scope, so it must be in place before the sorts
    // run.
    QmTest::ScopedAppService<Ydrin::IGraphicsInternal> service{&Ydrin::AppServices::graphics, &named};

    TestNode atZero("0", rock.get()), atEight("8", rock.get()), atTwenty("20", rock.get());
    atEight.world(0, 3) = 8.0f;
    atTwenty.world(0, 3) = 20.0f;
    std::vector<Graphics::IRenderableNode*> nodes{&atZero, &atEight, &atTwenty};
    // From x = 10: 8 is nearest, then 0 and 20 at the same distance.
    SODistanceSort(0).Run(nodes);
    EXPECT_EQ(nodes.front(), &atEight);
    SODistanceSort(1).Run(nodes);
    EXPECT_EQ(nodes.back(), &atEight);
}

TEST_F(Queues, ACameraDrawsItsFrameThroughTheProgramTheFrontEndNames)
{
    Fixtures::SubmissionProgramFile file{"Test", {}};
    // Rock nodes are drawn after the others, by the program's second group.
    file.Group("first", {"include material TwoPass"});
    file.Group("second", {"include all"});
    WriteFile("TestProgram.sub.xml", file.Xml());
    NamingFrontEnd named;
    named.driver = &driver;
    named.name = MaterialTest::Wide("TestProgram");
    // Must stand before the camera is made, since the camera's queue takes its program name from
    // this front end.
    QmTest::ScopedAppService<Ydrin::IGraphicsInternal> service{&Ydrin::AppServices::graphics, &named};

    PerspectiveCamera camera(u"Test", false, SubmissionQueue::kProgram);
    SubmissionQueue* queue = camera.GetSubmissionQueue(0);
    ASSERT_NE(queue, nullptr);
    // The default program has a single group, so two groups prove that the file was read. The cast
    // is valid because the camera was asked for a program queue.
    ASSERT_EQ(static_cast<SubmissionQueueProgram*>(queue)->GetGroups().size(), 2u);
    TestNode a("a", rock.get()), b("b", twoPass.get()), bare("bare", nullptr);
    EXPECT_EQ(Run(*queue, {&a, &bare, &b}), (Lines{"b Render", "a Render"}));

    // A name with no file behind it keeps the default program: submission order.
    named.name = MaterialTest::Wide("NoSuchProgram");
    OrthogonalCamera other(u"Other", SubmissionQueue::kProgram);
    EXPECT_EQ(Run(*other.GetSubmissionQueue(0), {&a, &bare, &b}), (Lines{"a Render", "b Render"}));
    // A camera asked for the null kind gets a null queue, even with a front end that names a
    // program.
    EXPECT_EQ(OrthogonalCamera(u"Null", SubmissionQueue::kNull).GetSubmissionQueue(0)->GetKind(), SubmissionQueue::kNull);
}
}
