#include "graphics/models/HeadlessGraphicsStructures.h"

namespace GraphicsStructures
{
std::unique_ptr<Graphics::IBaseObject> HeadlessGraphicsStructures::CreateObject(const YDBase::YDString& modelName,
                                                                                const YDBase::YDString&)
{
    if (modelName.IsEmpty())
        return nullptr;
    return std::make_unique<Graphics::IBaseObject>();
}

std::unique_ptr<Graphics::IBaseObject> HeadlessGraphicsStructures::CreateObjectFromRequest(
    const ObjectConstructionRequest& request)
{
    return CreateObject(request.modelName, request.objectName);
}
}
