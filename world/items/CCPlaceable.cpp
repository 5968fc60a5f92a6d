#include "world/items/CCPlaceable.h"

CCPlaceable::CCPlaceable(ObjectId requestedId) : CCObject(GameObjectType::Placeable, requestedId)
{
}

CCPlaceable::~CCPlaceable() = default;

void CCPlaceable::ChangeState(int32_t state, ObjectId)
{
    m_state = static_cast<uint16_t>(state);
}

void CCPlaceable::ReportActionResult(int32_t action, bool success, bool flag)
{
    m_lastActionResult = {action, success, flag};
}

bool CCPlaceable::SetTrapDetected(bool detected, bool force)
{
    if (detected == m_trapDetected && !force)
        return false;
    m_trapDetected = detected;
    ShowTrap(detected);
    return true;
}
