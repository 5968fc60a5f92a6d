/*
 * Tests GFF4DocumentForBuild from definitions through allocation to the written bytes. A document
 * is made by adding struct definitions, setting the root, allocating lists and strings that are
 * known by their offset in the data, and linking those offsets into fields before Write.
 * BuildLinkedNodes makes one such document with shared and circular references; the PC form is
 * read back with the views, while Decoder walks the raw bytes so that both byte orders can be
 * compared. Other tests pin down sizes, alignment, string pooling and refused definitions.
 */
#include "resources/gff4/GFF4DocumentForBuild.h"
#include "resources/gff4/GFF4StructView.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
const uint32_t Node = YDBase::FourCC("NODE");

// Decodes every value of a file in walk order, reading its words in the given byte order, so a
// file written for the PC and the same file written big-endian can be compared value for value.
class Decoder
{
public:
    Decoder(std::span<const uint8_t> file, bool bigEndian) : m_file(file), m_big(bigEndian) {}

    std::vector<uint64_t> Run()
    {
        // The header holds the data offset at 24, and the root is definition 0 at the very start
        // of the data. Call Run once per decoder, since the values and visited positions are kept.
        m_data = Word(24);
        Struct(0, m_data);
        return m_values;
    }

private:
    // Reading past the end gives 0, so a count taken from there ends its loop at once.
    uint32_t Word(uint64_t at) const
    {
        if (at + 4 > m_file.size())
            return 0;
        return m_big ? YDBase::LoadBE<uint32_t>(m_file.data() + at) : YDBase::LoadLE<uint32_t>(m_file.data() + at);
    }
    uint64_t Value(uint64_t at, uint32_t width) const
    {
        uint64_t v = 0;
        // Builds the value from its lowest byte up. For the big-endian bytes 12 34 and width 2, i
        // = 0 takes the second byte and i = 1 the first, giving 0x1234, just as 34 12 does in PC
        // order.
        for (uint32_t i = 0; i < width; ++i)
            v |= uint64_t(m_file[at + (m_big ? width - 1 - i : i)]) << (8 * i);
        return v;
    }
    void Struct(uint32_t index, uint64_t at)
    {
        // A struct is decoded on the first visit to its position and skipped after that; without
        // this the ring of nodes would recurse without end.
        if (!m_entered.insert(at).second)
            return;
        // Definitions follow the 28-byte header, 16 bytes apiece, with the field count at 4, the
        // field table's file position at 8 and the struct size at 12. A field entry takes 12
        // bytes, with its type at 4 and its offset at 8.
        const uint64_t def = 28 + 16 * uint64_t(index);
        const uint32_t count = Word(def + 4);
        const uint32_t table = Word(def + 8);
        for (uint32_t f = 0; f < count; ++f)
            Field(Word(table + 12 * f + 4), at + Word(table + 12 * f + 8));
    }
    void String(uint64_t slot)
    {
        const uint32_t offset = Word(slot);
        m_values.push_back(offset);
        if (offset == GFF4::NoOffset)
            return;
        const uint32_t units = Word(m_data + offset);
        for (uint32_t i = 0; i < units; ++i)
            m_values.push_back(Value(m_data + offset + 4 + 2 * i, 2));
    }
    void Field(uint32_t t, uint64_t at)
    {
        // A list is tested first and its flag removed, so 0xC0000001 passes each element on as
        // 0x40000001, struct 1 stored in place.
        if (GFF4::IsList(t))
        {
            const uint32_t offset = Word(at);
            m_values.push_back(offset);
            if (offset == GFF4::NoOffset)
                return;
            const uint32_t element = t & ~GFF4::ListFlag;
            const uint32_t count = Word(m_data + offset);
            const uint32_t size = GFF4::IsReference(element) ? 4 : GFF4::IsStruct(element)
                ? Word(28 + 16 * uint64_t(GFF4::TypeIdOf(element)) + 12) : GFF4::TypeSize(GFF4::TypeIdOf(element));
            for (uint32_t i = 0; i < count; ++i)
                Field(element, m_data + offset + 4 + uint64_t(i) * size);
        }
        else if (GFF4::IsReference(t))
        {
            const uint32_t offset = Word(at);
            // Recorded even if the target was visited before, so shared and circular links still
            // count in the comparison.
            m_values.push_back(offset);
            if (offset != GFF4::NoOffset)
                Struct(GFF4::TypeIdOf(t), m_data + offset);
        }
        else if (GFF4::IsStruct(t))
            Struct(GFF4::TypeIdOf(t), at);
        else if (GFF4::TypeIdOf(t) == GFF4::String)
            String(at);
        else if (GFF4::TypeIdOf(t) == GFF4::Vector3)
            for (uint32_t i = 0; i < 3; ++i)
                m_values.push_back(Value(at + 4 * i, 4));
        else
            m_values.push_back(Value(at, GFF4::TypeSize(GFF4::TypeIdOf(t))));
    }

