// The portrait renderer: the tint and pose defaults of the portrait table's row, the fixed image
// of an "override" row, the render textures of successive renderers over the headless device, the
// camera framing against a quaternion computation of the test's own, and the PNG a save request
// writes in the hero's folder.

#include "base/app/services/AppServices.h"
#include "base/files/PathCategories.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/textures/EngineTexture.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/scene/SceneCamera.h"
#include "graphics/scene/SceneInstance.h"
#include "gui/chargen/core/PortraitRenderer.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "tests/graphics/driver/ManagerFixture.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScriptFolder.h"
#include "tests/world/objects/ObjectTransformFakes.h"
#include "script/data/ScriptVarTable.h"
#include "world/objects/CCCreature.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/PortraitProperties.h"
#include "world/objects/creature/Appearance.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace PortraitRendererTestLocal
{
namespace
{
using namespace GdaTest;
using YDBase::YDString;

// Handed to C2DAManager as its sleep function, so that loading tables never really waits.
void NoPause(uint32_t) {}

// Joins row 3 of the table to the owner made with this type. MakeOwner's default type, 5, matches
// no row, so other owners are found by tag or fall back to row 1.
constexpr int32_t kOgreType = 42;

// The portrait table: row 0 unused, row 1 the fallback, row 2 the "Guard" tag, row 3 the fixed
// image of appearance type 42.
Table PortraitTable(bool withDefaultColumns = true)
{
    Table table;
    table.columns = {{H(u"ID"), Kind::Int}, {H(u"tag"), Kind::String}, {H(u"appearance"), Kind::Int},
                     {H(u"override"), Kind::String}};
    // The tint and pose columns are known here by hash alone. Without them the table still has its
    // rows, which lets a test tell a missing column from a missing table.
    if (withDefaultColumns)
    {
        table.columns.push_back({0xC9210008u, Kind::Int});
        table.columns.push_back({0x39950924u, Kind::Float});
    }
    // These eight columns take the framing array in order. Cells are matched to columns by
    // position, so the order here and in the row lambda must change together.
    for (uint32_t hash : {0x5B84AEC7u, 0x97A92B07u, 0xEFBEFD6Cu, 0xDB253899u, 0x3A4BFC34u, 0x8327EA19u, 0x1E280B6Fu,
                          0x62492EB4u})
        table.columns.push_back({hash, Kind::Float});
    // Builds the cells in the order the columns were pushed. It captures the same flag, so the two
    // optional cells drop out together with their columns; otherwise the framing values would
    // slide into the wrong columns.
    const auto row = [withDefaultColumns](int32_t id, const char16_t* tag, int32_t appearance, const char16_t* image,
                                          int32_t tint, float pose, std::array<float, 8> framing) {
        std::vector<Cell> cells = {I(id), S(tag), I(appearance), S(image)};
        if (withDefaultColumns)
        {
            cells.push_back(I(tint));
            cells.push_back(F(pose));
        }
        for (float value : framing)
            cells.push_back(F(value));
        return cells;
    };
    // Every row has a different tint, so a wrong lookup can be recognised from its result: 99
    // would mean row 0 was used, 3 the fallback, 7 the "Guard" row.
    table.rows = {row(0, u"", -1, u"", 99, 9.0f, {}),
                  row(1, u"", -1, u"", 3, 0.05f, {5.0f, 10.0f, 0.6f, 0.01f, 0.02f, 1.0f, 2.0f, 3.0f}),
                  row(2, u"Guard", -1, u"", 7, 0.1f, {}),
                  row(3, u"", kOgreType, u"portrait_fixed_ogre", 4, 0.0f, {})};
    return table;
}

// A model that has loaded: what the renderer waits for.
struct BuiltModel final : IAnimatedModel
{
    Math::Quaternion GetOrientation() const override { return {}; }
    uint32_t GetBaseAnimation() const override { return 0; }
    void SetBaseAnimation(uint32_t) override {}
    void StartAnimation(uint32_t, float, float, float, const YDString&, const YDString&, bool) override {}
    // Any non-null pointer will do as the render object here; the model itself is the handiest
    // one.
    void* GetRenderObject() override { return this; }
    uint32_t GetModelValue() const override { return 0; }
    void SetHidden(bool) override {}
    int32_t GetStateIndex() const override { return 0; }
    bool IsLoaded() const override { return built; }
    // Open to the tests, which clear it to play a model that is still loading.
    bool built = true;
};

// The rules with the portrait table (or none) for the test's length.
struct PortraitRules
{
    QmTest::ScriptFolder folder;
    CRules rules;
    CRules* previous = nullptr;

    explicit PortraitRules(std::optional<Table> portraits)
    {
        // Has to be in place before LoadTables below, the step that reads the tables.
        C2DAManager::SetSleepFunction(&NoPause);
        // With no table given, neither the master table nor the worksheet is written, so the rules
        // load without any portrait table.
        if (portraits)
        {
            Table master;
            master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
            // The master row leads from the table's id to a worksheet name, and that name must
            // equal the stem of the file added below, qm_portraits, or the table isn't found.
            master.rows = {{I(PortraitRenderer::kPortraitTable), S(u"qm_portraits")}};
            folder.Add("m2da_base.gda", AsString(Write(master)));
            folder.Add("qm_portraits.gda", AsString(Write(*portraits)));
        }
        rules.LoadTables();
        // The earlier instance is kept for the destructor, so that the objects nest: the last one
        // made must be the first destroyed.
        previous = CRules::GetInstance();
        CRules::SetInstance(&rules);
    }
    ~PortraitRules()
    {
        // The instance is switched back in the destructor's body, before the member rules is
        // destroyed, so the global never points at a dead object.
        CRules::SetInstance(previous);
        C2DAManager::SetSleepFunction(nullptr);
    }
};

// Makes a creature ready for a portrait: a tag, one number used as both appearance and base type,
// and a loaded model. With model false it has no animated model at all, which is a different state
// from a model still loading.
std::unique_ptr<CCCreature> MakeOwner(const char16_t* tag, int32_t appearanceType = 5, bool model = true)
{
    auto owner = std::make_unique<CCCreature>(InvalidObjectId);
    // Only a creature of CharType 1 may carry the player's tag.
    owner->SetCharType(1);
    owner->SetTag(YDString(tag));
    owner->GetAppearance()->SetAppearanceType(appearanceType);
    owner->GetAppearance()->SetBaseType(appearanceType);
    if (model)
        owner->CreateAnimatedModel(std::make_unique<BuiltModel>());
    return owner;
}

// --- an independent framing: rotations as unit quaternions in double precision ---

struct Q
{
    double x, y, z, w;
};
// The Hamilton product. Used as a rotation, Mul(a, b) applies b first and then a, so the order of
// the arguments matters in the framing below.
Q Mul(const Q& a, const Q& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
Q About(double ax, double ay, double az, double degrees)
{
    // A quaternion holds half the angle, hence 360 and not 180: 90 degrees gives pi / 4. The axis
    // passed in must have length one.
    const double half = degrees * M_PI / 360.0;
    return {ax * std::sin(half), ay * std::sin(half), az * std::sin(half), std::cos(half)};
}
std::array<double, 3> Turn(const Q& q, std::array<double, 3> v)
{
    // Computes q * v * q^-1. The conjugate serves as the inverse only because the quaternions here
    // have unit length.
    const Q p = Mul(Mul(q, Q{v[0], v[1], v[2], 0.0}), Q{-q.x, -q.y, -q.z, q.w});
    return {p.x, p.y, p.z};
}

struct Expected
{
    std::array<double, 3> position;
    Q orientation;
};

// The camera circles the head on a radius of 3 x a2 tilted by a0, looks back at it, and is pushed
// sideways by a4 and upwards by a3 in its own frame.
Expected IndependentFraming(double a0, double a2, double a3, double a4, std::array<double, 3> standing)
{
    // With a0 = 10 and a2 = 0.6 the radius is 1.8, and the point (0, 1.8, 0) tilts to about (0,
    // 1.773, 0.313).
    const std::array<double, 3> p = Turn(About(1, 0, 0, a0), {0.0, a2 * 3.0, 0.0});
    // The turn about z that points the view from p back to the centre. For a p with x = 0 and
    // positive y it is 180 degrees, so the view's first axis then points along -x.
    const double heading = std::atan2(p[0], -p[1]) * 180.0 / M_PI;
    // The tilt is applied first, then the heading. The view's +y axis ends up as -p / |p|: for a0
    // = 10 that is about (0, -0.985, -0.174), straight at the head.
    const Q view = Mul(About(0, 0, 1, heading), About(1, 0, 0, -a0));
    const std::array<double, 3> side = Turn(view, {1, 0, 0});
    const std::array<double, 3> up = Turn(view, {0, 0, 1});
    Expected expected;
    for (int i = 0; i < 3; ++i)
        expected.position[static_cast<size_t>(i)] = p[static_cast<size_t>(i)] + a4 * side[static_cast<size_t>(i)] +
                                                    a3 * up[static_cast<size_t>(i)] + standing[static_cast<size_t>(i)];
    // The quarter turn about x passes from the view's axes to the camera's: the camera's -z falls
    // on the view's +y, the direction of sight, and its +y on the view's +z, which is up.
    const Q camera = Mul(view, About(1, 0, 0, 90));
    // The conjugate is the inverse rotation, since the pose under test stores its orientation that
    // way round.
    expected.orientation = {-camera.x, -camera.y, -camera.z, camera.w};
    return expected;
}

// Compares a pose in floats with one computed in doubles, hence the tolerance. The four
// orientation parts are compared only after the signs have been brought into line.
void ExpectPose(const Math::Vector3f& position, const Math::Quaternion& orientation, const Expected& expected)
{
    EXPECT_NEAR(position.x, expected.position[0], 1e-4);
    EXPECT_NEAR(position.y, expected.position[1], 1e-4);
    EXPECT_NEAR(position.z, expected.position[2], 1e-4);
    // q and -q are one rotation.
    const double sign = orientation.w * expected.orientation.w + orientation.x * expected.orientation.x +
                                    orientation.y * expected.orientation.y + orientation.z * expected.orientation.z <
                                0.0
                            ? -1.0
                            : 1.0;
    EXPECT_NEAR(orientation.x, sign * expected.orientation.x, 1e-4);
    EXPECT_NEAR(orientation.y, sign * expected.orientation.y, 1e-4);
    EXPECT_NEAR(orientation.z, sign * expected.orientation.z, 1e-4);
    EXPECT_NEAR(orientation.w, sign * expected.orientation.w, 1e-4);
}
}

// --- without a device ---

struct PortraitDefaults : testing::Test
{
    ObjectFakes::World world;
};

TEST_F(PortraitDefaults, TheTagsRowGivesTintAndPoseAndWithoutATableTheyAreOneAndZero)
{
    struct Case
    {
        const char16_t* tag;
        bool table;
        bool defaultColumns;
        int32_t row;
        float tint;
        float pose;
    };
    // The row number and the defaults are checked apart. The player's portrait reports row 1 yet
    // gets tint 1 and pose 0, not that row's 3 and 0.05; a table without the two columns still
    // finds row 2 but has no defaults to give.
    const Case cases[] = {
        {u"GUARD", true, true, 2, 7.0f, 0.1f},   // the tag's row, compared in lower case
        {u"nobody", true, true, 1, 3.0f, 0.05f}, // no tag row: row 1
        {u"player", true, true, 1, 1.0f, 0.0f},  // the player's portrait takes no row's defaults
        {u"guard", false, true, 1, 1.0f, 0.0f},  // no table
        {u"guard", true, false, 2, 1.0f, 0.0f},  // a row without the two columns
    };
    for (const Case& c : cases)
    {
        // Made anew for each case and declared before the owner and the renderer, so both are gone
        // before the rules they were built under are taken away.
        PortraitRules rules(c.table ? std::optional<Table>(PortraitTable(c.defaultColumns)) : std::nullopt);
        const std::unique_ptr<CCCreature> owner = MakeOwner(c.tag);
        // A value that no row holds. Reading 1 afterwards shows that the default was really
        // written and wasn't just there from the start.
        owner->GetPortraitProperties()->SetTint(55.0f);
        // Constructing the renderer is what looks up the row and writes tint and pose to the
        // owner; nothing else is called before the checks.
        const PortraitRenderer renderer(*owner);
        SCOPED_TRACE(std::string(c.tag, c.tag + std::char_traits<char16_t>::length(c.tag)));
        EXPECT_EQ(renderer.GetPortraitRow(), c.row);
        EXPECT_FLOAT_EQ(owner->GetPortraitProperties()->GetTint(), c.tint);
        EXPECT_FLOAT_EQ(owner->GetPortraitProperties()->GetPoseValue(), c.pose);
    }
}

TEST_F(PortraitDefaults, AnOverrideRowShowsItsImageAndNothingIsSetUp)
{
    PortraitRules rules(PortraitTable());
    const std::unique_ptr<CCCreature> ogre = MakeOwner(u"ogre", kOgreType);
    PortraitRenderer renderer(*ogre);
    // True means the portrait is settled: the row's image went to the owner, and no scene or
    // texture was needed.
    EXPECT_TRUE(renderer.Update(true, true, true));
    EXPECT_EQ(ogre->GetPortraitImage(), YDString(u"portrait_fixed_ogre"));
    EXPECT_FALSE(renderer.IsSetUp());
    EXPECT_TRUE(renderer.GetTextureName().IsEmpty());

    // Not ready: no model, or one still loading.
    const std::unique_ptr<CCCreature> bare = MakeOwner(u"bare", 5, false);
    EXPECT_FALSE(PortraitRenderer(*bare).Update(true, true, true));
    const std::unique_ptr<CCCreature> loading = MakeOwner(u"loading");
    // The cast holds because MakeOwner gives each owner with a model a BuiltModel.
    static_cast<BuiltModel*>(loading->GetAnimatedModel())->built = false;
    EXPECT_FALSE(PortraitRenderer(*loading).Update(true, true, true));
    EXPECT_TRUE(loading->GetPortraitImage().IsEmpty());
}

TEST(PortraitFraming, TheCameraCirclesTheHeadAsAnIndependentRotationSays)
{
    struct Case
    {
        float a0, a1, a2, a3, a4;
    };
    // The tilts cover zero, both signs and different radii, and no two cases share an a0, so the
    // trace below names the failing one.
    const Case cases[] = {{0, 0, 0.6f, 0, 0}, {12, -20, 0.6f, 0.01f, -0.02f}, {-30, 45, 0.72f, -0.02f, 0.036f},
                          {30, 0, 0.5f, 0.1f, 0}};
    const Math::Vector3f standing{1.0f, 2.0f, 3.0f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.a0);
        const PortraitCameraPose pose = ComputePortraitCameraPose(c.a0, c.a1, c.a2, c.a3, c.a4, standing);
        // a1 is left out of the expected pose on purpose: it turns the creature and must not move
        // the camera.
        ExpectPose(pose.position, pose.orientation, IndependentFraming(c.a0, c.a2, c.a3, c.a4, {1, 2, 3}));
        // The facing turns against a1: with a1 = -20 the angle is +20 degrees and the facing about
        // (0.342, 0.940); with a1 = 0 it is (0, 1).
        const double turn = -c.a1 * M_PI / 180.0;
        EXPECT_NEAR(pose.facing.x, std::sin(turn), 1e-5);
        EXPECT_NEAR(pose.facing.y, std::cos(turn), 1e-5);
    }
}

// --- over the headless device ---

class PortraitStage : public DriverTest::ManagerFixture
{
protected:
    void SetUp() override
    {
        ManagerFixture::SetUp();
        saved = Ydrin::GetAppServices();
        Ydrin::AppServices services = saved;
        services.graphics = &frontEnd;
        Ydrin::RegisterAppServices(services);
        ASSERT_TRUE(frontEnd.OpenDevice(window, 1024, 768, false, true));
    }

    void TearDown() override
    {
        // The renderers leave the front end's scenes while it still stands.
        owners.clear();
        // Comes after the owners are gone and before the services are restored, so whatever shuts
        // down still finds this front end registered.
        frontEnd.Shutdown();
        Ydrin::RegisterAppServices(saved);
        manager = D3DDriver::D3DGraphicsDriverManager::GetInstance();
        ManagerFixture::TearDown();
    }

    // The reference stays good while more owners are added: the vector may move its unique_ptrs,
    // but not the creatures they point to. It ends with the owner, or when the owner releases its
    // renderer.
    PortraitRenderer& Give(const char16_t* tag, int32_t appearanceType = 5)
    {
        owners.push_back(MakeOwner(tag, appearanceType));
        CCCreature& owner = *owners.back();
        // Called for its effect, which is to have the renderer made through the installed factory;
        // the object itself is fetched on the next line.
        owner.GetPortraitRenderer();
        // The cast relies on PortraitRenderer::Create being the installed factory.
        return *static_cast<PortraitRenderer*>(owner.GetPortraitRendererObject());
    }

    ObjectFakes::World world;
    // Declared before owners, so even if TearDown is not reached the creatures are destroyed
    // before the rules.
    PortraitRules rules{PortraitTable()};
    GraphicsStructures::SceneSetup scenes;
    // Takes the address of scenes, which therefore has to be declared first.
    Ydrin::GraphicsInternal frontEnd{&scenes};
    Ydrin::AppServices saved;
    std::vector<std::unique_ptr<CCCreature>> owners;
    // Installing returns the factory that was there before, and the destructor puts that one back.
    PortraitRendererFactory previousFactory = InstallPortraitRendererFactory(&PortraitRenderer::Create);
    ~PortraitStage() override { InstallPortraitRendererFactory(previousFactory); }
};

TEST_F(PortraitStage, SuccessiveRenderersDrawInto146SquareTexturesNumberedInTurn)
{
    PortraitRenderer& hero = Give(u"hero");
    PortraitRenderer& ally = Give(u"ally");
    ASSERT_TRUE(hero.IsSetUp());
    const std::u16string first(hero.GetTextureName().c_str());
    ASSERT_EQ(first.rfind(u"portrait_hero", 0), 0u);
    // 13 is the length of "portrait_hero"; what follows is the number. The ASSERT above makes sure
    // the prefix is there to be skipped.
    const std::string digits(first.begin() + 13, first.end());
    // The numbering isn't assumed to start anywhere, since other renderers may have been made
    // before: portrait_hero4 must simply be followed by portrait_ally5.
    const std::string next = std::to_string(std::stoi(digits) + 1);
    EXPECT_EQ(ally.GetTextureName(), YDString((u"portrait_ally" + std::u16string(next.begin(), next.end())).c_str()));
    for (PortraitRenderer* renderer : {&hero, &ally})
    {
        ASSERT_NE(renderer->GetTexture().Get(), nullptr);
        ASSERT_NE(renderer->GetTexture()->GetDeviceTexture(), nullptr);
        EXPECT_EQ(renderer->GetTexture()->GetDeviceTexture()->GetWidth(), PortraitRenderer::kTextureSize);
        EXPECT_EQ(renderer->GetTexture()->GetDeviceTexture()->GetHeight(), PortraitRenderer::kTextureSize);
        ASSERT_NE(renderer->GetTextureRenderer(), nullptr);
        // Drawn off screen when marked: one of the front end's extra scenes, marked by the update.
        const std::vector<Graphics::ISceneInstance*>& extra = frontEnd.GetExtraScenes();
        EXPECT_NE(std::find(extra.begin(), extra.end(), renderer->GetScene()), extra.end());
        EXPECT_TRUE(renderer->GetScene()->IsDrawPending());
        // The camera's aspect follows the square texture.
        EXPECT_FLOAT_EQ(renderer->GetCamera()->GetAspect(), 1.0f);
        // The private creature is a picture: no physics for it.
        EXPECT_EQ(renderer->GetPortraitCreature()->GetVariables().GetInt(
                      ScriptVarTable::Name(YDBase::YDString(u"PHYSICS_DISABLED"))),
                  1);
    }
    // The owner refers to its portrait by the texture's name, the same field that holds a fixed
    // image for an "override" row.
    EXPECT_EQ(owners[0]->GetPortraitImage(), hero.GetTextureName());

    // Releasing the renderer takes its image back.
    owners[0]->ReleasePortraitRenderer();
    // The reference hero must not be used after the release above.
    EXPECT_TRUE(owners[0]->GetPortraitImage().IsEmpty());
}

TEST_F(PortraitStage, TheHerosFramingValuesPlaceTheCameraAndTheTableFillsTheRest)
{
    PortraitRenderer& hero = Give(u"paperdoll");
    PortraitProperties& framing = *owners[0]->GetPortraitProperties();
    // Gives a0 = 10, a1 = 5 and a2 = 0.6. The last two are in the other order than in the table:
    // index 3 is the sideways push, index 4 the upward one.
    for (int32_t i = 0; i < PortraitProperties::FramingValueCount; ++i)
        framing.SetFramingValue(i, std::array<float, 5>{10.0f, 5.0f, 0.6f, 0.0f, 0.03f}[static_cast<size_t>(i)]);
    ASSERT_TRUE(owners[0]->RenderPortrait());
    // A copy, because the next render moves the camera and the old position is still needed for
    // the comparison.
    const Math::Vector3f plain = hero.GetCamera()->GetPosition();
    // Index 4, 0.03, goes in as the upward push; index 3 goes in with its sign reversed, which for
    // zero changes nothing.
    ExpectPose(plain, hero.GetCamera()->GetOrientation(), IndependentFraming(10.0, 0.6, 0.03, -0.0, {0, 0, 0}));

    // Framing value 4 moves the camera against the first axis of its view.
    framing.SetFramingValue(3, 0.02f);
    ASSERT_TRUE(owners[0]->RenderPortrait());
    const Expected moved = IndependentFraming(10.0, 0.6, 0.03, -0.02, {0, 0, 0});
    ExpectPose(hero.GetCamera()->GetPosition(), hero.GetCamera()->GetOrientation(), moved);
    // The view's first axis points along -x here, so a push of -0.02 along it moves the camera by
    // +0.02 in x.
    EXPECT_NEAR(hero.GetCamera()->GetPosition().x - plain.x, moved.position[0] - plain.x, 1e-5);

    // Another tag's creature is framed from its row; row 1 gives a0 to a4 here.
    PortraitRenderer& guest = Give(u"nobody");
    // No render is asked for: the guest is already framed when Give returns. Row 1's 0.02 counts
    // with its own sign, unlike the hero's value at index 3, and its second value, 10, plays no
    // part in the camera's pose.
    ExpectPose(guest.GetCamera()->GetPosition(), guest.GetCamera()->GetOrientation(),
               IndependentFraming(5.0, 0.6, 0.01, 0.02, {0, 0, 0}));
}

TEST_F(PortraitStage, ASavedPortraitIsAPngInTheHerosFolder)
{
    QmTest::ScratchFolder scratch;
    const std::filesystem::path root(scratch.Path());
    const std::filesystem::path players = root / "Characters";
    std::filesystem::create_directories(players / "Alda");
    PathCategories* categories = YDBase::GetPathCategories();
    // The category is removed first so that the scratch folder takes the place of any PLAYERS
    // entry already there.
    categories->Remove(YDString(u"PLAYERS"));
    categories->Add(YDString(u"PLAYERS"), QmTest::ScriptFolder::Wide((players.string() + "/")));

    PortraitRenderer& hero = Give(u"paperdoll");
    // With an empty file name the name is made from the hero's: Alda gives Alda/Alda_portrait.png.
    hero.QueuePortraitSave(YDString(u"Alda"), YDString());
    // Queueing only registers a capture with the texture's renderer; FlushRequests is what carries
    // it out.
    EXPECT_EQ(hero.GetTextureRenderer()->GetCaptureCount(), 1u);
    hero.FlushRequests();
    // A given name that tries to leave the folder stays in it.
    hero.QueuePortraitSave(YDString(u"Alda"), YDString(u"../../escaped.png"));
    hero.FlushRequests();
    // Done before the ASSERT below, which would leave the test early and keep PLAYERS pointing at
    // a folder about to vanish.
    categories->Remove(YDString(u"PLAYERS"));

    std::ifstream png(players / "Alda" / "Alda_portrait.png", std::ios::binary);
    ASSERT_TRUE(png.good()) << "no portrait written";
    char signature[8] = {};
    png.read(signature, 8);
    // The length is given for both strings, so all eight bytes are compared.
    EXPECT_EQ(std::string(signature, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // Two levels up from Characters/Alda is the root, where the given name would lead if it were
    // followed as written; the next check covers the folder one level up.
    EXPECT_FALSE(std::filesystem::exists(root / "escaped.png"));
    EXPECT_FALSE(std::filesystem::exists(players / "escaped.png"));
}
}
