/*
 * Reads the offers file into a list sorted by priority and registers each offer's folders and talk
 * tables with the resource service. LoadOffers parses, sorts and mounts; MountTextureLayers and
 * SetModuleLayers change single parts later; ReleaseOffer undoes whatever an offer's flags say is
 * mounted. Those flags tie the halves together, so a layer must be removed under the same path it
 * was added with. ReloadOffers releases the old list before loading, and UnmountAll ends all of it
 * for good. Update announces new offers once the game can show an alert.
 */
#include "online/content/OfferManager.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IResourceService.h"
#include "base/app/services/ISystems.h"
#include "base/files/PathCategories.h"
#include "base/text/Utf8Text.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "gui/framework/LocaleFormats.h"
#include "online/content/AddInsManager.h"
#include "online/content/ContentLayers.h"
#include "online/content/ContentText.h"
#include "online/content/ContentUid.h"
#include "online/content/ReleaseDate.h"
#include "platform/win32/Files.h"
#include "resources/manager/ResourceManager.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <string>

using YDBase::YDString;

namespace OfferManagerLocal
{
constexpr char16_t kOffersFileName[] = u"offers.xml";
// An offers file is a few hundred kilobytes at most; anything near this is not one.
constexpr size_t kMaxOffersFileSize = 64u * 1024u * 1024u;
constexpr char16_t kOfferBlanks[] = u"\t\n ";
constexpr int32_t kNewOffersAlert = 9;
constexpr int32_t kGameModeExplore = 0;
constexpr uint32_t kTelemetryGame = 0x47414D45u;      // "GAME"
constexpr uint32_t kTelemetryNewOffer = 0x504F4152u;  // "POAR"
constexpr uint32_t kTelemetryOfferAlert = 0x504E4F54u; // "PNOT"

YDString OfferText(const char* text)
{
    // Null reads as empty, so an absent attribute can be passed in directly.
    return OnlineContent::Utf8Text(text).Trim(kOfferBlanks);
}

// The named element when the first child node of that name is one; an element of that name after
// a comment or text of the same value does not count.
const TiXmlElement* PlainElement(const TiXmlElement& parent, const char* name)
{
    const TiXmlNode* node = parent.FirstChild(name);
    return node ? node->ToElement() : nullptr;
}

YDString PlainText(const TiXmlElement& parent, const char* name)
{
    return OfferText(OnlineContent::ElementText(PlainElement(parent, name)));
}

// A number element: absent leaves the default, present without text reads as 0.
void ReadNumberElement(const TiXmlElement& parent, const char* name, int32_t& out)
{
    if (const TiXmlElement* element = PlainElement(parent, name))
        out = OnlineContent::ReadNumber(OnlineContent::ElementText(element), true);
}

bool HasText(const char* text)
{
    return text && *text;
}

// Priorities stay resource priorities however many offers push a band below 0.
uint32_t LayerPriority(int32_t bandTop, int32_t below)
{
    // Computed in 64 bits so that the subtraction cannot overflow: a band top of 5 with a layer 8
    // below gives 0, not a huge unsigned number.
    return static_cast<uint32_t>(std::max<int64_t>(0, static_cast<int64_t>(bandTop) - below));
}

YDString OffersLocale(bool& hasOptions)
{
    Ydrin::IClientOptions& options = Ydrin::GetOptions();
    hasOptions = options.Exists();
    // Lower case, because the result is used as the name of a child element and those names are
    // matched exactly.
    return hasOptions ? options.GetString(u"Locale").ToLower() : YDString();
}

bool ReadOffersFile(const YDString& path, TiXmlDocument& document)
{
    std::string bytes;
    // An empty path means that the folder is unknown and fails like an unreadable file. The size
    // limit goes to the reader, ahead of any parsing.
    if (path.IsEmpty() || !Win32::ReadWholeFile(Win32::NativePath(path.c_str()), bytes, kMaxOffersFileSize))
        return false;
    document.Parse(YDBase::XmlParserText(bytes).c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    return !document.Error();
}

// The talk tables and layers a texture level names: 2 high, 1 medium.
int32_t OtherTextureLevel(int32_t level)
{
    return level == 2 ? 1 : 2;
}

bool DefaultHasPlayerParty()
{
    // The stand-by for an environment that brings no check of its own; no game object counts as no
    // party.
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return app && app->GetPlayerParty();
}
}

using namespace OfferManagerLocal;

// --- Offer ---

YDString ReadLocalizedElementText(const TiXmlElement* element, const Offer::ReadContext& context)
{
    // Without client options even the default text is not used: every localised text reads as
    // empty.
    if (!context.hasOptions)
        return YDString();
    return OnlineContent::LocalizedElementText(element, context.locale);
}

bool Offer::ReadAttributes(const TiXmlElement* element, const ReadContext& context)
{
    if (!element)
        return false;
    // The id is read first and kept even when the offer turns out invalid, so that LoadOffers can
    // name it in the log.
    uid = OfferText(element->Attribute("UID"));
    extendedModule = OfferText(element->Attribute("ExtendedModuleUID"));
    if (extendedModule.IsEmpty())
        extendedModule = OfferText(element->Attribute("ExtendedModuleName"));
    // The module is taken from the UID attribute, then from the name attribute, then from this
    // default, so it is never empty when SetModuleLayers compares it.
    if (extendedModule.IsEmpty())
        extendedModule = YDString(u"single player");
    // An empty attribute leaves the default, where ReadNumber would make it 0. The base follows
    // the prefix: "0x10" gives 16.
    if (const char* text = element->Attribute("Priority"); HasText(text))
        priority = OnlineContent::ReadNumber(text, true);
    if (const char* text = element->Attribute("Presentation"); HasText(text))
        presentation = OnlineContent::ReadNumber(text, true);
    if (const char* text = element->Attribute("Kadrith"); HasText(text))
        kadrithContent = OnlineContent::ReadNumber(text, true) != 0;
    ReadDetails(element, context);
    return IsValid();
}

// The item lists are appended to, so this must run once for each Offer; a second run would double
// them. A bad item is logged and skipped without costing the offer its place.
bool Offer::ReadDetails(const TiXmlElement* element, const ReadContext& context)
{
    if (!element)
        return false;
    const auto localized = [&](const char* name) {
        return ReadLocalizedElementText(element->FirstChildElement(name), context).Trim(kOfferBlanks);
    };
    title = localized("Title");
    description = localized("Description");
    rating = localized("Rating");
    ratingDescription = localized("RatingDescription");
    url = localized("URL");
    publisher = localized("Publisher");
    size = localized("Size");
    // A size that is no number stays as written.
    GUI::FormatLocaleNumber(size, size, 2);
    image = PlainText(*element, "Image");
    // The same fallback that CheckOfferImage uses when the named image does not exist.
    if (image.IsEmpty())
        image = YDString(u"DefaultAddIn");
    releaseDate = PlainText(*element, "ReleaseDate");
    // Rewrites the text in place for display.
    FormatReleaseDate(releaseDate);
    version = PlainText(*element, "Version");
    gameVersion = PlainText(*element, "GameVersion");
    ReadNumberElement(*element, "Price", price);
    ReadNumberElement(*element, "Type", type);
    if (const TiXmlElement* list = element->FirstChildElement("PRCList"))
    {
        for (const TiXmlElement* item = list->FirstChildElement("PRCItem"); item;
             item = item->NextSiblingElement("PRCItem"))
        {
            if (!ReadPRCItem(*item))
                QM_LOG(OnlineFeatures, u"Offers.xml : Invalid attribute data found in PRCItem");
        }
    }
    if (const TiXmlElement* list = element->FirstChildElement("PrereqList"))
    {
        for (const TiXmlElement* item = list->FirstChildElement("PrereqItem"); item;
             item = item->NextSiblingElement("PrereqItem"))
        {
            if (!ReadPrereqItem(*item, context))
                QM_LOG(OnlineFeatures, u"Offers.xml : Invalid attribute data found in PrereqItem");
        }
    }
    return true;
}

// Needs both attributes and ignores others. The item is built aside and added only when complete,
// so a refused one leaves no trace in the list.
bool Offer::ReadPRCItem(const TiXmlElement& item)
{
    OfferPRCItem read;
    bool productId = false, contentId = false;
    for (const TiXmlAttribute* attribute = item.FirstAttribute(); attribute; attribute = attribute->Next())
    {
        if (std::strcmp(attribute->Name(), "ProductID") == 0)
        {
            productId = true;
            // Product numbers are decimal only: "010" gives 10, while the same text as a priority
            // gives 8.
            read.ProductID = OnlineContent::ReadNumber(attribute->Value(), false);
        }
        else if (std::strcmp(attribute->Name(), "microContentID") == 0)
        {
            contentId = true;
            read.microContentID = OnlineContent::Utf8Text(attribute->Value());
        }
    }
    if (!productId || !contentId)
        return false;
    contentItems.push_back(std::move(read));
    return true;
}

// Stricter than ReadPRCItem: a title is required as well, and any other attribute refuses the
// item.
bool Offer::ReadPrereqItem(const TiXmlElement& item, const ReadContext& context)
{
    OfferPrereqItem read;
    bool productId = false, contentId = false, titled = false;
    for (const TiXmlAttribute* attribute = item.FirstAttribute(); attribute; attribute = attribute->Next())
    {
        if (std::strcmp(attribute->Name(), "ProductID") == 0 && !productId)
        {
            productId = true;
            read.ProductID = OnlineContent::ReadNumber(attribute->Value(), false);
        }
        else if (std::strcmp(attribute->Name(), "microContentID") == 0 && !contentId)
        {
            contentId = true;
            read.microContentID = OnlineContent::Utf8Text(attribute->Value());
        }
        else if (std::strcmp(attribute->Name(), "Title") == 0 && !titled)
        {
            titled = true;
            read.title = OnlineContent::Utf8Text(attribute->Value());
        }
        else
        {
            return false;
        }
    }
    if (!productId || !contentId || !titled)
        return false;
    // A localised text replaces the Title attribute; when there is none, or no options exist, the
    // attribute stays.
    const YDString localized = ReadLocalizedElementText(&item, context);
    if (!localized.IsEmpty())
        read.title = localized;
    prerequisites.push_back(std::move(read));
    return true;
}

bool Offer::IsValid() const
{
    // The value -1 counts as not given, so a file that writes -1 for one of these loses the offer
    // too.
    if (uid.IsEmpty() || presentation == -1 || type == -1 || priority == -1 || price == -1)
        return false;
    // The id becomes folder, layer and talk-table names: one that could leave the offers folder
    // makes the offer as good as absent.
    return OnlineContent::IsValidContentUid(uid);
}

bool Offer::CheckGameVersion(const YDString& gameVersionText)
{
    // Both sides as the game compares them everywhere: decimals at single precision.
    const float game = static_cast<float>(AddInsManager::GameVersionNumber(gameVersionText));
    const float needed = static_cast<float>(AddInsManager::ParseVersionNumber(gameVersion));
    compatible = game >= needed;
    return compatible;
}

// --- OfferManager ---

OfferManager::OfferManager(Environment environment) : m_environment(std::move(environment))
{
    // Update calls the check without testing it, so it must be set from here on.
    if (!m_environment.hasPlayerParty)
        m_environment.hasPlayerParty = &DefaultHasPlayerParty;
    LoadOffers();
    // Taken right after the first load, so the offers present at the start are not announced as
    // new.
    SnapshotOffers();
    m_offersChanged = false;
    m_newOffersPending = false;
    m_shutDown = false;
}

OfferManager::~OfferManager()
{
    // Drops the records only; layers and talk tables are taken out by UnmountAll.
    ClearOffers();
}

// The last offer gets the highest band. With three offers, index 2 gets kBandTop, index 1 one
// kBandStep less and index 0 two steps less, never below 0.
int32_t OfferManager::BandTop(size_t index) const
{
    const int64_t count = static_cast<int64_t>(m_offers.size());
    const int64_t top = kBandTop - kBandStep * (count - 1 - static_cast<int64_t>(index));
    return static_cast<int32_t>(std::max<int64_t>(top, 0));
}

// Appends to m_offers, so a reload must clear the list first. An unreadable file still ends as a
// loaded, empty list and returns false; a wrong root element returns early and leaves m_loaded
// false, which keeps MountTextureLayers idle.
bool OfferManager::LoadOffers()
{
    // The mutex is recursive because the mounting functions called below lock it again on the same
    // thread.
    std::lock_guard<std::recursive_mutex> guard(m_listLock);
    m_loaded = false;
    PathCategories* categories = YDBase::GetPathCategories();
    const YDString folder = categories ? categories->GetFolder(YDString(u"OPTIONS")) : YDString();
    const YDString path = folder.IsEmpty() ? YDString() : folder + kOffersFileName;
    TiXmlDocument document;
    const bool read = ReadOffersFile(path, document);
    if (!read)
    {
        QM_LOG(OnlineFeatures, u"LoadOffers() : Unable to read file '%s'!", path.c_str());
    }
    else
    {
        const TiXmlElement* root = document.RootElement();
        if (!root || std::strcmp(root->Value(), "OfferList") != 0)
        {
            QM_LOG(OnlineFeatures, u"LoadOffers() not a valid Offers.xml file. Must begin with OfferList element.");
            return false;
        }
        bool hasOptions = false;
        Offer::ReadContext context;
        context.locale = OffersLocale(hasOptions);
        context.hasOptions = hasOptions;
        for (const TiXmlElement* item = root->FirstChildElement("OfferItem"); item;
             item = item->NextSiblingElement("OfferItem"))
        {
            Offer offer;
            // A refused offer is dropped whole. Only one with an id that breaks the path rules is
            // named in the log.
            if (offer.ReadAttributes(item, context))
            {
                m_offers.push_back(std::move(offer));
                continue;
            }
            if (!offer.uid.IsEmpty() && !OnlineContent::IsValidContentUid(offer.uid))
                QM_LOG(OnlineFeatures, u"Offers.xml : the offer '%s' has an invalid UID and is dropped",
                       offer.uid.c_str());
        }
    }
    // Equal priorities keep the file's order, so that every load gives each offer the same band.
    std::stable_sort(m_offers.begin(), m_offers.end(),
                     [](const Offer& a, const Offer& b) { return a.priority < b.priority; });
    YDWinApp* app = YDWinApp::Get();
    const YDString gameVersion = app ? app->GetVersionString() : YDString(u"1.0");
    // The test before the decrement lets the unsigned index reach 0 and stop without wrapping
    // round.
    for (size_t i = m_offers.size(); i-- > 0;)
    {
        Offer& offer = m_offers[i];
        // The offer's own folder is mounted before its image is checked, so that the image can be
        // found there. This happens for incompatible offers too; only their content stays
        // unmounted.
        AddLayer(offer.uid, YDString(), BandTop(i), false);
        offer.rootMounted = true;
        CheckOfferImage(static_cast<uint32_t>(i));
        offer.CheckGameVersion(gameVersion);
    }
    // Must come before MountOfferContent, whose call to MountTextureLayers does nothing while the
    // flag is false.
    m_loaded = true;
    MountOfferContent();
    for (const Offer& offer : m_offers)
        QM_LOG(OnlineFeatures, u"Offers.xml : offer '%s' listed (%s)", offer.uid.c_str(),
               offer.compatible ? u"compatible" : u"needs a newer game");
    return read;
}

bool OfferManager::ReloadOffers()
{
    std::lock_guard<std::recursive_mutex> guard(m_listLock);
    // After UnmountAll nothing may be registered any more.
    if (m_shutDown)
        return false;
    // Every registration of the old list goes before the new one is made, so that each load holds
    // one reference of each layer and table: the new list's bands, the folders that came and the
    // offers that left take effect, and the shutdown leaves nothing behind.
    for (size_t i = m_offers.size(); i-- > 0;)
        ReleaseOffer(m_offers[i], false);
    // The unloading that ReleaseOffer asked for is run before the new list asks for its tables.
    m_talkTables.RunPending();
    ClearOffers();
    const bool read = LoadOffers();
    // The new records start without module layers, so those of the loaded module are mounted
    // again.
    if (!m_mountedModule.IsEmpty())
        SetModuleLayers(m_mountedModule, true);
    return read;
}

void OfferManager::ClearOffers()
{
    std::lock_guard<std::recursive_mutex> guard(m_listLock);
    m_offers.clear();
}

void OfferManager::SnapshotOffers()
{
    // The yardstick of CheckNewOffers: an id missing from this copy counts as new.
    m_knownOffers = m_offers;
}

Offer OfferManager::GetOffer(uint32_t index) const
{
    // Returns a copy; an index past the end gives a default offer, which has to be told apart by
    // its contents.
    return index < m_offers.size() ? m_offers[index] : Offer();
}

std::vector<PlayerProfile::Offer> OfferManager::GetSeenStates() const
{
    std::vector<PlayerProfile::Offer> states;
    states.reserve(m_offers.size());
    for (const Offer& offer : m_offers)
        states.push_back({offer.uid, offer.seen});
    return states;
}

// Changes the record only. The entries on screen take the value over at the next
// SynchroniseOffers.
void OfferManager::SetSeen(const YDString& uid, bool seen)
{
    for (Offer& offer : m_offers)
    {
        if (offer.uid == uid)
            offer.seen = seen;
    }
}

void OfferManager::HandleReplies(std::vector<HttpResponse>& replies)
{
    // Replies of the offer kind are taken out without being read; the others keep their order for
    // whoever comes next.
    replies.erase(std::remove_if(replies.begin(), replies.end(),
                                 [](const HttpResponse& reply) { return reply.kind == kOfferReplyKind; }),
                  replies.end());
}

void OfferManager::CheckOfferImage(uint32_t index)
{
    if (index >= m_offers.size())
        return;
    Offer& offer = m_offers[index];
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    // Either format is enough to keep the name.
    if (!resources.ResourceExists(offer.image + u".dds") && !resources.ResourceExists(offer.image + u".png"))
        offer.image = YDString(u"DefaultAddIn");
}

void OfferManager::CheckNewOffers()
{
    bool anyNew = false;
    for (const Offer& offer : m_offers)
    {
        // Compared by id alone, so an offer with a changed title or version is not new.
        const bool known = std::any_of(m_knownOffers.begin(), m_knownOffers.end(),
                                       [&](const Offer& old) { return old.uid == offer.uid; });
        if (known)
            continue;
        anyNew = true;
        Ydrin::GetOnline().SendTelemetry(kTelemetryGame, kTelemetryNewOffer, offer.uid, 0);
    }
    if (!anyNew)
        return;
    // Requests one alert however many offers are new; Update shows it when the game allows. The
    // refresh puts the offers into the lists straight away.
    m_newOffersPending = true;
    Ydrin::GetContentManager().Refresh(true, true);
}

void OfferManager::Update()
{
    // Comes before the shutdown test, so pending table changes still run afterwards.
    m_talkTables.RunPending();
    if (m_shutDown)
        return;
    if (m_offersChanged)
    {
        // Cleared before the check, so one change is examined once.
        m_offersChanged = false;
        CheckNewOffers();
    }
    if (!m_newOffersPending)
        return;
    Ydrin::IGameClient& game = Ydrin::GetGame();
    IGUISystem* gui = game.GetGUISystem();
    // The request stays pending through menus, conversations and loading, and is tried again at
    // each update.
    if (!gui || game.GetGameMode() != kGameModeExplore || !m_environment.hasPlayerParty())
        return;
    gui->AddAlert(YDString(), YDString(), kNewOffersAlert);
    m_newOffersPending = false;
    Ydrin::GetOnline().SendTelemetry(kTelemetryGame, kTelemetryOfferAlert, YDString(u"offer"), 0);
}

// --- the layers ---

bool OfferManager::AddLayer(const YDString& uid, const YDString& relativePath, int32_t priority, bool tree)
{
    // Tries the OFFERS: location and falls back to BUILD_OFFERS:. An id "abc" with the part "core"
    // gives "OFFERS:abc\core"; an empty part leaves the final backslash, which the removal must
    // repeat.
    Ydrin::IResourceService& resources = Ydrin::GetResources();
    const int32_t kind = tree ? Ydrin::IResourceService::kFolderTree : Ydrin::IResourceService::kFlatFolder;
    const uint32_t number = static_cast<uint32_t>(std::max(priority, 0));
    const YDString path = uid + u"\\" + relativePath;
    if (resources.AddSource(YDString(u"OFFERS:") + path, kind, number, false, false))
        return true;
    return resources.AddSource(YDString(u"BUILD_OFFERS:") + path, kind, number, false, false);
}

bool OfferManager::RemoveLayer(const YDString& path)
{
    // Searches in the same order as AddLayer and stops at the first hit, so one call takes out one
    // registration.
    Ydrin::IResourceService& resources = Ydrin::GetResources();
    if (resources.RemoveSource(YDString(u"OFFERS:") + path))
        return true;
    return resources.RemoveSource(YDString(u"BUILD_OFFERS:") + path);
}

void OfferManager::ChangeTalkTable(const YDString& name, bool load)
{
    m_talkTables.Change(name, load);
}

// The folder itself goes in flat at the top of the band, and each layer of the set goes in as a
// tree, lowered by its own offset within the offer's band.
void OfferManager::MountCoreSet(const Offer& offer, int32_t bandTop)
{
    AddLayer(offer.uid, YDString(u"core"), bandTop, false);
    for (const OnlineContent::SetLayer& layer : OnlineContent::kSetLayers)
        AddLayer(offer.uid, OnlineContent::SetSubPath(u"core", layer),
                 static_cast<int32_t>(LayerPriority(bandTop, layer.below)), true);
}

void OfferManager::RemoveSet(const Offer& offer, const char16_t* set)
{
    // Takes the layers out in the reverse of the mounting order, the folder itself last.
    for (int i = OnlineContent::kSetLayerCount; i-- > 0;)
        RemoveLayer(offer.uid + u"\\" + OnlineContent::SetSubPath(set, OnlineContent::kSetLayers[i]));
    RemoveLayer(offer.uid + u"\\" + set);
}

bool OfferManager::MountModuleSet(const Offer& offer, int32_t bandTop)
{
    bool all = AddLayer(offer.uid, YDString(u"module"), bandTop, false);
    // AddLayer stands to the left of the && so that it runs even after an earlier failure: one
    // missing folder makes the result false but does not stop the rest.
    for (const OnlineContent::SetLayer& layer : OnlineContent::kSetLayers)
        all = AddLayer(offer.uid, OnlineContent::SetSubPath(u"module", layer),
                       static_cast<int32_t>(LayerPriority(bandTop, layer.below)), true) &&
              all;
    return all;
}

void OfferManager::RemoveTextureLayers(const Offer& offer, int32_t level)
{
    RemoveLayer(offer.uid + u"\\" + OnlineContent::TextureSubPath(level, false));
    RemoveLayer(offer.uid + u"\\" + OnlineContent::TextureSubPath(level, true));
}

// Expects a freshly loaded list, since contentMounted is set here but not tested first.
bool OfferManager::MountOfferContent()
{
    std::lock_guard<std::recursive_mutex> guard(m_listLock);
    Ydrin::IClientOptions& options = Ydrin::GetOptions();
    if (options.Exists())
        MountTextureLayers(options.GetInt(u"TexturePack"));
    for (size_t i = m_offers.size(); i-- > 0;)
    {
        Offer& offer = m_offers[i];
        // An incompatible offer stays listed but brings no content into the game.
        if (!offer.compatible)
            continue;
        const int32_t top = BandTop(i);
        if (offer.type == 0)
        {
            // The whole content of such an offer lies in a folder of its id inside its folder.
            AddLayer(offer.uid, offer.uid + u"\\", top, true);
            CheckOfferImage(static_cast<uint32_t>(i));
            ChangeTalkTable(OnlineContent::CoreTalkTable(offer.uid), true);
        }
        else if (offer.type == 1 || offer.type == 2)
        {
            MountCoreSet(offer, top);
            CheckOfferImage(static_cast<uint32_t>(i));
            ChangeTalkTable(OnlineContent::CoreTalkTable(offer.uid), true);
        }
        offer.contentMounted = true;
    }
    return true;
}

void OfferManager::MountTextureLayers(int32_t texturePack)
{
    std::lock_guard<std::recursive_mutex> guard(m_listLock);
    if (!m_loaded)
        return;
    // The value 2 selects level 2, and anything else, such as 0 or 3, level 1.
    const int32_t level = texturePack == 2 ? 2 : 1;
    for (size_t i = m_offers.size(); i-- > 0;)
    {
        Offer& offer = m_offers[i];
        // An offer already at this level is skipped, so repeated calls do not register its layers
        // twice.
        if (offer.textureLevel == level || !offer.compatible || offer.type < 0 || offer.type > 2)
            continue;
        // The other level goes first, so the two never stay mounted together.
        RemoveTextureLayers(offer, OtherTextureLevel(level));
        const int32_t priority = static_cast<int32_t>(LayerPriority(BandTop(i), OnlineContent::kTextureBelow));
        AddLayer(offer.uid, OnlineContent::TextureSubPath(level, false), priority, true);
        AddLayer(offer.uid, OnlineContent::TextureSubPath(level, true), priority, true);
        // Remembered for ReleaseOffer, which must remove this level.
        offer.textureLevel = level;
    }
}

// Mounts or removes the module layers of the offers that extend the given module, compared without
// regard to case. A load returns how many offers got every layer in this call; an unload returns
// 0.
int32_t OfferManager::SetModuleLayers(const YDString& module, bool load)
{
    std::lock_guard<std::recursive_mutex> guard(m_listLock);
    if (m_shutDown)
        return 0;
    // A reload mounts the new list's module layers for the module that is loaded.
    if (load)
        m_mountedModule = module;
    else if (m_mountedModule.EqualsNoCase(module))
        m_mountedModule.clear();
    int32_t complete = 0;
    for (size_t i = m_offers.size(); i-- > 0;)
    {
        Offer& offer = m_offers[i];
        if (!offer.extendedModule.EqualsNoCase(module))
            continue;
        if (load)
        {
            if (offer.moduleMounted || !offer.compatible)
                continue;
            if (MountModuleSet(offer, BandTop(i)))
                ++complete;
            ChangeTalkTable(OnlineContent::ModuleTalkTable(offer.uid), true);
            // Set even when some layers failed, so that the unload still removes those that were
            // registered.
            offer.moduleMounted = true;
        }
        else if (offer.moduleMounted)
        {
            // The reverse of loading: the talk table goes before the layers.
            ChangeTalkTable(OnlineContent::ModuleTalkTable(offer.uid), false);
            RemoveSet(offer, u"module");
            offer.moduleMounted = false;
        }
    }
    return load ? complete : 0;
}

void OfferManager::ReleaseOffer(Offer& offer, bool shutdown)
{
    // Types 1 and 2 have core sets; type 0 has one folder tree. At shutdown a type 1 offer loses
    // its tables, sets, root and texture layers, while a type 0 offer keeps its tree and root
    // registered.
    const bool sets = offer.type == 1 || offer.type == 2;
    if (offer.contentMounted && (sets || offer.type == 0))
        ChangeTalkTable(OnlineContent::CoreTalkTable(offer.uid), false);
    if (offer.contentMounted && sets)
        RemoveSet(offer, u"core");
    // A shutdown leaves the whole-folder kind registered until the resources themselves go.
    if (offer.contentMounted && offer.type == 0 && offer.compatible && !shutdown)
        RemoveLayer(offer.uid + u"\\" + offer.uid + u"\\");
    if (offer.moduleMounted)
    {
        ChangeTalkTable(OnlineContent::ModuleTalkTable(offer.uid), false);
        RemoveSet(offer, u"module");
    }
    // The trailing backslash repeats the path that AddLayer made from an empty part.
    if (offer.rootMounted && (sets || !shutdown))
        RemoveLayer(offer.uid + u"\\");
    // Removed under the quality they were added with, whatever the option says by now.
    if (offer.textureLevel != 0)
        RemoveTextureLayers(offer, offer.textureLevel);
    // With the marks cleared, a second call for the same offer finds nothing to remove.
    offer.textureLevel = 0;
    offer.contentMounted = offer.moduleMounted = offer.rootMounted = false;
}

// Releases from the last offer to the first and runs the table changes before the records go. From
// then on ReloadOffers and SetModuleLayers do nothing, and Update only runs pending table changes.
void OfferManager::UnmountAll()
{
    std::lock_guard<std::recursive_mutex> guard(m_listLock);
    for (size_t i = m_offers.size(); i-- > 0;)
        ReleaseOffer(m_offers[i], true);
    m_talkTables.RunPending();
    m_offers.clear();
    m_knownOffers.clear();
    m_mountedModule.clear();
    m_shutDown = true;
}
