#pragma once
// The offers of add-in content as the online facade drives them. The facade makes the offer
// manager at Start through the factory it is given (the offers live with the add-in content,
// which this library does not include), steps it each frame, hands it the web replies, reloads it
// after content changed and takes its layers down at Shutdown before destroying it. The player
// profile keeps each offer's seen mark by the offer's id.
//
// Everything runs on the update thread, except SetModuleLayers, which follows a module's mount and
// may run on a loading thread.

#include "base/text/YDString.h"
#include "online/features/HttpManager.h"
#include "online/features/PlayerProfile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class IOfferManager
{
public:
    virtual ~IOfferManager() = default;
    // The frame's step: offers new since the last snapshot are reported and alerted.
    virtual void Update() {}
    // The offers file read again from the start; false when it could not be read.
    virtual bool ReloadOffers() { return false; }
    virtual uint32_t GetOfferCount() const { return 0; }
    // Each offer's id and seen mark, in the list's order.
    virtual std::vector<PlayerProfile::Offer> GetSeenStates() const { return {}; }
    // Every offer of that id (exactly) takes the mark.
    virtual void SetSeen(const YDBase::YDString& /*uid*/, bool /*seen*/) {}
    // Takes the replies of the offers' own kinds out of the list.
    virtual void HandleReplies(std::vector<HttpResponse>& /*replies*/) {}
    // The module layers of the offers that extend the module; the count of offers that got all
    // of them (0 for a release).
    virtual int32_t SetModuleLayers(const YDBase::YDString& /*module*/, bool /*load*/) { return 0; }
    // The shutdown step: the layers and talk tables go, the list empties, nothing runs after it.
    virtual void UnmountAll() {}
};

using OfferManagerFactory = std::function<std::unique_ptr<IOfferManager>()>;
