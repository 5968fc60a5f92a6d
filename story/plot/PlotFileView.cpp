/*
 * Answers questions about one plot file by walking down from its root struct: the root holds the
 * plot list, a plot entry its flag list and a flag entry its destination list. Every list read
 * goes through ListCount and ListElement, which forward to StoryGff, and a view found here is
 * handed back to the other static methods to read its fields.
 */
#include "story/plot/PlotFileView.h"

#include "story/StoryGffLists.h"

PlotFileView::PlotFileView(const uint8_t* data, size_t size)
{
    if (data && size > 0)
        m_root = GFF4StructView::GetRootStruct(data, size);
}

uint32_t PlotFileView::GetPlotEntryCount() const
{
    return ListCount(m_root, PlotListLabel);
}

GFF4StructView PlotFileView::GetPlotEntry(uint32_t i) const
{
    return ListElement(m_root, PlotListLabel, i);
}

GFF4StructView PlotFileView::FindFlagEntry(const GFF4StructView& entry, int32_t flag)
{
    const uint32_t count = ListCount(entry, FlagListLabel);
    for (uint32_t i = 0; i < count; ++i)
    {
        GFF4StructView element = ListElement(entry, FlagListLabel, i);
        // The default of -1 keeps an element that lacks an index from passing for flag 0.
        if (!element.IsEmpty() && element.GetInt32ByLabel(FlagIndexLabel, -1) == flag)
            return element;
    }
    return {};
}

int32_t PlotFileView::GetFlagIndexAt(const GFF4StructView& entry, uint32_t i)
{
    if (i >= ListCount(entry, FlagListLabel))
        return -1;
    const GFF4StructView element = ListElement(entry, FlagListLabel, i);
    return element.IsEmpty() ? -1 : element.GetInt32ByLabel(FlagIndexLabel, -1);
}

uint32_t PlotFileView::GetDestinationCount(const GFF4StructView& flagEntry)
{
    return ListCount(flagEntry, DestinationListLabel);
}

GFF4StructView PlotFileView::GetDestinationEntry(const GFF4StructView& flagEntry, uint32_t i)
{
    return ListElement(flagEntry, DestinationListLabel, i);
}

TlkString PlotFileView::Talk(const GFF4StructView& view, uint32_t label)
{
    if (view.IsEmpty())
        return TlkString();
    // The label is first turned into the field that GetTalkString reads.
    return view.GetTalkString(view.GetStructDef().FindField(label), TlkString());
}

uint32_t PlotFileView::ListCount(const GFF4StructView& owner, uint32_t label)
{
    return StoryGff::ListCount(owner, label);
}

GFF4StructView PlotFileView::ListElement(const GFF4StructView& owner, uint32_t label, uint32_t i)
{
    return StoryGff::ListElement(owner, label, i);
}
