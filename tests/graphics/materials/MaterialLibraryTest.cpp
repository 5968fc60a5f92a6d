// Material libraries: the class mask and the semantic name registry, materials and semantics, and
// the library reader's stack machine on documents that show each rule (logic flags in attribute
// order, the first technique, parameter sets, usages, streams, the vector size cap, ignored
// elements that must not unbalance the stack).

#include "graphics/materials/Material.h"
#include "graphics/materials/MaterialArtParameter.h"
#include "graphics/materials/MaterialBuilderXML2.h"
#include "graphics/materials/MaterialClassMask.h"
#include "graphics/materials/MaterialParam.h"
#include "graphics/materials/MaterialPass.h"
#include "graphics/materials/MaterialTechnique.h"
#include "resources/xml/XMLParser.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tools/fixtures/MaterialLibraryWriter.h"

namespace MaterialLibraryTestLocal
{
using namespace MaterialTest;
using namespace Graphics;
using namespace Fixtures::MaterialLibraryXml;
using Fixtures::XmlElement;

// The shifted one must be 64 bits wide, since class bits go beyond 31: water is bit 34, and
// shifting a plain int that far is undefined. n has to be from 0 to 63.
constexpr uint64_t Bit(int n)
{
    return uint64_t{1} << n;
}

// Runs the reader over a whole document: the parser feeds the builder, and the builder's result is
// taken after a successful parse. The pointer stays empty when parsing fails or when no material
// was completed, so callers check it first.
MaterialPointer BuildLibrary(const std::string& xml)
{
    XMLParser2::XMLParser* parser = XMLParser2::CreateParser(xml.data(), static_cast<uint32_t>(xml.size()));
    MaterialPointer material;
    {
        // The inner scope ends the builder before the parser it was given is destroyed.
        MaterialBuilderXML2 builder(parser);
        if (parser->Parse())
        {
            // Checked after a successful parse only, because a document that is cut short can
            // leave elements open. In a complete one each start has been matched by its end.
            EXPECT_EQ(builder.GetStackDepth(), 0u);
            // Has to be taken while the builder lives. The result is handed out once; a second
            // call would return an empty pointer.
            material = builder.GetResult();
        }
    }
    XMLParser2::DestroyParser(parser);
    return material;
}

// The first pass of the default semantic's logic tree, looked for without selection (the readers'
// tests write no shaders, so no technique loads).
MaterialPass* FirstPass(const Material& material, const char16_t* semantic = u"Default")
{
    // Any link of the chain may be missing, and each is tested before the next is followed. Only
    // the technique of the outermost logic block is considered, not those of nested blocks.
    MaterialSemantic* found = material.FindSemantic(YDBase::YDString(semantic));
    if (!found || !found->GetLogicBlock() || !found->GetLogicBlock()->GetTechnique())
        return nullptr;
    return found->GetLogicBlock()->GetTechnique()->GetPass(0);
}

// Keeps the order of the pass and any duplicates, which the parameter set tests rely on to see
// whether a parameter was replaced or added.
std::vector<std::string> ArtNames(const MaterialPass& pass)
{
    std::vector<std::string> names;
    for (const MaterialArtParameter* parameter : pass.GetArtParameters())
        names.push_back(parameter->GetName().ToNarrow().c_str());
    return names;
}

XmlElement OnePassLibrary(std::vector<XmlElement> passChildren, std::vector<XmlElement> materialChildren = {})
{
    // The semantic goes behind the other children because a parameter set can be referred to only
    // after it has closed.
    materialChildren.push_back(SimpleSemantic("Default", "opaque", Pass("V.vsh", "P.psh", "S.sta", std::move(passChildren))));
    return Library("Lib.mat", std::move(materialChildren));
}

// Adds nothing to the fixture; it gives the reader's tests a suite name of their own.
class MaterialLibraries : public MaterialFixture
{
};

TEST(MaterialClassMask, NamesAndTexts)
{
    struct Case
    {
        const char16_t* text;
        uint64_t mask;
    };
    // Names are separated by commas, spaces and tabs, and empty pieces are skipped. A semicolon
    // separates nothing, so "opaque;character" is one unknown name and gives 0. The bits do not
    // follow the digits in the names: static0 is 17, while static1 and static3 take 14 and 16.
    const Case cases[] = {
        {u"opaque, character", Bit(2) | Bit(10)},
        {u"Opaque,CHARACTER", Bit(2) | Bit(10)},
        {u"  transparent\t,,additive  ", Bit(0) | Bit(1)},
        {u"lowlod", Bit(37)},
        {u"static0", Bit(17)},
        {u"static1 static3", Bit(14) | Bit(16)},
        {u"MultipassHair, Black, distortion_diffuse, emittersplat, water, transparent_body, StaticBlendFlat",
         Bit(30) | Bit(31) | Bit(32) | Bit(33) | Bit(34) | Bit(35) | Bit(36)},
        {u"3dgui", Bit(23)},
        {u"stone", 0},
        {u"opaque;character", 0},
        {u"", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(YDBase::YDString(c.text).ToNarrow().c_str());
        EXPECT_EQ(ParseMaterialClassMask(YDBase::YDString(c.text)), c.mask);
    }
    // Name and bit must agree in both directions: the name of bit n has to give exactly Bit(n), so
    // two classes cannot share a name.
    for (uint32_t bit = 0; bit < kMaterialClassCount; ++bit)
        EXPECT_EQ(GetMaterialClassMask(YDBase::YDString(GetMaterialClassName(bit))), Bit(static_cast<int>(bit)));
    // This function takes one whole name and does not split, so the trailing comma makes the name
    // unknown.
    EXPECT_EQ(GetMaterialClassMask(YDBase::YDString(u"opaque,")), 0u);

    // Only the first 511 characters are read: a name that starts beyond them does not count.
    YDBase::YDString padded(u"opaque");
    // Six letters and 505 spaces make 511 characters, so the appended name starts at index 511,
    // the first one that is not read.
    padded.append(505, u' ');
    EXPECT_EQ(ParseMaterialClassMask(padded + u"water"), Bit(2));
    // Cut to 500 characters, the name takes indices 500 to 504 and lies within the limit.
    padded.erase(500);
    EXPECT_EQ(ParseMaterialClassMask(padded + u"water"), Bit(2) | Bit(34));
}

TEST(SemanticNames, OneIdPerNameWithoutCase)
{
    // No registration comes first: asking for a new name is enough to get it an id, and zero is
    // already a valid one.
    const int32_t shadow = GetSemanticNameId(YDBase::YDString(u"LibraryTestShadow"));
    EXPECT_GE(shadow, 0);
    EXPECT_EQ(GetSemanticNameId(YDBase::YDString(u"librarytestSHADOW")), shadow);
    const int32_t other = GetSemanticNameId(YDBase::YDString(u"LibraryTestOther"));
    EXPECT_NE(other, shadow);
    // Only A to Z fold.
    EXPECT_NE(GetSemanticNameId(YDBase::YDString(u"LibraryTest\u00C4")), GetSemanticNameId(YDBase::YDString(u"LibraryTest\u00E4")));
}

TEST(Materials, SemanticsDefaultAndLookups)
{
    Material material;
    // Makes a semantic with a name and no logic tree, which is what the validity checks further
    // down need.
    auto named = [](const char16_t* name)
    {
        auto* semantic = new MaterialSemantic();
        semantic->SetName(YDBase::YDString(name));
        return semantic;
    };
    MaterialSemantic* shadow = named(u"Shadow");
    EXPECT_TRUE(material.AddSemantic(shadow));
    // The first semantic serves as the default until one named "Default" is added, which then
    // takes over although it came later.
    EXPECT_EQ(material.GetDefaultSemantic(), shadow);
    MaterialSemantic* standard = named(u"Default");
    EXPECT_TRUE(material.AddSemantic(standard));
    EXPECT_EQ(material.GetDefaultSemantic(), standard);
    // A refused semantic stays with the caller, so this one is held by a unique_ptr. The two that
    // were accepted are not deleted here.
    std::unique_ptr<MaterialSemantic> again(named(u"Shadow"));
    EXPECT_FALSE(material.AddSemantic(again.get()));
    EXPECT_EQ(material.GetSemantics().size(), 2u);

    EXPECT_EQ(material.FindSemantic(YDBase::YDString(u"default")), standard);
    EXPECT_EQ(material.FindSemantic(YDBase::YDString(u"Missing")), nullptr);
    // The id is looked up from another spelling, so the registry and the material have to agree on
    // ignoring case.
    EXPECT_EQ(material.FindSemanticById(GetSemanticNameId(YDBase::YDString(u"SHADOW"))), shadow);
    // No semantic has a logic tree: once they know it, the material is not valid.
    EXPECT_TRUE(material.Validate());
    // The order matters: the material was still valid a line earlier and becomes invalid only
    // after its semantics have run their own validation. It goes by the results they keep and does
    // not validate them itself.
    EXPECT_FALSE(shadow->Validate());
    EXPECT_FALSE(standard->Validate());
    EXPECT_FALSE(material.Validate());
    // Even an unnamed temporary gets an id of its own.
    EXPECT_NE(Material().GetId(), material.GetId());

    shadow->SetClassMask(YDBase::YDString(u"opaque"));
    shadow->SetClassMask(YDBase::YDString());
    shadow->AddClassBits(Bit(40));
    shadow->ClearClassBits(Bit(2));
    // Bit 2, set by "opaque", is gone by now, and clearing it leaves the added bit 40 alone.
    EXPECT_EQ(shadow->GetClassMask(), Bit(40));
}

TEST_F(MaterialLibraries, SemanticsClassesAndDefault)
{
    // The second "Shadow" repeats a name within the material and is dropped as a whole. Two
    // semantics remain, and its water class, bit 34, is not merged into the first one's mask of
    // bits 8 and 2.
    const XmlElement library = Library(
        "Written.mat", {SimpleSemantic("Shadow", "Occluder, opaque", Pass("V.vsh", "P.psh", "S.sta", {})),
                        SimpleSemantic("Default", "character", Pass("V.vsh", "P.psh", "S.sta", {})),
                        SimpleSemantic("Shadow", "water", Pass("V.vsh", "P.psh", "S.sta", {}))});
    MaterialPointer material = BuildLibrary(library.Document());
    ASSERT_NE(material.Get(), nullptr);
    EXPECT_EQ(material->GetName(), u"Written.mat");
    ASSERT_EQ(material->GetSemantics().size(), 2u);
    // "Shadow" comes first in the document, but the name "Default" decides.
    EXPECT_EQ(material->GetDefaultSemantic()->GetName(), u"Default");
    EXPECT_EQ(material->FindSemantic(YDBase::YDString(u"shadow"))->GetClassMask(), Bit(8) | Bit(2));
    EXPECT_EQ(material->GetDefaultSemantic()->GetNameId(), GetSemanticNameId(YDBase::YDString(u"default")));
    // Nothing loads without shaders: every semantic and so the material are invalid, yet returned.
    EXPECT_FALSE(material->IsValid());
}

TEST_F(MaterialLibraries, LogicFlagsFirstTechniqueAndNesting)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> test;
        uint32_t flags;
    };
    // Model 3 gives 0x1 and medium detail 0x8, together 0x9. A HIGH after model 2 adds nothing to
    // 0x2, and neither does an unknown detail or model 4. The names and values are read without
    // regard to case, and the model number may be hexadecimal.
    const Case cases[] = {
        {"model 2, then HIGH", {{"ShaderModel", "2"}, {"Detail", "HIGH"}}, 0x2},
        {"LOW, then model 2", {{"Detail", "LOW"}, {"ShaderModel", "2"}}, 0x2},
        {"model 3 and medium", {{"shadermodel", "3"}, {"detail", "medium"}}, 0x9},
        {"hexadecimal model, unknown detail", {{"ShaderModel", "0x3"}, {"Detail", "ULTRA"}}, 0x1},
        {"model 4", {{"ShaderModel", "4"}}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case has a second LogicTest with LOW, worth 0x10, so the third case ends with 0x9
        // | 0x10 = 0x19.
        const XmlElement library = Library(
            "L.mat", {Semantic("Default", "", {Logic({Element("LogicTest", c.test), Element("LogicTest", {{"Detail", "LOW"}})})})});
        MaterialPointer material = BuildLibrary(library.Document());
        ASSERT_NE(material.Get(), nullptr);
        const MaterialLogicBlock* block = material->GetDefaultSemantic()->GetLogicBlock();
        ASSERT_NE(block, nullptr);
        // A second test's flags are OR-ed in.
        EXPECT_EQ(block->GetTestFlags(), c.flags | 0x10);
    }

    // Tries each way of having one technique or logic block too many: a second technique in the
    // same block, a block nested in the first, and a second block directly under the semantic.
    const XmlElement library = Library(
        "L.mat", {Semantic("Default", "",
                           {Logic({Technique("First", {Pass("A.vsh", "A.psh", "S.sta", {})}),
                                   Technique("Second", {Pass("B.vsh", "B.psh", "S.sta", {})}),
                                   Logic({Technique("Fallback", {})})}),
                            Logic({Technique("Ignored", {})})})});
    MaterialPointer material = BuildLibrary(library.Document());
    ASSERT_NE(material.Get(), nullptr);
    const MaterialLogicBlock* block = material->GetDefaultSemantic()->GetLogicBlock();
    ASSERT_NE(block, nullptr);
    ASSERT_NE(block->GetTechnique(), nullptr);
    // "Second" neither replaces the first technique nor is kept beside it.
    EXPECT_EQ(block->GetTechnique()->GetName(), u"First");
    // The nested block is the one child, with its own technique. The later block named "Ignored"
    // is not attached here and does not replace the root.
    ASSERT_EQ(block->GetChildren().size(), 1u);
    EXPECT_EQ(block->GetChildren()[0]->GetTechnique()->GetName(), u"Fallback");
}

TEST_F(MaterialLibraries, ParametersUsagesStreamsAndSizes)
{
    // Mixes entries that must be kept with ones that must be dropped: "Odd" has an unknown type
    // both as an art parameter and as an internal one, and "Nothing" has a known type but an
    // unknown usage.
    const XmlElement library = OnePassLibrary(
        {Parameter("Glow", "Float", "0.25"), Parameter("Scale", "float", "2", {{"Min", "1"}, {"Max", "3"}}),
         Parameter("Waves", "vector4farray", "", {{"Size", "4"}}), Parameter("Tint", "Vector4f", "1 2 3 4"),
         Parameter("Huge", "Vector4fArray", "1 2 3 4", {{"Size", "100000"}}),
         Parameter("Negative", "Vector4fArray", "", {{"Size", "-5"}}), Parameter("Odd", "Colour", "1"),
         Parameter("Diffuse", "Texture", "rock.dds", {{"Stage", "3"}, {"SamplerName", "DiffuseSampler"}}),
         Internal("WorldViewProj", "Matrix4x4f", "modelviewprojection"), Internal("Eye", "Vector4f", "CameraPosition"),
         Internal("Nothing", "Float", "NoSuchUsage"), Internal("Odd", "Quaternion", "View"),
         Element("RequiredStreamData", {{"Name", "POSITION"}}), Element("RequiredStreamData", {{"ID", "TEXCOORD2"}}),
         Element("Stage", {{"id", "Blur"}}), Element("EffectParameter", {{"Name", "Scene"}, {"EffectID", "Bloom"}})});
    MaterialPointer material = BuildLibrary(library.Document());
    ASSERT_NE(material.Get(), nullptr);
    MaterialPass* pass = FirstPass(*material.Get());
    ASSERT_NE(pass, nullptr);

    // The order is that of the document, without "Odd". "Negative" stays in the list although its
    // size is no usable count.
    EXPECT_EQ(ArtNames(*pass), (std::vector<std::string>{"Glow", "Scale", "Waves", "Tint", "Huge", "Negative", "Diffuse"}));
    const auto& art = pass->GetArtParameters();
    const auto& glow = static_cast<const MaterialArtFloat&>(*art[0]);
    // Without Min and Max in the document a float gets the range -10000 to 10000.
    EXPECT_EQ(glow.GetMin(), -10000.0f);
    EXPECT_EQ(glow.GetMax(), 10000.0f);
    EXPECT_EQ(*glow.GetValuePointer(), 0.25f);
    EXPECT_EQ(static_cast<const MaterialArtFloat&>(*art[1]).GetMin(), 1.0f);
    // The type was written "vector4farray", so type names are matched without case too.
    EXPECT_EQ(art[2]->GetKind(), kParamVector4Array);
    EXPECT_EQ(static_cast<const MaterialArtVector4f&>(*art[2]).GetElementCount(), 4u);
    EXPECT_EQ(art[3]->GetKind(), kParamVector4);
    // The requested 100000 elements are cut to the limit, and the -5 below becomes 0 instead of
    // wrapping to a huge unsigned count.
    EXPECT_EQ(static_cast<const MaterialArtVector4f&>(*art[4]).GetElementCount(), kMaterialVectorCountLimit);
    EXPECT_EQ(static_cast<const MaterialArtVector4f&>(*art[5]).GetElementCount(), 0u);
    const auto& diffuse = static_cast<const MaterialArtTexture&>(*art[6]);
    // The index comes from the Stage attribute of the parameter, which is unrelated to the Stage
    // element later in the pass.
    EXPECT_EQ(diffuse.GetSamplerIndex(), 3);
    EXPECT_EQ(diffuse.GetSamplerName(), "DiffuseSampler");

    // Usage 7 is per object, 40 per view; unknown usages and types are dropped.
    ASSERT_EQ(pass->GetObjectParameters().size(), 1u);
    EXPECT_EQ(pass->GetObjectParameters()[0]->GetUsage(), 7u);
    EXPECT_EQ(pass->GetObjectParameters()[0]->GetKind(), kParamMatrix);
    ASSERT_EQ(pass->GetViewParameters().size(), 1u);
    EXPECT_EQ(pass->GetViewParameters()[0]->GetUsage(), 40u);

    // A stream can be named by either attribute: "Name" brought in POSITION, which is stream 0,
    // and "ID" brought in TEXCOORD2, which sets bit 2 of the texture coordinate mask.
    EXPECT_TRUE(pass->RequiresStream(0));
    EXPECT_TRUE(pass->GetRequiredStreams().texCoords & (1u << 2));

    struct Usage
    {
        const char16_t* name;
        uint32_t id;
    };
    // The whole name has to match, though not its case: one extra letter at the end already gives
    // 0, the value that stands for no usage.
    for (const Usage& usage : {Usage{u"Object", 1}, Usage{u"RemoteMaterialParams", 31}, Usage{u"PROJECTION", 33},
                               Usage{u"ColorCurveTexture", 50}, Usage{u"ModelViewProjectionTransX", 0}, Usage{u"", 0}})
        EXPECT_EQ(GetMaterialUsageId(YDBase::YDString(usage.name)), usage.id);
}

TEST_F(MaterialLibraries, ParameterSetsAndExplicitParameters)
{
    // The set holds one art parameter and one internal one, because the two end up in different
    // lists of the pass.
    const XmlElement set =
        Element("ParameterSet", {{"Name", "Common"}},
                {Parameter("p", "Float", "1"), Internal("WorldViewProj", "Matrix4x4f", "ModelViewProjection")});
    // Puts the set ahead of the semantic, so it has closed before a pass refers to it.
    auto library = [&](std::vector<XmlElement> passChildren)
    {
        return Library("Sets.mat", {set, SimpleSemantic("Default", "", Pass("V.vsh", "P.psh", "S.sta", std::move(passChildren)))});
    };
    struct Case
    {
        const char* what;
        std::vector<XmlElement> pass;
        std::vector<std::string> art;
        std::vector<float> values;
        size_t internal;
    };
    // An explicit parameter replaces an earlier one of the same name, while a reference to a set
    // always appends. That is why the order decides: set then explicit leaves a single p with 2,
    // explicit then set leaves 2 and 1. The first case also spells the set "common", as set names
    // ignore case.
    const std::vector<Case> cases = {
        {"set, then explicit: one, the explicit",
         {Element("ParameterSetRef", {{"Ref", "common"}}), Parameter("p", "Float", "2")}, {"p"}, {2.0f}, 1},
        {"explicit, then set: both",
         {Parameter("p", "Float", "2"), Element("ParameterSetRef", {{"Ref", "Common"}})}, {"p", "p"}, {2.0f, 1.0f}, 1},
        {"two references: fresh parameters each",
         {Element("ParameterSetRef", {{"Ref", "Common"}}), Element("ParameterSetRef", {{"Ref", "Common"}})},
         {"p", "p"}, {1.0f, 1.0f}, 2},
        {"an unknown set adds nothing", {Element("ParameterSetRef", {{"Ref", "Other"}})}, {}, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MaterialPointer material = BuildLibrary(library(c.pass).Document());
        ASSERT_NE(material.Get(), nullptr);
        MaterialPass* pass = FirstPass(*material.Get());
        ASSERT_NE(pass, nullptr);
        EXPECT_EQ(ArtNames(*pass), c.art);
        std::vector<float> values;
        // The cast to a float parameter holds because every art parameter in these cases is
        // written as "Float".
        for (const MaterialArtParameter* parameter : pass->GetArtParameters())
            values.push_back(*static_cast<const MaterialArtFloat*>(parameter)->GetValuePointer());
        EXPECT_EQ(values, c.values);
        // The set's internal parameter is a per-object one, so each resolved reference adds one
        // here.
        EXPECT_EQ(pass->GetObjectParameters().size(), c.internal);
    }

    // A set is only found after it closed, within its own material.
    const XmlElement late = Library(
        "Late.mat", {SimpleSemantic("Default", "", Pass("V.vsh", "P.psh", "S.sta", {Element("ParameterSetRef", {{"Ref", "Common"}})})),
                     set});
    MaterialPointer material = BuildLibrary(late.Document());
    ASSERT_NE(material.Get(), nullptr);
    // The same set as above, but placed after the semantic: at the time of the reference it did
    // not exist yet, and the pass stays without parameters.
    EXPECT_TRUE(FirstPass(*material.Get())->GetArtParameters().empty());
}

TEST_F(MaterialLibraries, EffectPassesStayInvalid)
{
    // The pass names an effect where the others name their shaders and state.
    const XmlElement library = Library(
        "Effect.mat", {SimpleSemantic("Default", "", Element("Pass", {{"Effect", "qm_bloom"}}, {Element("Stage", {{"id", "Blur"}})}))});
    MaterialPointer material = BuildLibrary(library.Document());
    ASSERT_NE(material.Get(), nullptr);
    MaterialPass* pass = FirstPass(*material.Get());
    ASSERT_NE(pass, nullptr);
    // The pass is still built and can be found in the tree, but it does not count as valid, so the
    // semantic ends up with no active technique.
    EXPECT_FALSE(pass->SupportsBatching());
    EXPECT_FALSE(pass->IsValid());
    EXPECT_EQ(material->GetDefaultSemantic()->GetActiveTechnique(), nullptr);
}

// Feeds start and end events straight to a builder without a parser.
class Events
{
public:
    // Attributes are a flat list of names and values ended by null. Two nulls are appended so that
    // a reader that steps in pairs finds both halves empty, and so that an empty list still has an
    // end. The vector is taken by value because it is extended here.
    void Start(const char16_t* name, std::vector<const char16_t*> attributes = {})
    {
        attributes.push_back(nullptr);
        attributes.push_back(nullptr);
        builder.StartElement(name, attributes.data());
    }
    void End(const char16_t* name) { builder.EndElement(name); }

    // Works without a parser because the events are called directly.
    MaterialBuilderXML2 builder{nullptr};
};

TEST_F(MaterialLibraries, IgnoredElementsPopOnlyWhatTheyPushed)
{
    // A Semantic at the root, a Material inside a Material, a Logic under Material, a Technique
    // inside a Technique, Meta anywhere: each end pops exactly its own start.
    Events events;
    events.Start(u"Semantic", {u"Name", u"Root"});
    events.Start(u"Logic");
    events.End(u"Logic");
    events.End(u"Semantic");
    // Neither the Semantic nor the Logic had a Material around it, so nothing was pushed and their
    // ends had nothing to pop.
    EXPECT_EQ(events.builder.GetStackDepth(), 0u);
    EXPECT_EQ(events.builder.GetResult().Get(), nullptr);

    events.Start(u"Material", {u"Name", u"Outer"});
    events.Start(u"Meta");
    // If the end of this inner Material popped the outer one, the material would be finished here
    // and the Semantic below would have no parent.
    events.Start(u"Material", {u"Name", u"Inner"});
    events.End(u"Material");
    events.End(u"Meta");
    events.Start(u"Logic");
    events.End(u"Logic");
    events.Start(u"Semantic", {u"Name", u"Default"});
    events.Start(u"Logic");
    events.Start(u"Technique", {u"Name", u"Kept"});
    // The end of "Nested" must leave "Kept" open, since the Pass after it has to land there.
    events.Start(u"Technique", {u"Name", u"Nested"});
    events.End(u"Technique");
    events.Start(u"Pass");
    events.End(u"Pass");
    events.End(u"Technique");
    events.Start(u"Bogus");
    events.Start(u"Logic");
    events.End(u"Logic");
    events.End(u"Bogus");
    // What is still open is the Material, the Semantic and the Logic; the Technique has closed,
    // and Bogus with its inner Logic has left nothing behind.
    EXPECT_EQ(events.builder.GetStackDepth(), 3u);
    events.End(u"Logic");
    events.End(u"Semantic");
    EXPECT_EQ(events.builder.GetStackDepth(), 1u);
    // The semantic has closed, but the result appears only with the end of the Material.
    EXPECT_EQ(events.builder.GetResult().Get(), nullptr);
    events.End(u"Material");
    EXPECT_EQ(events.builder.GetStackDepth(), 0u);
    // A stray end with nothing open is ignored.
    events.End(u"Material");

    MaterialPointer material = events.builder.GetResult();
    ASSERT_NE(material.Get(), nullptr);
    EXPECT_EQ(material->GetName(), u"Outer");
    // Neither the ignored Semantic at the root nor anything from the inner Material got in.
    ASSERT_EQ(material->GetSemantics().size(), 1u);
    const MaterialTechnique* technique = material->GetDefaultSemantic()->GetLogicBlock()->GetTechnique();
    ASSERT_NE(technique, nullptr);
    EXPECT_EQ(technique->GetName(), u"Kept");
    EXPECT_EQ(technique->GetPasses().size(), 1u);
    // The call above has already handed the material out, so the builder has none left.
    EXPECT_EQ(events.builder.GetResult().Get(), nullptr);
}

TEST_F(MaterialLibraries, DocumentsWithoutAClosedMaterialGiveNothing)
{
    // The three ways to get nothing: no Material at all, a Material that is not the root element,
    // and one whose end never comes.
    for (const std::string& xml : {std::string("<Semantic Name=\"Default\"/>"), std::string("<Root><Material Name=\"x\"/></Root>"),
                                  std::string("<Material Name=\"cut\"><Semantic Name=\"Default\">")})
    {
        SCOPED_TRACE(xml);
        EXPECT_EQ(BuildLibrary(xml).Get(), nullptr);
    }
}
}
