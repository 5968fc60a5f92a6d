/*
 * Both creation calls end in one path that makes a bare object from names alone and passes its
 * ownership to the caller.
 */
#include "graphics/models/HeadlessGraphicsStructures.h"

#include "graphics/scene/Object.h"

namespace GraphicsStructures
{
std::unique_ptr<Graphics::IBaseObject> HeadlessGraphicsStructures::CreateObject(const YDBase::YDString& modelName,
                                                                                const YDBase::YDString& objectName)
{
    // Tested first, so an object name without a model name still gives null; model "tree" with no
    // object name gives an object named "tree".
    if (modelName.IsEmpty())
        return nullptr;
    // A renderable object without nodes or blueprint, registered like every object of the game.
    return std::make_unique<Object>(objectName.IsEmpty() ? modelName : objectName, 0, 0, 0, false);
}

std::unique_ptr<Graphics::IBaseObject> HeadlessGraphicsStructures::CreateObjectFromRequest(
    const ObjectConstructionRequest& request)
{
    // The request's other values have no effect here.
    return CreateObject(request.modelName, request.objectName);
}
}
