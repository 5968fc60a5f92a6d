#include "gui/screens/FloatyManager.h"

FloatyManager& FloatyManager::GetInstance()
{
    static FloatyManager instance;
    return instance;
}
