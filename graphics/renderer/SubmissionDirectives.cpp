/*
 * Answers yes/no questions about a renderable node from its material, semantic, render flags or
 * shadow mask. CreateAffinityDirective turns a numeric type and a parameter into one directive,
 * and Merge unites the masks of two directives of one kind. AffinityTest::Build then folds a
 * finished list into plain masks plus the directives that must still be asked one by one.
 * Directives that read the material answer no for a node without a material object instance.
 */
#include "graphics/renderer/SubmissionDirectives.h"

#include "graphics/materials/Material.h"
#include "graphics/materials/MaterialClassMask.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/scene/IRenderableNode.h"

#include <typeinfo>

namespace Renderer
{
// Partition 2 gives 0x4, 33 wraps to 0x2, and -2 masks to 30 and gives 0x40000000. The -1 test has
// to come first, since the shift alone would turn it into bit 31 only.
uint32_t ShadowPartitionMask(int32_t partition)
{
    if (partition == -1)
        return 0xFFFFFFFFu;
    return 1u << (static_cast<uint32_t>(partition) & 31u);
}

bool ADClassAffinity::Test(Graphics::IRenderableNode& node)
{
    const Graphics::MaterialObjectInstance* instance = node.GetMaterialObjectInstance();
    return instance && (instance->GetClassMask() & m_mask) != 0;
}

void ADClassAffinity::Merge(const IAffinityDirective& other)
{
    // The type tag guards the cast; a directive of another kind leaves the mask as it was. Masks
    // 0x1 and 0x4 merge to 0x5, which accepts a node matching either bit.
    if (other.GetType() == kClass)
        m_mask |= static_cast<const ADClassAffinity&>(other).m_mask;
}

bool ADAttributeAffinity::Test(Graphics::IRenderableNode& node)
{
    return (node.GetRenderFlags() & m_bits) != 0;
}

void ADAttributeAffinity::Merge(const IAffinityDirective& other)
{
    if (other.GetType() == kAttribute)
        m_bits |= static_cast<const ADAttributeAffinity&>(other).m_bits;
}

bool ADMaterialNameAffinity::Test(Graphics::IRenderableNode& node)
{
    const Graphics::MaterialObjectInstance* instance = node.GetMaterialObjectInstance();
    return instance && instance->GetMaterialObjectName().EqualsNoCase(m_name);
}

bool ADSemanticNameAffinity::Test(Graphics::IRenderableNode& node)
{
    const Graphics::MaterialObjectInstance* instance = node.GetMaterialObjectInstance();
    const Graphics::MaterialSemantic* semantic = instance ? instance->GetCurrentSemantic() : nullptr;
    return semantic && semantic->GetNameId() == m_nameId;
}

bool ADIncludesSemanticAffinity::Test(Graphics::IRenderableNode& node)
{
    const Graphics::MaterialObjectInstance* instance = node.GetMaterialObjectInstance();
    if (!instance)
        return false;
    const int64_t materialId = instance->GetMaterialId();
    // One slot holds the last answer: materials A, A, B cost two lookups, A, B, A cost three.
    // Nodes without an instance return earlier and leave the slot untouched.
    if (materialId != m_cachedMaterialId)
    {
        m_cachedMaterialId = materialId;
        m_cachedAnswer = instance->HasSemanticId(m_nameId);
    }
    return m_cachedAnswer;
}

bool ADNoShadowCastAffinity::Test(Graphics::IRenderableNode& node)
{
    return !node.CastsShadows();
}

bool ADNodeShadowCasterAffinity::Test(Graphics::IRenderableNode& node)
{
    return (node.GetShadowMask() & m_mask) != 0;
}

void ADNodeShadowCasterAffinity::Merge(const IAffinityDirective& other)
{
    // An invisible-caster directive derives from this class but reports its own type, so it is
    // refused here; a plain union of masks would lose its extra flag condition.
    if (other.GetType() == kNodeShadowCaster)
        m_mask |= static_cast<const ADNodeShadowCasterAffinity&>(other).m_mask;
}

bool ADNodeInvisibleShadowCasterAffinity::Test(Graphics::IRenderableNode& node)
{
    return (node.GetShadowMask() & m_mask) != 0 && (node.GetRenderFlags() & kInvisibleCasterFlag) != 0;
}

bool ADMultiPassAffinity::Test(Graphics::IRenderableNode& node)
{
    return node.SupportsMultiPass() == m_value;
}

// A directive is folded only when it is exactly one of the mask classes: a class derived from one
// may test something else and is asked as it is.
void AffinityTest::Build(const std::vector<std::unique_ptr<IAffinityDirective>>& directives)
{
    *this = AffinityTest();
    // m_others borrows raw pointers from the owning list, so they are valid only while those
    // entries live. An empty list leaves every mask zero, and Test then answers no.
    for (const std::unique_ptr<IAffinityDirective>& owned : directives)
    {
        IAffinityDirective* directive = owned.get();
        // typeid on a dereferenced null pointer throws std::bad_typeid, so the list must not hold
        // the null that CreateAffinityDirective returns for an unknown type.
        const std::type_info& type = typeid(*directive);
        if (type == typeid(ADAlways))
            m_always = true;
        else if (type == typeid(ADAttributeAffinity))
            m_attributeBits |= static_cast<const ADAttributeAffinity*>(directive)->GetBits();
        else if (type == typeid(ADNodeShadowCasterAffinity))
            m_casterMask |= static_cast<const ADNodeShadowCasterAffinity*>(directive)->GetMask();
        else if (type == typeid(ADNodeInvisibleShadowCasterAffinity))
            m_invisibleCasterMask |= static_cast<const ADNodeInvisibleShadowCasterAffinity*>(directive)->GetMask();
        else
            m_others.push_back(directive);
    }
}

// The caller owns the returned directive.
IAffinityDirective* CreateAffinityDirective(int32_t type, const AffinityParameter& parameter)
{
    switch (type)
    {
    case IAffinityDirective::kAlways:
        return new ADAlways();
    case IAffinityDirective::kClass:
        return new ADClassAffinity(parameter.mask);
    case IAffinityDirective::kAttribute:
        // Only the low 32 bits of the mask are kept: 0x100000002 becomes 0x2.
        return new ADAttributeAffinity(static_cast<uint32_t>(parameter.mask));
    case IAffinityDirective::kMaterialName:
        return new ADMaterialNameAffinity(parameter.text);
    case IAffinityDirective::kSemanticName:
        // The name is resolved to an id once, here, so each test compares integers instead of
        // text.
        return new ADSemanticNameAffinity(Graphics::GetSemanticNameId(parameter.text));
    case IAffinityDirective::kIncludesSemantic:
        return new ADIncludesSemanticAffinity(Graphics::GetSemanticNameId(parameter.text));
    case IAffinityDirective::kNoShadowCast:
        return new ADNoShadowCastAffinity();
    case IAffinityDirective::kNodeShadowCaster:
        return new ADNodeShadowCasterAffinity(parameter.number);
    case IAffinityDirective::kNodeInvisibleShadowCaster:
        return new ADNodeInvisibleShadowCasterAffinity(parameter.number);
    case IAffinityDirective::kMultiPass:
        return new ADMultiPassAffinity(parameter.number != 0);
    default:
        return nullptr;
    }
}
}
