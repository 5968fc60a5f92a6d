/*
 * Indexes an actor's reference bones by shortened name when constructed and answers lookups from
 * that map. The stored values are positions in the actor's own bone list, so they stay valid there
 * even when repeated keys make the map shorter than the list.
 */
#include "animation/face/FacialAnimationBlueprint.h"

#include "platform/facefx/FaceFx.h"

namespace
{
// The length of "default_", the prefix every bone of a face file carries; it is not compared.
constexpr size_t FaceBonePrefixLength = 8;
}

namespace FacialAnimation
{
FacialAnimationBlueprint::FacialAnimationBlueprint(OC3Ent::Face::FxActor& actor) : m_actor(&actor)
{
    const auto& bones = actor.GetReferenceBones();
    for (size_t i = 0; i < bones.size(); ++i)
    {
        const auto& name = bones[i].name;
        // A name of eight characters or fewer has nothing after the prefix and gets the empty key.
        const std::string key = name.size() > FaceBonePrefixLength ? std::string(name.c_str() + FaceBonePrefixLength) : std::string();
        // A repeated key keeps the first bone's index.
        m_bones.emplace(YDBase::YDString(key.c_str()), static_cast<int32_t>(i));
    }
}

FacialAnimationBlueprint::~FacialAnimationBlueprint() = default;

void FacialAnimationBlueprint::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    systemBytes = sizeof(*this);
    // Counts two bytes per character of the key.
    for (const auto& [key, index] : m_bones)
        systemBytes += static_cast<uint32_t>(2 * key.Length() + sizeof(index));
    videoBytes = 0;
}

int32_t FacialAnimationBlueprint::FindBone(const YDBase::YDString& name) const
{
    const auto found = m_bones.find(name);
    return found == m_bones.end() ? -1 : found->second;
}

int32_t FacialAnimationBlueprint::GetReferenceBoneCount() const
{
    return static_cast<int32_t>(m_actor->GetNumReferenceBones());
}
}
