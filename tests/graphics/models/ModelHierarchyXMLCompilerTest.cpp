// The model XML compiler: the value syntax of attributes, the structs written for node, light,
// mesh, transform, export and emitter elements (read back from the compiled bytes), bone counts
// and export numbering, the refusals, and the XML form loading through the manager as its ".mmh"
// twin does. A field the compiler leaves unwritten holds the builder's fill, all bits set.

#include "graphics/models/GraphicsStructuresManager.h"
#include "graphics/models/ModelHierarchyXMLCompiler.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNodeBlueprint.h"
#include "graphics/scene/ObjectNodeLight.h"
#include "resources/gff4/GFF4StructDef.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/gff4/GFF4Types.h"
#include "resources/xml/XMLResourceRequest.h"
#include "tools/fixtures/ModelFixtureSet.h"
#include "tools/fixtures/ModelXmlFixtureSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace GraphicsStructures;

namespace
{
using Compiler = ModelHierarchyXMLCompiler;

// The text passes through c_str(), so it ends at its first zero byte.
YDBase::YDString CompilerText(const std::string& text)
{
    YDBase::YDString out;
    out.AssignNarrow(text.c_str());
    return out;
}

// Each code unit is cut down to a char, so only text within ASCII comes back unchanged. The names
// compared in these tests stay in that range.
std::string CompilerNarrow(const YDBase::YDString& text)
{
    return std::string(text.begin(), text.end());
}

// The compiled model document of an XML text, kept for reading back; empty when it fails.
struct Compiled
{
    // The compiler is local to this constructor, so its output is copied into bytes before the
    // span's source can go away. A refused document leaves bytes empty, which is how the tests
    // tell a refusal.
    explicit Compiled(const std::string& xml)
    {
        Compiler compiler(xml.data(), static_cast<uint32_t>(xml.size()));
        std::span<const uint8_t> out;
        if (compiler.CompileModel(GFF4::PlatformPC, out))
            bytes.assign(out.begin(), out.end());
    }
    // The view reads bytes in place. Every struct or list view taken from it needs this Compiled
    // to stay alive and its bytes unchanged.
    GFF4StructView Root() const { return GFF4StructView::GetRootStruct(bytes.data(), bytes.size()); }
    std::vector<uint8_t> bytes;
};

// Gives 0 for an empty view, a value that no four-letter label has, so a missing struct fails a
// comparison instead of being asked for its definition.
uint32_t StructType(const GFF4StructView& view)
{
    return view.IsEmpty() ? 0 : view.GetStructDef().GetStructType();
}

// Label 6999 holds the child list as generic references, each resolved to the struct it points at.
// The order is the list's own, so tests can index the result by document order. A struct without
// the list gives an empty vector.
std::vector<GFF4StructView> Children(const GFF4StructView& view)
{
    std::vector<GFF4StructView> out;
    const GFF4ListView list = view.GetListByLabel(6999);
    for (uint32_t i = 0; !list.IsEmpty() && i < list.GetCount(); ++i)
        out.push_back(GFF4StructView::ResolveOffset(list.GetGenericReferenceAt(i)));
    return out;
}

// The first struct of that label on the path of first children, depth first.
GFF4StructView Find(const GFF4StructView& view, const char (&label)[5])
{
    for (const GFF4StructView& child : Children(view))
    {
        if (StructType(child) == YDBase::FourCC(label))
            return child;
        const GFF4StructView below = Find(child, label);
        if (!below.IsEmpty())
            return below;
    }
    return GFF4StructView();
}

// The fallback of -9 tells a field the struct does not declare from one that holds 0 or 1. A
// declared but unwritten field reads as NaN instead. At most four components can be asked for,
// since that is all the array holds.
std::vector<float> Floats(const GFF4StructView& view, uint32_t label, uint32_t count)
{
    const Math::Vector4f v = view.GetVector4ByLabel(label, Math::Vector4f(-9, -9, -9, -9));
    const float all[4] = {v.x, v.y, v.z, v.w};
    return std::vector<float>(all, all + count);
}

// The second argument replaces the default attributes and does not add to them, so a caller that
// passes its own must repeat Name if the root is to have one.
std::string Model(const std::string& body, const std::string& rootAttributes = "Name=\"m\"")
{
    return "<ModelHierarchy " + rootAttributes + ">" + body + "</ModelHierarchy>";
}
}