    std::span<const uint8_t> m_file;
    bool m_big;
    uint64_t m_data = 0;
    std::set<uint64_t> m_entered;
    std::vector<uint64_t> m_values;
};

// A root with a list of nodes; each node refers to the next, the last back to the first, and two
// fields of the root refer to the same node.
void BuildLinkedNodes(GFF4DocumentForBuild& b)
{
    GFF4StructDefinition node(Node);
    node.AddField(1, GFF4::Int32);
    node.AddField(2, GFF4::UInt16);
    node.AddField(3, 0x60000000u | 1u);   // the next node; index 1 is this struct once added
    node.AddField(4, GFF4::String);
    node.AddField(5, GFF4::Double);
    // Index 0 is kept for the root although that is set later, so the first added definition gets
    // 1. Field 3 above relies on it.
    ASSERT_EQ(b.AddStructDefinition(node), 1);
    GFF4StructDefinition root(0);
    // 0xC0000001 is a list of struct 1, 0x60000001 a reference to one, and 0x80000005 a list of
    // plain values, filled by AllocateInt32List.
    root.AddField(1, 0xC0000001u);
    root.AddField(2, 0x60000001u);
    root.AddField(3, 0x60000001u);
    root.AddField(4, GFF4::Vector3);
    root.AddField(5, 0x80000005u);
    ASSERT_EQ(b.SetRootStructDefinition(root), 0);

    const uint32_t list = b.AllocateStructList(1, 3);
    const GFF4BuildList nodes = b.ListAt(list);
    for (uint32_t i = 0; i < 3; ++i)
    {
        // The cursor is still in use while AllocateString adds data, so it must survive growth of
        // the data.
        GFF4BuildCursor n = nodes.GetElement(i);
        n.WriteValueByLabel<int32_t>(1, int32_t(i) - 1);
        n.WriteValueByLabel<uint16_t>(2, uint16_t(0x1234 + i));
        n.WriteValueByLabel<double>(5, 0.5 * i);
        n.SetOffsetField(n.FindField(4), b.AllocateString(i == 1 ? u"middle" : u"end"));
    }
    for (uint32_t i = 0; i < 3; ++i)
    {
        GFF4BuildCursor n = b.ListAt(list).GetElement(i);
        n.LinkStruct(n.FindField(3), b.ListAt(list).GetElement((i + 1) % 3));
    }
    GFF4BuildCursor r = b.GetRootCursor();
    r.SetOffsetField(r.FindField(1), list);
    r.LinkStruct(r.FindField(2), b.ListAt(list).GetElement(1));
    r.LinkStruct(r.FindField(3), b.ListAt(list).GetElement(1));
    const float v[3] = {1.5f, -2, 3};
    r.WriteFloats(r.FindField(4), v, 3);
    const int32_t ints[2] = {-7, 0x01020304};
    r.SetOffsetField(r.FindField(5), b.AllocateInt32List(2, ints));
}
}

