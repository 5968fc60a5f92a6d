/*
 * Builds, migrates, reads and writes a tree of data blocks described by a schema. Load takes the
 * schema first and then grows the tree from data offset 0, turning offset slots into child blocks;
 * Serialize first places the blocks and puts offsets into their parents' slots, then appends their
 * bytes. Declarations gather in m_pending until ApplySchema rebuilds the tree under them and makes
 * them current. LayOutBlock supplies sizes and padding to creation, loading, validation and
 * placing alike, so a change there alters both what is read and what is written.
 */
#include "resources/gff4/GFF4Document.h"

#include "base/binary/ByteReader.h"
#include "base/binary/ByteWriter.h"
#include "base/log/Log.h"

#include <cstring>

namespace
{
bool IsStringType(uint32_t t)
{
    return GFF4::IsPlain(t) && GFF4::TypeIdOf(t) == GFF4::String;
}

bool IsTalkStringType(uint32_t t)
{
    return GFF4::IsPlain(t) && GFF4::TypeIdOf(t) == GFF4::TalkString;
}

// Such a reference takes two words: the target's type and flags, then the offset slot four bytes
// further on. A generic list is left out because its own slot is a single offset.
bool IsSingleGenericReference(uint32_t t)
{
    return GFF4::IsReference(t) && GFF4::IsGeneric(t) && !GFF4::IsList(t);
}

// Whether a slot of this type can hold an offset, and so a child block.
bool HasSlots(uint32_t t)
{
    return !GFF4::IsPlain(t) || IsStringType(t) || IsTalkStringType(t);
}
}

// What a load may still spend. Every block costs its bytes plus a fixed overhead, so that a file
// of many tiny shared targets is bounded as well as one of a few large ones.
struct GFF4Document::LoadContext
{
    static constexpr uint64_t BlockOverhead = 64;

    const uint8_t* data;
    uint64_t dataSize;
    // Shared by the whole load and never given back, so a target reached through two slots is paid
    // for twice.
    uint64_t budget;
    uint32_t depth = 0;
    // Why the data was refused, for the log.
    const char* reason = "data that does not hold together";

    // Returns a null that converts to an empty block pointer, so a caller can refuse and return in
    // one statement. Callers that pass a failure up do not call this again, which keeps the reason
    // of the innermost failure.
    std::nullptr_t Refuse(const char* why)
    {
        reason = why;
        return nullptr;
    }
};

