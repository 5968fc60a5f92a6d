#pragma once
// What the interface shares while something is dragged from one movie to another, and the
// highlight switches of interface elements. The movies fill and read both through the token root
// "GUI" ("GUI.DragData.ItemTag", "GUI.GuiHighlights.5.Highlight"); no engine code reads the drag
// record, and it keeps what the movies left in it after a drop.

#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"

namespace GUI
{
class DragData final : public SmartData::SmartObject
{
public:
    DragData();
    DragData(const DragData&) = delete;
    DragData& operator=(const DragData&) = delete;

private:
    SmartData::StringAttribute m_dragImage;
    SmartData::UIntAttribute m_abilityId;
    SmartData::UIntAttribute m_objectId;
    SmartData::StringAttribute m_itemTag;
    SmartData::StringAttribute m_itemTemplate;
    SmartData::StringAttribute m_sourceName;
    SmartData::StringAttribute m_pickUpCallback;
    SmartData::StringAttribute m_validDropCallback;
    SmartData::StringAttribute m_invalidDropCallback;
    SmartData::StringAttribute m_dragAbortAttribute;
    SmartData::IntAttribute m_stackSize;
    SmartData::BoolAttribute m_infiniteStock;
    SmartData::BoolAttribute m_ownedByStore;
    SmartData::BoolAttribute m_ownedByBook;
    SmartData::BoolAttribute m_ownedByInventory;
    SmartData::BoolAttribute m_ownedByQuickbar;
    SmartData::BoolAttribute m_indestructible;
};

class HighlightInfo final : public SmartData::SmartObject
{
public:
    HighlightInfo();
    HighlightInfo(const HighlightInfo&) = delete;
    HighlightInfo& operator=(const HighlightInfo&) = delete;

    SmartData::BoolAttribute highlight;
    SmartData::IntAttribute argument;
};
}
