#pragma once
// The program's vegetation until forests and the wind world exist: the scene graph's tree library
// (models load from the area's ".spt" resources), forests that only count what they are given,
// and a wind that loads nothing (so the wind world stays off).

#include "base/app/services/IVegetation.h"

namespace GraphicsStructures
{
class HeadlessVegetation final : public VegetationServices
{
public:
    std::unique_ptr<ITreeLibrary> CreateTreeLibrary() override;
    std::unique_ptr<ITreeForest> CreateForest(const YDBase::YDString& name, int32_t index) override;
    std::unique_ptr<SpeedTreeWind> CreateWind(int32_t kind) override;
};
}
