// The placeable's model: requesting it, finishing the placeable when it is ready, its use points,
// height, scene attachment and door component.

#include "world/items/CCPlaceable.h"

#include "base/hash/Crc32.h"
#include "client/IGameModeController.h"
#include "client/ILodRecycler.h"
#include "world/areas/PathfindingSystem.h"
#include "world/items/ItemRules.h"
#include "world/objects/AnimatedModelFactory.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/WorldObjectServices.h"
#include "world/core/ObjectRegistry.h"

#include <algorithm>

namespace
{
// The priority an appearance's animation tree runs with.
constexpr int32_t PlaceableAnimationTreePriority = 5;
// The door component's parameter for an appearance whose door column is set.
constexpr float PlaceableDoorComponentParameter = 0.2f;
// The model's door mode while the door lets the view through.
constexpr int32_t PlaceableOpenDoorMode = 1;

bool g_placeableDeferredModelLoading = false;

// The model reports by id: a placeable destroyed while its model loaded is simply not found.
void OnPlaceableModelReady(uint32_t owner, bool failed)
{
    CGameObject* object = ObjectRegistry::Find(static_cast<ObjectId>(owner));
    if (CCPlaceable* placeable = object ? object->AsPlaceable() : nullptr)
        placeable->OnModelLoaded(failed);
}
}

bool CCPlaceable::LoadModel(const YDBase::YDString& name, bool async)
{
    if (!CCObject::GetAnimatedModel())
    {
        std::unique_ptr<IAnimatedModel> made = MakeAnimatedModel();
        if (!made)
            return false;
        made->SetReadyCallback(&OnPlaceableModelReady, GetId());
        CreateAnimatedModel(std::move(made));
    }
    IAnimatedModel* model = CCObject::GetAnimatedModel();
    if (!model || name.IsEmpty())
        return false;
    if (model->GetLoadedName() == name)
        return true;
    UnloadModel();
    if (!IsDeferredModelLoading())
    {
        // The level is known before the load, so that the model fetches that level's data first.
        // While the game loads the player may not stand in the area yet: any area counts then.
        UpdateLodRegistration();
        const bool loading = WorldObjectServices::Get().GetGameMode() == GameModeNumber::Loading;
        SetLodLevel(ILodRecycler::Get().GetLevelFor(*this, loading));
    }
    return model->RequestLoad(GetId(), name, ModelKind, GetPositionValue(), GetOrientation(), async);
}

void CCPlaceable::SetDeferredModelLoading(bool deferred)
{
    g_placeableDeferredModelLoading = deferred;
}

bool CCPlaceable::IsDeferredModelLoading()
{
    return g_placeableDeferredModelLoading;
}

void CCPlaceable::UnloadModel()
{
    if (IAnimatedModel* model = CCObject::GetAnimatedModel())
        model->ReleaseResources();
    m_modelLoaded = false;
}

void CCPlaceable::OnModelLoaded(bool failed)
{
    IAnimatedModel* model = CCObject::GetAnimatedModel();
    if (failed || !model)
        return;
    model->SetPosition(GetPositionValue());
    model->SetFacing(GetFacing(), false);
    static const uint32_t treeColumn = Crc32Wide(u"blendtree");
    const YDBase::YDString tree = AppearanceString(treeColumn);
    if (!tree.IsEmpty())
        model->SetAnimationTree(tree, PlaceableAnimationTreePriority);
    ChangeState(m_state, true);
    CollectUsePoints();
    SetActive(IsEffectsActive());
    m_height = ComputeHeight();
    m_modelLoaded = true;
}

void CCPlaceable::CollectUsePoints()
{
    IAnimatedModel* model = CCObject::GetAnimatedModel();
    if (!model)
        return;
    std::vector<Math::Vector3f> points;
    const int32_t count = model->GetUseNodeCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const Math::Vector4f node = model->GetUseNode(i);
        const float w = node.w == 0.0f ? 1.0f : node.w;
        points.emplace_back(node.x / w, node.y / w, node.z / w);
    }
    SetUsePoints(std::move(points));
}

float CCPlaceable::ComputeHeight()
{
    IAnimatedModel* model = CCObject::GetAnimatedModel();
    if (!model)
        return 0.0f;
    static const uint32_t heightColumn = Crc32Wide(u"height");
    float height = 0.0f;
    if (ItemRules::Get().GetFloat(AppearanceTable, m_appearance, heightColumn, height) && height != 0.0f)
        return height;
    Math::Vector3f low;
    Math::Vector3f high;
    if (!model->GetWorldBounds(low, high))
        return 0.0f;
    return std::max(low.z, high.z) - GetPositionValue().z;
}

void CCPlaceable::AttachModelToScene(void* scene)
{
    CCObject::AttachModelToScene(scene);
    IAnimatedModel* model = CCObject::GetAnimatedModel();
    static const uint32_t doorColumn = Crc32Wide(u"doorcomponent");
    int32_t doorValue = 0;
    ItemRules::Get().GetInt(AppearanceTable, m_appearance, doorColumn, doorValue);
    if (model && (doorValue != 0 || m_doorComponentMode == -1) && model->HasDoorComponent())
    {
        if (doorValue != 0)
            model->SetDoorComponentParameter(PlaceableDoorComponentParameter);
        if (m_doorComponentMode == -1)
        {
            // A walkmesh stamped before the model told its mode would never be cleared once the
            // mode forbids stamping, so it goes first.
            const int32_t mode = model->GetDoorComponentMode();
            if (mode != -1 && (mode & 1) != 0 && !IsDoor())
                StampWalkmesh(m_state, 1);
            m_doorComponentMode = mode;
            StampWalkmesh(m_state, 0);
        }
    }
    if (model)
    {
        const PathfindingSystem* paths = PathfindingSystem::GetExisting();
        const ObjectId area = GetAreaId();
        const int32_t region =
            paths && area != InvalidObjectId ? paths->CanReach(area, GetPositionValue()) : -1;
        model->AcceptPathRegion(region);
    }
    ApplyDoorVisibility(false);
}

void CCPlaceable::SetModelOcclusion(bool blocking)
{
    if (IAnimatedModel* model = CCObject::GetAnimatedModel())
        model->SetDoorComponentMode(blocking ? m_doorComponentMode : PlaceableOpenDoorMode);
}