namespace
{
// Counts one level for as long as it lives, so early returns undo the count as well.
// CreateBlockFromFile and LoadStruct each hold one, so a struct block takes two levels: in a chain
// of structs that refer to one another, the 128th reaches depth 256 and the 129th is refused.
class DepthGuard
{
public:
    explicit DepthGuard(uint32_t& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    bool Exceeded() const { return m_depth > GFF4Document::MaxLoadDepth; }

private:
    uint32_t& m_depth;
};
}

GFF4Document::GFF4Document() = default;

GFF4Document::~GFF4Document()
{
    Clear();
}

void GFF4Document::Clear()
{
    m_root.reset();
    m_pending.reset();
    GFF4Schema::Clear();
}

GFF4Schema& GFF4Document::Pending()
{
    // The copy is made at the first declaration; later ones add to the same copy until ApplySchema
    // or Clear drops it.
    if (!m_pending)
        m_pending = std::make_unique<GFF4Schema>(static_cast<const GFF4Schema&>(*this));
    return *m_pending;
}

int32_t GFF4Document::AddStructDefinition(const GFF4StructDefinition& definition)
{
    return Pending().AddStructDefinition(definition);
}

int32_t GFF4Document::SetRootStructDefinition(const GFF4StructDefinition& definition)
{
    return Pending().SetRootStructDefinition(definition);
}

GFF4Struct GFF4Document::GetRootStruct() const
{
    return GFF4Struct(m_root.get(), 0, 0);
}

// `start` is the first free position, not the block's own offset: the block lies at start +
// padding and ends `size` bytes after that.
GFF4BlockLayout GFF4Document::LayOutBlock(const GFF4Schema& schema, uint32_t t, uint32_t count, uint64_t start)
{
    GFF4BlockLayout layout;
    if (IsStringType(t))
    {
        // Strings are placed on their units' alignment, count word included; saves and profiles
        // written by older builds lie that way, and re-saving them must not move their bytes.
        layout.size = 2 * uint64_t(count) + 4;
        layout.alignment = 2;
        // A string of 5 units at start 7 gets 1 byte of padding and takes 14 bytes, from 8 up to
        // 22.
        layout.padding = static_cast<uint32_t>(start % 2);
    }
    else if (GFF4::IsList(t))
    {
        const uint32_t element = t & ~GFF4::ListFlag;
        const uint64_t size = schema.GetFieldSize(element);
        const uint32_t alignment = schema.GetTypeAlignment(element);
        // The count word needs a 4-byte boundary and the first element, directly behind it, its
        // own alignment, so all padding goes before the count. For elements aligned to 8 at start
        // 8, p1 is 0 and the count would end at 12; p2 is then 4, which puts the count at 12 and
        // the elements at 16.
        const uint64_t p1 = (4 - start % 4) % 4;
        const uint64_t p2 = (alignment - (start + p1 + 4) % alignment) % alignment;
        layout.size = uint64_t(count) * size + 4;
        layout.alignment = alignment < 4 ? 4 : alignment;
        layout.padding = static_cast<uint32_t>(p1 + p2);
    }
    else
    {
        layout.size = schema.GetFieldSize(t);
        layout.alignment = schema.GetTypeAlignment(t);
        // The outer remainder turns a full step into none: at start 8 with alignment 8 the inner
        // part gives 8, which must become 0.
        layout.padding = static_cast<uint32_t>((layout.alignment - start % layout.alignment) % layout.alignment);
    }
    return layout;
}

// The schema is passed apart from the owner because ConvertBlock builds blocks for the pending
// schema while the owner still has the old one. The count is ignored for types that are neither
// strings nor lists.
std::unique_ptr<GFF4Block> GFF4Document::MakeBlock(GFF4Document* owner, const GFF4Schema& schema, uint32_t t,
                                                   uint32_t count, const void* initial, size_t initialSize)
{
    const bool counted = IsStringType(t) || GFF4::IsList(t);
    const GFF4BlockLayout layout = LayOutBlock(schema, t, counted ? count : 0, 0);
    auto block = std::make_unique<GFF4Block>(owner, t);
    if (!block->Resize(layout.size, layout.padding, layout.alignment))
        return nullptr;
    const uint32_t at = counted ? 4 : 0;
    if (counted)
        block->WriteDWord(0, count);
    if (initial && initialSize != 0 && block->GetSize() > at)
    {
        // Initial bytes that do not fit are cut off, and a short run leaves the rest 0xFF. A
        // string of 4 units has room for 8 bytes after its count.
        const size_t room = block->GetSize() - at;
        std::memcpy(block->GetData() + at, initial, initialSize < room ? initialSize : room);
    }
    return block;
}

std::unique_ptr<GFF4Block> GFF4Document::CreateBlock(uint32_t t, uint32_t count, const void* initial, size_t initialSize)
{
    return MakeBlock(this, *this, t, count, initial, initialSize);
}

bool GFF4Document::SameStructType(const GFF4Schema& a, uint32_t flagsA, const GFF4Schema& b, uint32_t flagsB)
{
    if (!GFF4::IsStruct(flagsA) || !GFF4::IsStruct(flagsB))
        return false;
    const uint32_t indexA = GFF4::TypeIdOf(flagsA);
    const uint32_t indexB = GFF4::TypeIdOf(flagsB);
    // Index 0 is the root in both schemas, so roots match whatever their struct types are. Other
    // indexes may differ between the schemas, and the struct type decides.
    if (indexA == 0 && indexB == 0)
        return true;
    const uint32_t typeA = a.GetStructTypeAt(indexA);
    // Without the first test, two indexes of unknown type would compare equal.
    return typeA != 0xFFFFFFFFu && typeA == b.GetStructTypeAt(indexB);
}

bool GFF4Document::MapStructIndex(const GFF4Schema& a, uint32_t flags, const GFF4Schema& b, uint32_t& mapped)
{
    const uint32_t index = GFF4::TypeIdOf(flags);
    if (!GFF4::IsStruct(flags) || index == 0)
    {
        mapped = flags;
        return true;
    }
    const uint32_t type = a.GetStructTypeAt(index);
    const int32_t found = type == 0xFFFFFFFFu ? -1 : b.FindStructIndex(type);
    if (found < 0)
        return false;
    // Replaces the index bits and keeps the flags, so a list of struct 3 becomes a list of struct
    // 5 when the type has moved from index 3 to 5.
    mapped = (flags & ~GFF4::TypeMask) | static_cast<uint32_t>(found);
    return true;
}

bool GFF4Document::ApplySchema()
{
    if (!m_pending)
        return false;
    bool ok = true;
    std::unique_ptr<GFF4Block> root;
    const bool hadRoot = m_root != nullptr;
    if (hadRoot)
    {
        // Must come before the schema is replaced, since *this is still the source whose offsets
        // describe the old blocks. The old root is used up either way: after a failed conversion
        // the new schema is in force and there is no root.
        root = ConvertBlock(std::move(m_root), *this, GFF4::StructFlag, *m_pending);
        ok = root != nullptr;
    }
    static_cast<GFF4Schema&>(*this) = *m_pending;
    m_pending.reset();
    if (!hadRoot)
    {
        // CreateBlock sizes the root by the document's own schema, so this has to wait until the
        // new one is in place.
        root = CreateBlock(GFF4::StructFlag, 0);
        ok = root != nullptr;
    }
    m_root = std::move(root);
    return ok;
}

// Takes the block over and returns either the same block or a new one filled from it. Null means
// that its data cannot be carried into the target type, and the old block is destroyed with its
// remaining children.
std::unique_ptr<GFF4Block> GFF4Document::ConvertBlock(std::unique_ptr<GFF4Block> block, const GFF4Schema& source,
                                                      uint32_t t, const GFF4Schema& target)
{
    const uint32_t bt = block->GetTypeAndFlags();
    // Nothing in such a block depends on a struct definition, so it moves over whole, children
    // included. Struct blocks are rebuilt even under an equal index, because the definition behind
    // that index may have changed.
    if (bt == t && !GFF4::IsStruct(t) && !GFF4::IsGeneric(t))
        return block;
    const bool structs = GFF4::IsStruct(bt) && GFF4::IsStruct(t) && GFF4::IsList(bt) == GFF4::IsList(t) &&
                         GFF4::IsReference(bt) == GFF4::IsReference(t) && SameStructType(source, bt, target, t);
    const bool genericLists = bt == GFF4::GenericList && t == GFF4::GenericList;
    if (!structs && !genericLists)
        return nullptr;

    const uint32_t count = GFF4::IsList(t) ? block->GetCount() : 0;
    // The new block starts as 0xFF throughout, so whatever ConvertField passes over is left unset.
    std::unique_ptr<GFF4Block> converted = MakeBlock(this, target, t, count, nullptr, 0);
    if (!converted)
        return nullptr;
    if (GFF4::IsList(t))
    {
        const uint32_t sourceElement = bt & ~GFF4::ListFlag;
        const uint32_t targetElement = t & ~GFF4::ListFlag;
        const uint64_t sourceSize = source.GetFieldSize(sourceElement);
        const uint64_t targetSize = target.GetFieldSize(targetElement);
        // Both lists have the same count but may step differently: with sizes 16 and 20, element 2
        // goes from offset 36 to offset 44.
        for (uint32_t i = 0; i < count; ++i)
            ConvertField(source, *block, static_cast<uint32_t>(4 + i * sourceSize), sourceElement, target, *converted,
                         static_cast<uint32_t>(4 + i * targetSize), targetElement);
    }
    else
    {
        ConvertField(source, *block, 0, bt, target, *converted, 0, t);
    }
    return converted;
}

// Carries one field across, descending into embedded structs and converting child blocks on the
// way. Returning early is how a field is dropped. Children are detached from the source block
// rather than copied, so that block is no longer complete afterwards.
void GFF4Document::ConvertField(const GFF4Schema& source, GFF4Block& sb, uint32_t so, uint32_t sf,
                                const GFF4Schema& target, GFF4Block& tb, uint32_t to, uint32_t tf)
{
    if (GFF4::IsList(sf) || GFF4::IsReference(sf))
    {
        if (GFF4::IsList(sf) != GFF4::IsList(tf) || GFF4::IsReference(sf) != GFF4::IsReference(tf) ||
            GFF4::IsGeneric(sf) != GFF4::IsGeneric(tf))
            return;
        if ((GFF4::IsStruct(sf) || GFF4::IsStruct(tf)) && !SameStructType(source, sf, target, tf))
            return;
        if (IsSingleGenericReference(sf))
        {
            uint32_t mapped = 0;
            if (!sb.GetChildBlock(so + 4) || !MapStructIndex(source, sb.ReadDWord(so, GFF4::NoOffset), target, mapped))
                return;
            // The mapped type tells ConvertBlock what to build, and it replaces the old type word
            // below because the struct index may differ in the target. When the child cannot be
            // converted neither word is written, so no type is left without its target.
            std::unique_ptr<GFF4Block> child = ConvertBlock(sb.DetachChildBlock(so + 4), source, mapped, target);
            if (child)
            {
                tb.SetChildBlock(to + 4, std::move(child));
                tb.WriteDWord(to, mapped);
            }
            return;
        }
        if (!sb.GetChildBlock(so))
            return;
        // A list slot leads to a block of the list type itself, a reference slot to a block of the
        // type without the reference flag.
        const uint32_t childType = GFF4::IsList(tf) ? tf : (tf & ~GFF4::ReferenceFlag);
        std::unique_ptr<GFF4Block> child = ConvertBlock(sb.DetachChildBlock(so), source, childType, target);
        if (child)
            tb.SetChildBlock(to, std::move(child));
        return;
    }
    if (GFF4::IsEmbeddedStruct(sf))
    {
        if (!GFF4::IsEmbeddedStruct(tf) || !SameStructType(source, sf, target, tf))
            return;
        const GFF4StructDefinition* sd = source.GetDefinition(GFF4::TypeIdOf(sf));
        const GFF4StructDefinition* td = target.GetDefinition(GFF4::TypeIdOf(tf));
        if (!sd || !td)
            return;
        // Fields are paired by label, not by position or offset, so a field may move between
        // schemas. Fields known to the source alone are dropped, and those new in the target stay
        // 0xFF.
        for (const GFF4FieldEntry& field : sd->GetFields())
            if (const GFF4FieldEntry* other = td->FindField(field.label))
                ConvertField(source, sb, so + field.offset, field.typeAndFlags, target, tb, to + other->offset,
                             other->typeAndFlags);
        return;
    }
    // Values are not converted between types: a field that keeps its label but changes its type id
    // starts unset.
    if (!GFF4::IsPlain(tf) || GFF4::TypeIdOf(sf) != GFF4::TypeIdOf(tf))
        return;
    const uint32_t size = GFF4::TypeSize(GFF4::TypeIdOf(sf));
    if (!sb.Contains(so, size) || !tb.Contains(to, size))
        return;
    // For strings this copies the slot's raw word too; SetChildBlock then puts -1 over it when
    // there is a child to hand on.
    std::memcpy(tb.GetData() + to, sb.GetData() + so, size);
    if (IsStringType(sf) && sb.GetChildBlock(so))
        tb.SetChildBlock(to, sb.DetachChildBlock(so));
    else if (IsTalkStringType(sf) && sb.GetChildBlock(so + 4))
        tb.SetChildBlock(to + 4, sb.DetachChildBlock(so + 4));
}

bool GFF4Document::Load(const uint8_t* buffer, size_t length)
{
    if (!buffer || length <= GFF4::HeaderSize)
        return false;
    const YDBase::ByteReader reader(buffer, length);
    // A big-endian file read as it lies would give every value backwards.
    if (reader.ReadAt<uint32_t>(GFF4::HeaderMagic, 0) != GFF4::Magic ||
        reader.ReadAt<uint32_t>(GFF4::HeaderVersion, 0) != GFF4::Version ||
        GFF4::IsBigEndianPlatform(reader.ReadAt<uint32_t>(GFF4::HeaderPlatform, 0)))
        return false;

    // From here on the earlier content is gone, so the header checks above have to come first for
    // a foreign buffer to leave it alone.
    Clear();
    const char* reason = nullptr;
    if (!LoadSchema(buffer, length, &reason))
    {
        QM_LOG(Error, u"GFF V4.0 document refused: %hs", reason);
        Clear();
        return false;
    }
    const uint64_t dataOffset = GetDataOffset();
    if (dataOffset > length || GetDefinitionCount() == 0)
    {
        QM_LOG(Error, u"GFF V4.0 document refused: %hs",
               dataOffset > length ? "data offset past the end of the file" : "no struct definitions");
        return false;
    }
    const uint64_t dataSize = length - dataOffset;
    // A file without shared targets costs at most about 13 times its data (a 1-byte struct behind
    // a 4-byte reference: 5 bytes of file for 65 of cost); shared or looping targets are what would
    // multiply it without end.
    LoadContext context{buffer + dataOffset, dataSize, 16 * dataSize + 4096};
    std::unique_ptr<GFF4Block> root = CreateBlockFromFile(context, 0, GFF4::StructFlag);
    if (!root)
    {
        QM_LOG(Error, u"GFF V4.0 document refused: %hs", context.reason);
        return false;
    }
    m_root = std::move(root);
    return true;
}

// Copies one target and, through LoadSlot, all that it reaches. A block has a single owner, so a
// target shared by several slots is loaded once for each of them, and a loop of references
// recurses until the depth or the budget ends it.
std::unique_ptr<GFF4Block> GFF4Document::CreateBlockFromFile(LoadContext& context, uint32_t offset, uint32_t t)
{
    DepthGuard guard(context.depth);
    if (guard.Exceeded())
        return context.Refuse("blocks nested too deeply");
    if (GFF4::IsStruct(t) && GFF4::TypeIdOf(t) >= GetDefinitionCount())
        return context.Refuse("a reference to a missing struct");

    const YDBase::ByteReader data(context.data, static_cast<size_t>(context.dataSize));
    uint32_t count = 0;
    const bool counted = IsStringType(t) || GFF4::IsList(t);
    if (counted && !data.TryReadAt(offset, count))
        return context.Refuse("a count past the end of the data");
    // Elements of no bytes would let a tiny file claim billions of them.
    if (GFF4::IsList(t) && GetFieldSize(t & ~GFF4::ListFlag) == 0)
        return context.Refuse("a list of elements of no bytes");
    // Start 0 will do, because only the size is used here and the size does not depend on the
    // position.
    const GFF4BlockLayout layout = LayOutBlock(*this, t, count, 0);
    const uint64_t cost = layout.size + LoadContext::BlockOverhead;
    // Both checks come before the allocation, so a huge count in a short file costs no memory.
    // With 100 bytes of data the budget is 5696; a 36-byte block costs 100, so at most 56 of that
    // size can be made.
    if (!data.Contains(offset, layout.size))
        return context.Refuse("a block past the end of the data");
    if (cost > context.budget)
        return context.Refuse("more copies of shared blocks than the file's size allows");
    context.budget -= cost;

    std::unique_ptr<GFF4Block> block = MakeBlock(this, *this, t, count, nullptr, 0);
    if (!block)
        return context.Refuse("no memory for a block");
    if (layout.size != 0)
        std::memcpy(block->GetData(), context.data + offset, static_cast<size_t>(layout.size));

    if (GFF4::IsList(t))
    {
        const uint32_t element = t & ~GFF4::ListFlag;
        // Lists of plain numbers are complete after the copy and need no walk over their elements.
        if (HasSlots(element))
        {
            const uint64_t size = GetFieldSize(element);
            for (uint32_t i = 0; i < count; ++i)
                if (!LoadSlot(context, *block, 4 + i * size, element))
                    return nullptr;
        }
    }
    else if (GFF4::IsStruct(t))
    {
        if (!LoadStruct(context, *block, 0, GFF4::TypeIdOf(t)))
            return nullptr;
    }
    return block;
}

// `at` is where the struct begins inside the block: 0 for a struct block, the field's position for
// an embedded one. An embedded struct lies in its parent's bytes, so it adds a level of depth but
// no cost.
bool GFF4Document::LoadStruct(LoadContext& context, GFF4Block& block, uint64_t at, uint32_t structIndex)
{
    DepthGuard guard(context.depth);
    const GFF4StructDefinition* definition = GetDefinition(structIndex);
    if (guard.Exceeded() || !definition)
    {
        context.Refuse("blocks nested too deeply");
        return false;
    }
    for (const GFF4FieldEntry& field : definition->GetFields())
        if (HasSlots(field.typeAndFlags) && !LoadSlot(context, block, at + field.offset, field.typeAndFlags))
            return false;
    return true;
}

// Works out where the offset lies (`key`) and what it points at (`target`), then loads that as a
// child keyed by the offset's own position. For a talk string or a single generic reference at 8,
// the key is 12.
bool GFF4Document::LoadSlot(LoadContext& context, GFF4Block& block, uint64_t slot, uint32_t t)
{
    if (GFF4::IsEmbeddedStruct(t))
        return LoadStruct(context, block, slot, GFF4::TypeIdOf(t));

    uint64_t key = slot;
    uint32_t target = 0;
    if (GFF4::IsList(t))
        target = t;
    else if (IsSingleGenericReference(t))
    {
        key = slot + 4;
        target = block.ReadDWord(slot, GFF4::NoOffset);
    }
    else if (GFF4::IsReference(t))
        target = t & ~GFF4::ReferenceFlag;
    else if (IsStringType(t))
        target = GFF4::String;
    else if (IsTalkStringType(t))
    {
        key = slot + 4;
        target = GFF4::String;
    }
    else
        return true;

    // An offset slot that does not lie inside the block points nowhere; reading it as 0 would
    // make it point at the root.
    const uint32_t offset = block.ReadDWord(key, GFF4::NoOffset);
    // Comes before the check of the target's type, so an unset generic reference is accepted
    // whatever its type word holds. A talk string with offset 0 also has no child, and its 0 stays
    // in the slot to be written back as it was.
    if (offset == GFF4::NoOffset || (IsTalkStringType(t) && offset == 0))
        return true;
    // A generic reference names a struct, a list or a value, never another reference.
    if (IsSingleGenericReference(t) && !GFF4::IsList(target) && (GFF4::IsReference(target) || GFF4::IsGeneric(target)))
    {
        context.Refuse("a generic reference to another reference");
        return false;
    }
    std::unique_ptr<GFF4Block> child = CreateBlockFromFile(context, offset, target);
    if (!child)
        return false;
    // Also replaces the file's offset in the slot by -1, so from now on the child entry alone is
    // the link.
    block.SetChildBlock(static_cast<uint32_t>(key), std::move(child));
    return true;
}

bool GFF4Document::Validate() const
{
    return m_root && ValidateBlock(*m_root);
}

bool GFF4Document::ValidateBlock(const GFF4Block& block) const
{
    const uint32_t t = block.GetTypeAndFlags();
    const bool counted = IsStringType(t) || GFF4::IsList(t);
    if (counted && block.GetSize() < 4)
        return false;
    // The size is worked out again from the current schema and the block's own count word, so a
    // list of three 4-byte elements must have exactly 16 bytes. The start of 0 does not matter, as
    // the padding is not compared.
    if (LayOutBlock(*this, t, counted ? block.GetCount() : 0, 0).size != block.GetSize())
        return false;
    for (const auto& [slot, child] : block.GetChildren())
        if (!block.Contains(slot, 4) || !ValidateBlock(*child))
            return false;
    return true;
}

// Gives the block the next free offset, counted from the start of the data area, and then places
// each child with everything below it before the next child. After a 12-byte root, a string of 3
// units goes to 12 and ends at 22; a list of two 4-byte values after it gets 2 bytes of padding,
// lies at 24 and leaves `running` at 36.
uint64_t GFF4Document::PlaceBlock(GFF4Block& block, uint64_t& running,
                                  std::vector<std::pair<GFF4Block*, uint64_t>>& placed)
{
    const uint32_t t = block.GetTypeAndFlags();
    const bool counted = IsStringType(t) || GFF4::IsList(t);
    const GFF4BlockLayout layout = LayOutBlock(*this, t, counted ? block.GetCount() : 0, running);
    const uint64_t offset = running + layout.padding;
    running = offset + block.GetSize();
    // Recorded before the children are visited, which keeps the list in rising offset order for
    // Serialize.
    placed.emplace_back(&block, offset);
    // WriteDWord changes bytes only, so the child entries can be walked meanwhile. They remain the
    // real links, and a later Serialize overwrites the offsets left here.
    for (const auto& [slot, child] : block.GetChildren())
        block.WriteDWord(slot, static_cast<uint32_t>(PlaceBlock(*child, running, placed)));
    return offset;
}

bool GFF4Document::Serialize(std::vector<uint8_t>& out)
{
    uint64_t tables = GFF4::HeaderSize + uint64_t(GFF4::DefinitionSize) * m_definitions.size();
    uint32_t alignment = 1;
    for (const GFF4StructDefinition& definition : m_definitions)
    {
        tables += uint64_t(GFF4::FieldEntrySize) * definition.GetFieldCount();
        const uint32_t a = GetStructAlignment(definition);
        alignment = a > alignment ? a : alignment;
    }
    // Rounds up to the largest struct alignment, so that struct offsets aligned within the data
    // area are aligned in the file too. Tables ending at 150 with an alignment of 16 give 160.
    const uint64_t dataOffset = (tables + alignment - 1) / alignment * alignment;
    m_structCount = GetDefinitionCount();
    m_dataOffset = static_cast<uint32_t>(dataOffset);

    uint64_t running = 0;
    std::vector<std::pair<GFF4Block*, uint64_t>> placed;
    // Placing must be finished before any block is appended, because it writes the child offsets
    // into the parents' bytes.
    if (m_root)
        PlaceBlock(*m_root, running, placed);

    WriteSchema(out);
    // The blocks were placed in rising order without overlap: each is appended after the filler
    // of its padding, so that every byte of the file is written once.
    const size_t total = static_cast<size_t>(dataOffset + running);
    out.reserve(total);
    for (const auto& [block, offset] : placed)
    {
        if (block->GetSize() == 0)
            continue;
        // For the first block this also fills the gap between the tables and the data offset.
        out.resize(static_cast<size_t>(dataOffset + offset), 0xFF);
        out.insert(out.end(), block->GetData(), block->GetData() + block->GetSize());
    }
    // Covers what the loop did not reach: the padding of empty blocks at the end, or the gap up to
    // the data offset when there is no root.
    out.resize(total, 0xFF);
    return true;
}