// Calls the static parsers directly, without a document, to pin what they do with prefixes,
// trailing text, missing numbers and overflow. The element tests below rest on these rules.
TEST(ModelHierarchyXMLCompiler, ValueSyntax)
{
    struct IntCase
    {
        const char* text;
        int32_t value;
    };
    // The prefix picks the base: "012" is octal, 1 * 8 + 2 = 10, and "0x10" is 16. Leading blanks
    // are skipped and text after the digits is ignored. 4294967297 is 2^32 + 1, so its low 32 bits
    // leave 1.
    for (const IntCase& c : {IntCase{"012", 10}, IntCase{"0x10", 16}, IntCase{"  -7px", -7}, IntCase{"true", 0},
                             IntCase{"", 0}, IntCase{"4294967297", 1}})
        EXPECT_EQ(Compiler::ParseInt(CompilerText(c.text)), c.value) << c.text;
    // A negative number wraps modulo 2^32 instead of being clamped to 0.
    EXPECT_EQ(Compiler::ParseUInt(CompilerText("-1")), 0xFFFFFFFFu);

    struct FloatCase
    {
        const char* text;
        float value;
    };
    // An exponent belongs to the number, so "1.5e1x" is 1.5 * 10 and stops at the x. A comma is no
    // decimal point: "2,5" ends after the 2.
    for (const FloatCase& c : {FloatCase{" 1.5e1x", 15.0f}, FloatCase{"-0.25", -0.25f}, FloatCase{"abc", 0.0f},
                               FloatCase{"", 0.0f}, FloatCase{"2,5", 2.0f}})
        EXPECT_EQ(Compiler::ParseFloat(CompilerText(c.text)), c.value) << c.text;

    // Four different presets, none of them a value in the texts, show for each component whether
    // it was parsed or kept.
    const Math::Vector4f preset(7, 8, 9, 6);
    const Math::Vector4f three = Compiler::ParseVector3(CompilerText("1 0.5"), preset);
    // "1 0.5" sets x and y, and z keeps its preset 9. The w is 0 and not the preset 6: the
    // three-component form does not carry the preset's w over.
    EXPECT_EQ((std::vector<float>{three.x, three.y, three.z, three.w}), (std::vector<float>{1, 0.5f, 9, 0}));
    const Math::Vector4f stopped = Compiler::ParseVector4(CompilerText("1 x 3 4"), preset);
    EXPECT_EQ((std::vector<float>{stopped.x, stopped.y, stopped.z, stopped.w}), (std::vector<float>{1, 8, 9, 6}))
        << "a token that is not a number keeps it and all later components at their presets";
    // The list ends at the z, and the 5 behind it is lost with it.
    EXPECT_EQ(Compiler::ParseUIntList(CompilerText("3 1 4 z 5")), (std::vector<uint32_t>{3, 1, 4}));
    EXPECT_EQ(Compiler::ParseFloatList(CompilerText("0.5 -2")), (std::vector<float>{0.5f, -2.0f}));
}

