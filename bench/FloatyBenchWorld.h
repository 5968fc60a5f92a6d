#pragma once
// The floaties' world of the benches: every object is a creature standing in front of a camera
// that projects through a perspective matrix, every ray is clear, and the frame number moves the
// health of the targets below `changingBelow`.
#include "base/math/Matrix4x4f.h"
#include "base/math/Vector4f.h"
#include "gui/screens/Floaty.h"

inline const Math::Matrix4x4f& FloatyBenchProjection()
{
    static const Math::Matrix4x4f projection = Math::Matrix4x4f::Perspective(1.0f, 16.0f / 9.0f, 0.1f, 500.0f);
    return projection;
}

inline Math::Vector3f FloatyBenchPosition(int32_t i)
{
    return Math::Vector3f(static_cast<float>(i % 20) - 10.0f, 5.0f + static_cast<float>(i / 20), 0.0f);
}

// Every object is a creature standing in front of the camera; the frame number moves its health.
struct FloatyBenchWorld final : FloatyWorld
{
    bool FindTarget(ObjectId id, FloatyTarget& out) override
    {
        out.position = FloatyBenchPosition(static_cast<int32_t>(id));
        out.headHeight = 1.8f;
        out.isCreature = true;
        return true;
    }
    bool ReadCreature(ObjectId id, FloatyCreature& out) override
    {
        out.hostile = (id & 1) != 0;
        out.inParty = (id & 1) == 0;
        out.currentHealth = id < changingBelow ? static_cast<float>((frame + id) % 100) : 50.0f;
        out.totalHealth = 100.0f;
        out.rank = 2;
        return true;
    }
    YDBase::YDString GetDisplayName(ObjectId) override { return name; }
    bool GetIndicatorPosition(ObjectId id, int32_t& x, int32_t& y) override
    {
        x = static_cast<int32_t>(id + frame) % 1600;
        y = 20;
        return true;
    }
    bool GetCameraPosition(Math::Vector3f& out) override
    {
        out = Math::Vector3f(0.0f, 0.0f, 0.0f);
        return true;
    }
    bool ProjectToStage(const Math::Vector3f& point, float& x, float& y) override
    {
        const Math::Vector4f clip =
            Math::Matrix4x4f::Transform(FloatyBenchProjection(), Math::Vector4f(point.x, point.z, point.y, 1.0f));
        if (!(clip.w > 0.0f))
            return false;
        x = (clip.x / clip.w + 1.0f) * 800.0f;
        y = (1.0f - clip.y / clip.w) * 450.0f;
        return true;
    }
    bool IsLineClear(const Math::Vector3f&, const Math::Vector3f&, uint32_t) override { return true; }
    int32_t GetGameMode() override { return 1; }
    bool ShowsPartyOffscreenIndicators() override { return true; }
    bool IsFloatyLayerLoaded() override { return true; }
    void UpdateActionBar(int32_t, float, bool) override {}
    void SetFloatyPosition(int32_t, float, float, float) override {}
    void UpdateDebugText(int32_t, const YDBase::YDString&) override {}

    uint32_t frame = 0;
    // Targets from this id on keep their health.
    ObjectId changingBelow = InvalidObjectId;
    YDBase::YDString name{u"Ashfen raider"};
};
