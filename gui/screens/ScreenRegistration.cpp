#include "gui/screens/ScreenRegistration.h"

#include "base/hash/Crc32.h"
#include "messages/smartdata/TokenManager.h"

namespace GUI
{
ScreenTokenMember::ScreenTokenMember(const char16_t* name, SmartData::SmartObject* screen)
    : m_name(name), m_screen(screen)
{
    SmartData::TokenManager::GetInstance().RegisterRoot(name, screen);
}

ScreenTokenMember::~ScreenTokenMember()
{
    if (!m_screen)
        return;
    if (SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting())
    {
        const uint32_t id = Crc32Wide(m_name);
        if (tokens->GetRootObject(id) == m_screen)
            tokens->RemoveRoot(id);
    }
}
}
