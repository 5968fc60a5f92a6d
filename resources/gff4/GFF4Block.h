#pragma once
// One separately allocated piece of an editable GFF V4.0 document's data area: a struct instance,
// a list block, a string block or a referenced value. A block owns the blocks that its offset
// slots point at, keyed by the slot's byte offset; in memory every such slot holds -1 and the link
// is the child entry alone, real offsets being written only while the document is serialised.
//
// The bytes lie in one allocation aligned to the block's alignment and padded before the data
// exactly as the block would be padded at file offset 0, so values are naturally aligned.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class GFF4Document;

// Where a block goes: its size, the padding before it and the alignment of its data.
struct GFF4BlockLayout
{
    uint64_t size = 0;
    uint32_t padding = 0;
    uint32_t alignment = 1;
};

class GFF4Block
{
public:
    // Sorted by slot. A flat array rather than a tree: a save holds tens of thousands of blocks,
    // most with a few children added in slot order, and serialising walks every one of them.
    using Children = std::vector<std::pair<uint32_t, std::unique_ptr<GFF4Block>>>;

    GFF4Block(GFF4Document* document, uint32_t typeAndFlags) : m_document(document), m_typeAndFlags(typeAndFlags) {}
    ~GFF4Block();
    GFF4Block(const GFF4Block&) = delete;
    GFF4Block& operator=(const GFF4Block&) = delete;

    GFF4Document* GetDocument() const { return m_document; }
    uint32_t GetTypeAndFlags() const { return m_typeAndFlags; }
    uint8_t* GetData() { return m_data; }
    const uint8_t* GetData() const { return m_data; }
    uint32_t GetSize() const { return m_size; }
    uint32_t GetPadding() const { return m_padding; }
    uint32_t GetAlignment() const { return m_alignment; }
    // The count word of a list or string block.
    uint32_t GetCount() const { return ReadDWord(0, 0); }

    // Gives the block `size` bytes after `padding` bytes, in an allocation aligned to `alignment`.
    // Kept bytes are copied, new bytes are 0xFF, and when shrinking the children whose slots lie
    // at or beyond the new size are destroyed. False, and the block unchanged, when memory runs out.
    bool Resize(uint64_t size, uint32_t padding, uint32_t alignment);
    // Moves the bytes from `from` to the end by delta (toward the start when negative) within the
    // same size, fills what is left behind with 0xFF, destroys the children whose slots were
    // overwritten or pushed past the end and moves the others with their bytes. Refuses a `from`
    // or a destination outside the block.
    bool ShiftBytes(uint32_t from, int64_t delta);

    // A 32-bit value at an offset; the fallback when its 4 bytes do not lie inside the block.
    uint32_t ReadDWord(uint64_t offset, uint32_t fallback) const;
    bool WriteDWord(uint64_t offset, uint32_t value);
    bool Contains(uint64_t offset, uint64_t count) const { return offset <= m_size && count <= m_size - offset; }
    // True when every byte of the range is 0xFF and no child hangs at a slot inside it.
    bool IsRangeUnset(uint64_t offset, uint64_t count) const;

    GFF4Block* GetChildBlock(uint32_t slot) const;
    // Destroys the child already at the slot, stores the new one (or removes the entry for null)
    // and writes -1 into the slot.
    void SetChildBlock(uint32_t slot, std::unique_ptr<GFF4Block> child);
    void RemoveChildBlock(uint32_t slot) { SetChildBlock(slot, nullptr); }
    // Removes the entry and hands the child over without destroying it.
    std::unique_ptr<GFF4Block> DetachChildBlock(uint32_t slot);
    const Children& GetChildren() const { return m_children; }

private:
    void Release();
    // The first entry whose slot is not below `slot`.
    Children::iterator LowerBound(uint32_t slot);
    Children::const_iterator LowerBound(uint32_t slot) const;

    GFF4Document* m_document;
    uint32_t m_typeAndFlags;
    uint8_t* m_allocation = nullptr;
    uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_padding = 0;
    uint32_t m_alignment = 1;
    Children m_children;
};
