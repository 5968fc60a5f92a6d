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

int32_t FloatyManager::CreateFloaty(ObjectId object, const YDBase::YDString& text, int32_t kind, uint32_t colour,
                                    float value)
{
    if (object == InvalidObjectId)
        return -1;
    const int32_t id = m_nextId++;
    m_textFloaties[id] = {object, text, kind, colour, value};
    return id;
}
