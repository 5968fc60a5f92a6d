// The engine values against references worked out here in double precision: every matrix usage
// (products, general inverses, transposes), the context's own values, the effect viewport, the
// front end's times, the bytes behind a parameter's reference (none when it was never bound), the
// node's values handed to the renderable object's binder, and the sources not there yet.

#include "base/math/Quaternion.h"
#include "graphics/materials/EngineValues.h"
#include "graphics/materials/MaterialParam.h"
#include "graphics/materials/RenderContextValues.h"
#include "graphics/materials/ShaderConstantBlock.h"
#include "graphics/renderer/EffectViewport.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/renderer/ShadowMaps.h"
#include "graphics/scene/SceneInstance.h"
#include "graphics/scene/SpeedTreeLibrary.h"
#include "tests/support/ScopedAppService.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace EngineValuesTestLocal
{
using namespace Graphics;
using Dmat = std::array<double, 16>;

// Copies the elements in storage order, so the index arithmetic of the helpers below fits the
// engine's matrices unchanged. Widening a float to a double is exact: the references start from
// the very numbers the engine has.
Dmat ToDouble(const Math::Matrix4x4f& m)
{
    Dmat d;
    for (int i = 0; i < 16; ++i)
        d[i] = m.m[i];
    return d;
}

// Row times column with the row index first: element (i, j) sits at 4 * i + j. With this layout a
// translation is in elements 3, 7 and 11, and Mul(a, b) applies b to a column vector before a.
Dmat Mul(const Dmat& a, const Dmat& b)
{
    // The inner loop accumulates into r, so it has to start at zero.
    Dmat r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r[4 * i + j] += a[4 * i + k] * b[4 * k + j];
    return r;
}

// Element 4 * i + j moves to 4 * j + i: a translation's x goes from index 3 to index 12.
Dmat Transposed(const Dmat& a)
{
    Dmat r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[4 * j + i] = a[4 * i + j];
    return r;
}

// Gauss-Jordan with partial pivoting.
Dmat Inverse(Dmat a)
{
    Dmat r{};
    // Indices 0, 5, 10 and 15 are the diagonal, so r starts as the identity. Every row operation
    // done on a is repeated on r, which turns r into the inverse.
    for (int i = 0; i < 4; ++i)
        r[5 * i] = 1.0;
    for (int c = 0; c < 4; ++c)
    {
        int pivot = c;
        // Takes the row with the largest value in column c, since a diagonal element of a rotation
        // may be zero or tiny. The search starts below c because the rows above already hold their
        // finished pivots.
        for (int i = c + 1; i < 4; ++i)
            if (std::fabs(a[4 * i + c]) > std::fabs(a[4 * pivot + c]))
                pivot = i;
        // Both halves swap together, or r would no longer record the operations done on a. With
        // pivot equal to c the swap changes nothing.
        for (int j = 0; j < 4; ++j)
        {
            std::swap(a[4 * c + j], a[4 * pivot + j]);
            std::swap(r[4 * c + j], r[4 * pivot + j]);
        }
        // A copy is needed: the loop turns this very element into 1 when j reaches c, and the
        // later columns would then be divided by 1. The matrix has to be invertible, as the pivot
        // is a divisor.
        const double d = a[4 * c + c];
        for (int j = 0; j < 4; ++j)
        {
            a[4 * c + j] /= d;
            r[4 * c + j] /= d;
        }
        for (int i = 0; i < 4; ++i)
        {
            if (i == c)
                continue;
            // Copied for the same reason as the pivot: the element becomes zero at j == c while
            // later columns still need the factor.
            const double f = a[4 * i + c];
            for (int j = 0; j < 4; ++j)
            {
                a[4 * i + j] -= f * a[4 * c + j];
                r[4 * i + j] -= f * r[4 * c + j];
            }
        }
    }
    // By now a has been reduced to the identity.
    return r;
}

// Gives the tests a render context with known transforms, a constant block to bind against and an
// owner for the parameters they create. A test normally creates a parameter, passes it to Bind and
// reads the result back with ValueOf.
class EngineValues : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The projection, the view and the world transform differ and do not commute, so a product
        // taken in the wrong order gives different numbers.
        context.projection = Math::Matrix4x4f::Perspective(1.1f, 1.6f, 0.5f, 300.0f);
        context.SetViewMatrix(Math::Matrix4x4f::FromRotationTranslation(
            Math::Quaternion(0.2f, -0.4f, 0.1f, 0.87f).Normalize(), {3.0f, -7.0f, 12.0f}));
        context.worldTransform = Math::Matrix4x4f::FromRotationTranslation(
            Math::Quaternion(-0.5f, 0.3f, 0.6f, 0.55f).Normalize(), {-20.0f, 4.0f, 9.0f});
        // Differs from the world transform, so that usages 1 and 3 cannot be mistaken for one
        // another.
        context.objectTransform = Math::Matrix4x4f::FromTranslation({1.0f, 2.0f, 3.0f});
        // The binder is set through a free function and is not part of the fixture's context. It
        // is cleared before and after a test, so one installed by
        // NodeValuesGoToTheRenderableObjectsBinder is not left for the next.
        SetNodeRenderContextBinder(nullptr);
    }
    void TearDown() override { SetNodeRenderContextBinder(nullptr); }

    // Binds a new parameter of the kind and usage; the parameter is kept for reading back.
    bool Bind(MaterialParam* parameter)
    {
        // Ownership is taken before the bind, so a parameter whose bind fails is freed too, and a
        // test can pass a freshly created one inline. A pointer may come through here only once: a
        // second call would make a second owner.
        parameters.emplace_back(parameter);
        return BindEngineValue(*parameter, context, block);
    }
    template <class Value>
    Value ValueOf(const MaterialParam& parameter)
    {
        // Copies the bytes out, which asks nothing of the pointer's type or alignment. Value must
        // be trivially copyable and no larger than what the parameter stores.
        Value v;
        std::memcpy(&v, parameter.GetValuePointer(), sizeof v);
        return v;
    }

    Renderer::RenderContext context;
    ShaderConstantBlock block;
    // Declared last, so the parameters are destroyed before the block and the context they were
    // bound with.
    std::vector<std::unique_ptr<MaterialParam>> parameters;
};

