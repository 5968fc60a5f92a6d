// Reads an "offers.xml" made of the fuzz input beside a small offers folder, as the game does at
// start-up, then reloads it and shuts the offers down. No id that could leave the offers folder may
// be listed, the list must be sorted by priority with every offer's four numbers present, a reload
// must list the same offers in the same order, and nothing may be listed after the shutdown.
#include "FuzzScratchFile.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "online/content/ContentUid.h"
#include "online/content/OfferManager.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
const std::string& OffersFuzzSetUp()
{
    static std::string root;
    if (root.empty())
    {
        root = QmFuzz::ScratchPath("_offers");
        std::filesystem::create_directories(root + "/Settings");
        for (const char* folder : {"/Offers/a/core/override", "/Offers/B/module/data", "/Build/c/core"})
        {
            std::filesystem::create_directories(root + folder);
            QmFuzz::WriteInput(root + folder + "/x", reinterpret_cast<const uint8_t*>("x"), 1);
        }
        YDBase::CoreServices::Create();
        PathCategories& categories = *YDBase::GetPathCategories();
        categories.Add(QmFuzz::Wide("OPTIONS"), QmFuzz::Wide(root + "/Settings/"));
        categories.Add(QmFuzz::Wide("OFFERS"), QmFuzz::Wide(root + "/Offers/"));
        categories.Add(QmFuzz::Wide("BUILD_OFFERS"), QmFuzz::Wide(root + "/Build/"));
        std::atexit([] { std::filesystem::remove_all(root); });
    }
    return root;
}

std::vector<YDBase::YDString> OffersFuzzCheck(const OfferManager& manager)
{
    std::vector<YDBase::YDString> uids;
    int32_t last = INT32_MIN;
    for (const Offer& offer : manager.GetOffers())
    {
        if (!OnlineContent::IsValidContentUid(offer.uid) || offer.priority < last || !offer.IsValid())
            std::abort();
        last = offer.priority;
        uids.push_back(offer.uid);
    }
    return uids;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& root = OffersFuzzSetUp();
    if (!QmFuzz::WriteInput(root + "/Settings/offers.xml", data, size))
        return 0;
    OfferManager manager;
    const std::vector<YDBase::YDString> first = OffersFuzzCheck(manager);
    manager.SetModuleLayers(QmFuzz::Wide("single player"), true);
    manager.ReloadOffers();
    if (OffersFuzzCheck(manager) != first)
        std::abort();
    manager.UnmountAll();
    if (manager.GetOfferCount() != 0 || manager.ReloadOffers())
        std::abort();
    return 0;
}
