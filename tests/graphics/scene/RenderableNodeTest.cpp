// Renderable nodes over the recording driver: the base answers, the default texture name found in
// the instance's passes, flag updates through the occlusion scene's handler and the release of the
// occlusion record; the screen font and the debug line batch drawn through their instances.

#include "graphics/driver/FontRenderer.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/scene/DebugLineBatch.h"
#include "graphics/scene/Font.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tests/graphics/scene/SceneTestSupport.h"

#include <cstring>
#include <limits>

namespace RenderableNodeTestLocal
{
using namespace MaterialTest;
using namespace Graphics;
using SceneTest::TestNode;

// Joins the material fixture's recording driver to a render context for the nodes to draw with. A
// test calls WriteSet first, because Make and the font both look their material objects up by name
// in what was written.
class Nodes : public MaterialFixture
{
protected:
    // Turns the listed objects into the files of a whole material set and writes each one under
    // its own name. A test that skips this call has no material object to find, which the font
    // test without its object relies on.
    void WriteSet(const std::vector<Fixtures::MaterialObjectFile>& objects)
    {
        for (const Fixtures::MaterialSetFile& file : SceneTest::SetWithObjects(objects))
            WriteFile(file.name, file.bytes);
    }
    // Takes ownership of the raw instance the manager returns. Nodes and Draw calls get only the
    // plain pointer, so the tests declare the instance before the node that uses it and it is
    // destroyed after that node.
    std::unique_ptr<MaterialObjectInstance> Make(const char* name)
    {
        return std::unique_ptr<MaterialObjectInstance>(MaterialObjectManager::GetInstance().CreateInstance(Wide(name)));
    }

