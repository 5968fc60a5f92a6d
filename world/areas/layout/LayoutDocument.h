#pragma once
// A layout or room description file opened for reading: requested by name and waited for, then
// checked to be a GFF V4.0 file longer than its header. Every refusal is logged with its cause.

#include "resources/gff4/GFF4StructView.h"
#include "resources/manager/ResourceHandle.h"

class LayoutDocument
{
public:
    LayoutDocument() = default;
    // `fileName` with its extension; an empty name opens nothing and logs nothing.
    explicit LayoutDocument(const YDBase::YDString& fileName);

    bool IsOpen() const { return !m_root.IsEmpty(); }
    const GFF4StructView& Root() const { return m_root; }
    // Hands over the hold on the bytes (the root view stays valid while the holder keeps it).
    YDResMan::ResourceHandle& Resource() { return m_resource; }

private:
    YDResMan::ResourceHandle m_resource;
    GFF4StructView m_root;
};

// The resource name of a room's or chunk's file: at most 32 characters, lower-cased.
YDBase::YDString RoomFileName(const YDBase::YDString& baseName);
