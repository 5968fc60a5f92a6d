#pragma once
// The graphics-structures manager as the world asks it for models: a renderable object made from a
// model name, or from a construction request. The model assets subsystem installs its manager over
// the defaults, which make nothing (a world without models). The renderable object itself is the
// part of the scene graph's object that placed content needs: owner, flags, opacity and the two
// memory-size values.
//
// Update thread only.

#include "base/app/services/InstalledService.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics
{
class IBaseObject
{
public:
    // Object flags the world sets: 0x400 a chunk tile's large model, 0x1000 the sky dome,
    // 0x8000 a room's model.
    static constexpr uint32_t FlagLargeModel = 0x400;
    static constexpr uint32_t FlagSkyDome = 0x1000;
    static constexpr uint32_t FlagRoomModel = 0x8000;

    IBaseObject() = default;
    virtual ~IBaseObject() = default;
    IBaseObject(const IBaseObject&) = delete;
    IBaseObject& operator=(const IBaseObject&) = delete;

    void SetOwner(const void* owner) { m_owner = owner; }
    const void* GetOwner() const { return m_owner; }
    void SetObjectFlags(uint32_t flags) { m_flags = flags; }
    uint32_t GetObjectFlags() const { return m_flags; }
    // Set by the scene that holds the object.
    void SetInScene(bool inScene) { m_inScene = inScene; }
    bool IsInScene() const { return m_inScene; }
    virtual void SetOpacity(float opacity) { m_opacity = opacity; }
    float GetOpacity() const { return m_opacity; }
    virtual void SetTranslucent(bool on) { m_translucent = on; }
    bool IsTranslucent() const { return m_translucent; }
    // The object's two memory-size values (geometry and textures), for memory statistics.
    virtual uint32_t GetMemorySize(int32_t which) const { return which == 0 ? m_geometryBytes : m_textureBytes; }

protected:
    uint32_t m_geometryBytes = 0;
    uint32_t m_textureBytes = 0;

private:
    const void* m_owner = nullptr;
    uint32_t m_flags = 0;
    bool m_inScene = false;
    float m_opacity = 1.0f;
    bool m_translucent = false;
};
}

namespace GraphicsStructures
{
// What a model is built from: model name, object name, three integers, two further names and the
// named vector entries of the model's lightmaps and overrides.
struct ObjectConstructionRequest
{
    struct Entry
    {
        YDBase::YDString name;
        Math::Vector4f value{0.0f, 0.0f, 0.0f, 1.0f};
        YDBase::YDString secondName;
    };

    YDBase::YDString modelName;
    YDBase::YDString objectName;
    int32_t requestValue = 0;
    int32_t secondValue = 0;
    int32_t thirdValue = 0;
    YDBase::YDString firstName;
    YDBase::YDString secondName;
    std::vector<Entry> entries;
};

class GraphicsStructuresManager : public InstalledService<GraphicsStructuresManager>
{
public:
    virtual ~GraphicsStructuresManager() = default;

    // An object of the model under the object name; null when the model cannot be made.
    virtual std::unique_ptr<Graphics::IBaseObject> CreateObject(const YDBase::YDString& /*modelName*/,
                                                                const YDBase::YDString& /*objectName*/)
    {
        return nullptr;
    }
    // An object built from the request; null when nothing can be built.
    virtual std::unique_ptr<Graphics::IBaseObject> CreateObjectFromRequest(const ObjectConstructionRequest& /*request*/)
    {
        return nullptr;
    }
    // Applies the request again to an object already built.
    virtual void ReapplyRequest(Graphics::IBaseObject& /*object*/, const ObjectConstructionRequest& /*request*/) {}
};

inline GraphicsStructuresManager& GetGraphicsStructuresManager()
{
    return GraphicsStructuresManager::Get();
}
}