// One node holds one of each simple element, and the checks index its children by position. Adding
// or moving an element in the text shifts every index used below.
TEST(ModelHierarchyXMLCompiler, NodeLightMeshAndTransformElementsGiveTheirStructs)
{
    const Compiled model(Model(
        "<Node Name=\"root\" SoundMaterialType=\"0x103\">"
        "<Translation>1 2 3</Translation><Rotation>0 0 0.5 0.75</Rotation><Scale></Scale>"
        "<NodeMesh Name=\"plain\" CastRuntimeShadow=\"true\" CutAway=\"012\" BonesUsed=\"0 2 x 5\"/>"
        "<NodeMesh Name=\"vfx\" IsVFXMesh=\"1\"/>"
        "<NodePointLight Name=\"lamp\" Color=\"1 0.5 0\" Radius=\"4\" AffectsDomain=\"258\" ID=\"0x20\"/>"
        "<NodeLightHierarchy Name=\"baked\" IsStatic=\"0\"/>"
        "<NodeAmbientLight Name=\"fill\" Color=\"0.25\"/>"
        "<NodeGUI Name=\"dropped\"/><Unknown><Node Name=\"hidden\"/></Unknown>"
        "</Node>"));
    // Stops here on a refused document, because all later reads need a root struct.
    ASSERT_FALSE(model.bytes.empty());
    const GFF4StructView root = model.Root();
    EXPECT_EQ(StructType(root), YDBase::FourCC("mdlh"));
    const std::vector<GFF4StructView> top = Children(root);
    ASSERT_EQ(top.size(), 1u);
    const GFF4StructView node = top[0];
    EXPECT_EQ(CompilerNarrow(node.GetStringByLabel(6000, {})), "root");
    // 0x103 is 259, and 259 - 256 = 3 is what fits the one-byte field.
    EXPECT_EQ(node.GetUInt8ByLabel(6330, 0), 3) << "the low byte";
    EXPECT_EQ(node.GetInt32ByLabel(6254, 0), -1) << "no index given";

    std::vector<std::string> kinds;
    for (const GFF4StructView& child : Children(node))
    {
        // Copies the code's four bytes from the lowest address up, which spells the label as text.
        // A failing comparison then prints names such as "mshh" instead of numbers.
        const uint32_t type = StructType(child);
        kinds.push_back(std::string(reinterpret_cast<const char*>(&type), 4));
    }
    // The ten elements inside the node give eight structs, in document order. A light hierarchy is
    // written as the same "nplt" struct as a point light.
    EXPECT_EQ(kinds, (std::vector<std::string>{"trsl", "rota", "scal", "mshh", "mshh", "nplt", "nplt", "nalt"}))
        << "NodeGUI and unknown elements produce nothing, with what hangs below them";

    const std::vector<GFF4StructView> c = Children(node);
    // The text has three numbers; the fourth component is written as 1.
    EXPECT_EQ(Floats(c[0], 6047, 4), (std::vector<float>{1, 2, 3, 1}));
    // A rotation takes all four numbers as they stand, without scaling them to unit length: 0.25 +
    // 0.5625 is not 1.
    EXPECT_EQ(Floats(c[1], 6048, 4), (std::vector<float>{0, 0, 0.5f, 0.75f}));
    EXPECT_EQ(c[2].GetFloatByLabel(6278, 0.0f), 1.0f) << "a scale without a number keeps the unit scale";

    const GFF4StructView& plain = c[3];
    EXPECT_EQ(plain.GetUInt8ByLabel(6176, 9), 0) << "\"true\" is no number: the flag is 0";
    EXPECT_EQ(plain.GetUInt8ByLabel(6177, 9), 1) << "shadow flags default to 1";
    EXPECT_EQ(plain.GetUInt8ByLabel(6193, 9), 1);
    EXPECT_EQ(plain.GetUInt8ByLabel(6334, 9), 0);
    // All bits set is a NaN as a float, and a NaN is unequal even to itself, so the check needs
    // isnan. An undeclared field would have given -9, so this also shows that the field exists.
    EXPECT_TRUE(std::isnan(Floats(plain, 6335, 1)[0])) << "no colour without IsVFXMesh: the slot stays unwritten";
    const GFF4ListView bones = plain.GetListByLabel(6255);
    // "0 2 x 5" leaves the two entries 0 and 2, and the 5 is not picked up again after the x.
    ASSERT_EQ(bones.GetCount(), 2u) << "the bone list stops at the first word that is no number";
    EXPECT_EQ(bones.GetValueView(1).ReadValue<uint32_t>(0, 0), 2u);
    EXPECT_TRUE(Children(plain).empty()) << "an element with no known child gets no children list";
    EXPECT_EQ(Floats(c[4], 6335, 4), (std::vector<float>{1, 1, 1, 1}));

    EXPECT_EQ(Floats(c[5], 6007, 4), (std::vector<float>{1, 0.5f, 0, 1})) << "a light's colour gets alpha 1";
    EXPECT_EQ(c[5].GetFloatByLabel(6008, 0), 4.0f);
    // AffectsDomain is 258, and its low byte is 258 - 256 = 2.
    EXPECT_EQ(c[5].GetUInt8ByLabel(6296, 0), 2);
    // The ID goes through the same prefix rule as other integers, so "0x20" is 32.
    EXPECT_EQ(c[5].GetInt32ByLabel(6004, 0), 32);
    EXPECT_EQ(c[5].GetUInt8ByLabel(6009, 9), 0);
    EXPECT_EQ(c[6].GetUInt8ByLabel(6009, 0), 1) << "a light hierarchy's light is static whatever it says";
    // The one number fills the first component, the missing two are 0, and alpha is 1 as for the
    // point light.
    EXPECT_EQ(Floats(c[7], 6010, 4), (std::vector<float>{0.25f, 0, 0, 1}));
}

