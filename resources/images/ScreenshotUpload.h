#pragma once
// What a screenshot upload needs from outside the data layer: the player's sharing option and the
// application object (game client options), the talk-table names of the screenshot types, and the
// online file store's upload entry. The online features install their implementation at start-up;
// until then (and in programs without them) nothing is uploaded.

#include "base/text/YDString.h"

#include <cstdint>

struct HttpRequest;

namespace YDFileAccess
{

class IScreenshotUploadServices
{
public:
    virtual ~IScreenshotUploadServices() = default;
    // The options' screenshot-sharing setting is on and an application object exists.
    virtual bool IsSharingEnabled() = 0;
    // The talk-table text of a string id.
    virtual YDBase::YDString GetTalkTableText(uint32_t stringId) = 0;
    // The online features' QueueLockerUpload: -1 when they cannot take uploads.
    virtual int32_t QueueRequest(HttpRequest request) = 0;
};

// Null removes the services. Not owned.
void SetScreenshotUploadServices(IScreenshotUploadServices* services);
IScreenshotUploadServices* GetScreenshotUploadServices();
}
