#pragma once
// Animation::AnimationTree: the shared, read-only blueprint of one ".anb" tree file, its node
// records with their animations loaded; and Animation::ModelAnimationTree, the instance an object
// owns, which carries every node's playback state (whether it plays, its weight and fade, its
// position and speed, its event cursor, its block of track slots in the owning object).
//
// A leaf node names an animation; an inner node groups its children so that they are weighted
// together. The named operations run on the update thread, AdvanceTime and UpdateWeights in the
// owner's animation task on a worker; nothing in the tree is locked.

#include "animation/AnimationTreeFile.h"
#include "animation/ModelAnimation.h"
#include "animation/WeightController.h"
#include "base/threads/SynchSafePointer.h"
#include "graphics/driver/MemoryFootprint.h"
#include "graphics/scene/ObjectServices.h"
#include "resources/manager/ResourceHandle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Animation
{
class ModelAnimationTree;

class AnimationTree final : public Multithreading::SynchSafePointerList<AnimationTree>,
                            public Graphics::IMemoryFootprint
{
public:
    // Over a GFF V4.0 document, the resource kept loaded or the bytes owned; null (logged) when
    // the document is damaged or its nodes break the tree order. Every animation a node names is
    // loaded through the manager. `resourceName` names the tree when the file gives no name.
    static AnimationTree* Create(YDResMan::ResourceHandle resource, const YDBase::YDString& resourceName);
    static AnimationTree* Create(std::vector<uint8_t> bytes, const YDBase::YDString& resourceName);
    ~AnimationTree() override;

    std::unique_ptr<ModelAnimationTree> CreateInstance();
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& extra) override;

    // The file's name (field 4022), else the resource name without its extension.
    const YDBase::YDString& GetName() const { return m_name; }
    uint32_t GetNodeCount() const { return static_cast<uint32_t>(m_file.nodes.size()); }
    const AnimationTreeRecord& GetRecord(uint32_t index) const { return m_file.nodes[index]; }
    const std::vector<AnimationTreeRecord>& GetRecords() const { return m_file.nodes; }
    // Null for a node without animation or one whose animation is missing.
    ModelAnimation* GetAnimation(uint32_t index) const;
    // The first node of that name, compared exactly; -1 when there is none.
    int32_t FindNode(const char16_t* name) const;

private:
    AnimationTree() = default;
    bool Build(std::span<const uint8_t> bytes, const YDBase::YDString& resourceName);

    YDResMan::ResourceHandle m_resource;
    std::vector<uint8_t> m_ownedBytes;
    AnimationTreeFile m_file;
    YDBase::YDString m_name;
    std::vector<Multithreading::TypedSynchSafePointer<ModelAnimation>> m_animations;
    std::unordered_map<std::u16string, int32_t> m_index;
};

// The playback state of one tree node. Its block start (the object's side) is the binding
// offset: -1 while the node is not bound.
struct ModelAnimationTreeNode : GraphicsStructures::ObjectAnimationNode
{
    Multithreading::TypedSynchSafePointer<ModelAnimation> animation;
    WeightController weight;
    // Position units per second, signed.
    float rate = -65535.0f;
    // Seconds; -1 for none.
    float marker = -1.0f;
    int32_t eventCursor = -1;
    uint16_t position = 0;
    uint16_t previousPosition = 0;
    bool active = false;
};

class ModelAnimationTree final : public GraphicsStructures::ObjectAnimationTree
{
public:
    explicit ModelAnimationTree(AnimationTree& blueprint);
    ~ModelAnimationTree() override;

    // ---- The object's side
    const YDBase::YDString& GetName() const override;
    void SetOwner(GraphicsStructures::Object* owner) override { m_owner = owner; }
    void ResetBindingBlocks() override;
    void TimeUpdate(double timeStep, bool updateSwitch) override { AdvanceTime(timeStep, updateSwitch); }
    void WeightUpdate() override { UpdateWeights(); }
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override;
    void SetWeight(const char16_t* node, float weight, float blendTime) override;
    void FadeWeight(const char16_t* node, float weight, float time) override;
    float GetWeight(const char16_t* node) override { return GetNodeWeight(node); }
    void SetRate(const char16_t* node, float rate) override { SetNodeSpeed(node, rate); }
    bool Play(const char16_t* node, float speed, float start) override { return PlayNode(node, speed, start); }
    bool Stop(const char16_t* node) override { return StopNode(node); }
    void SetTime(const char16_t* node, float time) override { SetNodePosition(node, time, false); }
    void SetTimeBlended(const char16_t* node, float time, int32_t blend) override
    {
        SetNodePosition(node, time, blend != 0);
    }
    float GetTime(const char16_t* node) override { return GetNodePosition(node); }
    float GetLength(const char16_t* node) override { return GetNodeLength(node); }
    // 0 additive, 1 overlay, 2 looping.
    bool GetFlag(int32_t which, const char16_t* node) override;
    bool HasAnimation(const char16_t* node) override { return HasNode(node); }
    const char16_t* GetResourceName(const char16_t* node) override;
    int32_t CountPlaying() override;
    bool SetWeightCurve(const char16_t* node, const float* curve, int32_t direction) override;
    bool SetMarker(const char16_t* node, float seconds) override { return SetNodeMarker(node, seconds); }
    bool FillTracks(GraphicsStructures::ObjectAnimationNode& node,
                    const std::vector<GraphicsStructures::ParameterBinding>& bindings,
                    GraphicsStructures::TrackSlot* block) override;
    // Appends the blend entries of the playing nodes, children before their groups, and the
    // additive and overlay layers; the tree's last entry is kept back as its summary, which
    // AppendRootEntry hands over once every tree of the object has gathered. The first three
    // floats of `animationVector` are the translation mask of nodes whose animation does not
    // override it. The lists and the scratch list keep their storage from frame to frame.
    void Gather(std::vector<GraphicsStructures::BlendEntry>& entries,
                std::vector<GraphicsStructures::BlendContribution>& overlays,
                std::vector<GraphicsStructures::BlendContribution>& additives,
                const float* animationVector) override;
    bool AppendRootEntry(std::vector<GraphicsStructures::BlendEntry>& entries) override;

