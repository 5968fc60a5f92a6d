// A frame with both shadow partitions on the headless device, run with the single-threaded
// renderer and recorded for the render thread: each partition's stop rewrites the published shadow
// block while earlier draws that read it may not have reached the device yet. The recording driver
// copies constants into its commands, so every receiver drawn after a stop sees the block of that
// moment, and the device sees the same calls either way.

#include "graphics/driver/Batch.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/materials/EngineValues.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/RenderContextValues.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/renderer/ShadowMaps.h"
#include "graphics/renderer/SubmissionOperations.h"
#include "tests/graphics/driver/RecordingRig.h"
#include "tests/graphics/renderer/FrameBufferTestSupport.h"
#include "tools/fixtures/CompiledShaderWriter.h"
#include "tools/fixtures/MaterialLibraryWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace ShadowFrameTestLocal
{
using D3D9StandIn::Control;
using MaterialTest::Wide;

constexpr uint32_t kShadowVectors = sizeof(Renderer::ShadowDataBlock) / 16;
using BlockFloats = std::array<float, 4 * kShadowVectors>;

BlockFloats Floats(const Renderer::ShadowDataBlock& block)
{
    BlockFloats floats;
    std::memcpy(floats.data(), &block, sizeof block);
    return floats;
}

// One journal line without its sequence and thread.
std::vector<std::string> Calls()
{
    std::vector<std::string> calls;
    for (const D3D9StandIn::JournalEntry& entry : Control::Journal())
        if (entry.name.rfind("Get", 0) != 0)
            calls.push_back(entry.name + "(" + entry.arguments + ")");
    return calls;
}

bool IsDraw(const std::string& call)
{
    return call.rfind("Draw", 0) == 0;
}

class ShadowFrame : public FrameBufferTest::EffectDevice
{
protected:
    void SetUp() override
    {
        EffectDevice::SetUp();
        using namespace Fixtures::MaterialLibraryXml;
        using namespace ShaderBlobs;
        folder.Add("Receiver.vsh.fxo",
                   CodeBytes(MakeCode(D3DVS_VERSION(3, 0),
                                      {{"Shadows", D3DXRS_FLOAT4, 0, kShadowVectors, Float(4, kShadowVectors), {}}})));
        folder.Add("Receiver.mat.xml",
                   Library("Receiver.mat",
                           {SimpleSemantic("Default", "opaque",
                                           Pass("Receiver.vsh", "Set.psh", "Opaque.sta",
                                                {Internal("Shadows", "InternalDataReference", "ShadowData"),
                                                 Element("RequiredStreamData", {{"Name", "POSITION"}})}))})
                       .Document());
        const Fixtures::MaterialObjectFile receiver{"Receiver", "Receiver.mat", {}};
        folder.Add(receiver.FileName(), receiver.Xml());
        Graphics::SetRenderContextBinder(&Graphics::BindEngineValue);

        const Graphics::VertexElement layout[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 0},
                                                  {Graphics::kVertexElementEnd, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
        const float vertices[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        stream = driver->CreateVertexStream(vertices, sizeof vertices, 0, 1, false, false);
        ASSERT_NE(stream, nullptr);
        const Graphics::StreamEntry streams[2] = {{stream, 0, 0, 12}, {nullptr, 0, 0, 0}};
        batch = driver->CreateBatch(streams, 3, 0, 0, layout, 0);
        ASSERT_NE(batch, nullptr);
        instance.reset(Graphics::MaterialObjectManager::GetInstance().CreateInstance(Wide("Receiver")));
        ASSERT_NE(instance, nullptr);
        receiverNode = std::make_unique<SceneTest::TestNode>(instance.get());
        receiverNode->batch = batch;

        Renderer::SetShadowQuality(2);
        Renderer::InitialiseShadowMaps();
        Renderer::EnableShadows(true);
        camera = std::make_unique<Renderer::PerspectiveCamera>(u"shadow", false, 1);
        camera->SetPerspective(1.0f, 1.0f, 0.5f, 100.0f);
        camera->SetTransform({0.0f, 0.0f, 0.0f}, Math::Quaternion::Identity());
    }
    void TearDown() override
    {
        receiverNode.reset();
        instance.reset();
        Renderer::StopShadowPartition();
        Renderer::ShutdownShadowMaps();
        Renderer::EnableShadows(false);
        Graphics::SetRenderContextBinder(nullptr);
        if (batch)
            driver->DestroyBatch(batch);
        if (stream)
            driver->DestroyStream(stream);
        EffectDevice::TearDown();
    }

    // Both partitions, a receiver drawn after each stop, then the main target back, with the
    // camera a little further on each frame. Returns the published block as each receiver was
    // drawn: the first stop publishes the far map's fit of the frame before.
    std::vector<BlockFloats> RecordFrame(Graphics::GraphicsDriver& submission)
    {
        camera->SetTransform({2.0f * static_cast<float>(++frames), 0.0f, 0.0f}, Math::Quaternion::Identity());
        std::vector<BlockFloats> published;
        std::vector<Graphics::IRenderableNode*> nodes;
        Renderer::RenderContext context;
        submission.BeginScene();
        Renderer::UpdateShadowMaps(nullptr, camera.get());
        // Casters the occlusion query would have found, a little wider each frame.
        for (uint32_t i = 0; i < 2; ++i)
        {
            Renderer::ShadowMap& map = *Renderer::GetShadowMap(i);
            const float reach = 5.0f + static_cast<float>(frames + 3 * i);
            map.casterCount = 1;
            map.hasPrevious = false;
            map.casterBox.min = {-reach, -4.0f, -30.0f};
            map.casterBox.max = {reach, 4.0f, 2.0f};
        }
        for (int32_t partition : {0, 1})
        {
            Renderer::SOSMStartPartition(partition).Run(nodes);
            Renderer::SOSMStopPartition().Run(nodes);
            published.push_back(Floats(Renderer::GetShadowDataBlock()));
            receiverNode->Render(context);
        }
        Renderer::SOSMBindBackbuffer().Run(nodes);
        submission.EndScene();
        return published;
    }

    BlockFloats DeviceShadowRegisters()
    {
        BlockFloats registers{};
        EXPECT_EQ(Device()->GetVertexShaderConstantF(0, registers.data(), kShadowVectors), D3D_OK);
        return registers;
    }

    Graphics::VertexRenderStream* stream = nullptr;
    Graphics::Batch* batch = nullptr;
    std::unique_ptr<Graphics::MaterialObjectInstance> instance;
    std::unique_ptr<SceneTest::TestNode> receiverNode;
    std::unique_ptr<Renderer::PerspectiveCamera> camera;
    int32_t frames = 0;
};

TEST_F(ShadowFrame, EachReceiverSeesTheBlockOfItsMomentAndTheDeviceTheSameCallsOnEveryRenderer)
{
    // A first frame makes what the material makes on its first use.
    RecordFrame(*driver);
    // Single-threaded: every draw reaches the device at once.
    Control::ClearJournal();
    const std::vector<BlockFloats> direct = RecordFrame(*driver);
    const std::vector<std::string> directCalls = Calls();
    ASSERT_EQ(direct.size(), 2u);
    // The second stop changed the block: the far map's matrix is published only then.
    ASSERT_NE(direct[0], direct[1]);
    EXPECT_EQ(DeviceShadowRegisters(), direct[1]);
    size_t draws = 0;
    for (const std::string& call : directCalls)
        draws += IsDraw(call);
    EXPECT_EQ(draws, 2u);

    {
        // Recorded, then replayed one command at a time after the whole frame was recorded (the
        // block now holds the last stop's values): each draw still gets the values of its time.
        DriverTest::RecordingRig rig(driver.get());
        frontEnd.Install(&rig.recorder, &rig.recorder);
        Control::ClearJournal();
        const std::vector<BlockFloats> recorded = RecordFrame(rig.recorder);
        ASSERT_NE(recorded[0], recorded[1]);
        EXPECT_TRUE(Control::Journal().empty()) << "nothing reaches the device while recording";
        std::vector<BlockFloats> seen;
        size_t calls = 0;
        while (rig.Buffer().PendingCount() > 0)
        {
            rig.task.ExecuteCommand(rig.Buffer());
            const std::vector<std::string> now = Calls();
            for (size_t i = calls; i < now.size(); ++i)
                if (IsDraw(now[i]))
                    seen.push_back(DeviceShadowRegisters());
            calls = now.size();
        }
        EXPECT_EQ(seen, recorded);
        EXPECT_EQ(Calls(), directCalls);

        // On the render thread the device gets the same calls.
        Control::ClearJournal();
        rig.StartRenderThread();
        const std::vector<BlockFloats> threaded = RecordFrame(rig.recorder);
        rig.task.WaitUntilDrained();
        EXPECT_EQ(Calls(), directCalls);
        EXPECT_EQ(DeviceShadowRegisters(), threaded[1]);
        rig.StopRenderThread();
    }
    frontEnd.Install(driver.get(), driver.get());
    EXPECT_TRUE(Control::Errors().empty());
}
}
