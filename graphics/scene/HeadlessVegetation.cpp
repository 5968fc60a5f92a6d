/*
 * Supplies a layout with its tree library, forests and wind, built on the SpeedTree classes.
 * PlantedForest does the real work: for each placement it makes a tree from a library model, sets
 * it up, enters it in a SpeedTreeForest and keeps ownership of it.
 */
#include "graphics/scene/HeadlessVegetation.h"

#include "graphics/scene/SpeedTreeForest.h"
#include "graphics/scene/SpeedTreeInstance.h"
#include "graphics/scene/SpeedTreeLibrary.h"
#include "graphics/scene/SpeedTreeWind.h"

#include <algorithm>
#include <vector>

namespace GraphicsStructures
{
namespace
{
// A layout's forest: the trees it places, made from the area's library, in a SpeedTreeForest.
class PlantedForest final : public ITreeForest
{
public:
    PlantedForest(const YDBase::YDString& name, int32_t kind) : m_forest(name, kind) {}
    // Members are destroyed in reverse order, so m_trees goes before m_forest. Emptying the forest
    // first keeps it from holding pointers to trees that no longer exist.
    ~PlantedForest() override { m_forest.RemoveAllInstances(); }

    void AddInstance(int32_t treeIndex, const TreePlacement& placement) override
    {
        // Another layout's library may be the one made last (an area loaded after this one).
        auto* library = placement.library ? dynamic_cast<SpeedTreeLibrary*>(placement.library)
                                          : SpeedTreeLibrary::GetCurrent();
        SpeedTreeModel* model = library ? library->GetModel(treeIndex) : nullptr;
        // A placement with no library or no model for its index is skipped without a report.
        if (!model)
            return;
        std::unique_ptr<SpeedTreeInstance> tree = model->CreateInstance();
        // When the position is refused, the tree is freed on return and never enters the forest.
        if (!tree->SetPosition(Math::Vector4f(placement.position.x, placement.position.y, placement.position.z, 1.0f)))
            return;
        tree->SetOrientation(placement.orientation);
        tree->SetScale(placement.scale);
        // The layout's random value (0 to 99) sets the tree's place in its wind.
        tree->SetWindOffset(static_cast<float>(placement.randomValue % 100) / 100.0f);
        tree->SetColour(placement.colour);
        tree->SetLodClass(placement.flag);
        // Physics is optional. The tree is attached only after its position, orientation and scale
        // are set.
        if (placement.physics)
            tree->AttachToPhysicsScene(placement.physics);
        // The forest gets a plain pointer and m_trees the ownership. Moving the unique_ptr does
        // not move the tree, so the pointer stays valid.
        m_forest.AddInstance(tree.get());
        m_trees.push_back(std::move(tree));
    }
    void SetFlag(bool on) override { m_forest.SetupBillboards(on); }
    void RecomputeBounds() override { m_forest.RecomputeBounds(); }
    void MarkForRefresh() override { m_forest.MarkForRefresh(); }
    // The node is a member of this object and must not be used after the forest is destroyed.
    Graphics::IRenderableNode* GetRenderableNode() override { return &m_forest; }

private:
    SpeedTreeForest m_forest;
    std::vector<std::unique_ptr<SpeedTreeInstance>> m_trees;
};
}

std::unique_ptr<ITreeLibrary> HeadlessVegetation::CreateTreeLibrary()
{
    return std::make_unique<SpeedTreeLibrary>();
}

std::unique_ptr<ITreeForest> HeadlessVegetation::CreateForest(const YDBase::YDString& name, int32_t index)
{
    // Any index other than 0 gives a forest without collision.
    return std::make_unique<PlantedForest>(name, index == 0 ? SpeedTreeForest::kWithCollision
                                                            : SpeedTreeForest::kWithoutCollision);
}

std::unique_ptr<SpeedTreeWind> HeadlessVegetation::CreateWind(int32_t instances)
{
    // At least one instance is made. Raising zero and negative counts to 1 also keeps a negative
    // one from turning into a huge unsigned number.
    return std::make_unique<CSpeedTreeWind>(static_cast<uint32_t>(std::max(instances, 1)));
}
}