TEST_F(EngineValues, MatricesMatchTheirDoublePrecisionReferences)
{
    const Dmat p = ToDouble(context.projection), v = ToDouble(context.GetViewMatrix()),
               w = ToDouble(context.worldTransform), o = ToDouble(context.objectTransform);
    // The world transform is applied first, then the view.
    const Dmat modelView = Mul(v, w);
    // The billboard keeps the view-space position of the object, elements 3, 7 and 11 of
    // modelView, but has the identity in place of its rotation and so faces the camera.
    Dmat billboard{};
    for (int i = 0; i < 4; ++i)
        billboard[5 * i] = 1.0;
    for (int row = 0; row < 3; ++row)
        billboard[4 * row + 3] = modelView[4 * row + 3];
    // Lists the plain form of each matrix. The loop below derives the transposed form, whose usage
    // is one higher: 7 is the product of projection, view and world, 8 its transpose.
    const struct
    {
        uint32_t usage;
        Dmat value;
    } table[] = {
        {1, o},
        {3, w},
        {5, Inverse(w)},
        {7, Mul(Mul(p, v), w)},
        {9, modelView},
        {11, Inverse(modelView)},
        {13, Mul(p, billboard)},
        {33, p},
        {35, v},
        {37, Inverse(v)},
    };
    for (const auto& row : table)
        for (uint32_t usage : {row.usage, row.usage + 1})
        {
            MaterialParam* parameter = CreateMatrixParam(YDBase::YDString(u"M"), usage);
            ASSERT_TRUE(Bind(parameter)) << usage;
            const Dmat expected = usage == row.usage ? row.value : Transposed(row.value);
            const Math::Matrix4x4f actual = ValueOf<Math::Matrix4x4f>(*parameter);
            // The tolerance is absolute up to a magnitude of 1 and relative above it: an expected
            // -20 may be off by 0.002, an expected 0.5 by 0.0001.
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(actual.m[i], expected[i], 1e-4 * std::max(1.0, std::fabs(expected[i])))
                    << "usage " << usage << " element " << i;
        }
    // "ViewProjection" has no transposed form.
    MaterialParam* viewProjection = CreateMatrixParam(YDBase::YDString(u"VP"), 39);
    // Usage 39 is kept out of the table because the loop would also try 40 as its transpose, which
    // the next check shows is no matrix usage.
    ASSERT_TRUE(Bind(viewProjection));
    const Dmat expected = Mul(p, v);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(ValueOf<Math::Matrix4x4f>(*viewProjection).m[i], expected[i], 1e-4);
    EXPECT_FALSE(Bind(CreateMatrixParam(YDBase::YDString(u"M"), 40)));
    // Usage 15 belongs to a float, the flipbook coordinate of the next test.
    EXPECT_FALSE(Bind(CreateMatrixParam(YDBase::YDString(u"M"), 15)));
}

