#include "world/actions/VisualEffectManager.h"

namespace
{
VisualEffectManager* g_installed = nullptr;
}

VisualEffectManager& VisualEffectManager::GetInstance()
{
    if (g_installed)
        return *g_installed;
    static VisualEffectManager fallback;
    return fallback;
}

VisualEffectManager* VisualEffectManager::SetInstance(VisualEffectManager* manager)
{
    VisualEffectManager* previous = g_installed;
    g_installed = manager;
    return previous;
}

int32_t VisualEffectManager::CreateEffect(int32_t, ObjectId, float)
{
    return -1;
}

int32_t VisualEffectManager::CreateEffectFor(const VisualEffectRequest& request, ObjectId owner)
{
    return request.hasPosition ? -1 : CreateEffect(request.row, owner, request.scale);
}

void VisualEffectManager::DestroyEffect(int32_t, int32_t) {}

void VisualEffectManager::RemoveEffectsOfObject(ObjectId, bool) {}
