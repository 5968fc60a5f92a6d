// Reads arbitrary bytes as the player profile, as the online features meet "Profile.dap" in the
// settings folder at start-up. A refused file must leave the profile held before as it was; a
// profile that is read must write out whole and read back the same.
#include "online/features/PlayerProfile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PlayerProfile read;
    read.currentAccount = YDBase::YDString(u"held");
    YDBase::YDString reason;
    if (!PlayerProfile::Read(data, size, read, reason))
    {
        if (read.currentAccount != YDBase::YDString(u"held") || reason.IsEmpty())
            std::abort();
        return 0;
    }
    const std::vector<uint8_t> written = read.Write();
    PlayerProfile again;
    if (written.empty() || !PlayerProfile::Read(written.data(), written.size(), again, reason) ||
        again.accounts.size() != read.accounts.size() || again.addIns.size() != read.addIns.size() ||
        again.offers.size() != read.offers.size() || again.currentAccount != read.currentAccount)
        std::abort();
    return 0;
}
