/*
 * Describes proxies as text and reports when a proxy's object changes. The text for a game object
 * comes from an installed function, so this code never needs the full CGameObject type.
 */
#include "base/objects/WDObject.h"

#include "base/objects/CGameObjectArray.h"

#include "base/text/YDString.h"

#include <atomic>

namespace YD
{
namespace
{
std::atomic<GameObjectProxy::DescribeFunction> g_describe{nullptr};
}

void WDObject::Describe(YDBase::YDString& out) const
{
    out = u"Unknown Type";
}

void GameObjectProxy::SetGameObject(CGameObject* object)
{
    // Attaching a first object is not counted: until then Lookup found none under this id.
    if (m_gameObject && object != m_gameObject)
        CGameObjectArray::NoteObjectChange();
    m_gameObject = object;
}

void GameObjectProxy::SetDescribeFunction(DescribeFunction function)
{
    g_describe.store(function, std::memory_order_release);
}

void GameObjectProxy::Describe(YDBase::YDString& out) const
{
    if (!m_gameObject)
    {
        out = u"No Game Object on Proxy";
        return;
    }
    if (const DescribeFunction describe = g_describe.load(std::memory_order_acquire))
        describe(*m_gameObject, out);
    else
        WDObject::Describe(out);
}
}
