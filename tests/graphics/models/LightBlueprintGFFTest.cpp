// Lights read from model files: the point light's defaults and the values handed to its node, the
// flicker made through the installed factory, ambient lights and probes with their irradiance.

#include "graphics/models/ModelHierarchyBuilderGFF.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNodeLight.h"
#include "graphics/scene/ObjectServices.h"
#include "tools/fixtures/ModelFixtureSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace GraphicsStructures;
using Fixtures::ModelFile;
using Fixtures::ModelFileNode;

namespace
{
// One entry per call of the recording factory. The two pointer arguments of the call are dropped,
// so the tests can compare the three numbers but not which light value a flicker drives.
struct FlickerRecord
{
    float amplitude;
    float period;
    float spread;
};
// Shared between the free factory function and the tests. The records outlast the scope that made
// them: LightFlickerRecording empties the list when it starts, not when it ends.
std::vector<FlickerRecord> g_lightFlickers;

// Stands in for a real flicker. Its Update does nothing, so a light holding it keeps its value.
class LightTestController final : public ObjectController
{
public:
    void Update(double) override {}
};

// Notes the request and still returns a real controller, so the light is built as it would be with
// a working factory. The braces fill FlickerRecord by position, so the argument order and the
// field order have to stay in step.
std::unique_ptr<ObjectController> RecordLightFlicker(float*, const float*, float amplitude, float period, float spread)
{
    g_lightFlickers.push_back({amplitude, period, spread});
    return std::make_unique<LightTestController>();
}

// Installs the recording factory for one test and takes it away again.
struct LightFlickerRecording
{
    // Clearing comes with installing, so records left by an earlier test cannot count in this one.
    LightFlickerRecording()
    {
        g_lightFlickers.clear();
        SetWaveControllerFactory(&RecordLightFlicker);
    }
    // The installed factory is global state. Without this reset it would stay in place for
    // whatever is built after the scope ends.
    ~LightFlickerRecording() { SetWaveControllerFactory(nullptr); }
};

// Puts the given lights directly below a single root, writes the model to bytes and reads it back,
// so the values pass through the file format. EXPECT is used because googletest's ASSERT macros
// need a function returning void; after a failed read the function still returns, and the callers
// test the pointer.
std::shared_ptr<ObjectBlueprint> ReadLightModel(const std::vector<ModelFileNode>& lights)
{
    ModelFile file;
    file.name = "lamp";
    ModelFileNode root;
    root.name = "root";
    root.children = lights;
    file.nodes.push_back(root);
    const std::vector<uint8_t> bytes = Fixtures::WriteModelFile(file);
    ModelHierarchyBuilderGFF builder(nullptr);
    EXPECT_TRUE(builder.ReadFromMemory(bytes.data(), bytes.size()));
    return builder.GetBlueprint();
}

// The type defaults to the point light; the tests pass "nalt" for an ambient light and "nlpr" for
// a probe. Fields not set afterwards keep the fixture's defaults.
ModelFileNode LightNode(const std::string& name, const std::string& type = "nplt")
{
    ModelFileNode node;
    node.type = type;
    node.name = name;
    return node;
}

// The caller owns the returned tree, while the object is handed over as a plain pointer. The tests
// declare the object before the tree, so the tree is destroyed first.
std::unique_ptr<ObjectNode> BuildTree(const ObjectBlueprint& blueprint, Object& object)
{
    int32_t counter = 0;
    return blueprint.rootNode->CreateNode(counter, &object, nullptr, &blueprint, nullptr);
}

// Looks at direct children and no deeper, which is enough because ReadLightModel hangs the lights
// right under the root. Null means either that no child has the name or that the named child is
// not a light.
ObjectNodeLight* FindLight(ObjectNode& root, const char16_t* name)
{
    for (ObjectNode* child : root.GetChildren())
        if (child->GetName() == YDBase::YDString(name))
            return dynamic_cast<ObjectNodeLight*>(child);
    return nullptr;
}
}

