// The area's interface data and its minimap: the published attributes, the minimap's rectangle
// and texture from the description file or the layout's bounds, the explored cells restored from
// the save and merged from linked areas, and the texture held while the player is here.

#include "world/areas/CCArea.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/SaveGameGff.h"
#include "client/module/CCModule.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/AreaMessages.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/manager/ResourceManager.h"
#include "script/data/Gff4Values.h"
#include "world/areas/AreaMinimap.h"
#include "world/areas/IAreaLayout.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCObject.h"
#include "world/objects/WorldObjectServices.h"

// Two results of the set-up are used later: the rectangle and texture name kept in the attributes,
// and the m_minimap object built from them. SetUpMinimap fills the attributes first, creates the
// minimap from their values, then lays the area's own explored bytes and those of linked areas
// into it. OnMinimapPresence relies on both results when the player enters, so set-up has to come
// before it. ReadMinimapExplored serves the area's own entry and its partners' alike.
QM_DEFINE_RECEIVER_TYPE(CCArea, SmartData::SmartObject)

namespace
{
// Side files of an area are read whole while it loads.
constexpr uint32_t MinimapFilePriority = 3;
// Without a description file the texture is named after the first characters of the area.
constexpr uint32_t MinimapFallbackNameLength = 6;
}

void CCArea::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<CCArea, OnMinimapScaleChangedMessage>(&CCArea::HandleMessage);
}

void CCArea::DeclareAreaAttributes()
{
    DeclareAttribute(u"ResRef", m_resRefAttribute);
    DeclareAttribute(u"Name", m_nameAttribute);
    DeclareAttribute(u"Minimap", m_minimapNameAttribute);
    DeclareAttribute(u"North", m_northAttribute);
    DeclareAttribute(u"MinimapBottom", m_minimapBottom);
    DeclareAttribute(u"MinimapLeft", m_minimapLeft);
    DeclareAttribute(u"MinimapTop", m_minimapTop);
    DeclareAttribute(u"MinimapRight", m_minimapRight);
    DeclareAttribute(u"MinimapWidth", m_minimapWidth);
    DeclareAttribute(u"MinimapHeight", m_minimapHeight);
    // Interface text and key bindings make the scale message by name.
    MessageCatalogue::GetInterfaceCatalogue().Register<OnMinimapScaleChangedMessage>();
    InitClass();
}

bool CCArea::HandleMessage(const OnMinimapScaleChangedMessage& message)
{
    m_minimapScale = message.scale;
    return true;
}

// An empty entry, a missing field and an empty list all give an empty vector, which SetUpMinimap
// takes as nothing saved and passes over without a warning.
std::vector<uint8_t> CCArea::ReadMinimapExplored(const GFF4Struct& saved)
{
    std::vector<uint8_t> bytes;
    if (saved.IsEmpty() || !saved.HasField(SavedExploredField))
        return bytes;
    const GFF4List explored = ScriptDataGff4::ValueList(saved, SavedExploredField, GFF4::UInt8);
    const uint32_t count = ScriptDataGff4::ValueCount(explored);
    bytes.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        // An element without a value is left out, so the result can be shorter than count.
        if (const uint8_t* at = ScriptDataGff4::ValueAt(explored, i))
            bytes.push_back(*at);
    }
    return bytes;
}