TEST(Gff4BuilderTest, EmptyRootWritesTheFortyFiveByteFile)
{
    GFF4DocumentForBuild b(YDBase::FourCC("ANBT"), YDBase::FourCC("V1.0"));
    ASSERT_EQ(b.SetRootStructDefinition(GFF4StructDefinition(0)), 0);
    const std::span<const uint8_t> file = b.Write(GFF4::PlatformPC);
    // 28 bytes of header, 16 for the one definition, and a single 0xFF byte of data, since a
    // struct without fields still has size 1.
    ASSERT_EQ(file.size(), 45u);
    EXPECT_EQ(0, std::memcmp(file.data(), "GFF V4.0PC  ANBTV1.0", 20));
    EXPECT_EQ(YDBase::LoadLE<uint32_t>(file.data() + 24), 44u);
    EXPECT_EQ(YDBase::LoadLE<uint32_t>(file.data() + 28 + 12), 1u);
    EXPECT_EQ(file[44], 0xFF);
}

TEST(Gff4BuilderTest, AllocationsPoolStringsAndAlignTheirElements)
{
    GFF4DocumentForBuild b(YDBase::FourCC("TEST"), YDBase::FourCC("V1.0"));
    GFF4StructDefinition root(0);
    root.AddField(1, GFF4::UInt8);
    ASSERT_EQ(b.SetRootStructDefinition(root), 0);
    ASSERT_EQ(b.GetData().size(), 1u);

    EXPECT_EQ(b.AllocateFloatList(0), GFF4::NoOffset);
    EXPECT_EQ(b.GetData().size(), 1u) << "a list of no elements allocates nothing";
    const Math::Vector3f vector{1, 2, 3};
    EXPECT_EQ(b.AllocateVector3List(1, &vector), 12u) << "count 4-aligned, element 16-aligned";
    // The root takes byte 0, the count sits at 12, and the vector starts at 16 and fills 16 bytes,
    // which makes 32.
    EXPECT_EQ(b.GetData().size(), 32u);
    EXPECT_EQ(YDBase::LoadLE<float>(b.GetData().data() + 16), 1.0f);

    const uint32_t hello = b.AllocateString(u"hello");
    EXPECT_EQ(b.AllocateString(u"hello"), hello);
    EXPECT_NE(b.AllocateString(u"Hello"), hello);
    EXPECT_EQ(b.AllocateString(u""), GFF4::NoOffset);
    EXPECT_EQ(YDBase::LoadLE<uint32_t>(b.GetData().data() + hello), 6u) << "counted with its terminator";
    EXPECT_EQ(b.GetBlockType(hello), GFF4::String);
    // The file's data offset is rounded up to the largest alignment allocated.
    EXPECT_EQ(YDBase::LoadLE<uint32_t>(b.Write(GFF4::PlatformPC).data() + 24), 64u);
}

TEST(Gff4BuilderTest, EqualAlignmentsKeepDeclarationOrder)
{
    GFF4DocumentForBuild b(0, 0);
    GFF4StructDefinition def(Node);
    def.AddField(9, GFF4::Int32);
    def.AddField(3, GFF4::Float);
    def.AddField(5, GFF4::UInt8);
    def.AddField(1, GFF4::UInt32);
    const int32_t index = b.AddStructDefinition(def);
    ASSERT_GE(index, 0);
    const GFF4StructDefinition& laid = *b.GetDefinition(index);
    // Labels 9, 3 and 1 share 4-byte alignment and stay as declared, while the one-byte label 5
    // moves behind them to 12. The 13 bytes used are rounded up to 16.
    EXPECT_EQ(laid.FindField(9)->offset, 0u);
    EXPECT_EQ(laid.FindField(3)->offset, 4u);
    EXPECT_EQ(laid.FindField(1)->offset, 8u);
    EXPECT_EQ(laid.FindField(5)->offset, 12u);
    EXPECT_EQ(laid.GetStructSize(), 16u);
    EXPECT_EQ(b.AddStructDefinition(def), index) << "an identical definition is reused";
}