TEST(LightBlueprintGFF, PointLightsCarryTheirFileValuesAndDefaultsIntoTheirNodes)
{
    LightFlickerRecording recording;
    ModelFileNode bare = LightNode("bare");
    // Pairs with the next light: a domain of 2 comes through as 2, while 3 comes out as 0.
    bare.affectsDomain = 3;
    ModelFileNode full = LightNode("full");
    full.lightColor[0] = 0.5f;
    full.lightRadius = 4.0f;
    // The identifier and the domain get different numbers, 7 and 2, so a mix-up of the two fields
    // would show.
    full.lightId = 7;
    full.affectsDomain = 2;
    full.canBeOccluded = 1;
    full.lightVersion = 1;
    full.useVariationTint = 1;
    ModelFileNode negative = LightNode("negative");
    negative.lightRadius = -3.0f;
    ModelFileNode ambient = LightNode("ambient", "nalt");
    ambient.lightColor[1] = 0.25f;
    // Set in the file on purpose, so that the blueprint's refusal below comes from the kind of
    // light and not from a missing field.
    ambient.useVariationTint = 1;
    const std::shared_ptr<ObjectBlueprint> blueprint = ReadLightModel({bare, full, negative, ambient});
    ASSERT_NE(blueprint, nullptr);

    const ObjectNodeBlueprint* fullBlueprint = blueprint->FindNode(u"full");
    ASSERT_NE(fullBlueprint, nullptr);
    EXPECT_TRUE(fullBlueprint->IsPointLight());
    EXPECT_TRUE(fullBlueprint->UsesVariationTint());
    EXPECT_FALSE(blueprint->FindNode(u"ambient")->UsesVariationTint()) << "an ambient light never takes the tint";
    EXPECT_TRUE(blueprint->FindNode(u"ambient")->IsAmbientLight());

    Object object(u"Lamp", 0, 0, 0, true);
    std::unique_ptr<ObjectNode> root = BuildTree(*blueprint, object);
    // Three point lights and one ambient light: both kinds enter the object's light list while the
    // tree is built.
    EXPECT_EQ(object.GetLightNodes()->Size(), 4);

    auto* bareLight = dynamic_cast<ObjectNodePointLight*>(FindLight(*root, u"bare"));
    ASSERT_NE(bareLight, nullptr);
    EXPECT_EQ(bareLight->GetIdWord(), -2) << "a light with no identifier in its file";
    EXPECT_EQ(bareLight->GetLinkValue(), 0u) << "domain 3 is read as 0";
    EXPECT_FALSE(bareLight->CanBeOccluded());
    EXPECT_TRUE(bareLight->IsNotInRenderList());

    auto* fullLight = dynamic_cast<ObjectNodePointLight*>(FindLight(*root, u"full"));
    ASSERT_NE(fullLight, nullptr);
    EXPECT_EQ(fullLight->GetIdWord(), 7);
    EXPECT_EQ(fullLight->GetLinkValue(), 2u);
    EXPECT_EQ(fullLight->GetRadius(), 4.0f);
    EXPECT_EQ(fullLight->GetColour().x, 0.5f);
    EXPECT_EQ(fullLight->GetFalloffMode(), 1);
    EXPECT_EQ(fullLight->GetTintByOwner(), 1);
    EXPECT_TRUE(fullLight->CanBeOccluded());

    auto* negativeLight = dynamic_cast<ObjectNodePointLight*>(FindLight(*root, u"negative"));
    ASSERT_NE(negativeLight, nullptr);
    EXPECT_EQ(negativeLight->GetRadius(), 0.0f) << "a negative radius reaches nothing";

    auto* ambientLight = dynamic_cast<ObjectNodeAmbientLight*>(FindLight(*root, u"ambient"));
    ASSERT_NE(ambientLight, nullptr);
    EXPECT_EQ(ambientLight->GetColour().y, 0.25f);
    // The factory was installed during the build, so an empty list means it was not called, not
    // that it was absent.
    EXPECT_TRUE(g_lightFlickers.empty()) << "no variation, no flicker";
}

TEST(LightBlueprintGFF, FlickerIsMadeOnlyWithAVariationAPeriodAndAFactory)
{
    ModelFileNode flickering = LightNode("flickering");
    flickering.intensityVariation = 0.25f;
    flickering.intensityPeriod = 0.5f;
    flickering.intensityPeriodDelta = 0.1f;
    // Leaves the period at the fixture's default, while the next light stores an explicit 0. Both
    // have the variation, so the period alone decides.
    ModelFileNode noPeriod = LightNode("no_period");
    noPeriod.intensityVariation = 0.25f;
    ModelFileNode zeroPeriod = LightNode("zero_period");
    zeroPeriod.intensityVariation = 0.25f;
    zeroPeriod.intensityPeriod = 0.0f;
    const std::shared_ptr<ObjectBlueprint> blueprint = ReadLightModel({flickering, noPeriod, zeroPeriod});
    ASSERT_NE(blueprint, nullptr);
    {
        // Lives in an inner block so that its destructor removes the factory before the last build
        // of this test.
        LightFlickerRecording recording;
        Object object(u"Lamp", 0, 0, 0, true);
        std::unique_ptr<ObjectNode> root = BuildTree(*blueprint, object);
        // Has to stop the test on failure, since the lines below index the first record.
        ASSERT_EQ(g_lightFlickers.size(), 1u) << "a light without a period never flickers";
        EXPECT_EQ(g_lightFlickers[0].amplitude, 0.25f);
        EXPECT_EQ(g_lightFlickers[0].period, 0.5f);
        EXPECT_EQ(g_lightFlickers[0].spread, 0.1f);
        // Every object built from the model gets its own flicker.
        Object second(u"Lamp", 0, 0, 0, true);
        // The blueprint is reused but the factory runs again for the new tree, so the count goes
        // from 1 to 2.
        std::unique_ptr<ObjectNode> secondRoot = BuildTree(*blueprint, second);
        EXPECT_EQ(g_lightFlickers.size(), 2u);
    }
    // The two records from the block are still here; without this the emptiness check below would
    // fail.
    g_lightFlickers.clear();
    Object object(u"Lamp", 0, 0, 0, true);
    std::unique_ptr<ObjectNode> root = BuildTree(*blueprint, object);
    EXPECT_TRUE(g_lightFlickers.empty()) << "without a factory nothing flickers";
    // The node is still made without a flicker, and its second factor stays at the neutral 1.
    EXPECT_EQ(dynamic_cast<ObjectNodePointLight*>(FindLight(*root, u"flickering"))->GetSecondFactor(), 1.0f);
}

