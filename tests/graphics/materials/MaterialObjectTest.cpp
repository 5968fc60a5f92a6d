// Material objects: the ".mao" reader in create and fill mode on documents that show each rule,
// light-map records, the values a pass's art parameters give an object when it validates, and
// binding an object's values.

#include "base/app/services/AppServices.h"
#include "graphics/materials/MaterialArtParameter.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialObject.h"
#include "graphics/materials/MaterialObjectBuilderXML2.h"
#include "graphics/materials/MaterialParameterNames.h"
#include "graphics/materials/MaterialPass.h"
#include "graphics/materials/MaterialTechnique.h"
#include "resources/xml/XMLParser.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tools/fixtures/MaterialFixtureSet.h"

namespace MaterialObjectTestLocal
{
using namespace MaterialTest;
using namespace Graphics;
using Fixtures::MaterialObjectFile;
using Fixtures::XmlElement;

// Fixture for the object tests. The base set-up runs first, then the files of set 0 are written,
// so a document can name Static.mat or Prop.mat and the material is found without the test writing
// it. The helpers turn missing things into values that a check can compare.
class MaterialObjects : public MaterialFixture
{
protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        for (const Fixtures::MaterialSetFile& file : Fixtures::MaterialSetFiles(0))
            WriteFile(file.name, file.bytes);
    }

    // The object a document builds through the parser in create mode, counted.
    MaterialObjectPointer Read(const std::string& xml)
    {
        XMLParser2::XMLParser* parser = XMLParser2::CreateParser(xml.data(), static_cast<uint32_t>(xml.size()));
        MaterialObjectPointer object;
        {
            // The builder was given the parser, so this inner scope ends the builder's life before
            // DestroyParser takes the parser away.
            MaterialObjectBuilderXML2 builder(parser, &driver);
            if (parser->Parse())
            {
                // After a whole document each start has met its end, so nothing may be left on the
                // builder's stack. A failed parse can stop in the middle, so depth and result are
                // asked for only on success; otherwise the caller gets an empty pointer.
                EXPECT_EQ(builder.GetStackDepth(), 0u);
                object.Assign(builder.GetResult());
            }
        }
        XMLParser2::DestroyParser(parser);
        return object;
    }

    // Returns -1 for a parameter the object does not have. That keeps "absent" apart from a stored
    // 0, and it means a test must not use -1 as a real value.
    static float FloatOf(const MaterialObject& object, const char16_t* name)
    {
        const float* value = object.GetFloatParameter(YDBase::YDString(name));
        return value ? *value : -1.0f;
    }
    // An object without a default semantic gives an empty string, so a comparison fails with a
    // readable message instead of following a null pointer.
    static std::string SemanticOf(const MaterialObject& object)
    {
        return object.GetDefaultSemantic() ? object.GetDefaultSemantic()->GetName().ToNarrow().c_str() : "";
    }
};

