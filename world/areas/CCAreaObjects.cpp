#include "world/areas/CCArea.h"

#include "world/objects/CCObject.h"

namespace
{
CCArea::ObjectMaker& Maker()
{
    static CCArea::ObjectMaker maker;
    return maker;
}
}

bool CCArea::CreatePool(const YDBase::YDString& templateName, int32_t count)
{
    if (count < 1 || HasPool(templateName))
        return false;
    m_pools[templateName] = count;
    return true;
}

int32_t CCArea::GetPoolSize(const YDBase::YDString& templateName) const
{
    const auto found = m_pools.find(templateName);
    return found == m_pools.end() ? 0 : found->second;
}

CCArea::ObjectMaker CCArea::InstallObjectMaker(ObjectMaker maker)
{
    ObjectMaker previous = std::move(Maker());
    Maker() = std::move(maker);
    return previous;
}

CCObject* CCArea::CreateObject(int32_t type, const YDBase::YDString& templateName, const Math::Vector3f& position)
{
    if (!Maker())
        return nullptr;
    CCObject* object = Maker()(type, templateName);
    if (!object)
        return nullptr;
    // A pooled template hands out one of its prepared objects.
    const auto pool = m_pools.find(templateName);
    if (pool != m_pools.end() && pool->second > 0)
        --pool->second;
    object->AddToArea(this, position, false);
    return object;
}
