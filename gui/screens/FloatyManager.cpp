#include "gui/screens/FloatyManager.h"

FloatyManager& FloatyManager::GetInstance()
{
    static FloatyManager instance;
    return instance;
}

int32_t FloatyManager::CreateObjectFloaty(ObjectId object, int32_t kind)
{
    const int32_t id = m_nextId++;
    m_objectFloaties[id] = {object, kind};
    return id;
}
