/*
 * Seals byte strings under a per-user key file and opens them again. Both Crypt functions go
 * through LoadKey, which checks the store folder and then reads the key or, when sealing, makes a
 * missing one; Seal or Open then does the AES-256-GCM work. The key is read from disk on each call
 * and held in a stack object, so calls share no state but the file. Failure is reported as false,
 * with the output string left empty.
 */
#include "platform/win32/DataProtection.h"

#include "platform/win32/Registry.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>

namespace Win32
{
namespace
{
constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
constexpr unsigned char kBlobVersion = 1;

// Wipes itself when it goes out of scope, on the failure paths too. OPENSSL_cleanse is used
// because a plain memset just before destruction may be optimised away.
struct Key
{
    unsigned char bytes[kKeyBytes];
    ~Key() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

// Owned by us and closed to group and others.
bool IsPrivate(const struct stat& st)
{
    // The mask 077 covers the group and other bits: mode 0600 leaves 0 and passes, mode 0640
    // leaves 040 and fails.
    return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool PrepareFolder(const std::string& folder)
{
    // Makes at most two levels, parent first. The mkdir results are ignored because they also fail
    // when the folder is already there; the lstat below decides, and since it does not follow
    // links, a symbolic link in place of the folder is refused.
    const std::string parent = folder.substr(0, folder.rfind('/'));
    ::mkdir(parent.c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    struct stat st
    {
    };
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && IsPrivate(st);
}

bool WriteAll(int fd, const unsigned char* data, size_t size)
{
    // A write may take fewer bytes than asked: if the first takes 20 of 32, the next starts at
    // data + 20 with 12 to go. An interrupted call is simply repeated.
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Missing is kept apart from Unusable because only an absent file may lead to a new key.
enum class ReadKeyResult
{
    Ok,
    Missing,
    Unusable,
};

ReadKeyResult ReadKey(const std::string& path, Key& key)
{
    // O_NOFOLLOW makes a symbolic link fail with an error other than ENOENT, so it counts as
    // Unusable and not as Missing.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadKeyResult::Missing : ReadKeyResult::Unusable;
    struct stat st
    {
    };
    // The checks use the open descriptor, so they describe the very file that is read, even if the
    // path is replaced meanwhile.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && IsPrivate(st) &&
              st.st_size == static_cast<off_t>(kKeyBytes);
    size_t got = 0;
    while (ok && got < kKeyBytes)
    {
        const ssize_t n = ::read(fd, key.bytes + got, kKeyBytes - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            got += static_cast<size_t>(n);
    }
    ::close(fd);
    return ok ? ReadKeyResult::Ok : ReadKeyResult::Unusable;
}

// A new key is written to a private temporary file and linked into place, so a key file is
// never seen half-written and two processes making their first key agree on one.
bool CreateKey(const std::string& path, Key& key)
{
    if (RAND_bytes(key.bytes, static_cast<int>(kKeyBytes)) != 1)
        return false;
    // The process id keeps processes apart, and the unlink clears a leftover from an earlier run,
    // on which O_EXCL would fail.
    const std::string temp = path + ".new." + std::to_string(::getpid());
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, key.bytes, kKeyBytes) && ::fsync(fd) == 0;
    ::close(fd);
    // link fails when the path already exists, where rename would replace another process's key
    // and leave blobs sealed under it unopenable.
    const bool linked = written && ::link(temp.c_str(), path.c_str()) == 0;
    ::unlink(temp.c_str());
    if (linked)
        return true;
    // Another process may have made the key meanwhile: use that one.
    return ReadKey(path, key) == ReadKeyResult::Ok;
}

bool LoadKey(bool create, Key& key)
{
    const std::string path = GetProtectionKeyPath();
    if (path.empty() || !PrepareFolder(path.substr(0, path.rfind('/'))))
        return false;
    switch (ReadKey(path, key))
    {
    case ReadKeyResult::Ok:
        return true;
    case ReadKeyResult::Missing:
        return create && CreateKey(path, key);
    // An unusable file is left as it is; a fresh key in its place could not open the blobs made
    // earlier.
    case ReadKeyResult::Unusable:
        break;
    }
    return false;
}

// Gives the low byte first whatever the machine's byte order, so the associated data is the same
// everywhere: 0x20AC becomes AC 20.
std::string EntropyBytes(std::u16string_view entropy)
{
    std::string bytes;
    bytes.reserve(entropy.size() * 2);
    for (char16_t c : entropy)
    {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

struct CipherContextDeleter
{
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

bool Seal(const Key& key, std::string_view data, const std::string& associated, std::string& blob)
{
    unsigned char nonce[kNonceBytes];
    if (RAND_bytes(nonce, static_cast<int>(kNonceBytes)) != 1)
        return false;
    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes, nonce) != 1)
        return false;
    int n = 0;
    // A null output pointer tells OpenSSL that these bytes are authenticated but not encrypted.
    if (!associated.empty() &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(associated.data()),
                          static_cast<int>(associated.size())) != 1)
        return false;
    // GCM output is as long as its input, so 5 bytes of data make a 34-byte blob: version at 0,
    // nonce at 1 to 12, sealed data at 13 to 17, tag at 18 to 33.
    std::string out(1 + kNonceBytes + data.size() + kTagBytes, '\0');
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    p[0] = kBlobVersion;
    std::copy(nonce, nonce + kNonceBytes, p + 1);
    unsigned char* sealed = p + 1 + kNonceBytes;
    int written = 0;
    if (!data.empty())
    {
        if (EVP_EncryptUpdate(ctx.get(), sealed, &written, reinterpret_cast<const unsigned char*>(data.data()),
                              static_cast<int>(data.size())) != 1)
            return false;
    }
    int last = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), sealed + written, &last) != 1 ||
        static_cast<size_t>(written + last) != data.size())
        return false;
    // The tag exists only after the final call, so this order matters.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes), sealed + data.size()) != 1)
        return false;
    blob = std::move(out);
    return true;
}

bool Open(const Key& key, std::string_view blob, const std::string& associated, std::string& data)
{
    const auto* p = reinterpret_cast<const unsigned char*>(blob.data());
    // The caller must have checked the minimum size, or this subtraction wraps. A 34-byte blob
    // gives 5.
    const size_t sealedSize = blob.size() - kProtectedOverhead;
    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes, p + 1) != 1)
        return false;
    int n = 0;
    if (!associated.empty() &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(associated.data()),
                          static_cast<int>(associated.size())) != 1)
        return false;
    std::string out(sealedSize, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    int written = 0;
    if (sealedSize > 0 &&
        EVP_DecryptUpdate(ctx.get(), o, &written, p + 1 + kNonceBytes, static_cast<int>(sealedSize)) != 1)
        return false;
    unsigned char tag[kTagBytes];
    std::copy(p + 1 + kNonceBytes + sealedSize, p + blob.size(), tag);
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag) != 1)
        return false;
    int last = 0;
    // The final call compares the tag. Until it succeeds the decrypted bytes are unverified, so
    // they stay in the local buffer and are wiped on a mismatch.
    if (EVP_DecryptFinal_ex(ctx.get(), o + written, &last) != 1)
    {
        OPENSSL_cleanse(out.data(), out.size());
        return false;
    }
    data = std::move(out);
    return true;
}
}

std::string GetProtectionKeyPath()
{
    const std::string folder = GetUserStoreFolder();
    return folder.empty() ? std::string() : folder + "/protect.key";
}

bool CryptProtectData(std::string_view data, std::u16string_view entropy, std::string& blob)
{
    blob.clear();
    if (data.size() > (1u << 20))
        return false;
    Key key;
    return LoadKey(true, key) && Seal(key, data, EntropyBytes(entropy), blob);
}

bool CryptUnprotectData(std::string_view blob, std::u16string_view entropy, std::string& data)
{
    data.clear();
    // The size test comes first, so that blob[0] exists and Open can subtract the overhead.
    if (blob.size() < kProtectedOverhead || static_cast<unsigned char>(blob[0]) != kBlobVersion ||
        blob.size() > (1u << 20))
        return false;
    // Opening never makes a key: without one no blob can be ours.
    Key key;
    return LoadKey(false, key) && Open(key, blob, EntropyBytes(entropy), data);
}
}
