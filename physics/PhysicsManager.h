#pragma once
// Physics::PhysicsManager: the one way into the physics SDK. It starts and stops the SDK and its
// cooking library, owns the SDK's allocator and output streams, cooks convex, triangle and cloth
// meshes into memory streams and makes meshes from them, serialises all physics work behind one
// recursive lock, and hands the renderer the SDK's debug lines near the focus with a hard limit.
//
// After Shutdown the manager holds no SDK: scene counts are 0, scene indices 0xFFFFFFFF, cooking
// and mesh creation fail and there are no debug lines, until a new Initialize.

#include "base/app/services/ISystems.h"
#include "base/math/Vector4f.h"
#include "base/threads/Mutex.h"
#include "graphics/driver/MemoryFootprint.h"
#include "physics/PhysicsAllocator.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Console
{
class IConsole;
}
namespace YD
{
class ITimer;
}
namespace YDBase
{
class SphereDirections;
}

namespace Physics
{
class MemoryStream;
class PhysicsWorld;

// A mesh to cook as the model assets describe it: vertices of bytesPerVertex bytes (three floats
// first), indices of 2 or 4 bytes, three per triangle.
struct MeshCookData
{
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    uint32_t bytesPerVertex = 0;
    uint32_t bytesPerIndex = 0;
    uint32_t flags = 0;
    const void* vertices = nullptr;
    const void* indices = nullptr;
};

struct TriangleCookData : MeshCookData
{
    // 1 x, 2 y, 3 z; anything else is no height field.
    int32_t heightFieldAxis = 0;
    float heightFieldExtent = 0.0f;
};

struct ClothCookData : MeshCookData
{
    uint32_t bytesPerVertexMass = 0;
    uint32_t bytesPerVertexFlag = 0;
    const void* vertexMasses = nullptr;
    const void* vertexFlags = nullptr;
    float weldingDistance = 0.0f;
};

class PhysicsManager final : public Ydrin::IPhysicsManager, public Graphics::IMemoryFootprint
{
public:
    static constexpr uint32_t kDebugLineWarning = 400000;
    static constexpr uint32_t kDebugLineLimit = 500000;
    static constexpr uint32_t kNoScene = 0xFFFFFFFFu;
    static constexpr const char* kRemoteDebuggerHost = "localhost";
    static constexpr uint32_t kRemoteDebuggerPort = 5425;

    PhysicsManager();
    ~PhysicsManager() override;
    PhysicsManager(const PhysicsManager&) = delete;
    PhysicsManager& operator=(const PhysicsManager&) = delete;

    // Starts the SDK and cooking; `connectDebugger` records a remote-debugger connect, and
    // `prepareDirections` builds the random direction table now. True at once when already started.
    bool Initialize(int32_t connectDebugger, int32_t prepareDirections) override;
    // Releases the SDK and closes cooking; true also when nothing was started.
    bool Shutdown() override;
    bool IsInitialized() const { return m_initialized; }
    bool IsClosed() const { return m_closed; }

    void SetFocusPosition(const Math::Vector3f& position) override;
    // A world on the core clock, owned by the caller (the scene instance); null while no SDK runs.
    Physics::IPhysicsWorld* CreateWorld() override;
    // A world of its own timer (on the core clock unless one is given) over the SDK; null while
    // no SDK runs.
    std::unique_ptr<PhysicsWorld> MakeWorld(std::unique_ptr<YD::ITimer> timer = nullptr);
    bool IsDebugViewOn() const override { return m_debugEnabled; }
    // The model's ".phy" read onto its node blueprints; a missing asset reads nothing.
    void ReadModelPhysics(GraphicsStructures::ObjectBlueprint& blueprint, const YDBase::YDString& resourceName) override;
    void ReadModelPhysicsFromMemory(GraphicsStructures::ObjectBlueprint& blueprint, const uint8_t* bytes,
                                    size_t size) override;

    void GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes) override;

    // The physics lock (recursive). Scene operations take their scene's lock first.
    bool Lock(bool wait);
    bool Unlock();
    // The scene's lock (blocking), then the physics lock with `wait`: the latter's result.
    bool LockForStep(Multithreading::Mutex& sceneLock, bool wait);

    YD::ITimer* GetTimer() { return m_timer.get(); }

