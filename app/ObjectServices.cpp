// ProgramObjectServices: what the program's renderable objects reach above the scene graph. The
// animation side gives every object its animation task, which the scenes' animation sub-managers
// run on the workers each frame, makes their tree instances from the animation manager's
// blueprints and answers the clock's steps; a model that names a face actor gets its face blueprint
// from the facial animation manager, which makes its face player and takes it back when the object
// lets go of it; a renderable object entering a scene with physics gets the scene's physics
// object as its simulation object, which makes the actors and joints of its nodes' bodies.

#include "app/ObjectServices.h"

#include "animation/AnimationManager.h"
#include "animation/AnimationTask.h"
#include "animation/AnimationTree.h"
#include "animation/FacialAnimationManager.h"
#include "animation/face/FacialAnimationPlayer.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "graphics/scene/ObjectServices.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsScene.h"

namespace Quellmoor
{
namespace
{
class ProgramObjectServices final : public GraphicsStructures::ObjectServices
{
public:
    std::unique_ptr<GraphicsStructures::ObjectAnimationTask> CreateAnimationTask(
        GraphicsStructures::Object& object) override
    {
        return std::make_unique<Animation::AnimationTask>(object);
    }
    std::unique_ptr<GraphicsStructures::ObjectAnimationTree> CreateAnimationTree(
        const Animation::AnimationTree& resource) override
    {
        // The blueprint is shared and read-only; the instance only takes a counted reference.
        return const_cast<Animation::AnimationTree&>(resource).CreateInstance();
    }
    // Model loading runs on the streaming thread too: the manager's own lock covers its loads.
    FacialAnimation::FacialAnimationBlueprint* LoadFaceBlueprint(const YDBase::YDString& actorName) override
    {
        return Ydrin::GetFacialAnimation().LoadFaceBlueprint(actorName, true);
    }
    GraphicsStructures::FaceActor* CreateFaceActor(FacialAnimation::FacialAnimationBlueprint& blueprint) override
    {
        return dynamic_cast<FacialAnimation::FacialAnimationPlayer*>(
            FacialAnimation::GetFacialAnimationManager().CreatePlayer(&blueprint));
    }
    // The manager deletes only players it holds; anything else an object held is not its to free.
    void ReleaseFaceActor(GraphicsStructures::FaceActor* actor) override
    {
        FacialAnimation::GetFacialAnimationManager().DestroyFaceActor(actor);
    }
    YDBase::YDString GetAnimationTreeName(const Animation::AnimationTree& resource) override
    {
        return resource.GetName();
    }
    // Channel 0 is game time, which stands still while the game is paused; any other channel is
    // unpaused time.
    float GetElapsedTime(int32_t channel) override
    {
        return static_cast<float>(Animation::GetAnimationManager().GetFrameDelta(channel == 0));
    }
    // Only the physics layer's own scenes simulate; the object's nodes place its actors.
    std::unique_ptr<GraphicsStructures::SimulationObject> CreateSimulationObject(Physics::IPhysicsScene& scene,
                                                                                const float* /*position*/,
                                                                                Physics::ISimulatable& view) override
    {
        auto* physicsScene = dynamic_cast<Physics::PhysicsScene*>(&scene);
        return physicsScene ? physicsScene->CreatePhysicsObject(&view) : nullptr;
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
