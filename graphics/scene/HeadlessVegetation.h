#pragma once
// The vegetation of a program without a renderer: a tree library that accepts no trees (so none
// are planted), forests that only count what they are given, and a wind that loads nothing (so
// the wind world stays off).

#include "base/app/services/IVegetation.h"

namespace GraphicsStructures
{
class HeadlessVegetation final : public VegetationServices
{
public:
    std::unique_ptr<SpeedTreeLibrary> CreateTreeLibrary() override;
    std::unique_ptr<SpeedTreeForest> CreateForest(const YDBase::YDString& name, int32_t index) override;
    std::unique_ptr<SpeedTreeWind> CreateWind(int32_t kind) override;
};
}
