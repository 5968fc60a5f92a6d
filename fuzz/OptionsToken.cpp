// Decodes a stored login token made of the fuzz input (taken as UTF-16LE text), the way the
// options read it from their file: a prefix check, strict base64, and the opening of the sealed
// blob. The key lives in a private config folder of this process.
#include "client/options/LoginToken.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool configured = [] {
        static const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("qm_fuzz_token_" + std::to_string(::getpid()));
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        return true;
    }();
    (void)configured;
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    YDBase::YDString stored(text.c_str(), static_cast<uint32_t>(text.size()));
    YDBase::YDString token;
    ClientOptionsToken::Decode(stored, YDBase::YDString(u"CarvelOnlineLoginAuthenticationToken"), token);
    // A token sealed now must open again.
    YDBase::YDString sealed;
    if (!token.IsEmpty() && ClientOptionsToken::Encode(token, YDBase::YDString(u"CarvelOnlineLoginAuthenticationToken"), sealed) &&
        !sealed.IsEmpty())
    {
        YDBase::YDString back;
        if (ClientOptionsToken::Decode(sealed, YDBase::YDString(u"CarvelOnlineLoginAuthenticationToken"), back) !=
                ClientOptionsToken::StoredToken::Protected ||
            back != token)
            std::abort();
    }
    return 0;
}
