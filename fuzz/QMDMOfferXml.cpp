// Parses the fuzz input as the body of the offer XML reply (each byte one character, as the web
// reply hands it over). Items whose ContentID starts with "K" count as offers already listed and
// must never appear among the entries.
#include "online/content/QMDMProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text;
    for (size_t i = 0; i < size; ++i)
        text.push_back(static_cast<char16_t>(data[i]));
    const YDBase::YDString body(text.c_str(), static_cast<YDBase::YDString::size_type>(text.size()));
    const auto listed = [](const YDBase::YDString& id) { return !id.IsEmpty() && id[0] == u'K'; };
    std::vector<QMDM::OfferEntry> entries;
    if (QMDM::ParseOfferXml(body, listed, entries) != QMDM::OfferXmlResult::Parsed && !entries.empty())
        std::abort();
    for (const QMDM::OfferEntry& entry : entries)
        if (listed(entry.contentId))
            std::abort();
    return 0;
}
