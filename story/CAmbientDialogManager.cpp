#include "story/CAmbientDialogManager.h"

#include <algorithm>

namespace
{
CAmbientDialogManager* g_instance = nullptr;
}

CAmbientDialogManager* CAmbientDialogManager::GetInstance()
{
    return g_instance;
}

void CAmbientDialogManager::SetInstance(CAmbientDialogManager* manager)
{
    g_instance = manager;
}

void CAmbientDialogManager::StartDialog(ObjectId speaker)
{
    m_running.push_back(speaker);
}

void CAmbientDialogManager::StopDialogs(ObjectId speaker)
{
    if (speaker == InvalidObjectId)
        m_running.clear();
    else
        m_running.erase(std::remove(m_running.begin(), m_running.end(), speaker), m_running.end());
}
