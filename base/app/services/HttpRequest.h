#pragma once
// One file upload to the player's remote file store, handed by value to the online features'
// QueueLockerUpload by the screenshot writer, the story export, the script command and the
// screens. The request owns its body; queuing copies or moves it along and dropping it frees it.

#include "base/text/YDString.h"

#include <cstdint>
#include <vector>

struct HttpRequest
{
    // The file's bytes when the caller holds them in memory; empty when the file is read from disk.
    std::vector<uint8_t> body;
    // The file name, possibly with a folder before it ("/" counts as "\").
    YDBase::YDString fileName;
    // The folder of the file, possibly with the file name at its end when fileName is empty.
    YDBase::YDString folder;
    // Becomes the stored file's description ("Screenshot", "Character image", ...).
    YDBase::YDString description;
    // A resource type whose extension is the file's; -1 takes it from the file name.
    int32_t resourceType = -1;
    // The kind of content, stored as the file's type.
    int32_t kind = 0;
    // Replace a stored file of the same name.
    bool overwrite = true;
    // The stored file's attribute value: 0x10001 when set, 0x10002 when clear.
    bool attributeFlag = true;
    // No dialog box when this upload fails.
    bool quiet = false;

    int32_t BodySize() const { return static_cast<int32_t>(body.size()); }
};
