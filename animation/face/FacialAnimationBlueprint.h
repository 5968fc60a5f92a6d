#pragma once
// FacialAnimation::FacialAnimationBlueprint: the engine's handle on one face actor loaded into the
// facial-animation kit, with its bones by name. The face files name their bones "default_jaw",
// "default_lid" and so on; the engine's models know them as "jaw" and "lid", so the index drops
// those eight characters. The actor itself belongs to the kit's registry: the manager removes it
// there, never the blueprint.

#include "base/text/YDString.h"
#include "graphics/driver/MemoryFootprint.h"

#include <cstdint>
#include <map>

namespace OC3Ent::Face
{
class FxActor;
}

namespace FacialAnimation
{
class IFacialAnimationBlueprint
{
public:
    virtual ~IFacialAnimationBlueprint() = default;
    // The index of the bone in the actor's reference-bone list, or -1.
    virtual int32_t FindBone(const YDBase::YDString& name) const = 0;
    virtual int32_t GetBoneCount() const = 0;
};

class FacialAnimationBlueprint final : public IFacialAnimationBlueprint, public Graphics::IMemoryFootprint
{
public:
    explicit FacialAnimationBlueprint(OC3Ent::Face::FxActor& actor);
    ~FacialAnimationBlueprint() override;
    FacialAnimationBlueprint(const FacialAnimationBlueprint&) = delete;
    FacialAnimationBlueprint& operator=(const FacialAnimationBlueprint&) = delete;

    // Its own size and, per bone, the key's text and its index.
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;
    int32_t FindBone(const YDBase::YDString& name) const override;
    int32_t GetBoneCount() const override { return static_cast<int32_t>(m_bones.size()); }

    OC3Ent::Face::FxActor& GetActor() const { return *m_actor; }
    // All of the actor's reference bones, also those whose key repeated an earlier one.
    int32_t GetReferenceBoneCount() const;

private:
    OC3Ent::Face::FxActor* m_actor;
    std::map<YDBase::YDString, int32_t> m_bones;
};
}
