/*
 * Keeps a list of raw object pointers and deletes what is still listed when the application tears
 * down. Code that deletes a listed object itself has to remove it first, once for each time it was
 * added.
 */
#include "graphics/renderer/PendingObjects.h"

#include "base/app/services/IBaseObject.h"
#include "base/app/services/ISceneInstance.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace Ydrin
{
void PendingObjects::AddPendingObject(Graphics::IBaseObject* object)
{
    if (object)
        m_objects.push_back(object);
}

void PendingObjects::RemovePendingObject(Graphics::IBaseObject* object)
{
    auto found = std::find(m_objects.begin(), m_objects.end(), object);
    if (found != m_objects.end())
        m_objects.erase(found);
}

void PendingObjects::DestroyPendingObjects(Graphics::ISceneInstance* activeScene)
{
    // Taken first: a destructor that hands back another object must not change the list being walked.
    std::vector<Graphics::IBaseObject*> objects;
    objects.swap(m_objects);
    std::unordered_set<Graphics::IBaseObject*> destroyed;
    for (Graphics::IBaseObject* object : objects)
    {
        // The set holds addresses only: for the list A, B, A the third insert fails, so A is
        // skipped.
        if (!destroyed.insert(object).second)
            continue;
        if (activeScene)
            activeScene->RemoveObject(object, false);
        delete object;
    }
}
}
