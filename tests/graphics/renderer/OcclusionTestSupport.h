/*
 * The fixture writes the material files and starts the occlusion services before each test, and
 * the test then fills a scene with objects whose nodes write a line to the driver's log when they
 * are drawn. Nodes reach the driver through one global pointer, which is set only between the
 * fixture's SetUp and TearDown. Positions come from public world matrices that a test may change
 * at any moment, and bounding spheres are absent until a radius is set. A test usually builds its
 * objects, runs a draw inside Logged and compares the lines it returns.
 */
#pragma once
// What the occlusion tests share: nodes that write their draws into the recording driver's log
// (plain nodes of any type, and meshes of the scene graph with a test world matrix), a small
// object and scene, material instances of the opaque, "transparent" and "3dgui" classes, the
// occlusion services started on the recording driver, and a camera looking down -z.

#include "base/app/services/IBaseObject.h"
#include "base/app/services/ISceneInstance.h"
#include "base/containers/YDDynArray.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/RendererSettings.h"
#include "graphics/renderer/SubmissionQueue.h"
#include "graphics/renderer/YdrinUmbraCommander.h"
#include "graphics/renderer/YdrinUmbraScene.h"
#include "graphics/renderer/YdrinUmbraServices.h"
#include "graphics/scene/IRenderableNode.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectViews.h"
#include "platform/umbra/Umbra.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tools/fixtures/MaterialFixtureSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace OcclusionTest
{
// Not owned. OcclusionFixture points it at its own driver in SetUp and clears it in TearDown;
// being inline, it is one variable for every source file that includes this header.
inline QmTest::RecordingGraphicsDriver* g_driver = nullptr;

inline void Note(const std::string& line)
{
    // Outside a running fixture there is no log, so a draw then leaves no trace instead of going
    // through a null pointer.
    if (g_driver)
        g_driver->Note(line);
}

// The nodes below read their position back from the matrix's last column, elements (0, 3) to (2,
// 3).
inline Math::Matrix4x4f At(float x, float y, float z)
{
    return Math::Matrix4x4f::FromTranslation(Math::Vector3f(x, y, z));
}

// The material instance and the owner are borrowed and must outlive the node. World and object
// transform are the same matrix, so a test moves the node by writing world alone.
class TestNode final : public Graphics::IRenderableNode
{
public:
    TestNode(std::string label, uint32_t type, Graphics::MaterialObjectInstance* instance = nullptr,
             Graphics::IBaseObject* owner = nullptr)
        : m_label(std::move(label)), m_type(type), m_instance(instance), m_owner(owner)
    {
    }

    const Math::Matrix4x4f& GetWorldTransform() override { return world; }
    const Math::Matrix4x4f& GetObjectTransform() override { return world; }
    const YDBase::YDString& GetName() override { return m_name; }
    void Render(Renderer::RenderContext&) override
    {
        // A node labelled "a" logs "a Render", and "a Render in depth pass" only if noteDepthPass
        // is set and the depth pass is running. With the flag off, both passes leave the same
        // line.
        Note(m_label + " Render" + (noteDepthPass && Renderer::IsInDepthPass() ? " in depth pass" : ""));
        if (onRender)
            onRender();
    }
    Graphics::MaterialObjectInstance* GetMaterialObjectInstance() override { return m_instance; }
    uint32_t GetNodeType() override { return m_type; }
    Graphics::IBaseObject* GetOwnerObject() override { return m_owner; }
    bool GetWorldBoundingSphere(Math::Sphere& sphere) override
    {
        // A zero or negative radius means the node has no sphere, and the caller's sphere stays
        // untouched.
        if (sphereRadius <= 0.0f)
            return false;
        // Only the translation is used: with world moved to (0, 0, -10) and a radius of 2, the
        // sphere is centred there with radius 2, whatever rotation or scale the matrix holds.
        sphere.Set(Math::Vector4f(world(0, 3), world(1, 3), world(2, 3), 1.0f), sphereRadius);
        return true;
    }

    Math::Matrix4x4f world = Math::Matrix4x4f::Identity();
    float sphereRadius = 0.0f;
    bool noteDepthPass = false;
    // Runs after the note, for tests that look at the state a draw meets.
    std::function<void()> onRender;

private:
    std::string m_label;
    YDBase::YDString m_name;
    uint32_t m_type;
    Graphics::MaterialObjectInstance* m_instance;
    Graphics::IBaseObject* m_owner;
};

// A mesh of the scene graph that logs its draws and stands where the test puts it.
class TestMesh final : public GraphicsStructures::ObjectNodeMesh
{
public:
    TestMesh(GraphicsStructures::Object* owner, std::string label)
        : ObjectNodeMesh(owner, nullptr, u"mesh"), m_label(std::move(label))
    {
    }
    // Replaces the transform of the node tree, so the parent's placement has no say in where the
    // mesh stands.
    const Math::Matrix4x4f& GetWorldTransform() override { return world; }
    void Render(Renderer::RenderContext&) override { Note(m_label + " Render"); }
    // Taken from the same matrix as GetWorldTransform, so the two cannot disagree.
    void GetPosition(float* position) override
    {
        position[0] = world(0, 3);
        position[1] = world(1, 3);
        position[2] = world(2, 3);
    }

    Math::Matrix4x4f world = Math::Matrix4x4f::Identity();

private:
    std::string m_label;
};

// A scene graph object with meshes.
struct MeshObject
{
    explicit MeshObject(uint32_t flags = 0) : object(std::make_unique<GraphicsStructures::Object>(u"Test", 0, 0, 0, true))
    {
        auto root = std::make_unique<GraphicsStructures::ObjectNode>(object.get(), nullptr);
        // The raw pointer is taken before ownership moves to the object; it stays valid as long as
        // the object keeps this root.
        rootNode = root.get();
        object->SetRootNode(std::move(root));
        // With flags of 0 SetFlags is not called, and the object keeps what its constructor gave
        // it.
        if (flags)
            object->SetFlags(flags);
    }
    // The root node owns the mesh and the object's render list refers to it, so the returned
    // pointer is borrowed and lives no longer than the MeshObject's tree.
    TestMesh* Add(const std::string& label, std::unique_ptr<Graphics::MaterialObjectInstance> instance,
                  const Math::Matrix4x4f& world = Math::Matrix4x4f::Identity())
    {
        auto mesh = std::make_unique<TestMesh>(object.get(), label);
        TestMesh* raw = mesh.get();
        raw->world = world;
        if (instance)
            raw->SetMaterialInstance(std::move(instance));
        object->AddRenderableNode(raw);
        rootNode->AddChild(std::move(mesh));
        return raw;
    }

    std::unique_ptr<GraphicsStructures::Object> object;
    GraphicsStructures::ObjectNode* rootNode = nullptr;
};

// A plain object over test nodes.
class TestObject final : public Graphics::IBaseObject, public Graphics::IRenderable
{
public:
    using RenderableArray = Graphics::IBaseObject::RenderableArray;
    using Graphics::IBaseObject::GetAnimatable;
    using Graphics::IBaseObject::GetPosition;
    using Graphics::IBaseObject::GetOrientation;
    using Graphics::IBaseObject::GetBoundingSphere;
    using Graphics::IBaseObject::GetWorldCorners;

    // Hands out the array itself, not a copy, so nodes added later show up through a pointer
    // fetched earlier. The out pointer may be null.
    bool UpdateTransform(RenderableArray** out) override
    {
        if (out)
            *out = &nodes;
        return false;
    }
    RenderableArray* GetRenderList() override { return &nodes; }
    Graphics::IAnimatable* GetAnimatable() override { return nullptr; }
    void GetPosition(Math::Vector4f& position) override { position = Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f); }
    void GetOrientation(Math::Quaternion& orientation) override { orientation = Math::Quaternion(); }
    // Writes nothing, as does GetWorldCorners, so the caller's buffers keep what they held.
    void GetBounds(float*, float*, bool) override {}
    void GetWorldCorners(Math::Vector4f*) override {}
    // The sphere set below; none while its radius is 0.
    bool GetBoundingSphere(float* centre, float& radius) override
    {
        if (sphereRadius <= 0.0f)
            return false;
        centre[0] = sphereCentre.x, centre[1] = sphereCentre.y, centre[2] = sphereCentre.z;
        radius = sphereRadius;
        return true;
    }
    Graphics::IRenderable* GetRenderable() override { return this; }
    const Graphics::IRenderable* GetRenderable() const override { return this; }

    RenderableArray nodes;
    Math::Vector3f sphereCentre;
    float sphereRadius = 0.0f;
};

