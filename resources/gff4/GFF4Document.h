#pragma once
// The editable GFF V4.0 document: a schema and a tree of separately allocated data blocks, so that
// values can be set, lists grown and shrunk and strings replaced without laying out bytes by hand,
// and the whole written back as a file. Savers declare their schema, apply it, fill the root
// through handles and serialise; loaders load, validate and read through the same handles, and
// can bring a file written under an older schema into the current one by declaring it and calling
// ApplySchema.
//
// Loading copies the data into blocks, so the document keeps nothing of the caller's bytes. A file
// is refused rather than half-read: offsets and counts are checked against the data area, the
// definitions against themselves, and a file whose references loop or fan out is stopped by a
// bound on the nesting depth and on the bytes copied.

#include "resources/gff4/GFF4Block.h"
#include "resources/gff4/GFF4Schema.h"
#include "resources/gff4/GFF4Struct.h"

#include <cstdint>
#include <memory>
#include <vector>

class GFF4Document : public GFF4Schema
{
public:
    // How deep blocks and embedded structs may nest in a loaded file.
    static constexpr uint32_t MaxLoadDepth = 256;

    GFF4Document();
    ~GFF4Document();
    GFF4Document(const GFF4Document&) = delete;
    GFF4Document& operator=(const GFF4Document&) = delete;

    // Removes the schema, the pending schema and every block.
    void Clear();

    // Declare into the pending schema, which starts as a copy of the document's header and
    // definitions; they take effect with ApplySchema. Return the index, or -1 when refused.
    int32_t AddStructDefinition(const GFF4StructDefinition& definition);
    int32_t SetRootStructDefinition(const GFF4StructDefinition& definition);
    // Makes the pending schema current and migrates the root into it, or creates the root.
    // False without a pending schema, or when the root cannot be carried over.
    bool ApplySchema();
    bool HasPendingSchema() const { return m_pending != nullptr; }

    GFF4Struct GetRootStruct() const;
    GFF4Block* GetRootBlock() const { return m_root.get(); }

    // Replaces the document by a file's content. False, with the document untouched, for a null
    // or short buffer, a wrong magic or version or a file of a big-endian platform; false, with
    // the document cleared and the reason logged, for a file whose schema or data does not hold
    // together. Whatever loads serialises to a file that loads again to the same bytes: that is
    // why definitions whose field slots share bytes are refused here.
    bool Load(const uint8_t* buffer, size_t length);
    // Checks that every block has exactly the size its type and count require.
    bool Validate() const;
    // Writes the whole file into `out`; the parents' offset slots keep the offsets written.
    bool Serialize(std::vector<uint8_t>& out);

    // A new detached block of the document's schema: all 0xFF, the count written for a list or
    // string, the initial bytes (of `initialSize` bytes) copied after the count. Null when memory
    // runs out.
    std::unique_ptr<GFF4Block> CreateBlock(uint32_t typeAndFlags, uint32_t count, const void* initial = nullptr,
                                           size_t initialSize = 0);
    // Size, padding and alignment of a block of that type and count placed at `start`.
    static GFF4BlockLayout LayOutBlock(const GFF4Schema& schema, uint32_t typeAndFlags, uint32_t count, uint64_t start);

    // Both carry the struct flag and either both indexes are 0 or both definitions have the same
    // known struct type.
    static bool SameStructType(const GFF4Schema& a, uint32_t flagsA, const GFF4Schema& b, uint32_t flagsB);
    // The flags with their struct index replaced by the index in b of the struct type it has in a;
    // false when b has no such type. Flags without the struct flag, or with index 0, pass.
    static bool MapStructIndex(const GFF4Schema& a, uint32_t flags, const GFF4Schema& b, uint32_t& mapped);

private:
    struct LoadContext;

    GFF4Schema& Pending();
    static std::unique_ptr<GFF4Block> MakeBlock(GFF4Document* owner, const GFF4Schema& schema, uint32_t typeAndFlags,
                                                uint32_t count, const void* initial, size_t initialSize);

    std::unique_ptr<GFF4Block> CreateBlockFromFile(LoadContext& context, uint32_t offset, uint32_t typeAndFlags);
    bool LoadSlot(LoadContext& context, GFF4Block& block, uint64_t slot, uint32_t typeAndFlags);
    bool LoadStruct(LoadContext& context, GFF4Block& block, uint64_t at, uint32_t structIndex);

    std::unique_ptr<GFF4Block> ConvertBlock(std::unique_ptr<GFF4Block> block, const GFF4Schema& source,
                                            uint32_t targetFlags, const GFF4Schema& target);
    void ConvertField(const GFF4Schema& source, GFF4Block& sourceBlock, uint32_t sourceOffset, uint32_t sourceFlags,
                      const GFF4Schema& target, GFF4Block& targetBlock, uint32_t targetOffset, uint32_t targetFlags);

    bool ValidateBlock(const GFF4Block& block) const;
    uint64_t PlaceBlock(GFF4Block& block, uint64_t& running, std::vector<std::pair<GFF4Block*, uint64_t>>& placed);

    std::unique_ptr<GFF4Schema> m_pending;
    std::unique_ptr<GFF4Block> m_root;
};
