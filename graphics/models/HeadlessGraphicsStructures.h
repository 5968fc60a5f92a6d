#pragma once
// The graphics-structures manager of a program without a renderer: every model it is asked for is
// an empty renderable object, so that rooms, chunks and the sky dome are placed, counted and taken
// out again as with real models. A request that names no model builds nothing.

#include "base/app/services/IGraphicsStructures.h"

namespace GraphicsStructures
{
class HeadlessGraphicsStructures final : public GraphicsStructuresManager
{
public:
    std::unique_ptr<Graphics::IBaseObject> CreateObject(const YDBase::YDString& modelName,
                                                        const YDBase::YDString& objectName) override;
    std::unique_ptr<Graphics::IBaseObject> CreateObjectFromRequest(const ObjectConstructionRequest& request) override;
};
}
