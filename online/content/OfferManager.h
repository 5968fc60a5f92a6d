#pragma once
// OfferManager: the catalogue of content offers, read from "offers.xml" in the settings folder.
// The file reaches that folder from outside the program (the store's installer or the download
// manager) and is only ever read here. Each offer names a folder of its own below "OFFERS:" (the
// writable folder's "Offers\") or "BUILD_OFFERS:" (the program folder's): its folders become
// resource layers in a band of seven priorities per offer below 200000, after every add-in and the
// game's own folders, and its talk tables are loaded under names built from its id.
//
// Offers are sorted by their "Priority" (lower first, equal ones in file order); the last offer of
// the list has the band top 200000, each one before it 7 less. An offer is kept only with an id
// that can name one folder (OnlineContent::IsValidContentUid) and with its "Priority",
// "Presentation", "Price" and "Type"; everything else about a malformed entry reads as empty or 0.
//
// A reload starts from new records: what was registered keeps its registration (and gains a
// reference), folders that appeared since become layers, and every offer's seen mark starts
// clear. Offers that were not in the snapshot taken before an install are reported ("GAME",
// "POAR") and alerted in the next explore frame with a party.
//
// Everything runs on the update thread, except the module layers, which follow a module's mount
// and may run on a loading thread: the list is changed only under its lock, and talk tables wait
// for the update thread.

#include "base/text/YDString.h"
#include "online/content/TalkTableQueue.h"
#include "online/features/IOfferManager.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class TiXmlElement;

struct OfferPRCItem
{
    YDBase::YDString microContentID;
    int32_t ProductID = 0;
};

struct OfferPrereqItem
{
    YDBase::YDString microContentID;
    int32_t ProductID = 0;
    YDBase::YDString title;
};

struct Offer
{
    YDBase::YDString title;
    YDBase::YDString description;
    // The offer's identity, the name of its folder and its content id for the download manager.
    YDBase::YDString uid;
    // The module whose load mounts the offer's module folders.
    YDBase::YDString extendedModule;
    YDBase::YDString version;
    // The lowest game version the offer needs.
    YDBase::YDString gameVersion;
    YDBase::YDString releaseDate;
    YDBase::YDString rating;
    YDBase::YDString ratingDescription;
    YDBase::YDString url;
    // The picture's resource name; "DefaultAddIn" when none is found.
    YDBase::YDString image;
    // Handed to the interface as it is.
    int32_t presentation = -1;
    // The layout of the offer's folder: 0 the whole folder, 1 and 2 its "core" and "module" sets.
    int32_t type = -1;
    int32_t priority = -1;
    bool kadrithContent = false;
    int32_t price = -1;
    YDBase::YDString publisher;
    YDBase::YDString size;
    int32_t languages = 0;
    // The player has seen the offer (kept in the player profile).
    bool seen = false;
    bool contentMounted = false;
    bool moduleMounted = false;
    bool rootMounted = false;
    // The running game is at least gameVersion.
    bool compatible = false;
    // The texture folders registered: 0 none, 1 medium, 2 high.
    int32_t textureLevel = 0;
    std::vector<OfferPrereqItem> prerequisites;
    std::vector<OfferPRCItem> contentItems;

    // The texts the reading needs besides the element: the player's locale code in lower case
    // (empty: no options, so every localised text reads as empty).
    struct ReadContext
    {
        YDBase::YDString locale;
        bool hasOptions = false;
    };
    // The attributes, then the details; whether the offer is valid.
    bool ReadAttributes(const TiXmlElement* element, const ReadContext& context);
    // The child elements; false only without an element.
    bool ReadDetails(const TiXmlElement* element, const ReadContext& context);
    // An item with both attributes, and one with exactly its three, is appended; others are not.
    bool ReadPRCItem(const TiXmlElement& item);
    bool ReadPrereqItem(const TiXmlElement& item, const ReadContext& context);
    // An id that can name the offer's folder, and the four numbers present (-1 counts as absent).
    bool IsValid() const;
    // Sets and answers `compatible` against the game's version text (cut before its second "."),
    // numbers compared as decimals: "1.10" is below "1.5".
    bool CheckGameVersion(const YDBase::YDString& gameVersionText);
};