// Unlike the elements above, where an unset field is present but unwritten, some root fields are
// left out of the struct's definition when their attribute is not given. HasField is what tells
// the two apart.
TEST(ModelHierarchyXMLCompiler, TheRootsFieldsFollowItsAttributes)
{
    struct Case
    {
        const char* references;
        std::vector<std::string> names;
    };
    // Names are split at each blank, so the blank at the end of "a b " opens a third, empty name.
    // An empty attribute gives no names at all, not one empty name.
    for (const Case& c : {Case{"ReferencedMeshes=\"a b\"", {"a", "b"}}, Case{"ReferencedMeshes=\"a b \"", {"a", "b", ""}},
                          Case{"ReferencedMeshes=\"\"", {}}, Case{"", {}}})
    {
        const Compiled model(Model("", std::string("Name=\"m\" ") + c.references));
        const GFF4ListView list = model.Root().GetListByLabel(6306);
        std::vector<std::string> names;
        // A root without the list and a root with an empty one both leave names empty, so the last
        // two cases pass in either form.
        for (uint32_t i = 0; !list.IsEmpty() && i < list.GetCount(); ++i)
            names.push_back(CompilerNarrow(list.GetValueView(i).GetStringField(
                GFF4FieldEntry{0, GFF4::String, 0}, {})));
        EXPECT_EQ(names.size(), c.names.size()) << c.references;
    }

    const Compiled remote(Model("", "Name=\"m\" UseRemoteMaterial=\"1\" RemoteMaterialTintColor=\"0.5 0.5 0.5 0\" "
                                    "PreSimulateTime=\"2.5\""));
    // The tint's own alpha of 0 is replaced by 1.
    EXPECT_EQ(Floats(remote.Root(), 6332, 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(remote.Root().GetFloatByLabel(6331, 0), 1.0f);
    EXPECT_EQ(remote.Root().GetFloatByLabel(6333, 0), 2.5f);
    const Compiled plain(Model(""));
    // These are questions about the definition, not the value: without the attributes the root
    // struct does not have the fields.
    EXPECT_FALSE(plain.Root().HasField(6332));
    EXPECT_FALSE(plain.Root().HasField(6333));

    // Any root name compiles into the model root, keeping what that struct declares.
    const Compiled other("<Something Name=\"odd\" Radius=\"3\"><Node Name=\"n\"/></Something>");
    EXPECT_EQ(StructType(other.Root()), YDBase::FourCC("mdlh"));
    EXPECT_EQ(CompilerNarrow(other.Root().GetStringByLabel(6000, {})), "odd");
    EXPECT_EQ(Children(other.Root()).size(), 1u);
}

// Both numberings need the whole tree: the bone count depends on the highest index anywhere in it,
// and export numbers depend on all names being known.
TEST(ModelHierarchyXMLCompiler, BoneCountsComeFromBoneIndicesAndExportsAreNumberedByName)
{
    const Compiled model(Model("<Node Name=\"a\" BoneIndex=\"0\"><Node Name=\"b\" BoneIndex=\"3\"/>"
                               "<Node Name=\"c\" Index=\"7\"/><Node Name=\"d\" BoneIndex=\"-1\"/>"
                               "<Node Name=\"e\" Index=\"2\" BoneIndex=\"1\"/>"
                               "<Export ExportName=\"zed\" ControllerType=\"color4\"/>"
                               "<Export ExportName=\"ZED\" ControllerType=\"nonsense\"/>"
                               "<Export ExportName=\"Alpha\" ControllerType=\"UINT32\"/></Node>"));
    const GFF4StructView root = model.Root();
    // The count is one more than the highest index. The indices are 0, 3, 7 and 1, so it is 7 + 1
    // = 8, although only four nodes carry a usable one.
    EXPECT_EQ(root.GetUInt32ByLabel(6256, 0), 8u);
    EXPECT_EQ(root.GetUInt32ByLabel(6275, 0), 2u) << "names differing in case are one export";
    // The first child of the root is node "a"; its own children are the four nodes b to e, then
    // the three exports.
    const std::vector<GFF4StructView> c = Children(Children(root)[0]);
    ASSERT_EQ(c.size(), 7u);
    EXPECT_EQ(c[2].GetInt32ByLabel(6254, 0), -1) << "a negative index is kept and counts no bone";
    EXPECT_EQ(c[3].GetInt32ByLabel(6254, 0), 1) << "BoneIndex wins over Index";
    // Export names are stored in lower case, so "zed" and "ZED" read back the same.
    EXPECT_EQ(CompilerNarrow(c[4].GetStringByLabel(6052, {})), "zed");
    EXPECT_EQ(CompilerNarrow(c[5].GetStringByLabel(6052, {})), "zed");
    EXPECT_EQ(c[4].GetUInt32ByLabel(6053, 0), 9u);
    // An unknown controller type does not refuse the document; it is stored as all bits set.
    EXPECT_EQ(c[5].GetUInt32ByLabel(6053, 0), 0xFFFFFFFFu);
    // Numbers follow the sorted lower-case names, not the document: "alpha" is last in the text
    // and gets 0, "zed" gets 1.
    EXPECT_EQ(c[6].GetUInt32ByLabel(6274, 9), 0u) << "\"alpha\" comes first";
    EXPECT_EQ(c[5].GetUInt32ByLabel(6274, 9), 1u) << "the later of the two gets the number";
    EXPECT_EQ(c[4].GetUInt32ByLabel(6274, 9), GFF4::NoOffset) << "the replaced export keeps none (unwritten)";
}

// The first emitter covers the children and the usual values, the second one the values that are
// out of range or misspelt.
TEST(ModelHierarchyXMLCompiler, EmitterElements)
{
    const Compiled model(Model(
        "<NodeEmitter Name=\"fx\" FlipbookRows=\"1\" FlipbookColumns=\"1\" FlipbookType=\"contactsheet\" "
        "EmitterType=\"EXPLOSION\" SpawnSpread=\"0.5\" OrientationBehaviour=\"alignedtoworldz\">"
        "<SplatParticle FlipbookRows=\"300\" FlipbookType=\"Volume\"/>"
        "<SpawnVolume Radius=\"5\"/>"
        "<SpawnVolume SpawnVolumeType=\"Cylinder\"/>"
        "<SpawnVolume SpawnVolumeType=\"box\"/>"
        "<SpawnVolume><Data Semantic=\"POSITION\" Type=\"FLOAT3\" ElementCount=\"2\">0 0 0 1 1 1 9</Data>"
        "<Data Semantic=\"Indices\" IndexType=\"Index32\" IndexCount=\"3\">0 1 2</Data>"
        "<Data Semantic=\"Indices\" IndexType=\"Index16\" IndexCount=\"6\">0 1 2</Data>"
        "<Data Semantic=\"POSITION\" Type=\"SHORT2\" ElementCount=\"3\">1 2 3 4 5 6</Data></SpawnVolume>"
        "<EmitterAttachments><EmitterAttachment Type=\"Bogus\"/><EmitterAttachment Type=\"shape\"/>"
        "</EmitterAttachments>"
        "<AgeMap Count=\"1\"><AgeMapElement PercentLifeElapsed=\"0.5\" Color=\"1 0.5\" Alpha=\"0.25\"/></AgeMap>"
        "</NodeEmitter>"
        "<NodeEmitter Name=\"big\" FlipbookRows=\"300\" FlipbookColumns=\"2\" FlipbookType=\"ContactSheet\" "
        "EmitterType=\"Explosions\"/>"));
    ASSERT_FALSE(model.bytes.empty());
    const std::vector<GFF4StructView> emitters = Children(model.Root());
    ASSERT_EQ(emitters.size(), 2u);
    const GFF4StructView& fx = emitters[0];
    EXPECT_EQ(StructType(fx), YDBase::FourCC("nemt"));
    EXPECT_EQ(fx.GetUInt8ByLabel(6189, 9), 0) << "a one-frame contact sheet is no flipbook";
    EXPECT_EQ(fx.GetUInt8ByLabel(6234, 0), 1);
    // Type words match in any case but only as a whole: "EXPLOSION" gave 1 above, while
    // "Explosions" counts as unknown and gives 0.
    EXPECT_EQ(emitters[1].GetUInt8ByLabel(6234, 9), 0);
    EXPECT_EQ(emitters[1].GetUInt8ByLabel(6181, 0), 1) << "rows past a byte become 1";
    // Even with its rows reduced to 1 the sheet still has two columns, so it counts as a flipbook,
    // unlike the one-by-one sheet of the first emitter.
    EXPECT_EQ(emitters[1].GetUInt8ByLabel(6189, 0), 1);
    EXPECT_EQ(fx.GetFloatByLabel(6023, 9), 0.5f);
    EXPECT_EQ(fx.GetFloatByLabel(6024, 9), 0.0f) << "a missing spread component is 0";
    EXPECT_EQ(fx.GetUInt32ByLabel(6037, 0), 4u);
    // No attribute of the element holds this number, so it is a default. The same goes for the
    // ones checked below it.
    EXPECT_EQ(fx.GetFloatByLabel(6022, 0), 1000.0f);
    EXPECT_EQ(fx.GetUInt32ByLabel(6308, 0), 1u);
    EXPECT_EQ(Floats(fx, 6279, 4), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(fx.GetVector3ByLabel(6302, {}).z, 1.0f);
    EXPECT_EQ(fx.GetVector3ByLabel(6303, {}).x, 1.0f);

    const std::vector<GFF4StructView> c = Children(fx);
    // In document order: the splat, four spawn volumes, the attachment list and the age map.
    ASSERT_EQ(c.size(), 7u);
    // 300 - 256 = 44. The emitter's own rows went to 1 for the same text, so the two elements
    // treat an oversized count differently.
    EXPECT_EQ(c[0].GetUInt8ByLabel(6318, 0), 44) << "splat rows are stored as their byte";
    EXPECT_EQ(c[0].GetUInt8ByLabel(6316, 0), 2);
    EXPECT_EQ(c[1].GetUInt8ByLabel(6285, 9), 0) << "a volume without a type is a mesh volume";
    // The radius in the text has no effect here, because without a type the element is not taken
    // for a sphere or a cylinder.
    EXPECT_TRUE(std::isnan(c[1].GetFloatByLabel(6286, 9))) << "and writes no radius";
    EXPECT_EQ(c[2].GetUInt8ByLabel(6285, 0), 2);
    // The cylinder gives no sizes, so its axis, radius and height-like values come from defaults
    // of 1.
    EXPECT_EQ(c[2].GetVector3ByLabel(6288, {}).z, 1.0f);
    EXPECT_EQ(c[2].GetFloatByLabel(6286, 0), 1.0f);
    EXPECT_EQ(c[2].GetFloatByLabel(6287, 0), 1.0f);
    EXPECT_EQ(c[3].GetUInt8ByLabel(6285, 0), 3);
    EXPECT_EQ(c[3].GetVector3ByLabel(6290, {}).y, 1.0f);

    const std::vector<GFF4StructView> data = Children(c[4]);
    ASSERT_EQ(data.size(), 4u);
    // Points are made from whole groups of three: 7 / 3 gives 2, and the last number, 9, is
    // dropped.
    EXPECT_EQ(data[0].GetListByLabel(16).GetCount(), 2u) << "seven numbers give two points";
    EXPECT_EQ(data[0].GetUInt32ByLabel(6173, 0), 2u);
    EXPECT_EQ(data[1].GetUInt8ByLabel(6168, 9), 0xFF) << "unwritten";
    // The stream still takes its place among the children, so the indices of its siblings do not
    // move.
    EXPECT_TRUE(data[1].GetListByLabel(8).IsEmpty()) << "32-bit indices write nothing";
    EXPECT_EQ(data[2].GetUInt8ByLabel(6168, 0), 1);
    // The attribute claims 6, but the text has three numbers. Storing 6 would make a reader run
    // past the list.
    EXPECT_EQ(data[2].GetUInt32ByLabel(6173, 0), 3u) << "the count says how many indices the text held";
    EXPECT_EQ(data[2].GetListByLabel(8).GetCount(), 3u);
    EXPECT_EQ(data[3].GetUInt32ByLabel(6173, 9), GFF4::NoOffset) << "a SHORT2 stream is dropped";

    const std::vector<GFF4StructView> attachments = Children(c[5]);
    ASSERT_EQ(attachments.size(), 2u);
    EXPECT_EQ(attachments[0].GetUInt32ByLabel(6246, 0), 1u) << "an unknown type attaches to all shapes";
    EXPECT_EQ(attachments[1].GetUInt32ByLabel(6246, 0), 3u);
    EXPECT_EQ(c[6].GetUInt32ByLabel(6039, 0), 1u);
    // Colour and alpha come from separate attributes. "1 0.5" leaves the third component 0, and
    // the fourth is the Alpha of 0.25.
    EXPECT_EQ(Floats(Children(c[6])[0], 6043, 4), (std::vector<float>{1, 0.5f, 0, 0.25f}));
}

// The group's streams are joined into one vertex buffer, one index buffer and a declaration that
// describes the vertex. The checks tie the counts, the byte sizes and the bounds to each other.
TEST(ModelHierarchyXMLCompiler, AMeshGroupBecomesTheChunkItsStreamsMake)
{
    const Compiled model(Model(
        "<MeshGroup Name=\"ignored\">"
        "<Data Semantic=\"POSITION\" Type=\"FLOAT3\" ElementCount=\"3\">0 0 0 2 0 0 0 4 0</Data>"
        "<Data Semantic=\"TEXCOORD\" Type=\"SHORT2\" ElementCount=\"3\">1 2 3 4 5 6</Data>"
        "<Data Semantic=\"Indices\" IndexType=\"Index16\" IndexCount=\"3\">0 1 2</Data>"
        "</MeshGroup>"));
    ASSERT_FALSE(model.bytes.empty());
    // at(0) throws when there is no child, where an index would read past the end.
    const GFF4StructView group = Children(model.Root()).at(0);
    EXPECT_EQ(StructType(group), YDBase::FourCC("msgr"));
    EXPECT_EQ(group.GetUInt32ByLabel(6000, 0), GFF4::NoOffset) << "a group writes no name";
    EXPECT_EQ(group.GetUInt32ByLabel(8000, 0), 12u) << "positions keep their three floats";
    EXPECT_EQ(group.GetUInt32ByLabel(8001, 0), 3u);
    EXPECT_EQ(group.GetUInt32ByLabel(8002, 0), 3u);
    EXPECT_EQ(group.GetUInt32ByLabel(8004, 9), 0u);
    // Counted in bytes: 3 vertices * 12 bytes = 36, and below it 3 indices * 2 bytes = 6.
    EXPECT_EQ(group.GetListByLabel(8022).GetCount(), 36u);
    EXPECT_EQ(group.GetListByLabel(8023).GetCount(), 6u);
    const GFF4ListView declaration = group.GetListByLabel(8025);
    ASSERT_EQ(declaration.GetCount(), 1u) << "the position alone: the SHORT2 stream is dropped";
    EXPECT_EQ(declaration.GetElement(0).GetUInt32ByLabel(8028, 9), 2u);
    // The bounds are a struct held in a field, so the field is looked up in the definition first
    // and then viewed as a struct of its own.
    const GFF4StructView bounds = group.GetFieldView(group.GetStructDef().FindField(8020));
    // The largest value on each axis over (0,0,0), (2,0,0) and (0,4,0).
    EXPECT_EQ(Floats(bounds, 8018, 3), (std::vector<float>{2, 4, 0}));
}

// A refusal shows as empty bytes. The accepted cases sit right beside the refused ones, so a limit
// that moves by one in either direction fails.
TEST(ModelHierarchyXMLCompiler, BadDocumentsAreRefused)
{
    // Deep enough that a walk which recursed once per level, with no limit, could run out of stack
    // instead of returning false.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<Node>";
    for (int i = 0; i < 100000; ++i)
        deep += "</Node>";
    // With the root element around them the 255 nodes make 256 levels.
    std::string limit;
    for (int i = 0; i < 255; ++i)
        limit += "<Node>";
    for (int i = 0; i < 255; ++i)
        limit += "</Node>";
    struct Case
    {
        std::string xml;
        bool compiles;
        const char* what;
    };
    // The count is the highest index plus one, so 65535 still gives 65536 bones. For 2147483647
    // that sum no longer fits a signed 32-bit number, so the index has to be refused before one is
    // added.
    for (const Case& c : {Case{Model("<Node Name=\"a\">"), false, "malformed"}, Case{"", false, "empty"},
                          Case{Model(deep), false, "100,000 deep"}, Case{Model(limit), true, "at the depth limit"},
                          Case{Model("<Node BoneIndex=\"65535\"/>"), true, "the last bone index"},
                          Case{Model("<Node BoneIndex=\"65536\"/>"), false, "a bone index past the table"},
                          Case{Model("<Node Index=\"2147483647\"/>"), false, "the largest index"}})
        EXPECT_EQ(!Compiled(c.xml).bytes.empty(), c.compiles) << c.what;
}

namespace
{
// Keeps its own copy of the bytes, so what the manager holds stays valid whatever happens to the
// file map.
class CompilerBytesHold final : public XMLParser2::IResourceHold
{
public:
    explicit CompilerBytesHold(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    const uint8_t* GetData() override { return m_bytes.data(); }
    uint32_t GetSize() override { return static_cast<uint32_t>(m_bytes.size()); }

private:
    std::vector<uint8_t> m_bytes;
};

struct CompilerFiles
{
    // The returned function keeps a pointer to this object. The CompilerFiles must outlive each
    // manager built from it and must not be moved; a copy needs a Fetch of its own.
    ResourceFetch Fetch()
    {
        return [this](const YDBase::YDString& name, uint32_t) -> std::unique_ptr<XMLParser2::IResourceHold>
        {
            // The lookup is exact, case included. A load by "LAMP.mmh" can only succeed if the
            // manager asks for the lower-case name.
            const auto found = files.find(CompilerNarrow(name));
            // A null hold stands for a file that does not exist, which lets the manager go on to
            // another form of the name.
            return found == files.end() ? nullptr : std::make_unique<CompilerBytesHold>(found->second);
        };
    }
    void Add(const std::string& name, const std::string& text) { files[name].assign(text.begin(), text.end()); }
    std::map<std::string, std::vector<uint8_t>> files;
};

// Walks both trees in step. A failed ASSERT leaves only the current call, so the rest of that node
// is skipped while its siblings are still compared.
void ExpectSameTree(const ObjectNodeBlueprint& a, const ObjectNodeBlueprint& b)
{
    // The traces nest with the recursion, so a failure prints the names from the root down to the
    // node.
    SCOPED_TRACE(CompilerNarrow(a.name));
    EXPECT_EQ(CompilerNarrow(a.name), CompilerNarrow(b.name));
    EXPECT_EQ(a.IsMesh(), b.IsMesh());
    EXPECT_EQ(a.IsPointLight(), b.IsPointLight());
    EXPECT_EQ(a.IsEmitter(), b.IsEmitter());
    EXPECT_EQ(CompilerNarrow(a.meshGroupName), CompilerNarrow(b.meshGroupName));
    EXPECT_EQ(a.soundMaterialType, b.soundMaterialType);
    // Steps through the components from the address of x, which relies on the four floats lying
    // one after another.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((&a.translation.x)[i], (&b.translation.x)[i]);
    EXPECT_EQ(a.restTransform, b.restTransform);
    const auto* lightA = dynamic_cast<const LightBlueprint*>(&a);
    const auto* lightB = dynamic_cast<const LightBlueprint*>(&b);
    // Both must be lights or neither, because the block below reads lightB after testing lightA
    // alone.
    ASSERT_EQ(lightA != nullptr, lightB != nullptr);
    if (lightA)
    {
        EXPECT_EQ(lightA->GetValues().radius, lightB->GetValues().radius);
        EXPECT_EQ(lightA->GetValues().colour.y, lightB->GetValues().colour.y);
        EXPECT_EQ(lightA->GetValues().waveValues[1], lightB->GetValues().waveValues[1]);
    }
    // Without equal sizes the loop would index past the end of b's children.
    ASSERT_EQ(a.children.size(), b.children.size());
    for (size_t i = 0; i < a.children.size(); ++i)
        ExpectSameTree(*a.children[i], *b.children[i]);
}
}

// Builds the same lamp twice, as a ".mmh" and as XML, loads each through its own manager and
// compares the results. A last part puts both forms in one file set to see which is taken.
TEST(ModelHierarchyXMLCompiler, TheXmlFormLoadsThroughTheManagerAsItsMmhTwinDoes)
{
    CompilerFiles gff;
    for (const Fixtures::ModelSetFile& file : Fixtures::FixtureLightModelFiles("lamp", 0.0f))
        gff.files[file.name] = file.bytes;
    Fixtures::ModelFile withBone = Fixtures::FixtureLightModel("lamp", 0.0f);
    // The compiler works its count out from the text's bone indices, but the twin is written by
    // hand and has to state the matching 1.
    withBone.boneCount = 1;
    // The emitter's twin carries its name and place; what else an emitter holds is the emitter
    // reader's to compare.
    Fixtures::ModelFileNode smoke;
    smoke.type = "nemt";
    smoke.full = false;
    smoke.name = "lamp_smoke";
    // The fourth component is 1, since that is what the compiler writes for a translation.
    smoke.translation = std::vector<float>{0.0f, 0.0f, 1.6f, 1.0f};
    withBone.nodes[0].children.push_back(smoke);
    // Replaces the plain model in the set with the one that has the bone and the emitter.
    gff.files["lamp.mmh"] = Fixtures::WriteModelFile(withBone);
    CompilerFiles xml;
    // The XML set shares the mesh file but has no "lamp.mmh", so a success can only come from the
    // XML form.
    xml.files["lamp.msh"] = gff.files["lamp.msh"];
    xml.Add("lamp.mmh.xml", Fixtures::FixtureXmlLightModelText("lamp", 0.0f));

    GraphicsStructuresManager fromGff(gff.Fetch());
    GraphicsStructuresManager fromXml(xml.Fetch());
    const BlueprintReference a = fromGff.LoadBlueprint(u"lamp");
    // Another case and an explicit ".mmh" still reach the file "lamp.mmh.xml".
    const BlueprintReference b = fromXml.LoadBlueprint(u"LAMP.mmh");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(CompilerNarrow(a->name), CompilerNarrow(b->name));
    EXPECT_EQ(a->boneCount, b->boneCount);
    EXPECT_EQ(a->meshes.size(), b->meshes.size());
    ASSERT_NE(a->rootNode, nullptr);
    ASSERT_NE(b->rootNode, nullptr);
    ExpectSameTree(*a->rootNode, *b->rootNode);

    // The XML form wins over a ".mmh" of the same name; one that does not compile gives nothing,
    // and the ".mmh" is not read in its place.
    CompilerFiles both = gff;
    both.Add("lamp.mmh.xml", Model("<Node Name=\"fromxml\"/>", "Name=\"lamp\""));
    both.Add("broken.mmh.xml", "<ModelHierarchy><Node>");
    both.files["broken.mmh"] = Fixtures::WriteModelFile(Fixtures::FixtureMeshModel("broken"));
    GraphicsStructuresManager manager(both.Fetch());
    const BlueprintReference preferred = manager.LoadBlueprint(u"lamp");
    ASSERT_NE(preferred, nullptr);
    // The two forms have different root names, so the name tells which one was read.
    EXPECT_EQ(CompilerNarrow(preferred->rootNode->name), "fromxml");
    EXPECT_EQ(manager.LoadBlueprint(u"broken"), nullptr);
    // A failed load also leaves no entry behind that a later find could return.
    EXPECT_EQ(manager.FindBlueprint(u"broken"), nullptr);
}