TEST_F(EngineValues, TheContextsOwnValuesAndTheEffectViewport)
{
    context.flipbookCoordinate = 0.25f;
    MaterialParam* flipbook = CreateFloatParam(YDBase::YDString(u"F"), 15);
    ASSERT_TRUE(Bind(flipbook));
    EXPECT_EQ(ValueOf<float>(*flipbook), 0.25f);

    context.externalColour = {0.1f, 0.2f, 0.3f, 0.4f};
    MaterialParam* colour = CreateColourParam(YDBase::YDString(u"C"), 16);
    ASSERT_TRUE(Bind(colour));
    EXPECT_EQ(ValueOf<Math::Vector4f>(*colour).z, 0.3f);

    // The camera's position from the view, and the camera scalar as w.
    context.SetCameraScalar(0.5f);
    MaterialParam* position = CreateVector4Param(YDBase::YDString(u"P"), 40);
    ASSERT_TRUE(Bind(position));
    // The view maps world to camera space, so the camera's position is the translation of its
    // inverse, not the translation stored in the view itself.
    const Dmat world = Inverse(ToDouble(context.GetViewMatrix()));
    const Math::Vector4f camera = ValueOf<Math::Vector4f>(*position);
    EXPECT_NEAR(camera.x, world[3], 1e-4);
    EXPECT_NEAR(camera.y, world[7], 1e-4);
    EXPECT_NEAR(camera.z, world[11], 1e-4);
    EXPECT_EQ(camera.w, 0.5f);

    // The aspect numbers must arrive as given, while the two scales are compared with what the
    // viewport itself stored, so this test does not depend on how they are worked out.
    Renderer::SetEffectViewport(16, 9, 640, 360, true);
    MaterialParam* ratios = CreateVector4Param(YDBase::YDString(u"R"), 48);
    ASSERT_TRUE(Bind(ratios));
    const Renderer::EffectViewport& stored = Renderer::GetEffectViewport();
    const Math::Vector4f r = ValueOf<Math::Vector4f>(*ratios);
    EXPECT_EQ(r.x, 16.0f);
    EXPECT_EQ(r.y, 9.0f);
    EXPECT_EQ(r.z, stored.scaleX);
    EXPECT_EQ(r.w, stored.scaleY);

    // Nothing in the test sets a value for usage 42, yet it binds, as 1000.
    MaterialParam* focal = CreateFloatParam(YDBase::YDString(u"Focal"), 42);
    ASSERT_TRUE(Bind(focal));
    EXPECT_EQ(ValueOf<float>(*focal), 1000.0f);
}

TEST_F(EngineValues, TheFrontEndsFrameAndEffectTimes)
{
    Ydrin::GraphicsInternal graphics;
    // Declared after graphics and therefore destroyed before it, so the registration never
    // outlasts the object it points to.
    QmTest::ScopedAppService<Ydrin::IGraphicsInternal> installed(&Ydrin::AppServices::graphics, &graphics);
    graphics.SetFrameTime(0.25f, 10.0);
    graphics.SetFrameTime(0.5f, 10.5);
    graphics.SetEffectTimePaused(true);
    // The paused frame still counts as the frame time, 0.125, but adds nothing to the effect time,
    // which stays at 0.25 + 0.5 = 0.75. These are exact binary fractions, so the checks below can
    // compare for equality.
    graphics.SetFrameTime(0.125f, 10.625);
    MaterialParam* effectTime = CreateFloatParam(YDBase::YDString(u"T"), 41);
    MaterialParam* frameTime = CreateFloatParam(YDBase::YDString(u"D"), 43);
    // The front end installs the engine values itself.
    ASSERT_TRUE(BindFromRenderContext(*effectTime, context, block));
    ASSERT_TRUE(BindFromRenderContext(*frameTime, context, block));
    EXPECT_EQ(ValueOf<float>(*effectTime), 0.75f);
    EXPECT_EQ(ValueOf<float>(*frameTime), 0.125f);
    // These two went through BindFromRenderContext and not the fixture's Bind, so nothing else
    // owns them.
    delete effectTime;
    delete frameTime;
    // Removes the binder that the front end installed, which would otherwise stay for later tests.
    SetRenderContextBinder(nullptr);
}

