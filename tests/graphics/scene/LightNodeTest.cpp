// Light nodes: influence per kind and falloff mode, zone reach, the blueprint's values, the colour
// an animation drives, the tint of the owner and the property ids the lights answer.

#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNodeLight.h"
#include "graphics/scene/ObjectServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace GraphicsStructures;

namespace
{
// Setting the translation is followed by a world update, because influence is measured from where
// the light stands in the world. With identity matrices that is the given position.
void PlaceAt(ObjectNode& node, float x, float y, float z)
{
    node.SetTranslation(Math::Vector4f(x, y, z, 1.0f));
    node.UpdateWorldTransform(Math::Matrix4x4f::Identity(), Math::Matrix4x4f::Identity(), Math::Matrix4x4f::Identity());
}

// The light has no owner and no blueprint, so neither tint nor animation bindings affect it and
// the setters decide its values. It stands at the origin, which makes the distance to a queried
// point that point's length.
std::unique_ptr<ObjectNodePointLight> PointLight(float radius, float intensity, uint8_t mode, const Math::Vector4f& colour)
{
    auto light = std::make_unique<ObjectNodePointLight>(nullptr, nullptr);
    light->SetRadius(radius);
    light->SetIntensity(intensity);
    light->SetFalloffMode(mode);
    light->SetColour(colour);
    PlaceAt(*light, 0.0f, 0.0f, 0.0f);
    return light;
}

const Math::Vector4f kOrigin(0.0f, 0.0f, 0.0f, 1.0f);
}

