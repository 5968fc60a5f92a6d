#include "graphics/renderer/FrontEndSwitches.h"

#include <atomic>

namespace Renderer
{
namespace
{
// Read by the update thread's drawing and set by the front end and the start-up, on that thread
// too; atomic so that a worker that asks is never torn.
std::atomic<bool> g_drawActiveScene{true};
std::atomic<bool> g_recordMainScene{false};
std::atomic<bool> g_sceneGraphOption{true};
}

void SetDrawActiveScene(bool on)
{
    g_drawActiveScene.store(on, std::memory_order_relaxed);
}

bool IsDrawActiveScene()
{
    return g_drawActiveScene.load(std::memory_order_relaxed);
}

void SetRecordMainScene(bool on)
{
    g_recordMainScene.store(on, std::memory_order_relaxed);
}

bool IsRecordMainScene()
{
    return g_recordMainScene.load(std::memory_order_relaxed);
}

void SetSceneGraphOption(bool on)
{
    g_sceneGraphOption.store(on, std::memory_order_relaxed);
}

bool GetSceneGraphOption()
{
    return g_sceneGraphOption.load(std::memory_order_relaxed);
}
}
