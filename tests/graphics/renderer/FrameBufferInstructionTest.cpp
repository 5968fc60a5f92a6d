// The instructions of filters over the real driver: assignments into material parameters and
// float resources, copies, binds with their viewports and slots, "run" taking the last bound
// target once, and dumps written as DDS files below LOGS: under their bare name.

#include "tests/graphics/renderer/FrameBufferTestSupport.h"

#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "graphics/driver/BoundRenderTargets.h"
#include "graphics/driver/RenderTarget.h"
#include "graphics/driver/Viewport.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/renderer/EffectViewport.h"
#include "tests/support/ScratchFolder.h"

#include <filesystem>
#include <fstream>

namespace FrameBufferInstructionTestLocal
{
using namespace FrameBufferTest;
using namespace Renderer;
using Fixtures::FrameBufferEffectXml;

// Builds effects from XML text, runs their filters by hand and sends dumps to a scratch folder, so
// that no test writes into a real log folder.
class Instructions : public EffectDevice
{
protected:
    void SetUp() override
    {
        EffectDevice::SetUp();
        PathCategories* categories = YDBase::GetPathCategories();
        ASSERT_NE(categories, nullptr);
        // Any folder already registered under LOGS goes first, leaving the scratch folder as the
        // one place the name leads to.
        categories->Remove(u"LOGS");
        categories->Add(u"LOGS", MaterialTest::Wide(logs.Path() + "/"));
    }
    void TearDown() override
    {
        list.DeleteAll();
        YDBase::GetPathCategories()->Remove(u"LOGS");
        EffectDevice::TearDown();
    }

    // One effect of two 64x32 targets, a float and a vector, and one filter of the lines.
    FrameBufferFilter* Build(const std::vector<std::string>& lines, const std::string& material = "Screen")
    {
        FrameBufferEffectXml effect{"Fx", {}, {}, {}};
        // The targets are 64 by 32 so that width and height can't be mistaken for each other. The
        // stage listens to "userdefined", and the tests call Execute on the returned filter
        // themselves.
        effect.Resource("target", {{"id", "A"}, {"width", "64"}, {"height", "32"}, {"format", "a8r8g8b8"}})
            .Resource("target", {{"id", "B"}, {"width", "64"}, {"height", "32"}, {"format", "a8r8g8b8"}})
            .Resource("float", {{"id", "Amount"}, {"value", "0.75"}})
            .Resource("vector4f", {{"id", "Colour"}, {"value", "1 2 3 4"}})
            .Resource("backbuffer", {{"id", "Copy"}})
            .Stage("s", "userdefined", "f", material, lines);
        const ReadResult result = ReadEffects(Fixtures::FrameBufferEffectDocument({effect}), list);
        EXPECT_EQ(result.error, 0);
        // A failed read is reported but does not end the test by itself. With nothing in the list
        // the result is null, which callers assert on before using the filter.
        if (list.IsEmpty())
            return nullptr;
        // Takes the effect at the end of the list, the one just read, and its first stage and
        // filter.
        return list.At(list.Size() - 1)->GetStage(0)->filters.at(0);
    }
    // Looks in the same last effect as Build. The cast is unchecked, so the name has to be that of
    // a target resource.
    FBRenderTargetResource* Target(const char16_t* name)
    {
        return static_cast<FBRenderTargetResource*>(list.At(list.Size() - 1)->FindResource(name));
    }