TEST(LightNode, PointLightInfluenceTable)
{
    // The signed average would be 0 because the blue cancels the rest, so the mode 1 results show
    // that absolute values are used.
    const Math::Vector4f grey(0.3f, 0.6f, -0.9f, 1.0f); // average of absolutes 0.6
    struct Case
    {
        const char* what;
        float radius, intensity;
        uint8_t mode;
        float distance, extra, expected;
    };
    // The mode 0 values follow (radius + extra - distance) * |intensity|, without the colour: (2 +
    // 2 - 3) * 1 = 1 in the third case. Mode 1 scales by the share of the reach that is left and
    // by the average colour: 2 of 4 left gives 0.5 * 2 * 0.6 = 0.6.
    const Case cases[] = {
        {"at the point, mode 0", 5.0f, -2.0f, 0, 0.0f, 0.0f, 10.0f},
        {"halfway, mode 0", 4.0f, 1.0f, 0, 2.0f, 0.0f, 2.0f},
        {"extra widens the reach", 2.0f, 1.0f, 0, 3.0f, 2.0f, 1.0f},
        {"beyond reach, mode 0", 2.0f, 1.0f, 0, 2.5f, 0.0f, 0.0f},
        {"beyond reach, mode 1", 2.0f, 1.0f, 1, 2.5f, 0.0f, 0.0f},
        {"beyond reach, mode 7", 2.0f, 1.0f, 7, 2.5f, 0.0f, 0.0f},
        {"halfway, mode 1", 4.0f, -2.0f, 1, 2.0f, 0.0f, 0.5f * 2.0f * 0.6f},
        {"mode 1 with no reach", 0.0f, 1.0f, 1, 0.0f, 0.0f, 0.0f},
        {"mode 1 with a negative reach", -1.0f, 1.0f, 1, 0.0f, 0.0f, 0.0f},
        {"negative radius, mode 0", -1.0f, 1.0f, 0, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto light = PointLight(c.radius, c.intensity, c.mode, grey);
        const float got = light->ComputeInfluence(Math::Vector4f(c.distance, 0.0f, 0.0f, 1.0f), c.extra, -1, -1);
        // Mode 1 relates the distance to the reach, and a reach of 0 at distance 0 would be 0 / 0
        // without a guard.
        ASSERT_TRUE(std::isfinite(got));
        if (c.radius < 0.0f && c.mode == 0)
            EXPECT_LE(got, 0.0f); // the formula's own value; never NaN
        else
            EXPECT_NEAR(got, c.expected, 1e-3f);
        EXPECT_EQ(light->GetInfluence(), got);
    }
    // Other falloff modes leave the last influence as it was.
    auto light = PointLight(4.0f, 1.0f, 0, grey);
    // This stores 4, the full radius at the light's own position. At distance 1 mode 0 would give
    // 3, so the 4 returned below is the stored value. The mode 7 case in the table gives 0 because
    // the reach is tested before the mode.
    light->ComputeInfluence(kOrigin, 0.0f, -1, -1);
    light->SetFalloffMode(5);
    EXPECT_FLOAT_EQ(light->ComputeInfluence(Math::Vector4f(1.0f, 0.0f, 0.0f, 1.0f), 0.0f, -1, -1), 4.0f);
}

TEST(LightNode, ZonesDecideReach)
{
    // The lights keep a pointer to their record, so the records are declared before the light and
    // outlive it.
    LightZoneRecord record;
    record.id = 3;
    record.SetZones({9, 4, 7});
    // SetZones sorts the ids, whatever order they are given in.
    EXPECT_EQ(record.zones, (std::vector<int32_t>{4, 7, 9}));
    LightZoneRecord everywhere;
    everywhere.id = 3;
    // An entry of -1 stands for every zone, while a record without zones, as in nowhere, reaches
    // only its own id.
    everywhere.SetZones({-1});
    LightZoneRecord nowhere;
    nowhere.id = 3;

    auto light = PointLight(5.0f, 1.0f, 0, Math::Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    auto child = std::make_unique<ObjectNodeAmbientLight>(nullptr, nullptr);
    // AddChild takes over the unique_ptr, so this plain pointer is the way to reach the child
    // afterwards. It stays valid as long as the parent light owns the child.
    ObjectNodeAmbientLight* childLight = child.get();
    light->AddChild(std::move(child));
    EXPECT_TRUE(light->IsInZone(12)); // no record: every zone
    light->SetZone(&record);
    EXPECT_EQ(light->GetZoneId(), 3);
    // Setting the record on a light hands it down to the lights below it.
    EXPECT_EQ(childLight->GetZoneId(), 3);
    EXPECT_EQ(childLight->GetZoneRecordOfLight(), &record);

    struct Case
    {
        const LightZoneRecord* record;
        int32_t zone;
        bool in;
    };
    // Zone -1 counts as inside, and so does the record's own id 3 although it is not in the list.
    // A null record puts the light in every zone.
    const Case cases[] = {{&record, -1, true}, {&record, 3, true},    {&record, 7, true},
                          {&record, 5, false}, {&everywhere, 5, true}, {&nowhere, 5, false},
                          {&nowhere, 3, true}, {nullptr, 5, true}};
    for (const Case& c : cases)
    {
        light->SetZone(c.record);
        EXPECT_EQ(light->IsInZone(c.zone), c.in) << c.zone;
    }

    // Zone b of -1 is not tested, so a light that misses zone a reaches nothing.
    light->SetZone(&record);
    EXPECT_EQ(light->ComputeInfluence(kOrigin, 0.0f, 5, -1), 0.0f);
    // One matching zone is enough: 5 is not in the record but 7 is.
    EXPECT_GT(light->ComputeInfluence(kOrigin, 0.0f, 5, 7), 0.0f);
    light->SetZone(nullptr);
    EXPECT_EQ(light->GetZoneId(), -1);
}

TEST(LightNode, ProbeAndAmbientInfluence)
{
    ObjectNodeLightProbe probe(nullptr, nullptr);
    PlaceAt(probe, 0.0f, 0.0f, 0.0f);
    // The probe's influence is close to 1 / distance, so 4 units away gives 0.25. At distance 0 it
    // stays finite at about 100000, hence the wide tolerance.
    EXPECT_NEAR(probe.ComputeInfluence(kOrigin, 0.0f, -1, -1), 100000.0f, 100.0f);
    EXPECT_NEAR(probe.ComputeInfluence(Math::Vector4f(0.0f, 4.0f, 0.0f, 1.0f), 0.0f, -1, -1), 0.25f, 1e-4f);
    LightZoneRecord elsewhere;
    elsewhere.id = 2;
    elsewhere.SetZones({2});
    probe.SetZone(&elsewhere);
    EXPECT_EQ(probe.ComputeInfluence(kOrigin, 0.0f, 6, -1), 0.0f);

    ObjectNodeAmbientLight ambient(nullptr, nullptr);
    // (0.3 + 0.6 + 0.9) / 3 = 0.6: the sign of red is ignored and the alpha of 5 does not count.
    ambient.SetColour(Math::Vector4f(-0.3f, 0.6f, 0.9f, 5.0f));
    ambient.SetZone(&elsewhere); // ambient light ignores zones and position
    EXPECT_NEAR(ambient.ComputeInfluence(Math::Vector4f(100.0f, 0.0f, 0.0f, 1.0f), 0.0f, 6, -1), 0.6f, 1e-6f);
}

TEST(LightNode, BlueprintValuesOwnerTintAndAnimatedColour)
{
    Object object(u"Lamp", 0, 0, 0, true);
    object.SetTintColour(0.5f, 0.5f, 0.5f);
    object.SetTintAlpha(1.0f);

    LightBlueprintValues values;
    values.flags = 1;
    values.linkValue = 1;
    values.idWord = 42;
    values.restriction = 1;
    values.falloffMode = 1;
    values.colour = Math::Vector4f(1.0f, 0.5f, 0.0f, 1.0f);
    values.radius = 6.0f;
    LightBlueprint blueprint(u"lamp_light", values);
    ObjectNodePointLight light(&object, &blueprint);
    // The constructor only stores the blueprint. Until ApplyBlueprint runs the light has its
    // defaults, so the id word is -1 here and 42 afterwards.
    EXPECT_EQ(light.GetIntensity(), 1.0f);
    EXPECT_EQ(light.GetSecondFactor(), 1.0f);
    EXPECT_EQ(light.GetIdWord(), -1);
    light.ApplyBlueprint();
    EXPECT_EQ(light.GetLightKind(), ILight::kKindPoint);
    EXPECT_EQ(light.GetLinkValue(), 1u);
    EXPECT_EQ(light.GetIdWord(), 42);
    EXPECT_EQ(light.GetRestriction(), 1);
    EXPECT_EQ(light.GetFalloffMode(), 1);
    EXPECT_EQ(light.GetBlueprintFlag(), 1);
    EXPECT_EQ(light.GetRadius(), 6.0f);
    EXPECT_EQ(light.GetLightName(), YDBase::YDString(u"lamp_light"));
    Math::Vector4f effective;
    light.GetEffectiveColour(effective);
    // The owner's tint of 0.5 multiplies each channel: 1.0 becomes 0.5 and 0.5 becomes 0.25.
    EXPECT_FLOAT_EQ(effective.x, 0.5f);
    EXPECT_FLOAT_EQ(effective.y, 0.25f);
    // The average is taken after the tint: (0.5 + 0.25 + 0) / 3 = 0.25, where the blueprint's own
    // colour would give 0.5.
    EXPECT_FLOAT_EQ(light.GetAverageIntensity(), 0.25f);

    // Colour (24) and radius (25) are the point light's; the ambient light leaves 25 to the node.
    bool special = true;
    EXPECT_EQ(light.GetPropertyAddress(24, &special), static_cast<const void*>(&light.GetColour()));
    EXPECT_FALSE(special);
    // Set back to true before the call, so that the false checked afterwards must have been
    // written by it.
    special = true;
    EXPECT_NE(light.GetPropertyAddress(25, &special), nullptr);
    EXPECT_FALSE(special);
    ObjectNodeAmbientLight ambient(&object, nullptr);
    special = true;
    EXPECT_EQ(ambient.GetPropertyAddress(25, &special), nullptr);
    EXPECT_FALSE(special);
    EXPECT_EQ(ambient.GetPropertyAddress(1, &special), static_cast<const void*>(&ambient.GetTranslation()));

    // An animation binding on the colour keeps the animated value; on the radius it takes the value.
    ambient.SetColour(Math::Vector4f(0.2f, 0.2f, 0.2f, 1.0f));
    ParameterBinding colourBinding;
    // A binding is matched by the address of the value it drives, so the target must be the
    // pointer that GetPropertyAddress returns for this same light.
    colourBinding.target = ambient.GetPropertyAddress(24, &special);
    colourBinding.kind = 1;
    object.AddBinding(colourBinding);
    ParameterBinding radiusBinding;
    radiusBinding.target = light.GetPropertyAddress(25, &special);
    radiusBinding.kind = 1;
    object.AddBinding(radiusBinding);
    ambient.SetColour(Math::Vector4f(0.9f, 0.9f, 0.9f, 1.0f));
    EXPECT_FLOAT_EQ(ambient.GetColour().x, 0.2f);
    light.SetRadius(2.0f);
    // The radius itself stays at the blueprint's 6 while it is bound; the new 2 goes into the
    // first rest value of the binding, which is looked up by its target below.
    EXPECT_EQ(light.GetRadius(), 6.0f);
    ASSERT_NE(object.FindBindingByTarget(radiusBinding.target), nullptr);
    EXPECT_EQ(object.FindBindingByTarget(radiusBinding.target)->rest[0], 2.0f);

    uint32_t pointBytes = 0, ambientBytes = 0, second = 0;
    light.GetMemoryFootprint(pointBytes, second);
    ambient.GetMemoryFootprint(ambientBytes, second);
    // Only the difference is fixed, so the part both lights share may change size without failing
    // the test.
    EXPECT_EQ(pointBytes - ambientBytes, 16u);
}
