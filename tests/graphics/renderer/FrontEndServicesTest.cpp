// The front end's small services: the letterbox band and its state, the switches' start values,
// deferred blocks, and objects handed over for deletion at shutdown.

#include "base/app/services/IBaseObject.h"
#include "base/app/services/ISceneInstance.h"
#include "graphics/renderer/AspectLetterbox.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/DeferredBlocks.h"
#include "graphics/renderer/FrontEndSwitches.h"
#include "graphics/renderer/PendingObjects.h"

#include <gtest/gtest.h>

#include <limits>

#include <new>
#include <optional>
#include <vector>

namespace FrontEndServicesTestLocal
{
using Renderer::ScreenRect;

TEST(AspectLetterbox, OnlyScreensWiderThanSixteenByNineGetACentredBand)
{
    struct Case
    {
        int32_t width;
        int32_t height;
        std::optional<ScreenRect> band;
    };
    const Case cases[] = {
        {1920, 1080, std::nullopt},                   // exactly 16:9 in single precision
        {1680, 1050, std::nullopt},                   // 1.6
        {2560, 1080, ScreenRect{320, 0, 1920, 1080}}, // 21:9
        {1921, 1080, ScreenRect{0, 0, 1920, 1080}},   // just wider
        {2560, 1081, ScreenRect{320, 0, 1921, 1081}}, // an odd band: both halves truncated
        {2560, 0, std::nullopt},
        {-2560, -1080, std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(Renderer::ComputeAspectLetterbox(c.width, c.height), c.band);
    }
}

TEST(AspectLetterbox, PointsInsideAScreenRectShrunkByItsMargins)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const struct
    {
        ScreenRect rect;
        int32_t x, y, marginX, marginY;
        bool inside;
    } cases[] = {
        {{0, 0, 800, 600}, 0, 0, 0, 0, true},
        {{0, 0, 800, 600}, 799, 599, 0, 0, true},
        {{0, 0, 800, 600}, 800, 0, 0, 0, false},
        {{0, 0, 800, 600}, 0, 600, 0, 0, false},
        {{0, 0, 800, 600}, -1, 10, 0, 0, false},
        {{0, 0, 800, 600}, 10, 20, 10, 20, true},
        {{0, 0, 800, 600}, 789, 579, 10, 20, true},
        {{0, 0, 800, 600}, 9, 20, 10, 20, false},
        {{0, 0, 800, 600}, 790, 100, 10, 20, false},
        {{0, 0, 800, 600}, 10, 580, 10, 20, false},
        {{0, 0, 800, 600}, 400, 300, 400, 0, false},
        {{0, 0, 800, 600}, 400, 300, 0, 300, false},
        {{0, 0, 0, 600}, 0, 300, 0, 0, false},
        {{0, 0, 800, 600}, -5, -5, -5, -5, true},
        {{0, 0, 800, 600}, 804, 604, -5, -5, true},
        {{100, 50, 20, 10}, 100, 50, 0, 0, true},
        {{100, 50, 20, 10}, 119, 59, 0, 0, true},
        {{100, 50, 20, 10}, 120, 55, 0, 0, false},
        // Edges beyond the 32-bit range: nothing wraps round to the other end.
        {{kMax - 10, 0, 100, 100}, kMax, 50, 0, 0, true},
        {{kMax - 10, 0, 100, 100}, kMax - 11, 50, 0, 0, false},
        {{0, 0, kMax, kMax}, kMax - 1, kMax - 1, kMin, kMin, true},
        {{kMin, kMin, 10, 10}, kMin, kMin, 0, 0, true},
        {{kMin, kMin, 10, 10}, kMin, kMin, kMax, 0, false},
        {{kMin, 0, kMax, 10}, 0, 5, kMin, 0, true},
        {{kMin, kMin, kMax, kMax}, kMax - 1, kMax - 1, kMin, kMin, true},
        {{kMin, kMin, kMax, kMax}, kMax, 0, kMin, kMin, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height
                                          << " point " << c.x << "," << c.y << " margins " << c.marginX << ","
                                          << c.marginY);
        EXPECT_EQ(c.rect.ContainsPoint(c.x, c.y, c.marginX, c.marginY), c.inside);
    }
}

TEST(AspectLetterbox, TheCameraTakesTheBandAndGetsTheWholeScreenBack)
{
    Renderer::PerspectiveCamera camera(YDBase::YDString(u"Main"), false, 0);
    camera.SetViewport(0, 0, 2560, 1080);
    Ydrin::AspectLetterbox letterbox;
    const auto viewport = [&camera] {
        return ScreenRect{static_cast<int32_t>(camera.GetViewportX()), static_cast<int32_t>(camera.GetViewportY()),
                          static_cast<int32_t>(camera.GetViewportWidth()),
                          static_cast<int32_t>(camera.GetViewportHeight())};
    };

    // Nothing without a camera, a height or a wide screen.
    EXPECT_FALSE(letterbox.Enable(nullptr, 2560, 1080));
    EXPECT_FALSE(letterbox.Enable(&camera, 2560, 0));
    EXPECT_FALSE(letterbox.Enable(&camera, 1920, 1080));
    EXPECT_FALSE(letterbox.IsActive());
    EXPECT_FALSE(letterbox.Disable(&camera, 2560, 1080));
    EXPECT_EQ(viewport(), (ScreenRect{0, 0, 2560, 1080}));

    EXPECT_EQ(letterbox.Enable(&camera, 2560, 1080), (ScreenRect{320, 0, 1920, 1080}));
    EXPECT_TRUE(letterbox.IsActive());
    EXPECT_EQ(viewport(), (ScreenRect{320, 0, 1920, 1080}));
    EXPECT_TRUE(letterbox.Disable(&camera, 2560, 1080));
    EXPECT_FALSE(letterbox.IsActive());
    EXPECT_EQ(viewport(), (ScreenRect{0, 0, 2560, 1080}));
}

TEST(FrontEndSwitches, StartValues)
{
    EXPECT_TRUE(Renderer::IsDrawActiveScene());
    EXPECT_FALSE(Renderer::IsRecordMainScene());
    EXPECT_TRUE(Renderer::GetSceneGraphOption());
    const Ydrin::FrontEndSwitches switches;
    EXPECT_FALSE(switches.GetTextureOption());
    EXPECT_FALSE(switches.GetReservedOption());
    EXPECT_FALSE(switches.IsCutsceneMode());
}

TEST(DeferredBlocks, BlocksAreKeptUntilFreedAndTheListStartsAgainEmpty)
{
    Ydrin::DeferredBlocks blocks;
    blocks.DeferBlock(nullptr);
    EXPECT_EQ(blocks.Size(), 0u);
    blocks.DeferBlock(::operator new(64));
    blocks.DeferBlock(::operator new(4096));
    EXPECT_EQ(blocks.Size(), 2u);
    blocks.FreeDeferredBlocks();
    EXPECT_EQ(blocks.Size(), 0u);
    // Freeing again frees nothing twice; what is kept at the end goes with the list.
    blocks.FreeDeferredBlocks();
    blocks.DeferBlock(::operator new(16));
}

// An object that notes its deletion.
class CountedObject : public Graphics::IBaseObject
{
public:
    explicit CountedObject(std::vector<CountedObject*>& deleted) : m_deleted(deleted) {}
    ~CountedObject() override { m_deleted.push_back(this); }

private:
    std::vector<CountedObject*>& m_deleted;
};

class RemovalScene : public Graphics::ISceneInstance
{
public:
    void RemoveObject(Graphics::IBaseObject* object, bool destroy) override
    {
        EXPECT_FALSE(destroy);
        removed.push_back(object);
    }
    std::vector<Graphics::IBaseObject*> removed;
};

TEST(PendingObjects, EachObjectIsTakenOutOfTheSceneAndDeletedOnce)
{
    std::vector<CountedObject*> deleted;
    auto* first = new CountedObject(deleted);
    auto* second = new CountedObject(deleted);
    auto* dropped = new CountedObject(deleted);
    RemovalScene scene;
    Ydrin::PendingObjects pending;

    // Nothing handed over: nothing happens.
    pending.DestroyPendingObjects(&scene);
    EXPECT_TRUE(scene.removed.empty());

    pending.AddPendingObject(nullptr);
    pending.AddPendingObject(first);
    pending.AddPendingObject(dropped);
    pending.AddPendingObject(second);
    pending.AddPendingObject(first);
    pending.RemovePendingObject(dropped);
    EXPECT_EQ(pending.Size(), 3u);

    pending.DestroyPendingObjects(&scene);
    EXPECT_EQ(scene.removed, (std::vector<Graphics::IBaseObject*>{first, second}));
    EXPECT_EQ(deleted, (std::vector<CountedObject*>{first, second}));
    EXPECT_EQ(pending.Size(), 0u);

    // The list is empty afterwards: a second call and a late removal reach no deleted object.
    pending.DestroyPendingObjects(&scene);
    pending.RemovePendingObject(first);
    EXPECT_EQ(deleted.size(), 2u);
    // Without an active scene the objects are only deleted.
    pending.AddPendingObject(dropped);
    pending.DestroyPendingObjects(nullptr);
    EXPECT_EQ(deleted.back(), dropped);
    EXPECT_EQ(scene.removed.size(), 2u);
}
}