    QmTest::ScratchFolder logs;
    FrameBufferEffectList list;
};

TEST_F(Instructions, AssignmentsWriteMaterialParametersAndFloatResourcesEachRun)
{
    // The doubled equals sign in the first line is accepted as if it were one.
    FrameBufferFilter* filter =
        Build({"Glow = = 2.5", "Width = A.width", "Amount = 0.5", "Tint = Colour", "Level = Amount", "mml_tDiffuse = A"});
    ASSERT_NE(filter, nullptr);
    // Six lines give five instructions, because the texture line is settled while loading.
    ASSERT_EQ(filter->instructions.size(), 5u);
    Graphics::MaterialObjectInstance* material = filter->material;
    *material->GetFloatParameter(u"Glow") = 0.0f;
    auto* amount = static_cast<FBFloat32Resource*>(list.At(0)->FindResource(u"Amount"));
    // A running blend is put on Amount so that the checks below can show that an assignment stops
    // it and sets the value directly.
    amount->blend.Start(0.0f, 1.0f, 5.0f);

    filter->Execute();
    EXPECT_FLOAT_EQ(*material->GetFloatParameter(u"Glow"), 2.5f);
    EXPECT_FLOAT_EQ(*material->GetFloatParameter(u"Width"), 64.0f);
    EXPECT_FALSE(amount->blend.active);
    EXPECT_FLOAT_EQ(amount->value, 0.5f);
    EXPECT_EQ(*material->GetVector4fParameter(u"Tint"), Math::VectorUA4f(1, 2, 3, 4));
    // Lines run in the order written: Amount has become 0.5 by the time Level reads it. Read any
    // earlier, it would be the 0.75 from the document.
    EXPECT_FLOAT_EQ(*material->GetFloatParameter(u"Level"), 0.5f);
    // A target bound as a texture at load time: no instruction, the parameter holds its texture.
    const TexManager::TexturePointer* texture = material->GetTextureParameter(u"mml_tDiffuse");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Get(), Target(u"A")->texture.Get());

    // The width was taken when the line was read.
    Target(u"A")->width = 7;
    filter->Execute();
    EXPECT_FLOAT_EQ(*material->GetFloatParameter(u"Width"), 64.0f);
}

TEST_F(Instructions, LinesThatResolveNothingStopTheBuild)
{
    // Each line is built alone, so each has to fail on its own. A negative number and one without
    // a leading digit are not read as numbers here, and ".." fails because no file name is left
    // once its path is stripped.
    for (const std::string& line : {std::string("Glow ="), std::string("Glow = -1"), std::string("Glow = .5"),
                                    std::string("Amount = high"), std::string("Glow = A.depth"),
                                    std::string("copy A to Amount"), std::string("copy A"), std::string("run semantic"),
                                    std::string("run semantic Missing"), std::string("run twice"),
                                    std::string("bind Amount"), std::string("bind"), std::string("dump Amount"),
                                    std::string("dump A ..")})
    {
        SCOPED_TRACE(line);
        FrameBufferEffectXml effect{"Fx", {}, {}, {}};
        effect.Resource("target", {{"id", "A"}, {"width", "8"}, {"height", "8"}, {"format", "a8r8g8b8"}})
            .Resource("float", {{"id", "Amount"}, {"value", "0"}})
            .Stage("s", "endframe", "f", "Screen", {line});
        // One bad line fails the read with the instruction error; it is not skipped.
        EXPECT_EQ(ReadEffects(Fixtures::FrameBufferEffectDocument({effect}), list).error,
                  FBEffectBuilderXML2::ErrorInstruction);
        // Clears whatever the failed read may have left, so that every line starts from an empty
        // list.
        list.DeleteAll();
    }
    // Without a material only instructions that need none can be built.
    FrameBufferEffectXml effect{"Fx", {}, {}, {}};
    // Glow is no resource of the effect, so it could only be a material parameter. An assignment
    // to Amount would have a resource to go to and need no material.
    effect.Resource("float", {{"id", "Amount"}, {"value", "0"}}).Stage("s", "endframe", "f", "", {"Glow = 1"});
    EXPECT_EQ(ReadEffects(Fixtures::FrameBufferEffectDocument({effect}), list).error,
              FBEffectBuilderXML2::ErrorInstruction);
}

