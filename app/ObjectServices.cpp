// ProgramObjectServices: what the program's renderable objects reach above the scene graph. The
// animation side makes their tree instances from the animation manager's blueprints; the animation
// task, the simulation object and the face actor still answer as the defaults do.

#include "app/ObjectServices.h"

#include "animation/AnimationTree.h"
#include "graphics/scene/ObjectServices.h"

namespace Quellmoor
{
namespace
{
class ProgramObjectServices final : public GraphicsStructures::ObjectServices
{
public:
    std::unique_ptr<GraphicsStructures::ObjectAnimationTree> CreateAnimationTree(
        const Animation::AnimationTree& resource) override
    {
        // The blueprint is shared and read-only; the instance only takes a counted reference.
        return const_cast<Animation::AnimationTree&>(resource).CreateInstance();
    }
    YDBase::YDString GetAnimationTreeName(const Animation::AnimationTree& resource) override
    {
        return resource.GetName();
    }
};

ProgramObjectServices& ProgramObjects()
{
    static ProgramObjectServices services;
    return services;
}
}

void InstallObjectServices()
{
    GraphicsStructures::ObjectServices::Install(&ProgramObjects());
}

void UninstallObjectServices()
{
    GraphicsStructures::ObjectServices::Install(nullptr);
}
}