    // ---- The tree's own operations. A name the tree lacks changes nothing and answers false
    // (or the value given).
    AnimationTree* GetBlueprint() const { return m_blueprint.Get(); }
    GraphicsStructures::Object* GetOwner() const { return m_owner; }
    ModelAnimationTreeNode* GetNode(const char16_t* name);
    // A speed of -1 sets the weight at once; otherwise a linear fade at the speed.
    bool SetNodeWeight(const char16_t* name, float target, float speed);
    bool FadeNodeWeightSmooth(const char16_t* name, float target, float speed);
    bool FadeNodeWeightCurve(const char16_t* name, const WeightCurve& curve, bool invert);
    // -1 for a name the tree lacks.
    float GetNodeWeight(const char16_t* name);
    // False also for a node without animation.
    bool SetNodeMarker(const char16_t* name, float seconds);
    bool PlayNode(const char16_t* name, float speed, float startSeconds);
    bool StopNode(const char16_t* name);
    bool SetNodeSpeed(const char16_t* name, float speed);
    bool SetNodePosition(const char16_t* name, float seconds, bool fireEvents);
    // 0 for a name the tree lacks.
    float GetNodePosition(const char16_t* name);
    // -1 without animation or for a name the tree lacks.
    float GetNodeLength(const char16_t* name);
    bool IsNodeAdditive(const char16_t* name, bool& additive);
    bool IsNodeOverlay(const char16_t* name, bool& overlay);
    bool IsNodeLooping(const char16_t* name, bool& looping);
    bool HasNode(const char16_t* name) const;
    uint32_t CountAnimatedNodes() const;
    bool GetAnimationNames(std::vector<YDBase::YDString>& out) const;
    bool GetAnimatedNodeNames(std::vector<YDBase::YDString>& out) const;
    bool GetNodeNames(std::vector<YDBase::YDString>& out) const;
    int32_t FindNodeIndex(const char16_t* name) const;
    float GetNodeWeightAt(int32_t index) const;
    // The largest weight a leaf carried down its parent chain at the last Gather; 0 when the tree
    // gave nothing.
    float GetSummaryWeight() const { return m_summaryWeight; }
    bool IsNodeActiveAt(int32_t index) const;
    uint32_t GetNodeCount() const { return static_cast<uint32_t>(m_nodes.size()); }
    const ModelAnimationTreeNode& GetNodeAt(uint32_t index) const { return m_nodes[index]; }

    // Finishes NoLoop nodes that reached their end without weight, then steps every playing node
    // and, with `fireEvents`, fires the events its step passed.
    void AdvanceTime(double step, bool fireEvents);
    // Advances the fades of the playing nodes by the owner's frame step and has the owner bind
    // every playing animated node that starts to weigh.
    void UpdateWeights();
    void DumpState(std::vector<YDBase::YDString>& out) const;

private:
    ModelAnimationTreeNode* NodeAt(int32_t index) { return index >= 0 ? &m_nodes[static_cast<size_t>(index)] : nullptr; }
    float LengthOf(const ModelAnimationTreeNode& node) const;
    void ReleaseBinding(ModelAnimationTreeNode& node);
    void AdvancePosition(ModelAnimationTreeNode& node, double step, uint32_t flags);
    void FireNodeEvents(ModelAnimationTreeNode& node, uint32_t index, double step);
    uint32_t OwnerKey() const;

    GraphicsStructures::Object* m_owner = nullptr;
    Multithreading::TypedSynchSafePointer<AnimationTree> m_blueprint;
    std::vector<ModelAnimationTreeNode> m_nodes;
    std::vector<YDBase::YDString> m_nodeNames;
    GraphicsStructures::BlendEntry m_summary;
    float m_summaryWeight = 0.0f;
    // Gather's node indices, one per entry it appended; empty between evaluations.
    std::vector<uint32_t> m_scratch;
};

// Speed or position conversions: seconds × 65535 / length.
namespace AnimationUnits
{
// In double; 0 for a length of 0 or a result that is no number.
float RateFor(double speed, double length);
// The low 16 bits of the result clamped to the int32 range; 0 for a length of 0.
uint16_t PositionFor(double seconds, double length);
}
}