    // Each empties `out` and writes one cooked mesh into it; false (with `out` empty) when the
    // mesh is refused or no SDK runs.
    bool CookConvexMesh(const MeshCookData& mesh, MemoryStream* out);
    bool CookTriangleMesh(const TriangleCookData& mesh, MemoryStream* out);
    bool CookClothMesh(const ClothCookData& mesh, MemoryStream* out);
    // The model assets' cooks: the same cooks over their prototypes, the bytes copied out.
    bool CookConvexMesh(const Physics::ConvexShapePrototype& shape, std::vector<uint8_t>& cooked) override;
    bool CookTriangleMesh(const Physics::MeshShapePrototype& shape, std::vector<uint8_t>& cooked) override;
    bool CookClothMesh(const Physics::ClothMeshPrototype& cloth, std::vector<uint8_t>& cooked) override;

    NxConvexMesh* CreateConvexMeshFromStream(const MemoryStream* stream);
    NxTriangleMesh* CreateTriangleMeshFromStream(const MemoryStream* stream);
    // The same over cooked bytes held elsewhere (a shape prototype's); null for none.
    NxConvexMesh* CreateConvexMeshFromBytes(const uint8_t* bytes, uint32_t size);
    NxTriangleMesh* CreateTriangleMeshFromBytes(const uint8_t* bytes, uint32_t size);
    NxClothMesh* CreateClothMeshFromStream(const MemoryStream* stream);
    void ReleaseConvexMesh(NxConvexMesh* mesh);
    void ReleaseTriangleMesh(NxTriangleMesh* mesh);
    void ReleaseClothMesh(NxClothMesh* mesh);

    // Debug rendering; `range` -1 takes every line, else lines starting within range of the
    // centre in x and y.
    bool EnableDebugRendering(float range);
    void DisableDebugRendering();
    bool IsDebugRenderingEnabled() const { return m_debugEnabled; }
    float GetDebugRange() const { return m_debugRange; }
    // The scene's debug lines near the centre, in SDK order: two points per line (start, end; the
    // fourth component unwritten) and one colour. The buffers stay the manager's and are reused.
    // Beyond kDebugLineWarning lines the console warns; beyond kDebugLineLimit only the first
    // kDebugLineLimit are given.
    void GetDebugLines(uint32_t sceneIndex, uint32_t& count, const Math::Vector4f*& points, const uint32_t*& colours);
    void SetDebugRenderCentre(const Math::Vector4f& centre) { m_debugCentre = centre; }
    const Math::Vector4f& GetDebugRenderCentre() const { return m_debugCentre; }

    uint32_t GetSceneCount() const;
    uint32_t GetSceneIndex(const NxScene* scene) const;
    void ConnectRemoteDebugger();

    NxPhysicsSDK* GetSDK() const { return m_sdk; }
    NxFoundationSDK* GetFoundation() const { return m_foundation; }

    // Where the debug-line warnings are shown; the developer console unless replaced.
    void SetConsole(Console::IConsole* console) { m_console = console; }

private:
    void ShowDebugLineWarning(const char16_t* text, int32_t line);

    Multithreading::Mutex m_lock{true};
    NxFoundationSDK* m_foundation = nullptr;
    NxPhysicsSDK* m_sdk = nullptr;
    bool m_closed = false;
    bool m_initialized = false;
    std::unique_ptr<YD::ITimer> m_timer;
    ErrorStream m_sdkOutput;
    ErrorStream m_cookingOutput;
    bool m_debugEnabled = false;
    float m_debugRange = -1.0f;
    uint32_t m_debugCapacity = 0;
    std::unique_ptr<Math::Vector4f[]> m_debugPoints;
    std::unique_ptr<uint32_t[]> m_debugColours;
    Math::Vector4f m_debugCentre{0.0f, 0.0f, 0.0f, 0.0f};
    Console::IConsole* m_console = nullptr;
};

// The manager's physics lock (blocking) for one scope.
class PhysicsManagerLock
{
public:
    explicit PhysicsManagerLock(PhysicsManager& manager) : m_manager(manager) { m_manager.Lock(true); }
    ~PhysicsManagerLock() { m_manager.Unlock(); }
    PhysicsManagerLock(const PhysicsManagerLock&) = delete;
    PhysicsManagerLock& operator=(const PhysicsManagerLock&) = delete;

private:
    PhysicsManager& m_manager;
};

PhysicsManager& GetPhysicsManager();

// The unit directions used for random points inside spheres and capsules: 162 of them, built on
// first use.
const YDBase::SphereDirections& GetRandomDirectionTable();
}
