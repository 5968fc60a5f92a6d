#include "online/sdk/kit/KitBase.h"

#include "base/text/Base64.h"

void KitBase64Encode(int32_t length, const void* data, char* output)
{
    if (!output)
        return;
    const size_t count = length > 0 ? static_cast<size_t>(length) : 0;
    YDBase::Base64Encode(static_cast<const uint8_t*>(data), count, output);
    output[YDBase::Base64EncodedSize(count)] = 0;
}

int32_t KitBase64Decode(int32_t length, const char* text, void* output)
{
    if (length < 0 || (length > 0 && (!text || !output)))
        return 0;
    size_t written = 0;
    return YDBase::Base64Decode(text, static_cast<size_t>(length), static_cast<uint8_t*>(output), written) ? 1 : 0;
}