TEST_F(Instructions, CopiesTakeTheirFilterAndTheBackBufferCopyIgnoresIt)
{
    // The wording is loose: "to" may be repeated, as in the first line, or left out, as in the
    // third.
    FrameBufferFilter* filter = Build({"copy backbuffer to to A filter linear", "copy A to B filter point",
                                       "copy A B filter sharp", "copy backbuffer Copy"});
    ASSERT_NE(filter, nullptr);
    ASSERT_EQ(filter->instructions.size(), 4u);
    EXPECT_EQ(filter->instructions[0]->type, FBICopyBackbufferToTargetType);
    EXPECT_EQ(static_cast<FBICopyBackbufferToTarget*>(filter->instructions[0])->destination, Target(u"A"));
    EXPECT_EQ(static_cast<FBICopyTargetToTarget*>(filter->instructions[1])->filterCode, 6);
    // An unknown filter word does not stop the build: "sharp" gives code 5, where "point" gives 6.
    EXPECT_EQ(static_cast<FBICopyTargetToTarget*>(filter->instructions[2])->filterCode, 5);
    // The back buffer resource "Copy" stands for a target the renderer keeps ready, number 1, and
    // not for one made for this effect.
    EXPECT_EQ(static_cast<FBICopyBackbufferToTarget*>(filter->instructions[3])->destination, GetPreallocatedTarget(1));
    EXPECT_EQ(GetPreallocatedTarget(2), nullptr);
    driver->BeginScene();
    filter->Execute();
    driver->EndScene();
}

TEST_F(Instructions, BindsFillTheSlotsWithViewportsThatFollowTheMainViewport)
{
    // All seven lines build, even the bind to slot 7, which the slot table has no room for; such a
    // slot is turned away when the filter runs.
    FrameBufferFilter* filter = Build({"bind A at 2 viewport stored", "run", "run", "bind B viewport stored",
                                       "bind null at 1", "bind A at 7", "bind backbuffer at 0 viewport recalculate"});
    ASSERT_NE(filter, nullptr);
    ASSERT_EQ(filter->instructions.size(), 7u);
    auto* stored = static_cast<FBIBindTarget*>(filter->instructions[0]);
    EXPECT_EQ(stored->slot, 2);
    ASSERT_NE(stored->viewport, nullptr);
    // The first "run" takes the target bound last, A, and uses it up, so the second has none to
    // resolve.
    EXPECT_EQ(static_cast<FBIRunSemantic*>(filter->instructions[1])->resolveTarget, Target(u"A"));
    EXPECT_EQ(static_cast<FBIRunSemantic*>(filter->instructions[2])->resolveTarget, nullptr);
    // After "viewport" in the target state a second "viewport" is needed before the mode.
    EXPECT_EQ(static_cast<FBIBindTarget*>(filter->instructions[3])->viewport, nullptr);
    auto* unbind = static_cast<FBIBindTarget*>(filter->instructions[4]);
    // "bind null" is a real instruction with no target; its slot says what to clear.
    EXPECT_EQ(unbind->target, nullptr);
    EXPECT_EQ(unbind->slot, 1);

    // The main viewport reaches the effects of the renderer's lists.
    GetTransientEffects().Add(list.At(0), false);
    uint32_t mainWidth = 0;
    uint32_t mainHeight = 0;
    GetMainTargetSize(mainWidth, mainHeight);
    ASSERT_EQ(mainWidth, 640u);
    // The main viewport is carried over in proportion. X 320 of 640 is one half, and half of A's
    // width of 64 is 32; the width works out the same way. Y 8 and height 16 of A's 32 are a
    // quarter and a half, as 120 and 240 are of 480.
    SetEffectViewport(320, 120, 320, 240, false);
    EXPECT_EQ(stored->viewport->GetX(), 32u);
    EXPECT_EQ(stored->viewport->GetY(), 8u);
    EXPECT_EQ(stored->viewport->GetWidth(), 32u);
    EXPECT_EQ(stored->viewport->GetHeight(), 16u);

    Graphics::BoundRenderTargets& slots = GetRenderTargetSlots();
    // Slot 1 is filled beforehand so that "bind null at 1" has something to clear.
    slots.Set(1, Target(u"B")->renderTarget);
    driver->BeginScene();
    filter->Execute();
    driver->EndScene();
    EXPECT_EQ(slots.Get(2), Target(u"A")->renderTarget);
    EXPECT_EQ(slots.Get(1), nullptr);
    EXPECT_EQ(slots.Get(0), GetMainRenderTarget());
    auto* backBuffer = static_cast<FBIBindBackBuffer*>(filter->instructions[6]);
    ASSERT_NE(backBuffer->viewport, nullptr);
    // The back buffer has the size of the main target, so its viewport takes the numbers unscaled.
    EXPECT_EQ(backBuffer->viewport->GetX(), 320u);
    EXPECT_EQ(backBuffer->viewport->GetWidth(), 320u);

    // The same offset and scales again change nothing, unless forced.
    stored->viewport->Set(0, 0, 1, 1, 0.0f, 1.0f);
    SetEffectViewport(320, 120, 320, 240, false);
    // The 1 by 1 viewport set by hand serves as a marker: it survives a call with unchanged values
    // and is replaced by the width of 32 when the update is forced.
    EXPECT_EQ(stored->viewport->GetWidth(), 1u);
    SetEffectViewport(320, 120, 320, 240, true);
    EXPECT_EQ(stored->viewport->GetWidth(), 32u);
    // Puts the shared main viewport back to the full target for later tests.
    SetEffectViewport(0, 0, mainWidth, mainHeight, false);
    // The effect sits in two lists at this point; it has to leave the renderer's before teardown
    // deletes it through `list`.
    GetTransientEffects().Remove(list.At(0));
}

