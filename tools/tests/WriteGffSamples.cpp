// Writes the small files that the ydtool tests print and that seed the fuzz corpora: GFF V4.0
// files from the builder and from the editable document, and broken variants of them; files whose
// references share targets so widely that printing them as a tree would never end; rule and talk
// tables cut short; and a file too large to read.
//   ydtool_gff_samples FOLDER
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4DocumentForBuild.h"
#include "resources/gff4/GFF4StructView.h"
#include "tests/support/Gff32TestFiles.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/resources/tlk/TlkTestFiles.h"
#include "tools/ydtool/ToolInput.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace
{
// A failed open leaves the stream in a failed state in which the write does nothing, so the one
// test at the end covers both. An empty vector gives an empty file, which main uses as the start
// of huge.gff.
bool Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Adds the ITEM definition before the root's, because root field 5 needs its index. Strings and
// lists are allocated on their own, and the fields then receive their offsets.
std::vector<uint8_t> Built()
{
    GFF4DocumentForBuild b(YDBase::FourCC("ANBT"), YDBase::FourCC("V1.0"));
    GFF4StructDefinition item(YDBase::FourCC("ITEM"));
    item.AddField(1, GFF4::Int32);
    item.AddField(2, GFF4::String);
    const int32_t index = b.AddStructDefinition(item);
    GFF4StructDefinition root(0);
    root.AddField(1, GFF4::UInt8);
    root.AddField(2, GFF4::Float);
    root.AddField(3, GFF4::Vector3);
    root.AddField(4, GFF4::TalkString);
    // The high bits mark a list of structs and the low bits carry the definition index, so this
    // type has to agree with the index given to AllocateStructList below.
    root.AddField(5, 0xC0000000u | index);
    root.AddField(6, GFF4::GenericReference);
    root.AddField(7, 0x80000005u);
    root.AddField(8, GFF4::String);
    b.SetRootStructDefinition(root);
    const uint32_t list = b.AllocateStructList(index, 2);
    for (uint32_t i = 0; i < 2; ++i)
    {
        GFF4BuildCursor e = b.ListAt(list).GetElement(i);
        e.WriteValueByLabel<int32_t>(1, int32_t(i) * 10);
        // The second element gets text beyond ASCII, so that both plain and accented strings occur
        // in the file.
        e.SetOffsetField(e.FindField(2), b.AllocateString(i == 0 ? u"sword" : u"\u00e9p\u00e9e"));
    }
    const int32_t values[3] = {1, -2, 3};
    const uint32_t ints = b.AllocateInt32List(3, values);
    const uint32_t text = b.AllocateString(u"hello");
    GFF4BuildCursor r = b.GetRootCursor();
    r.WriteValueByLabel<uint8_t>(1, 200);
    r.WriteValueByLabel<float>(2, 0.5f);
    const float v[3] = {1, 2, 3};
    r.WriteFloats(r.FindField(3), v, 3);
    r.SetTalkString(r.FindField(4), 1234, text);
    r.SetOffsetField(r.FindField(5), list);
    // The generic reference points into the list of field 5, at the element with 10 in its first
    // field, so that one struct is reached by two ways.
    r.LinkStruct(r.FindField(6), b.ListAt(list).GetElement(1));
    r.SetOffsetField(r.FindField(7), ints);
    const std::span<const uint8_t> file = b.Write(GFF4::PlatformPC);
    // The span owns no bytes, so they are copied into a vector before the local builder goes away.
    return {file.begin(), file.end()};
}

// References whose target is a string point at the string block itself, in a field, a list of
// generic references and a list of string references alike.
std::vector<uint8_t> StringReferences()
{
    GFF4DocumentForBuild b(YDBase::FourCC("REFS"), YDBase::FourCC("V1.0"));
    GFF4StructDefinition root(0);
    root.AddField(1, GFF4::GenericReference);
    root.AddField(2, GFF4::ListFlag | GFF4::GenericReference);
    root.AddField(3, GFF4::ListFlag | GFF4::ReferenceFlag | GFF4::String);
    root.AddField(4, GFF4::ReferenceFlag | GFF4::String);
    b.SetRootStructDefinition(root);
    const uint32_t named = b.AllocateString(u"named");
    const uint32_t first = b.AllocateString(u"first");
    const int32_t five = 5;
    // A list begins with its four-byte count. Adding 4 to the list's offset gives the place of the
    // number 5 itself, which is what a reference to an Int32 needs.
    const uint32_t number = b.AllocateInt32List(1, &five) + 4;
    // Each reference takes two words, the target's type and its offset, so these six words make
    // three references: the string "first", the number 5 and a string reference without a target.
    const uint32_t pairs[6] = {GFF4::String, first, GFF4::Int32, number, GFF4::String, GFF4::NoOffset};
    const uint32_t generics = b.AllocateGenericList(3, pairs);
    const uint32_t offsets[2] = {named, GFF4::NoOffset};
    const uint32_t strings = b.AllocateUInt32List(2, offsets);
    GFF4BuildCursor r = b.GetRootCursor();
    r.SetGenericReference(r.FindField(1), GFF4::String, named);
    r.SetOffsetField(r.FindField(2), generics);
    r.SetOffsetField(r.FindField(3), strings);
    // This is the same offset as in the first entry of the generic list, so both refer to one
    // stored string.
    r.SetOffsetField(r.FindField(4), first);
    const std::span<const uint8_t> file = b.Write(GFF4::PlatformPC);
    return {file.begin(), file.end()};
}

// A chain of 24 structs, each referring twice to the next: 2^24 paths from the root.
std::vector<uint8_t> SharedReferences()
{
    GFF4DocumentForBuild b(YDBase::FourCC("SHRD"), YDBase::FourCC("V1.0"));
    GFF4StructDefinition node(YDBase::FourCC("NODE"));
    // The node names its own definition before that has been added. The 1 is right only while NODE
    // is the first definition added to the builder.
    node.AddField(1, GFF4::ReferenceFlag | GFF4::StructFlag | 1);
    node.AddField(2, GFF4::ReferenceFlag | GFF4::StructFlag | 1);
    node.AddField(3, GFF4::Int32);
    const int32_t index = b.AddStructDefinition(node);
    GFF4StructDefinition root(0);
    root.AddField(1, GFF4::ReferenceFlag | GFF4::StructFlag | static_cast<uint32_t>(index));
    b.SetRootStructDefinition(root);
    uint32_t next = GFF4::NoOffset;
    // Builds the chain from its far end, because a struct needs the offset of the next one. Level
    // 24 comes first and has no target in either field; level 1 comes last and is left in next for
    // the root. A walk that follows every reference meets level 2 twice, level 3 four times and
    // level 24 2^23 times, though only 24 nodes are stored.
    for (int32_t level = 24; level > 0; --level)
    {
        const uint32_t at = b.AllocateStruct(static_cast<uint32_t>(index));
        GFF4BuildCursor c = b.CursorAt(at);
        c.SetOffsetField(c.FindField(1), next);
        c.SetOffsetField(c.FindField(2), next);
        c.WriteValueByLabel<int32_t>(3, level);
        next = at;
    }
    GFF4BuildCursor r = b.GetRootCursor();
    r.SetOffsetField(r.FindField(1), next);
    const std::span<const uint8_t> file = b.Write(GFF4::PlatformPC);
    return {file.begin(), file.end()};
}

// The V3.2 form: each struct's list holds the next struct twice.
std::vector<uint8_t> SharedLists()
{
    Gff32Test::Builder b;
    uint32_t s = 0;
    // Works from the front, unlike SharedReferences: the struct added in one round owns the list
    // made in the next. The last one added gets no list, which ends the chain.
    for (int level = 0; level < 24; ++level)
    {
        const uint32_t next = b.AddStruct(1);
        b.List(s, "Next", {next, next});
        s = next;
    }
    return b.Write();
}

// A string at the end of the file whose units run past it, as the last bytes of a file cut short.
std::vector<uint8_t> CutString()
{
    GFF4DocumentForBuild b(YDBase::FourCC("TEXT"), YDBase::FourCC("V1.0"));
    GFF4StructDefinition root(0);
    root.AddField(1, GFF4::String);
    b.SetRootStructDefinition(root);
    const uint32_t text = b.AllocateString(u"hello");
    GFF4BuildCursor r = b.GetRootCursor();
    r.SetOffsetField(r.FindField(1), text);
    const std::span<const uint8_t> file = b.Write(GFF4::PlatformPC);
    // Two bytes are one UTF-16 unit, so the end of the text is missing while the rest of the file
    // still describes it in full.
    return {file.begin(), file.end() - 2};
}

// The table is written whole and only then loses its last two bytes, so the counts and offsets
// before the cut still describe the complete file.
std::vector<uint8_t> CutGda()
{
    GdaTest::Table table;
    table.columns = {{GdaTest::H(u"ID"), GdaTest::Kind::Int}, {GdaTest::H(u"Name"), GdaTest::Kind::String}};
    table.rows = {{GdaTest::I(1), GdaTest::S(u"sword")}};
    std::vector<uint8_t> bytes = GdaTest::Write(table);
    bytes.resize(bytes.size() - 2);
    return bytes;
}

std::vector<uint8_t> CutTlk()
{
    std::vector<uint8_t> bytes = TlkTest::Write({{1, u"one"}, {2, u"two"}}, 4);
    bytes.resize(bytes.size() - 2);
    return bytes;
}

// Sets the definitions, applies the schema and only then fills in values through the root struct.
// main patches this file by position to make cycle.gff: it needs NODE to be definition 1 and the
// list in root field 1 to hold at least one reference.
std::vector<uint8_t> Document()
{
    GFF4Document doc;
    doc.SetFileType(YDBase::FourCC("SAVE"), YDBase::FourCC("V0.1"));
    GFF4StructDefinition node(YDBase::FourCC("NODE"));
    node.AddField(1, GFF4::UInt16);
    node.AddField(2, GFF4::String);
    node.AddField(3, 0x60000001u);  // the next node: NODE is definition 1
    const int32_t index = doc.AddStructDefinition(node);
    GFF4StructDefinition root(0);
    // This list holds references to nodes, whereas root field 3 holds a node in place. Append
    // therefore gives a node that main can find through the offset stored in the list.
    root.AddField(1, 0xE0000000u | index);
    root.AddField(2, GFF4::Double);
    root.AddField(3, GFF4::StructFlag | index);
    doc.SetRootStructDefinition(root);
    doc.ApplySchema();
    GFF4Struct r = doc.GetRootStruct();
    r.SetDoubleField(2, 2.25);
    r.GetStruct(3).SetUInt16Field(1, 7);
    GFF4Struct referenced = r.GetList(1).Append();
    referenced.SetUInt16Field(1, 65535);
    referenced.SetStringField(2, u"linked");
    std::vector<uint8_t> bytes;
    doc.Serialize(bytes);
    return bytes;
}
}

