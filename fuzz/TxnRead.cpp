// Reads a peer's transaction body as the services do: as a received record (growable and over a
// small caller buffer), every key it names is found and read as a number, a 64-bit number, a float,
// a text and base64, and map views with and without a prefix and suffix walk its entries. Nothing
// may read past a chunk's text or write past an output.
#include "fuzz/FuzzText.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/VoskFrame.h"
#include "online/sdk/kit/KitTag.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
void TxnReadAll(const Vosk::Txn& txn, const std::string& text)
{
    char name[256];
    char value[64];
    uint8_t bytes[16];
    int32_t names = 0;
    for (const char* p = TagNextName(text.c_str(), name, sizeof name); p && names < 200;
         p = TagNextName(p, name, sizeof name), ++names)
    {
        txn.Find(name);
        txn.GetNumber(name, 0);
        txn.GetInt64(name, 0);
        txn.GetFloat(name, 0);
        txn.GetString(name, value, sizeof value);
        txn.GetBase64(name, bytes, sizeof bytes);
        txn.GetBase64(name, bytes, 1);
    }
    const char* views[][2] = {{"", ""}, {"m.{", "}"}, {"achiDefs.0.attribs.{", "}"}, {"a", "b"}};
    for (const auto& v : views)
    {
        Vosk::TxnMapView view(txn, v[0], v[1]);
        char key[Vosk::TxnMapView::MaxKeyLength + 1];
        int32_t cursor = 0;
        int32_t count = 0;
        while (view.Next(cursor, key, sizeof key) && count <= view.GetCount())
        {
            view.GetString(key, value, sizeof value);
            view.GetNumber(key, 0);
            ++count;
        }
        if (count != view.GetCount())
            std::abort();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        AllocatorImpl::Init(nullptr, nullptr);
        TitleParameters::Initialise("sku", "1.0", "fuzz", 1, 1);
        return true;
    }();
    (void)ready;
    const std::string text = FuzzTextUpToNul(data, size);
    Vosk::Txn growable;
    if (growable.SetBody(text.data(), static_cast<int32_t>(text.size())) == 0)
        TxnReadAll(growable, text);
    char buffer[256];
    Vosk::Txn small(buffer, sizeof buffer);
    if (small.SetBody(text.data(), static_cast<int32_t>(text.size())) == 0)
        TxnReadAll(small, text);
    growable.Remove("a");
    growable.SetString("a", "b c");
    return 0;
}
