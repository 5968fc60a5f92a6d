#include "graphics/scene/HeadlessVegetation.h"

#include "graphics/scene/SpeedTreeLibrary.h"

namespace GraphicsStructures
{
namespace
{
class HeadlessForest final : public ITreeForest
{
public:
    void AddInstance(int32_t, const TreePlacement&) override { ++m_instances; }
    void SetFlag(bool) override {}
    void RecomputeBounds() override {}

private:
    int32_t m_instances = 0;
};

class HeadlessWind final : public SpeedTreeWind
{
public:
    bool Load(const YDBase::YDString&) override { return false; }
    Math::Vector3f GetDirection() const override { return Math::Vector3f(0.0f, 0.0f, 0.0f); }
    float GetStrength() const override { return 0.0f; }
};
}

std::unique_ptr<ITreeLibrary> HeadlessVegetation::CreateTreeLibrary()
{
    return std::make_unique<SpeedTreeLibrary>();
}

std::unique_ptr<ITreeForest> HeadlessVegetation::CreateForest(const YDBase::YDString&, int32_t)
{
    return std::make_unique<HeadlessForest>();
}

std::unique_ptr<SpeedTreeWind> HeadlessVegetation::CreateWind(int32_t)
{
    return std::make_unique<HeadlessWind>();
}
}
