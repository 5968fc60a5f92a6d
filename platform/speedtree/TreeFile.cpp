// The reader of the kit's own tree file (layout in SpeedTreeRT.h). Every count is checked against
// its limit and against the bytes left before anything is read or reserved for it.

#include "platform/speedtree/SpeedTreeRT.h"

#include <cmath>
#include <cstring>

namespace SpeedTreeKit
{
namespace
{
// A forward reader over bytes it does not own. m_at never passes m_size, because each read asks
// Has before it advances. A false result ends the parse: the position and the output may already
// have changed by then.
class Cursor
{
public:
    Cursor(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

    bool U32(uint32_t& value)
    {
        if (!Has(4))
            return false;
        // Assembling the value from single bytes makes it independent of the host's byte order and
        // of alignment. The bytes 2C 01 00 00 give 44 + 256 = 300.
        value = static_cast<uint32_t>(m_bytes[m_at]) | static_cast<uint32_t>(m_bytes[m_at + 1]) << 8 |
                static_cast<uint32_t>(m_bytes[m_at + 2]) << 16 | static_cast<uint32_t>(m_bytes[m_at + 3]) << 24;
        m_at += 4;
        return true;
    }
    bool F32(float& value)
    {
        uint32_t bits = 0;
        if (!U32(bits))
            return false;
        std::memcpy(&value, &bits, sizeof value);
        // Infinities and NaN are refused here, so no float of an accepted tree needs that test
        // again. A false result can therefore mean a bad value as well as a short file.
        return std::isfinite(value);
    }
    bool Floats(float* values, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            if (!F32(values[i]))
                return false;
        return true;
    }
    bool String(Text& text)
    {
        if (!Has(2))
            return false;
        const uint32_t length = static_cast<uint32_t>(m_bytes[m_at]) | static_cast<uint32_t>(m_bytes[m_at + 1]) << 8;
        m_at += 2;
        // The length prefix can say up to 65535, so both the name limit and the bytes left are
        // tested before the copy. A length of 0 is valid and gives an empty name.
        if (length > kMaxNameLength || !Has(length))
            return false;
        text.assign(reinterpret_cast<const char*>(m_bytes + m_at), length);
        m_at += length;
        // A name is plain text: a zero byte would cut it short for the caller.
        return text.find('\0') == Text::npos;
    }
    // Comparing with the remainder avoids the sum m_at + count, which could wrap for a huge count;
    // the subtraction cannot wrap while m_at stays within m_size.
    bool Has(size_t count) const { return count <= m_size - m_at; }
    bool AtEnd() const { return m_at == m_size; }

private:
    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_at = 0;
};

// Returns false in every case, so that a caller can set the text and leave in one statement.
bool Fail(std::string& error, const char* text)
{
    error = text;
    return false;
}

// Reads one block of counts, used for branches and then for fronds. Zero vertices are accepted as
// long as every strip has length 0, and zero levels leave the strip array empty.
bool ReadIndexed(Cursor& cursor, uint32_t& vertices, Array<uint32_t>& strips, std::string& error)
{
    uint32_t levels = 0;
    if (!cursor.U32(vertices) || !cursor.U32(levels))
        return Fail(error, "the tree file ends inside its geometry counts");
    if (vertices > kMaxVertices)
        return Fail(error, "the tree file has too many vertices");
    if (levels > kMaxLevels)
        return Fail(error, "the tree file has too many levels of detail");
    // Four bytes per level, so 8 levels need 32. This one test covers the whole loop below, which
    // is why the result of U32 is ignored there; it has to stay ahead of the resize and the loop.
    if (!cursor.Has(size_t(levels) * 4))
        return Fail(error, "the tree file ends inside its strip lengths");
    strips.resize(levels);
    for (uint32_t& length : strips)
    {
        cursor.U32(length);
        if (length > kMaxStripLength)
            return Fail(error, "the tree file has a strip that is too long");
        if (length > 0 && vertices == 0)
            return Fail(error, "the tree file has a strip without vertices");
    }
    return true;
}

bool ReadMaps(Cursor& cursor, Array<Text>& maps, std::string& error)
{
    uint32_t count = 0;
    if (!cursor.U32(count))
        return Fail(error, "the tree file ends inside its map bank");
    if (count > kMaxMapsPerLayer)
        return Fail(error, "the tree file names more maps than a layer holds");
    // The limit test above keeps this to a handful of empty names; each name's own length is
    // checked as it is read.
    maps.resize(count);
    for (Text& map : maps)
        if (!cursor.String(map))
            return Fail(error, "the tree file has a bad map name");
    return true;
}
}

// The fields are read strictly in file order, since nothing in the file marks where a section
// starts. On failure the tree keeps whatever was read up to then, so its contents count only when
// the result is true. On success the error text is left untouched.
bool ReadTreeFile(const uint8_t* bytes, size_t size, TreeDescription& tree, std::string& error)
{
    if (!bytes)
        return Fail(error, "no tree file");
    Cursor cursor(bytes, size);
    // At least 8 bytes are required so that the two reads below cannot fail; their results are
    // ignored for that reason.
    if (size < 8 || std::memcmp(bytes, "SPTQ", 4) != 0)
        return Fail(error, "not a tree file");
    uint32_t magic = 0;
    uint32_t version = 0;
    // The signature has already been compared; this read just moves the cursor past its four
    // bytes.
    cursor.U32(magic);
    cursor.U32(version);
    if (version != 1)
        return Fail(error, "the tree file has an unknown version");
    if (!cursor.U32(tree.flags) || !cursor.Floats(tree.boundingBox, 6))
        return Fail(error, "the tree file ends inside its header");
    if (!ReadIndexed(cursor, tree.branchVertices, tree.branchStrips, error) ||
        !ReadIndexed(cursor, tree.frondVertices, tree.frondStrips, error))
        return false;

    uint32_t leafLevels = 0;
    if (!cursor.U32(leafLevels))
        return Fail(error, "the tree file ends inside its leaf counts");
    if (leafLevels > kMaxLevels)
        return Fail(error, "the tree file has too many leaf levels");
    // Each level is four 32-bit counts, 16 bytes, so the unchecked reads in the loop stay inside
    // the file.
    if (!cursor.Has(size_t(leafLevels) * 16))
        return Fail(error, "the tree file ends inside its leaf counts");
    tree.leafLevels.resize(leafLevels);
    for (LeafLevelCounts& level : tree.leafLevels)
    {
        cursor.U32(level.cards);
        cursor.U32(level.meshLeaves);
        cursor.U32(level.meshVertices);
        cursor.U32(level.meshIndices);
        // The limit applies to cards and mesh leaves together. Testing the cards first keeps the
        // subtraction from wrapping: 4000 cards leave room for 96 mesh leaves, and 97 fail.
        if (level.cards > kMaxLeavesPerLevel || level.meshLeaves > kMaxLeavesPerLevel - level.cards)
            return Fail(error, "the tree file has too many leaves in a level");
        // Zero indices pass the multiple-of-3 test, so a level of cards alone may give 0 for both
        // mesh counts.
        if (level.meshVertices > kMaxLeafMeshVertices || level.meshIndices > kMaxLeafMeshIndices ||
            level.meshIndices % 3 != 0)
            return Fail(error, "the tree file has a bad leaf mesh");
        // A mesh leaf needs a mesh of more than two vertices and at least one triangle.
        if (level.meshLeaves > 0 && (level.meshVertices < 3 || level.meshIndices == 0))
            return Fail(error, "the tree file has mesh leaves without a mesh");
    }

    if (!cursor.U32(tree.billboards))
        return Fail(error, "the tree file ends before its billboards");
    // No byte check goes with this limit because the file holds no data per image, just the count.
    if (tree.billboards > kMaxBillboards)
        return Fail(error, "the tree file has too many billboard images");

    uint32_t collisions = 0;
    if (!cursor.U32(collisions))
        return Fail(error, "the tree file ends before its collision objects");
    if (collisions > kMaxCollisionObjects)
        return Fail(error, "the tree file has too many collision objects");
    // An object takes 40 bytes: the type and nine floats. With the length settled here, a failure
    // of Floats in the loop means a value that is not finite.
    if (!cursor.Has(size_t(collisions) * 40))
        return Fail(error, "the tree file ends inside its collision objects");
    tree.collisionObjects.resize(collisions);
    for (CollisionObject& object : tree.collisionObjects)
    {
        cursor.U32(object.type);
        if (object.type > 2)
            return Fail(error, "the tree file has a collision object of an unknown type");
        if (!cursor.Floats(object.position, 3) || !cursor.Floats(object.dimensions, 3) ||
            !cursor.Floats(object.eulerDegrees, 3))
            return Fail(error, "the tree file has a bad collision object");
    }

    if (!ReadMaps(cursor, tree.branchMaps, error) || !ReadMaps(cursor, tree.frondMaps, error) ||
        !ReadMaps(cursor, tree.leafMaps, error))
        return false;
    if (!cursor.String(tree.compositeMap) || !cursor.String(tree.selfShadowMap) ||
        !cursor.String(tree.billboardMaps[0]) || !cursor.String(tree.billboardMaps[1]))
        return Fail(error, "the tree file has a bad map name");

    // The reference matters: it binds to each row of 13 floats inside the tree, so Floats writes
    // straight into it.
    for (auto& material : tree.materials)
        if (!cursor.Floats(material, 13))
            return Fail(error, "the tree file has a bad material");
    if (!cursor.Floats(tree.lightShaderParams, 8) || !cursor.F32(tree.leafLightingAdjustment))
        return Fail(error, "the tree file has bad lighting values");
    // Leftover bytes mean that the counts and the data disagree, so the tree is refused even
    // though every field was read.
    if (!cursor.AtEnd())
        return Fail(error, "the tree file has bytes after its end");
    return true;
}
}