// The localised text rule of the offers file: the locale's child, else "DefaultText", else the
// element's own text; empty without options.
YDBase::YDString ReadLocalizedElementText(const TiXmlElement* element, const Offer::ReadContext& context);

class OfferManager final : public IOfferManager
{
public:
    static constexpr int32_t kBandTop = 200000;
    static constexpr int32_t kBandStep = 7;
    // The replies the offers take out of the facade's list.
    static constexpr int32_t kOfferReplyKind = 25;

    // What the manager asks of the game beyond the frame's services (the game mode, the GUI
    // system's alerts, the telemetry and the content manager): whether the local player has a
    // party. Empty: the game layer's answer.
    struct Environment
    {
        std::function<bool()> hasPlayerParty;
    };

    // Reads the offers file and mounts the offers; the first snapshot is what was read.
    explicit OfferManager(Environment environment = {});
    ~OfferManager() override;
    OfferManager(const OfferManager&) = delete;
    OfferManager& operator=(const OfferManager&) = delete;

    // --- IOfferManager ---
    void Update() override;
    bool ReloadOffers() override;
    uint32_t GetOfferCount() const override { return static_cast<uint32_t>(m_offers.size()); }
    std::vector<PlayerProfile::Offer> GetSeenStates() const override;
    void SetSeen(const YDBase::YDString& uid, bool seen) override;
    void HandleReplies(std::vector<HttpResponse>& replies) override;
    int32_t SetModuleLayers(const YDBase::YDString& module, bool load) override;
    void UnmountAll() override;

    // True when the file was read and parsed as XML; a file whose root is not "OfferList" gives
    // false with nothing mounted. Appends to the list as it stands (both callers start empty).
    bool LoadOffers();
    void ClearOffers();
    void SnapshotOffers();
    // A copy of the offer, or an empty offer for an index outside the list.
    Offer GetOffer(uint32_t index) const;
    // The list itself, for the content manager and the download manager on the update thread;
    // indexes are stale after a reload.
    const std::vector<Offer>& GetOffers() const { return m_offers; }
    std::vector<Offer>& GetOffers() { return m_offers; }
    const std::vector<Offer>& GetKnownOffers() const { return m_knownOffers; }
    void CheckNewOffers();
    void CheckOfferImage(uint32_t index);
    // The download manager's mark after an install: the next Update compares with the snapshot.
    void SetOffersChanged() { m_offersChanged = true; }
    bool AreOffersChanged() const { return m_offersChanged; }
    bool AreNewOffersPending() const { return m_newOffersPending; }
    bool IsLoaded() const { return m_loaded; }
    bool IsShutDown() const { return m_shutDown; }

    // --- the layers ---
    // "OFFERS:" + uid + "\" + path, else the same below "BUILD_OFFERS:"; true when either was added.
    bool AddLayer(const YDBase::YDString& uid, const YDBase::YDString& relativePath, int32_t priority, bool tree);
    // Removed under the name it was added with, "OFFERS:" first; true when a source went.
    bool RemoveLayer(const YDBase::YDString& path);
    bool MountOfferContent();
    void MountTextureLayers(int32_t texturePack);
    // The band top of the offer at that index of the list.
    int32_t BandTop(size_t index) const;

private:
    void MountCoreSet(const Offer& offer, int32_t bandTop);
    // The seven folders of the set ("core" or "module") and its root, last added first.
    void RemoveSet(const Offer& offer, const char16_t* set);
    bool MountModuleSet(const Offer& offer, int32_t bandTop);
    void RemoveTextureLayers(const Offer& offer, int32_t level);
    void ChangeTalkTable(const YDBase::YDString& name, bool load);
    // The offer's layers and talk tables go (for the shutdown, those of the whole-folder kind and
    // the own folder of a kind without sets stay); its mount marks are cleared.
    void ReleaseOffer(Offer& offer, bool shutdown);

    Environment m_environment;
    std::vector<Offer> m_offers;
    std::vector<Offer> m_knownOffers;
    bool m_offersChanged = false;
    bool m_newOffersPending = false;
    bool m_shutDown = false;
    bool m_loaded = false;
    // The module whose layers are mounted, for a reload to mount the new list's.
    YDBase::YDString m_mountedModule;
    // Held while the list changes and while a module's mount walks it.
    mutable std::recursive_mutex m_listLock;
    OnlineContent::TalkTableQueue m_talkTables;
};
