#include "world/items/CCPlaceable.h"

#include "base/log/Log.h"
#include "resources/gff32/CResGFF.h"
#include "resources/tlk/TlkString.h"

CCPlaceable::CCPlaceable(ObjectId requestedId) : CCObject(GameObjectType::Placeable, requestedId)
{
}

CCPlaceable::~CCPlaceable() = default;

void CCPlaceable::ChangeState(int32_t state, ObjectId)
{
    m_state = static_cast<uint16_t>(state);
}

void CCPlaceable::ReportActionResult(int32_t action, bool success, bool flag)
{
    m_lastActionResult = {action, success, flag};
}

bool CCPlaceable::SetTrapDetected(bool detected, bool force)
{
    if (detected == m_trapDetected && !force)
        return false;
    m_trapDetected = detected;
    ShowTrap(detected);
    return true;
}

bool CCPlaceable::LoadTemplate(const YDBase::YDString& name, bool fromSave, const YDBase::YDString& tag)
{
    ResRef resource;
    resource.SetFromString(name);
    CResGFF gff(TemplateResourceType, "UTP ", resource);
    CResStruct top;
    if (!gff.IsLoaded() || !gff.GetTopLevelStruct(&top))
        return false;
    SetTemplateName(name);
    LoadFromGffStruct(gff, top, fromSave ? 9u : 1u);
    if (!tag.IsEmpty())
        SetTag(tag);
    return true;
}

std::unique_ptr<CCPlaceable> CCPlaceable::CreateFromTemplate(const YDBase::YDString& name, const YDBase::YDString& tag)
{
    auto placeable = std::make_unique<CCPlaceable>(InvalidObjectId);
    if (!placeable->LoadTemplate(name, false, tag))
    {
        QM_LOG(Warning, u"Placeables: no template \"%ls\"", name.c_str());
        return nullptr;
    }
    return placeable;
}

bool CCPlaceable::LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag)
{
    if (!gff.IsLoaded())
        return false;
    const bool loaded = CCObject::LoadFromGffStruct(gff, data, flag);
    bool found = false;
    m_autoRemoveKey = gff.ReadFieldBYTE(data, "AutoRemoveKey", found, m_autoRemoveKey ? 1 : 0) != 0;
    m_keyTag = gff.ReadFieldString(data, "KeyName", found, m_keyTag);
    const TlkString popup = gff.ReadFieldLocString(data, "LocPopupText", found);
    if (found)
        m_popupText = popup.GetText();
    m_bodyBag = gff.ReadFieldBYTE(data, "IsBodyBag", found, m_bodyBag ? 1 : 0) != 0;
    m_lootableObjectId = gff.ReadFieldDWORD(data, "LootableObjectId", found, m_lootableObjectId);
    m_state = static_cast<uint16_t>(gff.ReadFieldINT(data, "InitialState", found, m_state));
    SetInteractive(gff.ReadFieldBYTE(data, "Useable", found, IsInteractive() ? 1 : 0) != 0);
    // A static placeable never changes: it is plot as well.
    if (gff.ReadFieldBYTE(data, "Static", found, 0) != 0)
        SetPlot(true);
    m_appearance = static_cast<int32_t>(gff.ReadFieldDWORD(data, "Appearance", found, static_cast<uint32_t>(m_appearance)) & 0xFFFFu);
    m_pickLock = gff.ReadFieldINT(data, "PickLock", found, m_pickLock);
    m_keyRequired = gff.ReadFieldBYTE(data, "KeyRequired", found, m_keyRequired ? 1 : 0) != 0;
    m_treasureRank = gff.ReadFieldINT(data, "Rank", found, m_treasureRank);
    m_treasureCategory = gff.ReadFieldINT(data, "TreasureCategory", found, m_treasureCategory);
    return loaded;
}
