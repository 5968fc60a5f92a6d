#pragma once
// What a screenshot upload needs from outside the data layer: the player's sharing option and the
// application object (game client options), the talk-table names of the screenshot types, and the
// online file store's request queue. The online features install their implementation at start-up;
// until then (and in programs without them) nothing is uploaded.

#include "base/text/YDString.h"

#include <cstdint>

namespace YDFileAccess
{
// One request to the online file store.
struct FileStoreRequest
{
    YDBase::YDString path;
    YDBase::YDString title;
    YDBase::YDString description;
    int32_t category = 0;
    int32_t kind = 0;
    bool flag1 = false;
    bool flag2 = false;
};

class IScreenshotUploadServices
{
public:
    virtual ~IScreenshotUploadServices() = default;
    // The options' screenshot-sharing setting is on and an application object exists.
    virtual bool IsSharingEnabled() = 0;
    // The talk-table text of a string id.
    virtual YDBase::YDString GetTalkTableText(uint32_t stringId) = 0;
    // -1 when the online features cannot take requests.
    virtual int QueueRequest(const FileStoreRequest& request) = 0;
};

// Null removes the services. Not owned.
void SetScreenshotUploadServices(IScreenshotUploadServices* services);
IScreenshotUploadServices* GetScreenshotUploadServices();
}
