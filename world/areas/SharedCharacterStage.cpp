/*
 * Loads, shows and hides a small area of its own. Load mounts the stage's archives, runs the base
 * area's load and then copies the waypoints out of the area's objects. Enter and Leave form a pair
 * joined by the remembered area id: Enter records it and Leave uses and clears it. The destructor
 * unloads the archives again.
 */
#include "world/areas/SharedCharacterStage.h"

#include "client/CClientExoApp.h"
#include "client/ModuleResourceManager.h"
#include "client/RIMTreeManager.h"
#include "base/math/Vector4f.h"
#include "world/areas/IAreaLayout.h"
#include "world/areas/layout/RoomLayout.h"
#include "world/items/CCWayPoint.h"

SharedCharacterStage::SharedCharacterStage(const YDBase::YDString& resourceName)
    : CCArea(resourceName, InvalidObjectId)
{
    // The stage is shown only while it is entered.
    SetActive(false);
}

SharedCharacterStage::~SharedCharacterStage()
{
    m_waypoints.clear();
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (ModuleResourceManager* tree = app ? app->GetModuleResourceManager() : nullptr)
        UnloadArchives(*tree, GetResourceName());
}

void SharedCharacterStage::LoadArchives(RIMTreeManager& tree, const YDBase::YDString& name)
{
    RIMTreeNode* node = tree.FindNode(name);
    // Nothing to do when the tree has no such node or its branch is already loaded.
    if (!node || tree.IsLoaded(node))
        return;
    tree.LoadBranch(node);
    // The update directly after the request, with no time passing, is what has the branch read
    // now.
    tree.Update(0.0f);
}

void SharedCharacterStage::UnloadArchives(RIMTreeManager& tree, const YDBase::YDString& name)
{
    if (tree.UnloadBranch(tree.FindNode(name)))
        tree.Update(0.0f);
}

bool SharedCharacterStage::Load()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (ModuleResourceManager* tree = app ? app->GetModuleResourceManager() : nullptr)
        LoadArchives(*tree, GetResourceName());
    // The archives must be in before this, since the area reads its resources from them. A failed
    // load is still followed by the waypoint pass, and the result is returned at the end.
    const bool loaded = CCArea::Load();
    if (!app)
        return loaded;
    for (ObjectId id : GetObjectIds())
    {
        CGameObject* object = app->GetGameObject(id);
        CCWayPoint* point = object ? object->AsWayPoint() : nullptr;
        if (!point)
            continue;
        Waypoint entry;
        entry.tag = point->GetTag();
        entry.position = point->GetPositionValue();
        const Math::Vector4f& facing = point->GetFacing();
        entry.facing = {facing.x, facing.y, facing.z};
        m_waypoints.push_back(entry);
    }
    return loaded;
}

void SharedCharacterStage::Enter()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    // Without an app the invalid id is remembered, and Leave then has no area to show.
    m_rememberedArea = app ? app->GetPlayerAreaId() : InvalidObjectId;
    SetActive(true);
    if (IAreaLayout* layout = GetLayout())
    {
        SetCurrentRoom(layout->FindRoomAt(GetSceneInstance(), Math::Vector3f{0.0f, 0.0f, 0.0f}));
        for (int32_t i = 0; i < layout->GetRoomCount(); ++i)
        {
            // A room entry may be null and is skipped.
            if (IRoomLayout* room = layout->GetRoom(i))
                room->SetFadeTarget(1, false);
        }
    }
    m_entered = true;
}

void SharedCharacterStage::Leave()
{
    SetActive(false);
    m_entered = false;
    CClientExoApp* app = CClientExoApp::GetInstance();
    // The area is looked up again by id, so if it cannot be found no area is activated.
    if (CCArea* area = app ? app->GetAreaByObjectId(m_rememberedArea) : nullptr)
        area->SetActive(true);
    m_rememberedArea = InvalidObjectId;
}
