// What the level-of-detail manager asks of a placed object: whether it takes part, its level and
// memory, and the level and detail handed on to its model.
#include "client/ILodRecycler.h"
#include "world/objects/CCObject.h"
#include "world/objects/IAnimatedModel.h"

bool CCObject::TakesPartInLod() const
{
    // Only creatures and placeables carry models whose detail is worth trading for memory.
    const GameObjectType type = GetObjectType();
    return type == GameObjectType::Creature || type == GameObjectType::Placeable;
}

void CCObject::UpdateLodRegistration()
{
    const ObjectId id = GetId();
    if (id == InvalidObjectId)
        return;
    ILodRecycler& manager = ILodRecycler::Get();
    if (IsActive() && TakesPartInLod())
        manager.AddObject(id);
    else
        manager.RemoveObject(id);
}

void CCObject::SetLodLevel(int32_t level)
{
    m_lodLevel = level;
    if (IAnimatedModel* model = GetAnimatedModel())
        model->SetLodLevel(level);
}

void CCObject::RefreshLodLevel()
{
    if (IAnimatedModel* model = GetAnimatedModel())
        model->ApplyLodLevel();
}

void CCObject::SetLodDetail(bool detailed)
{
    m_lodDetailed = detailed;
    if (IAnimatedModel* model = GetAnimatedModel())
        model->SetLodDetail(detailed);
}
