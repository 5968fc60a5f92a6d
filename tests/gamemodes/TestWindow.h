#pragma once
// An 800 x 600 game window at the origin of the screen, for the on-screen tests of the modes and
// cameras, that counts how often the cursor was captured for mouse-look and let go.

#include "base/app/IPlatform.h"

namespace GameModesTest
{
struct Window final : Ydrin::IPlatform
{
    void GetClientArea(int32_t& left, int32_t& top, int32_t& width, int32_t& height) override
    {
        left = 0;
        top = 0;
        width = 800;
        height = 600;
    }
    bool InitializePhysics() override { return true; }
    void LockCursor() override
    {
        ++locks;
        captured = true;
    }
    void UnlockCursor() override
    {
        ++unlocks;
        captured = false;
    }
    int locks = 0;
    int unlocks = 0;
    bool captured = false;
};
}