TEST_F(MaterialObjects, DocumentsGiveTheirValues)
{
    MaterialObjectFile file{"Rock", "Static.mat", {}};
    file.Value("Float", "Glow", "0.75")
        .Value("Vector4f", "Tint", "1 2 3")
        .Value("Vector4fArray", "Waves", " 1 2 3 4\n5 6 7 8 9 10 ")
        .Value("Matrix4x4f", "TexTransform", "1 0 0 5 0 1 0 6 0 0 1 7 0 0 0 1")
        .Value("SoundType", "Footstep", "0x12")
        .Value("Float", "Bad", "x1")
        .Named("Override", "RockOverride")
        .Texture("mml_tDiffuse", "rock.dds");
    MaterialObjectPointer object = Read(file.Xml());
    ASSERT_NE(object.Get(), nullptr);
    EXPECT_EQ(object->GetName(), u"Rock");
    ASSERT_NE(object->GetMaterial().Get(), nullptr);
    EXPECT_EQ(object->GetMaterial()->GetName(), u"Static.mat");
    EXPECT_EQ(SemanticOf(*object.Get()), "Default");
    EXPECT_TRUE(object->IsValid());
    EXPECT_EQ(FloatOf(*object.Get(), u"Glow"), 0.75f);
    // The text "x1" does not start with a number and is stored as 0. The parameter does exist: had
    // it been dropped, FloatOf would give -1.
    EXPECT_EQ(FloatOf(*object.Get(), u"Bad"), 0.0f);
    const Math::Vector4f* tint = object->GetVector4fParameter(YDBase::YDString(u"Tint"));
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->z, 3.0f);
    EXPECT_EQ(tint->w, 0.0f);
    // Two whole groups; the partial third is dropped.
    const auto* waves = object->GetVector4fArrayParameter(YDBase::YDString(u"Waves"));
    ASSERT_NE(waves, nullptr);
    ASSERT_EQ(waves->size(), 2u);
    // The text holds ten numbers: 1 to 4 fill the first vector, 5 to 8 the second, and 9 and 10
    // are left over. The leading space and the line break only separate numbers, so w of the
    // second vector is 8.
    EXPECT_EQ((*waves)[1].w, 8.0f);
    const Math::Matrix4x4f* matrix = object->GetMatrix4x4fParameter(YDBase::YDString(u"TexTransform"));
    ASSERT_NE(matrix, nullptr);
    // The sixteen numbers go into m in the order they are written: the fourth one, 5, lands at
    // index 3.
    EXPECT_EQ(matrix->m[3], 5.0f);
    // Base 10: "0x12" reads as 0.
    ASSERT_NE(object->GetSoundType(YDBase::YDString(u"Footstep")), nullptr);
    EXPECT_EQ(*object->GetSoundType(YDBase::YDString(u"Footstep")), 0);
    EXPECT_EQ(object->GetOverride(), u"RockOverride");
    EXPECT_TRUE(object->HasTextureParameter(YDBase::YDString(u"mml_tDiffuse")));
    EXPECT_FALSE(object->HasLightmaps());
}