TEST(LightBlueprintGFF, ProbeMatricesComeFromTheFileOrAWholeText)
{
    // Three matrices of 16 floats. The values 0.5, 1.5 up to 47.5 are distinct and non-zero, so a
    // shifted or skipped element would show.
    std::vector<float> matrices(48);
    for (size_t i = 0; i < matrices.size(); ++i)
        matrices[i] = static_cast<float>(i) + 0.5f;
    ModelFileNode stored = LightNode("stored", "nlpr");
    stored.irradianceMatrices = matrices;
    ModelFileNode missing = LightNode("missing", "nlpr");
    // Names a text instead of storing matrices. The text cannot be found, yet the probe node must
    // still be made.
    missing.irradianceMap = "no_such_irradiance.txt";
    const std::shared_ptr<ObjectBlueprint> blueprint = ReadLightModel({stored, missing});
    ASSERT_NE(blueprint, nullptr);

    Object object(u"Probe", 0, 0, 0, true);
    std::unique_ptr<ObjectNode> root = BuildTree(*blueprint, object);
    auto* probe = dynamic_cast<ObjectNodeLightProbe*>(FindLight(*root, u"stored"));
    ASSERT_NE(probe, nullptr);
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(probe->GetProbeMatrices()[i], matrices[i]) << i;
    auto* unread = dynamic_cast<ObjectNodeLightProbe*>(FindLight(*root, u"missing"));
    ASSERT_NE(unread, nullptr);
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(unread->GetProbeMatrices()[i], 0.0f) << "a missing text leaves the matrices at 0";

    // A short text replaces every value: what it lacks becomes 0, never an older value.
    LightBlueprintValues values;
    values.kind = LightBlueprintValues::kProbe;
    for (float& value : values.probeMatrices[0])
        value = 9.0f;
    // Built directly from values, without a model file, so the text parsing is tested on its own.
    LightBlueprint text(u"text", values);
    // Writes 0 to 47 with a line break after 15, 31 and 47. Each number equals its flat index, so
    // matrix 2, element 15 must be 2 * 16 + 15 = 47, and matrix 1, element 0 must be 16.
    const std::string whole = [] {
        std::string numbers;
        for (int i = 0; i < 48; ++i)
            numbers += std::to_string(i) + (i % 16 == 15 ? "\n" : " ");
        return numbers;
    }();
    text.ParseIrradianceText(reinterpret_cast<const uint8_t*>(whole.data()), whole.size());
    EXPECT_EQ(text.GetValues().probeMatrices[2][15], 47.0f);
    EXPECT_EQ(text.GetValues().probeMatrices[1][0], 16.0f);
    // 1.5 and 2.5 are taken, "x" ends the reading and the 4 is not reached. Element 2 of the first
    // matrix therefore becomes 0, neither 4 nor the 2 left by the whole text, and the last element
    // falls from 47 to 0.
    const std::string shortText = "1.5 2.5 x 4";
    text.ParseIrradianceText(reinterpret_cast<const uint8_t*>(shortText.data()), shortText.size());
    EXPECT_EQ(text.GetValues().probeMatrices[0][0], 1.5f);
    EXPECT_EQ(text.GetValues().probeMatrices[0][1], 2.5f);
    EXPECT_EQ(text.GetValues().probeMatrices[0][2], 0.0f) << "reading stops at what is no number";
    EXPECT_EQ(text.GetValues().probeMatrices[2][15], 0.0f);
    EXPECT_FALSE(text.LoadIrradianceMatrices(u"no_such_irradiance.txt"));
}
