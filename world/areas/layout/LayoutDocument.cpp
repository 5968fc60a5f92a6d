/*
 * Opens a layout or description file in one step: the bytes are requested and waited for, checked
 * for length and format, and only then is the root struct taken. Every refusal leaves m_root
 * empty, which is what IsOpen tests.
 */
#include "world/areas/layout/LayoutDocument.h"

#include "base/log/Log.h"
#include "resources/gff4/GFF4Types.h"
#include "resources/resref/ResRef.h"

namespace
{
// Layout files are read whole while an area loads.
constexpr uint32_t LayoutFilePriority = 3;
}

LayoutDocument::LayoutDocument(const YDBase::YDString& fileName)
{
    if (fileName.IsEmpty())
        return;
    m_resource = YDResMan::RequestResourceAndWait(fileName, LayoutFilePriority);
    const uint8_t* data = m_resource.GetData();
    const uint32_t size = m_resource.GetSize();
    if (!data)
    {
        QM_LOG(Error, u"Areas: no layout file \"%ls\"", fileName.c_str());
        return;
    }
    // Tested before the format check, which needs a whole header; a file of exactly HeaderSize
    // bytes is refused too.
    if (size <= GFF4::HeaderSize)
    {
        QM_LOG(Error, u"Areas: layout file \"%ls\" is cut short (%u bytes)", fileName.c_str(), size);
        m_resource.Release();
        return;
    }
    if (!GFF4StructView::IsReadableFile(data, size))
    {
        QM_LOG(Error, u"Areas: layout file \"%ls\" is not a GFF V4.0 file", fileName.c_str());
        m_resource.Release();
        return;
    }
    m_root = GFF4StructView::GetRootStruct(data, size);
    if (m_root.IsEmpty())
    {
        QM_LOG(Error, u"Areas: layout file \"%ls\" has no readable root", fileName.c_str());
        m_resource.Release();
    }
}

YDBase::YDString RoomFileName(const YDBase::YDString& baseName)
{
    // The name is shortened before the extension is added, so a long one keeps its ".rml".
    return ResRef(baseName).ToString() + u".rml";
}