TEST_F(Instructions, TheSlotTableRefusesSlotsPastItsEndAndTargetsBoundElsewhere)
{
    // Wanted for the two targets of its effect; the filter itself is not run.
    Build({"bind null"});
    FBRenderTargetResource* a = Target(u"A");
    FBRenderTargetResource* b = Target(u"B");
    driver->BeginScene();
    // Slot 5 lies past the end and must leave the target unbound. Had it counted as bound, the
    // next call would be refused just as the one for slot 4 is.
    BindRenderTargetSlot(a->renderTarget, 5);
    BindRenderTargetSlot(a->renderTarget, 3);
    EXPECT_EQ(GetRenderTargetSlots().Get(3), a->renderTarget);
    EXPECT_TRUE(a->renderTarget->IsBound());
    // A is still in slot 3, and a target can't be in two slots, so slot 4 stays empty.
    BindRenderTargetSlot(a->renderTarget, 4);
    EXPECT_EQ(GetRenderTargetSlots().Get(4), nullptr);
    // Replacing the target in a slot also has to release the old one, or A could not be bound
    // again.
    BindRenderTargetSlot(b->renderTarget, 3);
    EXPECT_EQ(GetRenderTargetSlots().Get(3), b->renderTarget);
    EXPECT_FALSE(a->renderTarget->IsBound());
    driver->EndScene();
    // A target that goes leaves the table.
    list.DeleteAll();
    EXPECT_EQ(GetRenderTargetSlots().Get(3), nullptr);
}

TEST_F(Instructions, DumpsWriteDDSFilesBelowTheLogsFolderUnderTheirBareName)
{
    // A dump without a name takes that of its target. Otherwise everything up to the last
    // backslash, slash or colon is cut off: "..\..\elsewhere/Frame.dds" becomes "Frame.dds" and
    // "c:shot.dds" becomes "shot.dds".
    FrameBufferFilter* filter = Build({"dump A", "dump B ..\\..\\elsewhere/Frame.dds", "dump B c:shot.dds"});
    ASSERT_NE(filter, nullptr);
    ASSERT_EQ(filter->instructions.size(), 3u);
    EXPECT_EQ(static_cast<FBIDumpRenderTarget*>(filter->instructions[1])->fileName, u"LOGS:Frame.dds");
    // What remains after the last separator is "..", which counts as no name at all.
    EXPECT_EQ(BareDumpFileName(u"..\\.."), u"");
    filter->Execute();
    // The instruction keeps "Frame.dds" as written, but the files are looked up in lower case,
    // which matters where the file system tells the cases apart.
    for (const char* name : {"a.dds", "frame.dds", "shot.dds"})
    {
        SCOPED_TRACE(name);
        std::ifstream file(std::filesystem::path(logs.Path()) / name, std::ios::binary);
        ASSERT_TRUE(file.good());
        char magic[4] = {};
        file.read(magic, 4);
        // The length is given because the four characters have no closing zero behind them.
        EXPECT_EQ(std::string(magic, 4), "DDS ");
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(logs.Path()).parent_path() / "elsewhere"));
}
}