TEST_F(MaterialObjects, ElementRules)
{
    struct Case
    {
        const char* what;
        std::string xml;
        std::function<void(const MaterialObject&)> check;
    };
    // Each document names Static.mat, so each object has a material and can take defaults from its
    // pass. Letter case does not matter in names: "shadow" finds the semantic Shadow, and FLOAT
    // with VALUE works like Float with Value. The attribute id can stand in for Name.
    const std::vector<Case> cases = {
        {"a default semantic before the material wins over the material's",
         R"(<MaterialObject Name="A"><DefaultSemantic Name="shadow"/><Material Name="Static.mat"/></MaterialObject>)",
         [](const MaterialObject& o) { EXPECT_EQ(SemanticOf(o), "Shadow"); }},
        {"an unknown default semantic leaves the material's",
         R"(<MaterialObject Name="A"><Material Name="Static.mat"/><DefaultSemantic Name="Glass"/></MaterialObject>)",
         [](const MaterialObject& o) { EXPECT_EQ(SemanticOf(o), "Default"); }},
        {"the value before the name",
         R"(<MaterialObject><Material Name="Static.mat"/><FLOAT VALUE="2.5" id="Glow"/></MaterialObject>)",
         [](const MaterialObject& o) { EXPECT_EQ(FloatOf(o, u"Glow"), 2.5f); }},
        {"a nested value: the inner counts, the outer changes nothing",
         R"(<MaterialObject><Material Name="Static.mat"/><Float Name="Outer" Value="1"><Float Name="Inner" Value="2"/></Float></MaterialObject>)",
         [](const MaterialObject& o)
         {
             EXPECT_EQ(FloatOf(o, u"Inner"), 2.0f);
             // -1 means Outer was not stored at all, neither with its own 1 nor with the inner 2.
             EXPECT_EQ(FloatOf(o, u"Outer"), -1.0f);
         }},
        {"a second object element is ignored with its attributes; its content fills the first",
         R"(<MaterialObject Name="First"><MaterialObject Name="Second"><Material Name="Static.mat"/><Float Name="Glow" Value="3"/></MaterialObject></MaterialObject>)",
         [](const MaterialObject& o)
         {
             EXPECT_EQ(o.GetName(), u"First");
             EXPECT_EQ(FloatOf(o, u"Glow"), 3.0f);
         }},
        {"values without a name or a value, and textures without a resource, change nothing",
         R"(<MaterialObject><Material Name="Static.mat"/><Float Value="1"/><Float Name="NoValue"/><Texture Name="T"/><Vector4f Name="V"/><Unknown Name="Glow" Value="9"/></MaterialObject>)",
         [](const MaterialObject& o)
         {
             // Absent rather than 0: a value that cannot be read is stored as 0, but an element
             // with no value at all stores nothing.
             EXPECT_EQ(FloatOf(o, u"NoValue"), -1.0f);
             EXPECT_FALSE(o.HasTextureParameter(YDBase::YDString(u"T")));
             EXPECT_EQ(o.GetVector4fParameter(YDBase::YDString(u"V")), nullptr);
             // The pass's own default, given by validation.
             EXPECT_EQ(FloatOf(o, u"Glow"), 0.5f);
         }},
        {"RequiresID: TRUE is a light map, yes is a texture",
         R"(<MaterialObject><Material Name="Static.mat"/><Texture Name="mml_tLightmap" ResName="Area01_lm.dds" RequiresID="TRUE"/><Texture Name="Plain" ResName="a.dds" RequiresID="yes"/></MaterialObject>)",
         [](const MaterialObject& o)
         {
             // Exactly one record, so "TRUE" in capitals counts as true and "yes" does not. The
             // size is asserted because the next line indexes the vector.
             ASSERT_EQ(o.GetLightmapRecords().size(), 1u);
             EXPECT_EQ(o.GetLightmapRecords()[0].prefix, u"Area01_lm");
             // A light map goes to the records instead of the texture parameters, not to both.
             EXPECT_FALSE(o.HasTextureParameter(YDBase::YDString(u"mml_tLightmap")));
             EXPECT_TRUE(o.HasTextureParameter(YDBase::YDString(u"Plain")));
         }},
        {"Meta is not part of the nesting",
         R"(<MaterialObject><Meta><Material Name="Static.mat"/></Meta><Meta/><Float Name="Glow" Value="4"/></MaterialObject>)",
         [](const MaterialObject& o)
         {
             // The material inside Meta is still read, and the empty Meta after it does not upset
             // the stack depth that Read checks.
             EXPECT_NE(o.GetMaterial().Get(), nullptr);
             EXPECT_EQ(FloatOf(o, u"Glow"), 4.0f);
         }},
        {"elements before the object element have no effect",
         R"(<Root><Float Name="Early" Value="1"/><MaterialObject><Material Name="Static.mat"/></MaterialObject></Root>)",
         [](const MaterialObject& o) { EXPECT_EQ(FloatOf(o, u"Early"), -1.0f); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MaterialObjectPointer object = Read(c.xml);
        ASSERT_NE(object.Get(), nullptr);
        c.check(*object.Get());
    }

    // Without a library the object is read but not valid; without an object element nothing.
    MaterialObjectPointer bare = Read(R"(<MaterialObject Name="Bare"><Float Name="Glow" Value="1"/></MaterialObject>)");
    ASSERT_NE(bare.Get(), nullptr);
    EXPECT_FALSE(bare->IsValid());
    EXPECT_EQ(Read("<Root><Float Name=\"x\" Value=\"1\"/></Root>").Get(), nullptr);
    // The text ends inside a tag, so it is not well formed. Read takes a result only after a
    // successful parse and here returns its empty pointer.
    EXPECT_EQ(Read("<MaterialObject><Float Name=\"x\"").Get(), nullptr);
}

TEST_F(MaterialObjects, FillModeWithoutAParser)
{
    // The pointer owns the object and is declared before the builder, so the object outlives the
    // builder that fills it through a raw pointer.
    MaterialObjectPointer object(new MaterialObject(&driver));
    object->SetName(YDBase::YDString(u"FromModel"));
    MaterialObjectBuilderXML2 builder(nullptr, object.Get());
    // Plays the parser's part. Attributes are name and value in turn, closed by a null pair, so a
    // reader stepping by two meets a null name as well as a null value. The list is a copy that
    // ends with the call, so its array is valid only during StartElement.
    auto start = [&](const char16_t* name, std::vector<const char16_t*> attributes)
    {
        attributes.push_back(nullptr);
        attributes.push_back(nullptr);
        builder.StartElement(name, attributes.data());
    };
    // Having an object to fill is not enough: there is no result before its element has been read.
    EXPECT_EQ(builder.GetResult(), nullptr);
    start(u"MaterialObject", {u"Name", u"Renamed"});
    start(u"Material", {u"Name", u"Prop.mat"});
    builder.EndElement(u"Material");
    start(u"Vector4fArray", {u"Name", u"Waves", u"Value", u"1 2 3 4 5"});
    builder.EndElement(u"Vector4fArray");
    builder.EndElement(u"MaterialObject");
    EXPECT_EQ(builder.GetStackDepth(), 0u);
    // The result is handed out once. The second call gives null, while the local pointer still
    // holds the filled object for the checks below.
    EXPECT_EQ(builder.GetResult(), object.Get());
    EXPECT_EQ(builder.GetResult(), nullptr);
    EXPECT_EQ(object->GetName(), u"Renamed");
    EXPECT_EQ(object->GetMaterial()->GetName(), u"Prop.mat");
    EXPECT_EQ(object->GetVector4fArrayParameter(YDBase::YDString(u"Waves"))->size(), 1u);
}

TEST_F(MaterialObjects, ValidationGivesWhatThePassesAsk)
{
    // The document gives a name and a material but no values, so the parameters checked below can
    // only come from the defaults of the pass.
    MaterialObjectPointer object = Read(MaterialObjectFile{"Plain", "Static.mat", {}}.Xml());
    ASSERT_NE(object.Get(), nullptr);
    EXPECT_TRUE(object->IsValid());
    MaterialSemantic* semantic = object->GetMaterial()->FindSemantic(YDBase::YDString(u"Default"));
    ASSERT_NE(semantic->GetActiveTechnique(), nullptr);
    // The pass declares three vectors with a four-vector default: the object gets the first three,
    // and the library's own default was cut to three when it was read.
    const auto* waves = object->GetVector4fArrayParameter(YDBase::YDString(u"Waves"));
    ASSERT_NE(waves, nullptr);
    ASSERT_EQ(waves->size(), 3u);
    EXPECT_EQ((*waves)[2].z, 1.0f);
    for (const MaterialArtParameter* art : semantic->GetActiveTechnique()->GetPass(0)->GetArtParameters())
    {
        if (art->GetName() == u"Waves")
        {
            // The cast is unchecked and rests on the name: the pass of Static.mat has to declare
            // Waves as a vector parameter.
            EXPECT_EQ(static_cast<const MaterialArtVector4f*>(art)->GetElements().size(), 3u);
        }
    }
    EXPECT_EQ(FloatOf(*object.Get(), u"Glow"), 0.5f);
    EXPECT_EQ(object->GetVector4fParameter(YDBase::YDString(u"Tint"))->x, 1.0f);
    const Math::Matrix4x4f* transform = object->GetMatrix4x4fParameter(YDBase::YDString(u"TexTransform"));
    ASSERT_NE(transform, nullptr);
    EXPECT_TRUE(std::equal(transform->m, transform->m + 16, Math::Matrix4x4f::Identity().m));
    EXPECT_TRUE(object->HasTextureParameter(YDBase::YDString(u"mml_tDiffuse")));

    // A short default grows with zeros; an array without any default cannot be given.
    MaterialArtVector4f grown;
    grown.SetName(YDBase::YDString(u"Grown"));
    grown.SetElementCount(3);
    // One vector of default for three elements: element 0 becomes 1 2 3 4, elements 1 and 2 become
    // zeros.
    grown.SetDefault(YDBase::YDString(u"1 2 3 4"));
    MaterialArtVector4f missing;
    missing.SetName(YDBase::YDString(u"Missing"));
    missing.SetElementCount(2);
    MaterialObject plain;
    EXPECT_TRUE(plain.EnsureParameters({&grown}));
    const auto* values = plain.GetVector4fArrayParameter(YDBase::YDString(u"Grown"));
    ASSERT_EQ(values->size(), 3u);
    EXPECT_EQ((*values)[0].w, 4.0f);
    EXPECT_EQ((*values)[2].x, 0.0f);
    EXPECT_FALSE(plain.EnsureParameters({&missing}));
    EXPECT_EQ(plain.GetVector4fArrayParameter(YDBase::YDString(u"Missing")), nullptr);
}

TEST_F(MaterialObjects, LightmapRecords)
{
    MaterialObject object;
    // The same parameter name is given three times: each call adds a record, and none replaces an
    // earlier one.
    object.AddLightmap(YDBase::YDString(u"mml_tLightmap"), YDBase::YDString(u"Area01_lm.dds"));
    object.AddLightmap(YDBase::YDString(u"mml_tLightmap"), YDBase::YDString(u"LM.DDS"));
    object.AddLightmap(YDBase::YDString(u"mml_tLightmap"), YDBase::YDString(u"noext"));
    ASSERT_EQ(object.GetLightmapRecords().size(), 3u);
    const auto& records = object.GetLightmapRecords();
    EXPECT_EQ(records[0].prefix, u"Area01_lm");
    // The file name is split at its dot, which stays with the suffix, so prefix and suffix joined
    // give the full name again. Letter case is kept, as ".DDS" shows below.
    EXPECT_EQ(records[0].suffix, u".dds");
    EXPECT_EQ(records[0].defaultTextureNameId, -1);
    EXPECT_EQ(records[1].prefix, u"LM");
    EXPECT_EQ(records[1].suffix, u".DDS");
    // Rendering is not enabled in the tests' front end: the placeholder is black.
    EXPECT_EQ(records[1].defaultTextureNameId, MaterialParameterNames::GetInstance().FindId(YDBase::YDString(u"Default_Black")));
    EXPECT_EQ(records[2].prefix, u"noext");
    EXPECT_TRUE(records[2].suffix.IsEmpty());
    EXPECT_EQ(records[0].parameterNameId, MaterialParameterNames::GetInstance().FindId(YDBase::YDString(u"mml_tLightmap")));
}

TEST_F(MaterialObjects, BindingGivesTheObjectsValues)
{
    MaterialObject object;
    object.SetFloatParameter(YDBase::YDString(u"Glow"), 0.25f);
    object.SetVector4fArrayParameter(YDBase::YDString(u"Waves"), {Math::Vector4f(1, 2, 3, 4), Math::Vector4f(5, 6, 7, 8)});
    std::unique_ptr<MaterialParam> glow(CreateFloatParam(YDBase::YDString(u"Glow")));
    std::unique_ptr<MaterialParam> absent(CreateFloatParam(YDBase::YDString(u"Absent")));
    ShaderConstantBlock block;
    // The value lands in the parameter itself; the block was given no buffer and was not prepared
    // for a pass.
    object.BindParameter(*glow, block);
    EXPECT_EQ(static_cast<TemplateShaderParam<float>&>(*glow).GetValue(), 0.25f);
    object.BindParameter(*absent, block);
    // Binding a parameter the object has no value for returns quietly and must not create an entry
    // under that name.
    EXPECT_EQ(object.GetFloatParameter(YDBase::YDString(u"Absent")), nullptr);
}
}