// Holds plain pointers: the test keeps its objects alive for as long as the list names them.
class TestScene final : public Graphics::ISceneInstance
{
public:
    const std::vector<Graphics::IBaseObject*>& GetObjectList() const override { return objects; }
    std::vector<Graphics::IBaseObject*> objects;
};

// Null when the node has no occlusion record, or when its record has no main object.
inline Umbra::Object* MainObject(Graphics::IRenderableNode& node)
{
    Graphics::OcclusionRecord* record = node.GetOcclusionRecord();
    return record ? static_cast<Umbra::Object*>(record->mainObject) : nullptr;
}

class OcclusionFixture : public MaterialTest::MaterialFixture
{
protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        Umbra::Control::Reset();
        for (const Fixtures::MaterialSetFile& file : Fixtures::MaterialSetFiles(0))
            WriteFile(file.name, file.bytes);
        using namespace Fixtures::MaterialLibraryXml;
        for (const char* kind : {"transparent", "3dgui", "opaque"})
        {
            // The name ties three things together: for "opaque" the library is Class_opaque.mat,
            // the object file Class_opaque refers to it, and Instance("opaque") asks for
            // Class_opaque. Changing the prefix here means changing it there.
            const std::string name = std::string("Class_") + kind;
            WriteFile(name + ".mat.xml",
                      Library(name + ".mat", {SimpleSemantic("Default", kind, Pass("Set.vsh", "Set.psh", "Opaque.sta", {}))})
                          .Document());
            const Fixtures::MaterialObjectFile object{name, name + ".mat", {}};
            WriteFile(object.FileName(), object.Xml());
        }
        g_driver = &driver;
        // If this fails, SetUp stops with scene still null and the test body is skipped, but
        // TearDown still runs, where resetting the null scene does nothing.
        ASSERT_TRUE(Renderer::InitialiseOcclusion(false));
        scene = std::make_unique<Renderer::YdrinUmbraScene>(&sceneInstance);
        camera.SetPerspective(1.5f, 1.0f, 0.5f, 200.0f);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the scene was made while the occlusion services were running, so
        // it goes before they shut down.
        scene.reset();
        Renderer::ShutdownOcclusion();
        // These switches are global to the renderer, so a test that changes one would otherwise
        // hand it on to the next test.
        Renderer::SetColourDepthPass(false);
        Renderer::SetDepthPassDisabled(false);
        Renderer::SetDepthPrePass(true);
        g_driver = nullptr;
        Umbra::Control::Reset();
        MaterialFixture::TearDown();
    }

    // An instance of the class's material ("opaque", "transparent" or "3dgui").
    std::unique_ptr<Graphics::MaterialObjectInstance> Instance(const std::string& kind)
    {
        std::unique_ptr<Graphics::MaterialObjectInstance> instance(
            Graphics::MaterialObjectManager::GetInstance().CreateInstance(MaterialTest::Wide("Class_" + kind)));
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void.
        // After a failure the caller gets null.
        EXPECT_NE(instance, nullptr);
        return instance;
    }
    // The lines of the driver's log during the call.
    template <class Call>
    std::vector<std::string> Logged(Call call)
    {
        // Earlier lines are dropped for good, so a Logged call nested in another would erase what
        // the outer one had gathered.
        driver.ClearLog();
        call();
        return driver.Log();
    }

    // Declared before scene, which is built with its address, so it is destroyed after it.
    TestScene sceneInstance;
    std::unique_ptr<Renderer::YdrinUmbraScene> scene;
    Renderer::PerspectiveCamera camera{u"Occlusion", false, Renderer::SubmissionQueue::kNull};
};
}