TEST_F(EngineValues, TheBytesBehindAReferenceAndNoneWhenItWasNeverBound)
{
    for (int32_t kind : {kParamMatrix, kParamColour, kParamVector4, kParamTexture})
    {
        // Picks the creator that belongs to the kind. The texture reference has its own usage, 20;
        // the other three kinds share 19.
        MaterialParam* parameter = kind == kParamMatrix   ? CreateMatrixParam(YDBase::YDString(u"U"), 19)
                                   : kind == kParamColour ? CreateColourParam(YDBase::YDString(u"U"), 19)
                                   : kind == kParamVector4
                                       ? CreateVector4RefParam(YDBase::YDString(u"U"), 19)
                                       : CreateTextureParam(YDBase::YDString(u"U"), "s", 0, 20);
        EXPECT_FALSE(Bind(parameter)) << kind;
        EXPECT_EQ(context.GetUserValue(), nullptr);
    }
    const Math::Vector4f source(4.0f, 3.0f, 2.0f, 1.0f);
    auto* vector = static_cast<TemplateShaderParamRef<Math::Vector4f>*>(CreateVector4RefParam(YDBase::YDString(u"V"), 19));
    vector->SetReference(&source);
    ASSERT_TRUE(Bind(vector));
    EXPECT_EQ(ValueOf<Math::Vector4f>(*vector).x, 4.0f);
    // The context receives the address of the source itself, not of a copy.
    EXPECT_EQ(context.GetUserValue(), &source);
}

TEST_F(EngineValues, NodeValuesGoToTheRenderableObjectsBinder)
{
    MaterialParam* bones = CreateReferenceParam(YDBase::YDString(u"B"), kUsageBonePalette);
    MaterialParam* switches = CreateReferenceParam(YDBase::YDString(u"S"), 21);
    MaterialParam* head = CreateVector4Param(YDBase::YDString(u"H"), 30);
    MaterialParam* remote = CreateVector4ArrayParam(YDBase::YDString(u"R"), 31);
    // Without the object's binder (and so without a node) they have no value.
    for (MaterialParam* parameter : {bones, switches, head, remote})
        EXPECT_FALSE(Bind(parameter)) << parameter->GetUsage();

    // Being static, the list can be used by the lambda below without a capture. It also survives a
    // repeated run in the same process, hence the clear.
    static std::vector<uint32_t> asked;
    asked.clear();
    SetNodeRenderContextBinder([](MaterialParam& parameter, Renderer::RenderContext&, ShaderConstantBlock&) {
        asked.push_back(parameter.GetUsage());
        return true;
    });
    // Calls BindEngineValue directly because the fixture already owns these four from the loop
    // above; Bind would store them twice and delete them twice.
    for (MaterialParam* parameter : {bones, switches, head, remote})
        EXPECT_TRUE(BindEngineValue(*parameter, context, block));
    // The node's transforms are the context's own: the object's binder is not asked for them.
    EXPECT_TRUE(Bind(CreateMatrixParam(YDBase::YDString(u"M"), 3)));
    // The order is that of the loop, with the bone palette as 18. Usage 3 is absent although its
    // bind succeeded.
    EXPECT_EQ(asked, (std::vector<uint32_t>{18, 21, 30, 31}));
}

