#pragma once
// Layout policies turn a room's distance from the stream focus (or a viewer) into a stream request:
// 1 keep, 3 unload, 4 load in the background, 5 load now, 7 recorded only. Each kind has a typed
// factory; CreateLayoutPolicy picks one by kind number from typed parameters, so that a kind's
// arguments can never be read as another's.
//
// Update thread only.

#include "base/math/Vector3f.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class IAreaLayout;
class IRoomLayout;

namespace StreamRequest
{
inline constexpr int32_t Keep = 1;
inline constexpr int32_t Unload = 3;
inline constexpr int32_t LoadInBackground = 4;
inline constexpr int32_t LoadNow = 5;
inline constexpr int32_t RecordOnly = 7;
}

// The game-mode controller's current mode, or -1 without a game layer or controller: what
// streaming asks to tell the loading mode (9) and exploration (0) apart.
int32_t CurrentGameModeForLayout();

class ILayoutPolicy
{
public:
    explicit ILayoutPolicy(int32_t kind) : m_kind(kind) {}
    virtual ~ILayoutPolicy() = default;
    // The request for the room, seen by the viewer (null: the origin) in the layout (may be null).
    virtual int32_t Decide(const IAreaLayout* layout, const Math::Vector3f* viewer, const IRoomLayout& room) const = 0;
    int32_t GetKind() const { return m_kind; }

private:
    int32_t m_kind;
};

// Kind 0: always the same code.
class CFixedPolicy final : public ILayoutPolicy
{
public:
    explicit CFixedPolicy(int32_t code) : ILayoutPolicy(0), m_code(code) {}
    int32_t Decide(const IAreaLayout*, const Math::Vector3f*, const IRoomLayout&) const override { return m_code; }

private:
    int32_t m_code;
};

// Kind 2: distance bands in the order given. A band's distance is where the next band's code
// begins: the room gets the code of the band before the first band whose distance reaches the
// room's distance (its own code for the first band), the last band's code beyond all of them.
class CCameraFixedPolicy final : public ILayoutPolicy
{
public:
    struct Band
    {
        int32_t code = 0;
        float distance = 0.0f;
    };
    explicit CCameraFixedPolicy(std::span<const Band> bands) : ILayoutPolicy(2), m_bands(bands.begin(), bands.end()) {}
    int32_t Decide(const IAreaLayout* layout, const Math::Vector3f* viewer, const IRoomLayout& room) const override;

private:
    std::vector<Band> m_bands;
};

namespace YD
{
// Kind 4: rooms seen from the scene's current room load in the background; otherwise by squared
// distance from the stream focus: load now within `near`, in the background within far - 4 (now
// while the loading mode runs), unload beyond far + 4, keep in between.
class IndoorStreamPolicy final : public ILayoutPolicy
{
public:
    IndoorStreamPolicy(double nearDistance, double farDistance);
    int32_t Decide(const IAreaLayout* layout, const Math::Vector3f* viewer, const IRoomLayout& room) const override;

    float GetNearSquared() const { return m_nearSquared; }
    float GetLowSquared() const { return m_lowSquared; }
    float GetHighSquared() const { return m_highSquared; }

private:
    float m_nearSquared;
    float m_lowSquared;
    float m_highSquared;
};
}

std::unique_ptr<ILayoutPolicy> CreateFixedPolicy(int32_t code);
// Null for no bands.
std::unique_ptr<ILayoutPolicy> CreateCameraBandPolicy(std::span<const CCameraFixedPolicy::Band> bands);
std::unique_ptr<ILayoutPolicy> CreateIndoorPolicy(double nearDistance, double farDistance);
// Kind 5: a fixed policy answering 7.
std::unique_ptr<ILayoutPolicy> CreateRecordOnlyPolicy();

// What the kinds take; each kind reads only its own fields.
struct LayoutPolicyParameters
{
    int32_t code = 0;
    std::vector<CCameraFixedPolicy::Band> bands;
    double nearDistance = 0.0;
    double farDistance = 0.0;
};
// Kinds 0, 2, 4 and 5; any other kind (1 and 3 included) gives none.
std::unique_ptr<ILayoutPolicy> CreateLayoutPolicy(int32_t kind, const LayoutPolicyParameters& parameters);
