#pragma once
// GraphicsStructures::SpeedTreeWorld: a scene's tree wind world. Each proxy draws a phase in 0..1
// once, from the calling thread's CrtRandom sequence, and follows the container's wind instance
// that its phase picks; Update moves the container's instances on to the front end's effect time, their leaves
// facing the tree kit's camera direction.
//
// Update thread only.

#include "graphics/scene/WindWorld.h"

#include <memory>
#include <vector>

namespace GraphicsStructures
{
class SpeedTreeWorld final : public Graphics::IWindWorld
{
public:
    class WindProxy final : public Graphics::IWindProxy
    {
    public:
        WindProxy(SpeedTreeWorld* world, const float (&position)[4], float phase);
        // Stores the position and chooses the wind again, only when the position changed.
        void SetPosition(float x, float y, float z, float w) override;
        Graphics::IWindInstance* GetWindInstance() override { return m_instance; }
        float GetPhase() const { return m_phase; }
        const float* GetPosition() const { return m_position; }
        // Instance number truncate((phase - 0.00001) x count) of the world's container.
        void ChooseWind();

    private:
        SpeedTreeWorld* m_world;
        Graphics::IWindInstance* m_instance = nullptr;
        float m_position[4];
        float m_phase;
    };

    SpeedTreeWorld();
    ~SpeedTreeWorld() override;

    void SetWindInstances(Graphics::IWindInstanceContainer* container) override;
    // Advances to the graphics front end's effect time.
    void Update() override;
    // Advances to `time` when it moved on by more than 1 ms since the last update.
    void UpdateTo(double time);
    Graphics::IWindProxy* CreateProxy(float x, float y, float z, float w) override;
    // A proxy with a phase of the caller's (tests).
    WindProxy* CreateProxyWithPhase(const float (&position)[4], float phase);
    void DestroyProxy(Graphics::IWindProxy* proxy) override;

    Graphics::IWindInstanceContainer* GetWindInstances() const { return m_container; }
    size_t GetProxyCount() const { return m_proxies.size(); }
    double GetLastUpdateTime() const { return m_lastUpdate; }
    uint64_t GetSerial() const override { return m_serial; }

private:
    Graphics::IWindInstanceContainer* m_container = nullptr;
    double m_lastUpdate = 0.0;
    uint64_t m_serial;
    // Whether the container now set was advanced yet (the first advance of each is logged).
    bool m_advanced = false;
    std::vector<std::unique_ptr<WindProxy>> m_proxies;
};
}