TEST_F(EngineValues, TheActiveScenesAtmosphereBlocks)
{
    Ydrin::GraphicsInternal graphics;
    QmTest::ScopedAppService<Ydrin::IGraphicsInternal> installed(&Ydrin::AppServices::graphics, &graphics);
    std::unique_ptr<SceneInstance> scene(CreateSceneInstance(false));
    graphics.SetCurrentScene(scene.get());
    struct Case
    {
        uint32_t usage;
        const void* data;
        uint32_t bytes;
    };
    // The sizes are in bytes, counted in vectors of 16: nine for the sky make 144, three for the
    // clouds 48, two for the fog 32 and one for the water fog.
    const Case cases[] = {
        {44, scene->GetSkyParameters().data(), 9 * 16},
        {45, scene->GetCloudParameters().data(), 3 * 16},
        {46, scene->GetFogParameters().data(), 2 * 16},
        {47, scene->GetWaterFogParameters(), 16},
    };
    for (const Case& c : cases)
    {
        auto* parameter = static_cast<MaterialParamRef*>(CreateReferenceParam(YDBase::YDString(u"A"), c.usage));
        ASSERT_TRUE(Bind(parameter)) << c.usage;
        // Compares addresses: the parameter refers to the scene's own storage.
        EXPECT_EQ(parameter->GetReference(), c.data) << c.usage;
        EXPECT_EQ(parameter->GetSourceSize(), c.bytes) << c.usage;
    }
    // Also detaches the scene before it is destroyed, which happens ahead of graphics because it
    // was declared later.
    graphics.SetCurrentScene(nullptr);
    EXPECT_FALSE(Bind(CreateReferenceParam(YDBase::YDString(u"A"), 44))) << "no active scene";
    // The published shadow block, with or without a scene.
    auto* shadowData = static_cast<MaterialParamRef*>(CreateReferenceParam(YDBase::YDString(u"S"), 25));
    ASSERT_TRUE(Bind(shadowData));
    EXPECT_EQ(shadowData->GetReference(), &Renderer::GetShadowDataBlock());
    EXPECT_EQ(shadowData->GetSourceSize(), 144u);
    SetRenderContextBinder(nullptr);
}

TEST_F(EngineValues, TheDrawnTreesWindMatricesAndLeafAngles)
{
    GraphicsStructures::SpeedTreeLibrary library(nullptr);
    library.LoadDefaultWind(GraphicsStructures::SpeedTreeLibrary::WindSettings());
    library.AdvanceWind(0.5f);
    GraphicsStructures::SpeedTreeModel model(&library, 0);
    GraphicsStructures::SpeedTreeInstanceState tree;
    tree.model = &model;
    // An index other than zero shows whether the lookup uses it.
    tree.windIndex = 2;
    context.currentTree = &tree;
    auto* matrices = static_cast<MaterialParamRef*>(CreateReferenceParam(YDBase::YDString(u"W"), 28));
    ASSERT_TRUE(Bind(matrices));
    EXPECT_EQ(matrices->GetReference(), library.GetWindMatrixRows(2));
    EXPECT_EQ(matrices->GetSourceSize(), 448u);
    auto* leaves = static_cast<MaterialParamRef*>(CreateReferenceParam(YDBase::YDString(u"L"), 29));
    ASSERT_TRUE(Bind(leaves));
    EXPECT_EQ(leaves->GetReference(), library.GetLeafAngleTable(2));
    EXPECT_EQ(leaves->GetSourceSize(), 320u);
    // A tree without a model has no wind.
    tree.model = nullptr;
    EXPECT_FALSE(Bind(CreateReferenceParam(YDBase::YDString(u"W"), 28)));
}

TEST_F(EngineValues, ValuesWhoseSourcesAreMissingAreNotBound)
{
    // Usage 0 is what GetMaterialUsageId returns for a name it does not know.
    EXPECT_FALSE(Bind(CreateFloatParam(YDBase::YDString(u"None"), 0)));
    // The fixture sets no current tree, no active scene and no node binder, so these usages have
    // nothing to refer to.
    for (uint32_t usage : {17u, 22u, 27u, 28u, 29u, 44u, 45u, 46u, 47u})
        EXPECT_FALSE(Bind(CreateReferenceParam(YDBase::YDString(u"R"), usage))) << usage;
    // Without shadow maps there is no map being rendered and no map texture; the published shadow
    // block is always there.
    EXPECT_FALSE(Bind(CreateMatrixParam(YDBase::YDString(u"M"), 22)));
    for (uint32_t usage : {23u, 24u, 26u, 49u, 50u})
        EXPECT_FALSE(Bind(CreateTextureParam(YDBase::YDString(u"T"), "s", 0, usage))) << usage;
    // A usage of the wrong kind has no value either.
    EXPECT_FALSE(Bind(CreateFloatParam(YDBase::YDString(u"F"), 40)));
    // A usage is valid for its own kind only: 40 is the camera position, a four-component vector,
    // and 15 a float.
    EXPECT_FALSE(Bind(CreateColourParam(YDBase::YDString(u"C"), 15)));
}
}