TEST(Gff4BuilderTest, PcOutputReadsBackThroughTheCursors)
{
    GFF4DocumentForBuild b(YDBase::FourCC("TEST"), YDBase::FourCC("V1.0"));
    BuildLinkedNodes(b);
    const std::span<const uint8_t> file = b.Write(GFF4::PlatformPC);
    const GFF4StructView root = GFF4StructView::GetRootStruct(file.data(), file.size());
    const GFF4ListView nodes = root.GetListByLabel(1);
    ASSERT_EQ(nodes.GetCount(), 3u);
    EXPECT_EQ(nodes.GetElement(1).GetStringByLabel(4, u""), u"middle");
    EXPECT_EQ(nodes.GetElement(2).GetDoubleByLabel(5, 0), 1.0);
    const GFF4StructDef def = root.GetStructDef();
    const GFF4StructView shared =
        GFF4StructView::ResolveOffset({file.data(), file.size(), root.ReadFieldWord(def.FindField(2)), 0x40000001u});
    EXPECT_EQ(shared.GetInt32ByLabel(1, 9), 0);
    EXPECT_EQ(root.GetVector3ByLabel(4, {}), (Math::Vector3f{1.5f, -2, 3}));
    const GFF4ListView ints = root.GetListByLabel(5);
    ASSERT_EQ(ints.GetCount(), 2u);
    EXPECT_EQ(ints.GetValueView(1).ReadValue<int32_t>(0, 0), 0x01020304);
}

TEST(Gff4BuilderTest, BigEndianOutputHoldsTheSameValuesSwappedOnce)
{
    GFF4DocumentForBuild b(YDBase::FourCC("TEST"), YDBase::FourCC("V1.0"));
    BuildLinkedNodes(b);
    const std::vector<uint8_t> pc(b.Write(GFF4::PlatformPC).begin(), b.Write(GFF4::PlatformPC).end());
    const std::vector<uint8_t> big(b.Write(GFF4::PlatformX360).begin(), b.Write(GFF4::PlatformX360).end());
    ASSERT_EQ(pc.size(), big.size());
    EXPECT_EQ(0, std::memcmp(big.data(), "GFF V4.0X360TESTV1.0", 20)) << "codes keep their bytes";
    EXPECT_EQ(YDBase::LoadBE<uint32_t>(big.data() + 20), 2u);

    const std::vector<uint64_t> expected = Decoder(pc, false).Run();
    EXPECT_EQ(Decoder(big, true).Run(), expected);
    // Two empty results would also be equal, so this makes sure that the walk reached the content.
    EXPECT_GT(expected.size(), 20u);
    // The middle node is reached from the list, from its neighbour and twice from the root, and
    // the nodes refer to one another in a ring: had any been swapped twice, or followed forever,
    // the decoded values above would differ or the write would not have ended.
    EXPECT_TRUE(GFF4StructView::GetRootStruct(big.data(), big.size()).IsEmpty()) << "never read as PC data";

    // A tag for no console keeps the host's order.
    const std::span<const uint8_t> other = b.Write(YDBase::FourCC("MAC "));
    // Skips the magic, the version and the platform code, the last of which differs between the
    // two files.
    EXPECT_EQ(0, std::memcmp(other.data() + 12, pc.data() + 12, pc.size() - 12));
}

TEST(Gff4BuilderTest, RootEmbeddingItselfIsRefused)
{
    GFF4DocumentForBuild b(0, 0);
    GFF4StructDefinition inner(Node);
    // The first added definition would get index 1, so this type embeds the struct in itself and
    // its size would have no end. A reference, as in BuildLinkedNodes, takes just 4 bytes and is
    // allowed.
    inner.AddField(1, GFF4::StructFlag | 1u);
    EXPECT_EQ(b.AddStructDefinition(inner), -1) << "embeds itself";
    GFF4StructDefinition root(0);
    root.AddField(1, GFF4::StructFlag | 0u);
    EXPECT_EQ(b.SetRootStructDefinition(root), -1);
}