// Builds two base files once and derives the broken variants from copies of them: truncated and
// bigendian from Built, cycle from Document. The saves are joined with &&, so the first failure
// skips the remaining files and the status is 1.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: ydtool_gff_samples FOLDER\n");
        return 1;
    }
    const std::string folder = argv[1];
    const std::vector<uint8_t> built = Built();
    const std::vector<uint8_t> document = Document();
    std::vector<uint8_t> truncated(built.begin(), built.begin() + built.size() / 2);
    std::vector<uint8_t> cycle = document;
    // The referenced node's "next" reference points at the node itself.
    const GFF4StructView root = GFF4StructView::GetRootStruct(cycle.data(), cycle.size());
    const uint32_t list = root.ReadFieldWord(root.GetStructDef().FindField(1));
    const uint32_t data = YDBase::LoadLE<uint32_t>(cycle.data() + 24);
    // Offsets in the file count from the start of the data block, whose own position is the word
    // at byte 24. The added 4 skips the list's count. With data 200 and list 16, the first
    // reference is read at byte 220; if it holds 24 and next is 8, the line below stores 24 at
    // byte 232.
    const uint32_t node = YDBase::LoadLE<uint32_t>(cycle.data() + data + list + 4);
    const uint32_t next = GFF4StructDef::FromBuffer(cycle.data(), cycle.size(), 1).FindField(3)->offset;
    YDBase::StoreLE<uint32_t>(cycle.data() + data + node + next, node);
    std::vector<uint8_t> bigEndian = built;
    // Only the platform word changes. The contents keep the byte order written for the PC, so they
    // disagree with the platform that the header states.
    YDBase::StoreLE<uint32_t>(bigEndian.data() + 8, GFF4::PlatformX360);
    bool ok = Save(folder + "/built.gff", built) && Save(folder + "/document.gff", document) &&
              Save(folder + "/truncated.gff", truncated) && Save(folder + "/cycle.gff", cycle) &&
              Save(folder + "/bigendian.gff", bigEndian) && Save(folder + "/stringrefs.gff", StringReferences()) &&
              Save(folder + "/shared.gff", SharedReferences()) && Save(folder + "/shared.utc", SharedLists()) &&
              Save(folder + "/cutstring.gff", CutString()) && Save(folder + "/cut.gda", CutGda()) &&
              Save(folder + "/cut.tlk", CutTlk());
    // One byte over what the tool reads, without using the disk space: the file is sparse.
    std::error_code error;
    const std::string huge = folder + "/huge.gff";
    // resize_file needs an existing file, so an empty one is made first. Its error code form
    // reports failure through error instead of throwing.
    ok = ok && Save(huge, {});
    std::filesystem::resize_file(huge, YDTool::MaxInputBytes + 1, error);
    return ok && !error ? 0 : 1;
}
