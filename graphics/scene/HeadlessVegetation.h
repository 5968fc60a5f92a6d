#pragma once
// The program's vegetation: the scene graph's tree library (models load from the area's ".spt"
// resources), forests that plant each placement as a tree of the area's library into a
// SpeedTreeForest (which the scene draws once the layout registers it), and the area's wind
// (CSpeedTreeWind, whose instances the scene's wind world hands out).

#include "base/app/services/IVegetation.h"

namespace GraphicsStructures
{
class HeadlessVegetation final : public VegetationServices
{
public:
    std::unique_ptr<ITreeLibrary> CreateTreeLibrary() override;
    // Index 0 is the forest of trees with collision objects, 1 the chunk's other trees.
    std::unique_ptr<ITreeForest> CreateForest(const YDBase::YDString& name, int32_t index) override;
    // The layout asks for as many wind instances as the kind says (five for an area).
    std::unique_ptr<SpeedTreeWind> CreateWind(int32_t instances) override;
};
}