    Renderer::RenderContext context;
};

// The occlusion scene's handler as a test sees it.
struct Handled
{
    // Gets one entry per updateFlags call, so comparing it with a one-element list checks the
    // number of calls as well as the value passed.
    std::vector<uint32_t> oldFlags;
    int released = 0;
};
// The handler's lambdas capture nothing and report through this global. It is reset before a
// handler is installed, since counts would otherwise carry over.
Handled g_handled;

TEST_F(Nodes, BaseAnswersDefaultTextureNamesAndTheOcclusionRecord)
{
    WriteSet({Fixtures::MaterialObjectFile{"Rock", "Static.mat", {}}});
    std::unique_ptr<MaterialObjectInstance> instance = Make("Rock");
    TestNode node(instance.get());
    EXPECT_EQ(node.GetRenderFlags(), IRenderableNode::kFlagUnsupportedCaster);
    // The value -1 stands for no cached classification, and UpdateOcclusionFlags puts it back
    // further down.
    EXPECT_EQ(node.GetCachedProgramVersion(), -1);
    EXPECT_EQ(node.GetZoneIndex(), -1);
    EXPECT_EQ(node.GetZoneId(), -1);
    EXPECT_FALSE(node.CastsShadows());
    EXPECT_FALSE(node.SupportsMultiPass());
    EXPECT_TRUE(node.GetUserParameterName().IsEmpty());
    EXPECT_EQ(node.GetOwnerObject(), nullptr);
    EXPECT_EQ(node.GetOwnerRenderable(), nullptr);
    Math::VectorUA4f tint{1, 1, 1, 1};
    EXPECT_FALSE(node.SetTint(tint));

    YDBase::YDString texture;
    EXPECT_TRUE(node.GetDefaultTextureName(Wide("mml_tDiffuse"), texture));
    EXPECT_EQ(texture, u"default_white.dds");
    EXPECT_FALSE(node.GetDefaultTextureName(Wide("Glow"), texture)) << "not a texture";
    EXPECT_FALSE(node.GetDefaultTextureName(Wide("NoSuchParameterAnywhere"), texture));
    // With no instance there are no passes to search, so the lookup has to answer false instead of
    // reaching through the null pointer.
    TestNode bare(nullptr);
    EXPECT_FALSE(bare.GetDefaultTextureName(Wide("mml_tDiffuse"), texture));

    // Without a record only the classification is reset; with one the handler follows the flags.
    node.SetCachedProgramVersion(7);
    // This node has no occlusion record, so the call shows that the reset from 7 to -1 does not
    // depend on one.
    node.UpdateOcclusionFlags(0);
    EXPECT_EQ(node.GetCachedProgramVersion(), -1);
    g_handled = {};
    OcclusionRecordHandler handler;
    handler.updateFlags = [](IRenderableNode&, OcclusionRecord&, uint32_t oldFlags) { g_handled.oldFlags.push_back(oldFlags); };
    handler.release = [](OcclusionRecord&) { ++g_handled.released; };
    SetOcclusionRecordHandler(handler);
    {
        // The inner scope ends this node's life while the handler is still installed, so the
        // release made by its destructor is counted before the check below.
        TestNode registered(instance.get());
        registered.SetOcclusionRecord(new OcclusionRecord());
        registered.SetCachedProgramVersion(3);
        // Read before the hidden flag is added, because UpdateOcclusionFlags takes the flags as
        // they were before the change and hands them on to the handler.
        const uint32_t old = registered.GetRenderFlags();
        registered.SetRenderFlags(old | IRenderableNode::kFlagHidden);
        registered.UpdateOcclusionFlags(static_cast<int32_t>(old));
        EXPECT_EQ(g_handled.oldFlags, (std::vector<uint32_t>{old}));
        EXPECT_EQ(registered.GetCachedProgramVersion(), -1);
    }
    EXPECT_EQ(g_handled.released, 1) << "the node's destructor releases its record";
    // The handler is shared by all nodes, so an empty one goes back in; nodes of later tests would
    // otherwise still report to g_handled.
    SetOcclusionRecordHandler({});
}

TEST_F(Nodes, TheFontDrawsItsTextThroughItsInstanceInOneBatch)
{
    WriteSet({Fixtures::MaterialObjectFile{"Arial12.mao", "GeneralGui.mat", {}}});
    // Held by pointer so that the test can destroy the font before it ends and then ask the driver
    // which buffers are left.
    auto font = std::make_unique<GraphicsStructures::Font>(&driver, 12, 0);
    ASSERT_NE(font->GetMaterialInstance(), nullptr);
    EXPECT_EQ(font->GetMaterialInstance()->GetMaterialObjectName(), u"Arial12.mao");
    // A size of zero is refused and leaves the old size of 12 in place.
    EXPECT_FALSE(font->SetSize(0));
    EXPECT_EQ(font->GetSize(), 12);
    EXPECT_TRUE(font->SetSize(14));

    // Colour channels are given on a scale of 0 to 255 here, not 0 to 1.
    const float green[4] = {0.0f, 255.0f, 0.0f, 255.0f};
    font->DrawText(Wide("Hello"), 10.0f, 20.0f, green);
    font->DrawText(Wide(""), 0.0f, 0.0f, green);
    // Cleared after the DrawText calls, so that the log holds only what Render itself sends.
    driver.ClearLog();
    // Render answers false even on a frame that draws, so the driver's log, not the result, shows
    // whether a batch went out.
    EXPECT_FALSE(font->Render(context));
    ASSERT_EQ(driver.Log("DrawBatch").size(), 1u);
    const std::string draw = driver.Log("DrawBatch")[0];
    // Five characters at six vertices each, two separate triangles per glyph, make 30. The empty
    // text adds nothing, and both texts share the one batch.
    EXPECT_NE(draw.find("kind 0, 30 elements, 30 vertices"), std::string::npos) << draw;
    // The text was used up: the next frame draws nothing.
    driver.ClearLog();
    EXPECT_FALSE(font->Render(context));
    EXPECT_TRUE(driver.Log("DrawBatch").empty());

    float width = 0, height = 0;
    font->MeasureText(Wide("Hi"), width, height);
    // The set's font description: glyphs 12 texels wide on lines of 20, spacing 1 off each side.
    EXPECT_NEAR(width, 2 * (12 - 2), 0.01f);
    EXPECT_NEAR(height, 20.0f, 0.01f);
    font.reset();
    EXPECT_EQ(driver.LiveBufferCount(), 0u);
}

TEST_F(Nodes, AFontWithoutItsMaterialObjectDrawsNothing)
{
    // Neither "Arial12.mao" nor the fallback object exists.
    GraphicsStructures::Font font(&driver, 12, 0);
    // A failed lookup leaves the instance null, yet DrawText and Render can still be called and
    // simply send nothing to the driver.
    EXPECT_EQ(font.GetMaterialInstance(), nullptr);
    const float white[4] = {255.0f, 255.0f, 255.0f, 255.0f};
    font.DrawText(Wide("Hello"), 0.0f, 0.0f, white);
    driver.ClearLog();
    EXPECT_FALSE(font.Render(context));
    EXPECT_TRUE(driver.Log("DrawBatch").empty());
}

TEST_F(Nodes, TheDebugLineBatchGrowsOnceAndDrawsEveryLine)
{
    WriteSet({Fixtures::MaterialObjectFile{"Lines", "Static.mat", {}}});
    std::unique_ptr<MaterialObjectInstance> instance = Make("Lines");
    GraphicsStructures::DebugLineBatch batch(&driver);
    // A vertex takes 16 bytes: three floats of position and a four-byte colour. The batch
    // therefore starts with room for 5000 vertices, or 2500 lines.
    EXPECT_EQ(batch.GetCapacityBytes(), 5000u * 16u);
    EXPECT_FALSE(batch.Draw(instance.get(), context)) << "no lines";

    std::vector<Math::Vector4f> points(6000);
    std::vector<uint32_t> colours(3000);
    for (uint32_t i = 0; i < 3000; ++i)
    {
        points[2 * i] = {float(i), 1.0f, 2.0f, 1.0f};
        points[2 * i + 1] = {float(i), 3.0f, 4.0f, 1.0f};
        // The line's index in the low bits gives each line its own colour, so the bytes read back
        // later show which line they came from.
        colours[i] = 0xFF000000u | i;
    }
    driver.ClearLog();
    ASSERT_TRUE(batch.AddLines(3000, points.data(), colours.data()));
    // 3000 lines need 6000 vertices, or 96000 bytes, which is more than the initial 80000. One
    // growth has to be enough for the whole call.
    EXPECT_EQ(batch.GetGrowCount(), 1u);
    // 135744 is 1.414 times the 96000 bytes needed and holds exactly 8484 vertices of 16 bytes,
    // the count given to CreateBatch below.
    EXPECT_EQ(batch.GetCapacityBytes(), 135744u);
    EXPECT_EQ(driver.Log("Create"), (std::vector<std::string>{"CreateVertexStream(135744)", "CreateBatch(3, 8484)"}));

    // A count whose bytes cannot be stored is refused and changes nothing.
    EXPECT_FALSE(batch.AddLines(std::numeric_limits<uint32_t>::max(), points.data(), colours.data()));
    EXPECT_EQ(batch.GetLineCount(), 3000u);
    EXPECT_EQ(batch.GetGrowCount(), 1u);

    driver.ClearLog();
    // False is also the answer when lines are drawn, the same as for the empty batch above, so the
    // log has to tell the two apart.
    EXPECT_FALSE(batch.Draw(instance.get(), context));
    ASSERT_EQ(driver.Log("DrawBatch").size(), 1u);
    EXPECT_NE(driver.Log("DrawBatch")[0].find("kind 3, 6000 elements"), std::string::npos);
    // The vertex buffer holds both ends of each line with the line's colour.
    const auto* drawn = static_cast<QmTest::RecordingBatch*>(batch.GetBatch());
    const uint8_t* bytes = driver.StreamBytes(drawn->stream.stream);
    ASSERT_NE(bytes, nullptr);
    float position[3];
    uint32_t colour = 0;
    std::memcpy(position, bytes + 16 * 5, sizeof position);
    std::memcpy(&colour, bytes + 16 * 5 + 12, sizeof colour);
    EXPECT_EQ(position[0], 2.0f);
    EXPECT_EQ(position[1], 3.0f);
    EXPECT_EQ(colour, 0xFF000002u);

    batch.Clear();
    driver.ClearLog();
    EXPECT_FALSE(batch.Draw(instance.get(), context));
    EXPECT_TRUE(driver.Log("DrawBatch").empty());
}
}
