#pragma once
// Renderable objects handed to the front end for deletion at shutdown: the application destroys
// them first of all when it shuts down, each taken out of the active scene and deleted. The list
// is emptied then, so that a second call or a later removal never reaches a deleted object.

#include <cstddef>
#include <vector>

namespace Graphics
{
class IBaseObject;
class ISceneInstance;
}

namespace Ydrin
{
class PendingObjects
{
public:
    // Appends; an object may be added more than once. Null is ignored.
    void AddPendingObject(Graphics::IBaseObject* object);
    // Erases the first occurrence.
    void RemovePendingObject(Graphics::IBaseObject* object);
    // In list order: each object is removed from the scene (when there is one) and deleted, once
    // however often it was added. The list is empty afterwards.
    void DestroyPendingObjects(Graphics::ISceneInstance* activeScene);
    size_t Size() const { return m_objects.size(); }

private:
    std::vector<Graphics::IBaseObject*> m_objects;
};
}
