#pragma once
// Renderer::LightManagerDefault: the scene's light sub-manager. It files every light of the
// scene's objects into six lists (point lights by link value and blueprint flag, probes, ambient
// lights), fetches the key light, and for each visible renderable node chooses the few lights of
// each list that light it best, in the node's light set.
//
// Update thread only, during visibility and submission.

#include "base/math/Vector4f.h"
#include "graphics/renderer/NodeLightSet.h"
#include "graphics/renderer/SceneSubManager.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
class IRenderableNode;
struct MainLight;
}

namespace Renderer
{
class LightManagerDefault final : public Graphics::ISceneSubManager
{
public:
    // A: point lights for ordinary nodes' list 0; B: their list 1; C: probes; D: ambient lights;
    // E: linked point lights for alternate nodes' list 1; F: their list 0.
    enum List : uint32_t
    {
        kListA,
        kListB,
        kListC,
        kListD,
        kListE,
        kListF,
        kListCount
    };
    // Render flag of nodes lit from lists E and F.
    static constexpr uint32_t kFlagAlternateNode = 0x4000;
    // Owner flag: the node's lights are limited to its zones and it takes ambient lights.
    static constexpr uint32_t kFlagZoneLit = 0x10000;
    // Owner flag: the lights' zone tests take the object's pair of zone ids.
    static constexpr uint32_t kFlagZonePair = 0x100000;

    // The detail level is the renderer's global one unless given.
    explicit LightManagerDefault(Graphics::ISceneInstance* scene, int32_t detailLevel = -1);
    ~LightManagerDefault() override;

    void Update() override;
    void StartFrame(Graphics::ISceneInstance* scene, ICameraInternal* camera) override;
    void ObjectAdded(Graphics::IBaseObject* object) override;
    void ObjectRemoved(Graphics::IBaseObject* object) override;

    // Chooses the node's lights; a node is assigned at most once per frame.
    void LightNode(Graphics::IRenderableNode* node);
    // Every node's next assignment replaces its lights without fading.
    void RequestInstantRelight() { m_instantCounter = AdvanceSkippingMinusOne(m_instantCounter); }
    // Reassigns the slot lists the mask picks (0x1 A, 0x2 D, 0x4 B, 0x8 C, 0x10 E, 0x20 F) with
    // no fading control.
    void RefreshLists(const Math::Vector4f& position, float radius, NodeLightSet& set, uint32_t mask);
    // The per-node maxima of the detail level (the renderer's light limits changed).
    void ApplyDetailLevel(int32_t level);

    // Fixes the frame time the fades advance by; a negative value goes back to the front end's.
    void SetFixedFrameTime(float seconds) { m_fixedFrameTime = seconds; }

    size_t GetLightCount(uint32_t list) const { return m_lists[list].lights.size(); }
    GraphicsStructures::ObjectNodeLight* GetLight(uint32_t list, size_t index) const;
    uint8_t GetMaximum(uint32_t list) const { return m_lists[list].maximum; }
    int32_t GetLightsChangedCounter() const { return m_lightsChangedCounter; }
    int32_t GetInstantCounter() const { return m_instantCounter; }
    int32_t GetFrameCounter() const { return m_frameCounter; }
    const Math::Vector4f& GetKeyDirection() const { return m_keyDirection; }
    // The main light the scene answers with: the provider's own (mode 1) or the zone's direction
    // without colour (mode 2); false without a provider of either mode or without an enabled zone.
    bool GetMainLight(Graphics::MainLight& light) const;
    const Math::Vector4f& GetKeyColour() const { return m_keyColour; }
    bool IsKeyLightDim() const { return m_keyDim; }

    // Counters skip 0 and -1 (the stamps a new light set starts from never match) or just 0.
    static int32_t AdvanceSkippingMinusOne(int32_t counter) { return counter == -2 ? 1 : counter + 1; }
    static int32_t AdvanceSkippingZero(int32_t counter) { return counter == -1 ? 1 : counter + 1; }

private:
    struct LightList
    {
        uint8_t maximum = 0;
        // Counted references: the handles live while their light is filed.
        std::vector<LightPointer> lights;
    };
    struct Candidate
    {
        float influence;
        uint32_t index;
    };
    struct Assignment
    {
        Math::Vector4f position;
        float radius = 0.0f;
        bool instant = false;
        bool controlFades = true;
        int32_t zoneA = -1;
        int32_t zoneB = -1;
        // The node's zone list, for the lights restricted to listed zones; null: not used.
        const std::vector<int32_t>* zones = nullptr;
    };

    void AssignList(uint32_t list, std::vector<LightSlot>& slots, const Assignment& assignment,
                    bool withZones = false);
    // The key-light direction a mode-2 provider's enabled zone gives; false when there is none.
    bool ZoneDirection(Math::Vector4f& direction) const;
    // Drops gone lights and finished fade-outs; returns how many fade-outs finished.
    uint32_t AdvanceFades(std::vector<LightSlot>& slots, bool force) const;
    float GetFrameTime() const;
    // The node's zone list from the scene's zone table; null when it has none.
    const std::vector<int32_t>* ZoneListOf(Graphics::IRenderableNode& node) const;
    static uint32_t ListOf(const GraphicsStructures::ObjectNodeLight& light);

    LightList m_lists[kListCount];
    std::vector<Candidate> m_candidates;
    int32_t m_detailLevel = 0;
    // The direction the zone gave at the last update; the key light as fetched at the frame's start.
    Math::Vector4f m_zoneDirection{0.0f, 0.0f, -1.0f, 0.0f};
    Math::Vector4f m_keyDirection{0.0f, 0.0f, -1.0f, 0.0f};
    Math::Vector4f m_keyColour{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Vector4f m_keyColourAlternate{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_keyDim = false;
    int32_t m_lightsChangedCounter = 1;
    int32_t m_instantCounter = 1;
    int32_t m_frameCounter = 1;
    float m_fixedFrameTime = -1.0f;
};
}