// A null saved skips only the area's own bytes; linked areas are still merged, so an area without
// an entry of its own can start partly explored.
void CCArea::SetUpMinimap(const GFF4Struct* saved)
{
    // These defaults clear earlier values and remain where nothing below overwrites them: width
    // and height stay 1 without a description, and the rectangle stays zero without a layout as
    // well.
    m_minimapBottom.SetValue(0.0f);
    m_minimapLeft.SetValue(0.0f);
    m_minimapTop.SetValue(0.0f);
    m_minimapRight.SetValue(0.0f);
    m_minimapWidth.SetValue(1.0f);
    m_minimapHeight.SetValue(1.0f);

    const YDBase::YDString descriptionName = m_layoutName + u"_mmi.gff";
    YDResMan::ResourceHandle description;
    // An empty layout name would ask for the bare "_mmi.gff", so it is never looked up. The handle
    // then has no data and root stays empty.
    if (!m_layoutName.IsEmpty() && YDResMan::ResourceManager::Instance().ResourceExists(descriptionName))
        description = YDResMan::RequestResourceAndWait(descriptionName, MinimapFilePriority);
    // The null test and the format check both come before the root is parsed; data failing either
    // gives an empty view, which selects the fallback branch.
    const GFF4StructView root = description.GetData() && GFF4StructView::IsReadableFile(description.GetData(),
                                                                                          description.GetSize())
                                    ? GFF4StructView::GetRootStruct(description.GetData(), description.GetSize())
                                    : GFF4StructView();
    if (!root.IsEmpty())
    {
        const Math::Vector3f zero{0.0f, 0.0f, 0.0f};
        const Math::Vector3f minimum = root.GetVector3ByLabel(MinimapMinField, zero);
        const Math::Vector3f maximum = root.GetVector3ByLabel(MinimapMaxField, zero);
        const Math::Vector3f size = root.GetVector3ByLabel(MinimapSizeField, Math::Vector3f{1.0f, 1.0f, 1.0f});
        // Only x and y are used. A minimum of (-10, 5) and a maximum of (90, 65) give left -10,
        // bottom 5, right 90 and top 65.
        m_minimapLeft.SetValue(minimum.x);
        m_minimapBottom.SetValue(minimum.y);
        m_minimapRight.SetValue(maximum.x);
        m_minimapTop.SetValue(maximum.y);
        m_minimapWidth.SetValue(size.x);
        m_minimapHeight.SetValue(size.y);
        const YDBase::YDString lowerLayout = m_layoutName.ToLower();
        YDBase::YDString texture = lowerLayout + u"_mmap_ph";
        // The "_ph" texture wins when its .dds exists; the plain name is taken without a check.
        // For layout "Ab01" that means "ab01_mmap_ph", else "ab01_mmap", stored without extension.
        if (!YDResMan::ResourceManager::Instance().ResourceExists(texture + u".dds"))
            texture = lowerLayout + u"_mmap";
        m_minimapNameAttribute.SetValue(texture);
    }
    else
    {
        // Warns only when data arrived but could not be used; an area with no description falls
        // back silently.
        if (!m_layoutName.IsEmpty() && description.GetData())
            QM_LOG(Warning, u"Areas: minimap description \"%ls\" is not a GFF V4.0 file; the layout's bounds serve",
                   descriptionName.c_str());
        if (const IAreaLayout* layout = GetLayout())
        {
            m_minimapBottom.SetValue(layout->GetAreaBoundsMin().y);
            m_minimapLeft.SetValue(layout->GetAreaBoundsMin().x);
            m_minimapTop.SetValue(layout->GetAreaBoundsMax().y);
            m_minimapRight.SetValue(layout->GetAreaBoundsMax().x);
        }
        m_resRefAttribute.SetValue(m_resourceName);
        // A resource named "arena12x" gives "minimap_arena1".
        m_minimapNameAttribute.SetValue(YDBase::YDString(u"minimap_") + m_resourceName.Left(MinimapFallbackNameLength));
    }

    // Made only now because Init reads the attributes set above. Without a minimap there are no
    // cells to restore, but the texture name is already in place for OnMinimapPresence.
    m_minimap = MakeAreaMinimap();
    if (!m_minimap)
        return;
    m_minimap->Init(m_minimapLeft.Value(), m_minimapTop.Value(), m_minimapRight.Value(),
                    m_minimapBottom.Value());
    if (saved)
    {
        // The area's own bytes go in after Init, which gives the minimap its rectangle, and before
        // any partner's bytes are merged.
        const std::vector<uint8_t> own = ReadMinimapExplored(*saved);
        // Saved bytes of another size belong to another rectangle: the area starts unexplored.
        if (!own.empty() && !m_minimap->SetExploredBits(own.data(), own.size()))
            QM_LOG(Warning, u"Areas: area \"%ls\" saved %u explored bytes for a minimap of %u; it starts unexplored",
                   m_resourceName.c_str(), static_cast<uint32_t>(own.size()),
                   static_cast<uint32_t>(m_minimap->GetExploredByteCount()));
    }

    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCModule* module = app ? app->GetModule() : nullptr;
    const SaveGameGff* save = app ? app->GetSaveGameGff() : nullptr;
    if (!module || !save)
        return;
    // A link works both ways: for the pair (A, B), area A merges B's cells and area B merges A's.
    // An area named in several links merges each partner in turn.
    for (const auto& [first, second] : module->GetMinimapLinks())
    {
        const YDBase::YDString* partner = nullptr;
        if (first.EqualsNoCase(m_resourceName))
            partner = &second;
        else if (second.EqualsNoCase(m_resourceName))
            partner = &first;
        if (!partner)
            continue;
        const GFF4Struct partnerEntry = save->FindAreaEntry(*partner);
        const std::vector<uint8_t> bytes = ReadMinimapExplored(partnerEntry);
        if (!bytes.empty())
            m_minimap->MergeExploredBits(bytes.data(), bytes.size());
    }
}

// A texture handle of 0 means none is held, so repeated entries hold it once and repeated exits
// release it once.
void CCArea::OnMinimapPresence(bool entered)
{
    if (!entered)
    {
        if (m_minimapTexture != 0)
            Ydrin::GetGraphics().ReleaseHeldTexture(m_minimapTexture);
        m_minimapTexture = 0;
        return;
    }
    if (m_minimap)
    {
        m_minimap->SetCurrent();
        CGameObject* player = nullptr;
        const ObjectId playerId = WorldObjectServices::Get().GetPlayerCreatureId();
        // The cells around the player count as explored on entry; if the player's object can't be
        // resolved, this is skipped and the texture is still held.
        if (ObjectRegistry::Lookup(playerId, player) == 0 && player && player->AsCCObject())
            m_minimap->MarkExplored(player->AsCCObject()->GetPositionValue());
    }
    if (m_minimapTexture == 0)
        m_minimapTexture = Ydrin::GetGraphics().HoldTexture(m_minimapNameAttribute.Value());
}
