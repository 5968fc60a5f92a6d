#pragma once
// Affinity directives: yes/no tests of a renderable node. An instruction takes a node when one of
// its include directives says yes; a group refuses a node when one of its exclude directives does.
// Mergeable directives of one kind in one list act as one test with the union of their masks.

#include "base/text/YDString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics
{
class IRenderableNode;
}

namespace Renderer
{
class IAffinityDirective
{
public:
    enum Type : int32_t
    {
        kAlways = 0,
        kClass = 1,
        kAttribute = 2,
        kMaterialName = 3,
        kSemanticName = 4,
        kIncludesSemantic = 5,
        kNoShadowCast = 6,
        kNodeShadowCaster = 7,
        kNodeInvisibleShadowCaster = 8,
        kMultiPass = 9,
        kBase = 10,
    };

    IAffinityDirective() = default;
    IAffinityDirective(const IAffinityDirective&) = delete;
    IAffinityDirective& operator=(const IAffinityDirective&) = delete;
    virtual ~IAffinityDirective() = default;
    virtual bool Test(Graphics::IRenderableNode& node) = 0;
    virtual bool IsMergeable() const { return false; }
    virtual void Merge(const IAffinityDirective& /*other*/) {}
    virtual int32_t GetType() const { return kBase; }
};

// The render flag that marks a node casting into a partition where it is not itself visible.
constexpr uint32_t kInvisibleCasterFlag = 0x10000;

// The partition mask of partition N: every bit for -1, else bit (N mod 32) taken without sign, so
// that no negative number shifts by a negative count.
uint32_t ShadowPartitionMask(int32_t partition);

class ADAlways final : public IAffinityDirective
{
public:
    bool Test(Graphics::IRenderableNode& /*node*/) override { return true; }
    bool IsMergeable() const override { return true; }
    int32_t GetType() const override { return kAlways; }
};

class ADClassAffinity final : public IAffinityDirective
{
public:
    explicit ADClassAffinity(uint64_t mask) : m_mask(mask) {}
    bool Test(Graphics::IRenderableNode& node) override;
    bool IsMergeable() const override { return true; }
    void Merge(const IAffinityDirective& other) override;
    int32_t GetType() const override { return kClass; }
    uint64_t GetMask() const { return m_mask; }

private:
    uint64_t m_mask;
};

class ADAttributeAffinity final : public IAffinityDirective
{
public:
    explicit ADAttributeAffinity(uint32_t bits) : m_bits(bits) {}
    bool Test(Graphics::IRenderableNode& node) override;
    bool IsMergeable() const override { return true; }
    void Merge(const IAffinityDirective& other) override;
    int32_t GetType() const override { return kAttribute; }
    uint32_t GetBits() const { return m_bits; }

private:
    uint32_t m_bits;
};

class ADMaterialNameAffinity final : public IAffinityDirective
{
public:
    explicit ADMaterialNameAffinity(const YDBase::YDString& name) : m_name(name) {}
    bool Test(Graphics::IRenderableNode& node) override;
    int32_t GetType() const override { return kMaterialName; }

private:
    YDBase::YDString m_name;
};

class ADSemanticNameAffinity final : public IAffinityDirective
{
public:
    explicit ADSemanticNameAffinity(int32_t nameId) : m_nameId(nameId) {}
    bool Test(Graphics::IRenderableNode& node) override;
    int32_t GetType() const override { return kSemanticName; }

private:
    int32_t m_nameId;
};

class ADIncludesSemanticAffinity final : public IAffinityDirective
{
public:
    explicit ADIncludesSemanticAffinity(int32_t nameId) : m_nameId(nameId) {}
    // The answer is cached per material, so consecutive nodes of one material ask once.
    bool Test(Graphics::IRenderableNode& node) override;
    int32_t GetType() const override { return kIncludesSemantic; }

private:
    int32_t m_nameId;
    int64_t m_cachedMaterialId = -1;
    bool m_cachedAnswer = false;
};

class ADNoShadowCastAffinity final : public IAffinityDirective
{
public:
    bool Test(Graphics::IRenderableNode& node) override;
    bool IsMergeable() const override { return true; }
    int32_t GetType() const override { return kNoShadowCast; }
};

class ADNodeShadowCasterAffinity : public IAffinityDirective
{
public:
    explicit ADNodeShadowCasterAffinity(int32_t partition) : m_mask(ShadowPartitionMask(partition)) {}
    bool Test(Graphics::IRenderableNode& node) override;
    bool IsMergeable() const override { return true; }
    void Merge(const IAffinityDirective& other) override;
    int32_t GetType() const override { return kNodeShadowCaster; }
    uint32_t GetMask() const { return m_mask; }

protected:
    uint32_t m_mask;
};

class ADNodeInvisibleShadowCasterAffinity final : public ADNodeShadowCasterAffinity
{
public:
    using ADNodeShadowCasterAffinity::ADNodeShadowCasterAffinity;
    bool Test(Graphics::IRenderableNode& node) override;
    bool IsMergeable() const override { return false; }
    void Merge(const IAffinityDirective& /*other*/) override {}
    int32_t GetType() const override { return kNodeInvisibleShadowCaster; }
};

class ADMultiPassAffinity final : public IAffinityDirective
{
public:
    explicit ADMultiPassAffinity(bool value) : m_value(value) {}
    bool Test(Graphics::IRenderableNode& node) override;
    int32_t GetType() const override { return kMultiPass; }

private:
    bool m_value;
};

// One directive list folded for the per-node test: the directives that read only the node's render
// flags and shadow mask (always, attribute, shadow caster, invisible caster) become masks tested
// at once, every other directive is asked in turn. The answer is that of asking the list in order:
// the mask tests have no side effects, so testing them first changes nothing but the cost. Built
// again by the owner of the list whenever the list changes (directives change only by merging as
// they are added).
class AffinityTest
{
public:
    void Build(const std::vector<std::unique_ptr<IAffinityDirective>>& directives);
    // `renderFlags` and `shadowMask` are the node's own, read once by the caller.
    bool Test(Graphics::IRenderableNode& node, uint32_t renderFlags, uint32_t shadowMask) const
    {
        if (m_always || (renderFlags & m_attributeBits) != 0 || (shadowMask & m_casterMask) != 0 ||
            ((shadowMask & m_invisibleCasterMask) != 0 && (renderFlags & kInvisibleCasterFlag) != 0))
            return true;
        for (IAffinityDirective* directive : m_others)
            if (directive->Test(node))
                return true;
        return false;
    }
    // Whether the answer depends on the flags and the mask alone.
    bool ReadsOnlyMasks() const { return m_others.empty(); }

private:
    bool m_always = false;
    uint32_t m_attributeBits = 0;
    uint32_t m_casterMask = 0;
    uint32_t m_invisibleCasterMask = 0;
    std::vector<IAffinityDirective*> m_others;
};

// The parameter each type takes; the others are ignored. None for an unknown type.
struct AffinityParameter
{
    uint64_t mask = 0;
    int32_t number = 0;
    YDBase::YDString text;
};
IAffinityDirective* CreateAffinityDirective(int32_t type, const AffinityParameter& parameter = {});
}
