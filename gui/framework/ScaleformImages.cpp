// The movie manager's images: the atlases read from the atlas XML files, the atlas textures kept
// loaded, and the images movies ask for by address or declare as files.

#include "base/app/YDWinApp.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "base/log/Log.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/textures/TextureManager.h"
#include "gui/framework/ScaleformHooks.h"
#include "gui/framework/ScaleformManager.h"
#include "resources/manager/ResourceManager.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

namespace GUI
{
namespace
{
bool ImageAddressContains(const YDBase::YDString& text, const char16_t* needle)
{
    // The needle may stand anywhere in the text, not just at its start, so the order of the tests
    // in LoadAtlases matters.
    return text.Find(needle) >= 0;
}

// Decimal with an optional sign, ending at the first character that is no digit; saturating.
int32_t ImageAddressInteger(const char16_t* at)
{
    bool negative = false;
    if (*at == u'+' || *at == u'-')
        negative = *at++ == u'-';
    int64_t value = 0;
    for (; *at >= u'0' && *at <= u'9'; ++at)
    {
        value = value * 10 + (*at - u'0');
        // The cap is one above INT32_MAX, so "-2147483648" still comes out exact while
        // "2147483648" is clamped to 2147483647 at the end. Capping on each digit also keeps a
        // very long number from overflowing the 64-bit value.
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The integer after `key` when the key lies at or after `from`.
bool ImageAddressQuery(const YDBase::YDString& text, const char16_t* key, int32_t from, int32_t& value)
{
    // The key carries its own "?" or "&", so "&Width=5" does not match the key "?Width=". When the
    // key is missing, `value` keeps what the caller put there.
    const int32_t at = text.Find(key, uint32_t(from));
    if (at < 0)
        return false;
    value = ImageAddressInteger(text.c_str() + at + std::char_traits<char16_t>::length(key));
    return true;
}

// The file layer's form of a path: "\" separators, ASCII lower case, "." and ".." resolved; empty
// when ".." would climb above the root.
YDBase::YDString NormaliseImagePath(const YDBase::YDString& path)
{
    std::vector<YDBase::YDString> parts;
    YDBase::YDString part;
    bool rooted = false;
    // Closes the part collected so far. An empty part, from a doubled or trailing separator, and
    // "." add nothing; ".." takes back the part before it. False means there was nothing left to
    // take back. For example "C:/Game/./Data/../Shots/" becomes "c:\game\shots".
    const auto flush = [&]() -> bool {
        if (part == u"..")
        {
            if (parts.empty())
                return false;
            parts.pop_back();
        }
        else if (!part.IsEmpty() && part != u".")
            parts.push_back(part);
        part = YDBase::YDString();
        return true;
    };
    const char16_t* c = path.c_str();
    // The separator loop would lose a leading separator as an empty part, so it is remembered here
    // and put back when the parts are joined.
    if (*c == u'\\' || *c == u'/')
        rooted = true;
    for (; *c; ++c)
    {
        if (*c == u'\\' || *c == u'/')
        {
            if (!flush())
                return YDBase::YDString();
        }
        else
            part += (*c >= u'A' && *c <= u'Z') ? char16_t(*c + 32) : *c;
    }
    // The last part has no separator after it and still has to be closed; a path that ends in ".."
    // is resolved here.
    if (!flush())
        return YDBase::YDString();
    YDBase::YDString out = rooted ? YDBase::YDString(u"\\") : YDBase::YDString();
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i != 0)
            out += u"\\";
        out += parts[i];
    }
    return out;
}

}

// Both the file and each permitted folder are brought to the same normalised form, then the file
// must begin with one of the folders. An empty path, or one that climbs above its root, is refused
// before any folder is looked at.
bool IsImageFileAllowed(const YDBase::YDString& path)
{
    const YDBase::YDString file = NormaliseImagePath(path);
    if (file.IsEmpty())
        return false;
    std::vector<YDBase::YDString> folders;
    if (PathCategories* categories = YDBase::GetPathCategories())
        for (const char16_t* name : {u"SCREENSHOTS_USER", u"SCREENSHOTS_ACHIEVEMENT", u"SCREENSHOTS_STORY",
                                     u"SCREENSHOTS", u"PLAYERS"})
            folders.push_back(categories->GetFolder(YDBase::YDString(name)));
    if (YDWinApp* app = YDWinApp::Get())
        folders.push_back(app->GetInstallFolder());
    for (const YDBase::YDString& folder : folders)
    {
        // An unset folder must be skipped: with the separator added it would be the prefix "\" and
        // admit each path that begins with one.
        if (folder.IsEmpty())
            continue;
        YDBase::YDString root = NormaliseImagePath(folder);
        if (root.IsEmpty())
            continue;
        // The closing separator makes the match end at a whole folder name: "c:\shots2\a.png" does
        // not begin with "c:\shots\". The file must also be longer than this prefix, which keeps
        // the comparison inside its text.
        root += u"\\";
        if (file.Length() > root.Length() && std::char_traits<char16_t>::compare(file.c_str(), root.c_str(), root.Length()) == 0)
            return true;
    }
    return false;
}

namespace
{
// Gives 0 x 0 when there is no texture or no device texture behind it, and turns negative sides to
// 0, so callers can compute with the result without a test.
void TextureSize(Graphics::Texture* texture, int32_t& width, int32_t& height)
{
    width = 0;
    height = 0;
    if (Graphics::TextureInternal* device = texture ? texture->GetDeviceTexture() : nullptr)
    {
        width = std::max(device->GetWidth(), 0);
        height = std::max(device->GetHeight(), 0);
    }
}

// Limits the upper end alone: zero and negative sides pass through, and the callers raise them to
// 0 before casting to unsigned. The renderer's limit is cut to INT32_MAX first, so that the cast
// cannot turn it negative.
int32_t ClampImageSide(int32_t side, uint32_t largest)
{
    return std::min(side, int32_t(std::min<uint32_t>(largest, INT32_MAX)));
}

// Ends in "png" or "jpg", whatever the case.
bool IsPictureFileName(const YDBase::YDString& name)
{
    const uint32_t n = name.Length();
    if (n < 3)
        return false;
    char16_t tail[3];
    for (uint32_t i = 0; i < 3; ++i)
    {
        const char16_t c = name.c_str()[n - 3 + i];
        tail[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    }
    return std::u16string_view(tail, 3) == u"png" || std::u16string_view(tail, 3) == u"jpg";
}
}

ImageAddress ParseImageAddress(const char* address)
{
    ImageAddress out;
    if (!address)
        return out;
    YDBase::YDString text = KitTextToEngine(address);
    // The prefix is tested on the 8-bit text but cut from the widened one; the offsets agree
    // because each byte became one character.
    if (std::strncmp(address, "img://", 6) == 0)
        text = YDBase::YDString(text.c_str() + 6);
    else if (std::strncmp(address, "imgps://", 8) == 0)
        text = YDBase::YDString(text.c_str() + 8);
    const int32_t query = text.Find(u'?');
    // A "?" at position 0 would leave an empty name, so such an address is kept whole and its
    // options are not read.
    if (query > 0)
    {
        ImageAddressQuery(text, u"?Width=", query, out.width);
        ImageAddressQuery(text, u"&Height=", query, out.height);
        int32_t async = 0;
        out.async = ImageAddressQuery(text, u"?Async=", query, async) && async == 1;
        text = YDBase::YDString(text.c_str(), uint32_t(query));
    }
    out.name = text;
    return out;
}

void ScaleformManager::LoadAtlases()
{
    YDResMan::ResourceManager::NameList names;
    YDResMan::ResourceManager::Instance().ListResources(names, YDBase::YDString(), YDBase::YDString(u"xml"), 0,
                                                        YDBase::YDString());
    // The sources list in an order of their own: sorting makes the reading order the same on
    // every run, and a name an override repeats is read once.
    std::vector<YDBase::YDString> found(names.begin(), names.end());
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::vector<YDBase::YDString> atlases;
    std::vector<YDBase::YDString> secondary;
    for (const YDBase::YDString& name : found)
    {
        // "atl_shared_" contains "atl_" and must be tested first. Each shared atlas goes to the
        // front, so these end up in reverse order: from atl_hud, atl_shared_a, atl_shared_b and
        // ats_x the loading order is ats_x, atl_shared_b, atl_shared_a, atl_hud.
        if (ImageAddressContains(name, u"atl_shared_"))
            atlases.insert(atlases.begin(), name);
        else if (ImageAddressContains(name, u"atl_"))
            atlases.push_back(name);
        else if (ImageAddressContains(name, u"ats_"))
            secondary.push_back(name);
    }
    m_atlases.Clear();
    for (const std::vector<YDBase::YDString>* list : {&secondary, &atlases})
        for (const YDBase::YDString& name : *list)
            if (!m_atlases.Load(name))
                QM_LOG(Error, u"GUI: the atlas \"%ls\" could not be read whole", name.c_str());
}

// Takes the names from m_atlases, so LoadAtlases has to run first.
void ScaleformManager::PreloadSharedAtlasTextures()
{
    TexManager::TextureManager* textures = TexManager::TextureManager::GetInstance();
    if (!textures)
        return;
    for (const YDBase::YDString& name : m_atlases.GetAtlasNames())
        if (ImageAddressContains(name, u"_shared_"))
            m_sharedAtlasTextures.push_back(textures->GetTexture(name, 0, false));
}

void ScaleformManager::LoadIconAtlasTextures()
{
    m_iconAtlasTextures.clear();
    TexManager::TextureManager* textures = TexManager::TextureManager::GetInstance();
    if (!textures)
        return;
    // Here the name must begin with the prefix, while the shared atlases are matched anywhere in
    // the name. The length test keeps the comparison of eight characters inside the text.
    for (const YDBase::YDString& name : m_atlases.GetAtlasNames())
        if (name.Length() >= 8 && std::char_traits<char16_t>::compare(name.c_str(), u"atl_ico_", 8) == 0)
            m_iconAtlasTextures.push_back(textures->GetTexture(name, 0, false));
}

void ScaleformManager::ReleaseIconAtlasTextures()
{
    m_iconAtlasTextures.clear();
}

// Looks for the name in the atlases first, then takes a "FILE:" address from disk, and otherwise
// asks the texture manager for a resource. Null means no image; on success the caller receives a
// new KitImageInfo.
KitImageInfo* ScaleformManager::LoadImage(const char* address)
{
    IInterfaceImageRenderer* renderer = GetInterfaceImageRenderer();
    TexManager::TextureManager* textures = TexManager::TextureManager::GetInstance();
    if (!address || !renderer)
        return nullptr;
    const ImageAddress image = ParseImageAddress(address);
    const uint32_t largest = renderer->GetMaxTextureSize();
    const AtlasEntry entry = m_atlases.Lookup(image.name);
    if (entry.InAtlas())
    {
        int32_t atlasWidth = 0, atlasHeight = 0;
        // The atlas texture is fetched just for its size, so a request that states both sides
        // skips this.
        if (textures && (image.width <= 0 || image.height < 1))
        {
            const TexManager::TexturePointer atlas = textures->GetTexture(entry.atlasName, 0, false);
            TextureSize(atlas.Get(), atlasWidth, atlasHeight);
        }
        // A side that was not asked for is the entry's share of the atlas, rounded to the nearest
        // pixel: 1024 wide with a scale of 0.037 is 37.888, plus 0.5 and cut to 38.
        const int32_t w = image.width > 0 ? image.width : int32_t(float(atlasWidth) * entry.scaleX + 0.5f);
        const int32_t h = image.height >= 1 ? image.height : int32_t(float(atlasHeight) * entry.scaleY + 0.5f);
        const int32_t cw = ClampImageSide(w, largest), ch = ClampImageSide(h, largest);
        GTexture* texture = renderer->CreateAtlasTexture(entry, cw, ch);
        if (!texture)
            return nullptr;
        KitImageInfo* info = new KitImageInfo(texture, uint32_t(std::max(cw, 0)), uint32_t(std::max(ch, 0)));
        // Gives up the reference from creation; from here on the image info is what holds the
        // texture.
        texture->Release();
        return info;
    }
    TexManager::TexturePointer texture;
    const bool fromFile = image.name.Length() >= 5 && std::char_traits<char16_t>::compare(image.name.c_str(), u"FILE:", 5) == 0;
    // A picture shown at a size of its own (a screenshot, a portrait) is made at exactly that
    // size; rounded to a power of two it would be scaled twice.
    const bool exactSize = image.width >= 1 && image.height >= 1 && IsPictureFileName(image.name);
    // Wraps both kinds of load, so that the size is set just before the load and reset right after
    // it on either path.
    const auto sized = [&](auto load) {
        if (exactSize)
            textures->SetTextureLoadSize(ClampImageSide(image.width, largest), ClampImageSide(image.height, largest));
        TexManager::TexturePointer loaded = load();
        // A texture found in the cache, or read from a DDS, made nothing from file data: the size
        // must not reach the next picture.
        if (exactSize)
            textures->SetTextureLoadSize(-1, -1);
        return loaded;
    };
    if (fromFile)
    {
        const YDBase::YDString path(image.name.c_str() + 5);
        // The check comes before the texture manager sees the path. A bare "FILE:" has an empty
        // path and is refused here too.
        if (!IsImageFileAllowed(path))
        {
            QM_LOG(Warning, u"GUI: a movie asked for the image file \"%ls\" outside the player's folders", path.c_str());
            return nullptr;
        }
        if (!textures)
            return nullptr;
        texture = sized([&] { return textures->LoadTextureFromFile(path, 0); });
    }
    else
    {
        // The last four characters are cut whatever they are, as the texture manager is asked for
        // names without extension: "sword.png" becomes "sword". A name of four characters or fewer
        // leaves nothing and yields no image.
        const YDBase::YDString name =
            image.name.Length() >= 4 ? YDBase::YDString(image.name.c_str(), image.name.Length() - 4) : YDBase::YDString();
        if (name.IsEmpty() || !textures)
            return nullptr;
        texture = sized([&] { return textures->GetTexture(name, 0, image.async); });
    }
    if (!texture.Get())
        return nullptr;
    int32_t textureWidth = 0, textureHeight = 0;
    TextureSize(texture.Get(), textureWidth, textureHeight);
    // Each side falls back on its own, without keeping proportions: a 256 x 128 texture asked for
    // with a width of 64 alone becomes 64 x 128.
    const int32_t w = ClampImageSide(image.width >= 1 ? image.width : textureWidth, largest);
    const int32_t h = ClampImageSide(image.height >= 1 ? image.height : textureHeight, largest);
    GTexture* made = renderer->CreateEngineTexture(texture.Get(), w, h);
    if (!made)
        return nullptr;
    KitImageInfo* info = new KitImageInfo(made, uint32_t(std::max(w, 0)), uint32_t(std::max(h, 0)));
    made->Release();
    return info;
}

KitImageInfo* ScaleformManager::CreateAtlasImage(const KitImageCreateInfo& info)
{
    IInterfaceImageRenderer* renderer = GetInterfaceImageRenderer();
    if (!renderer)
        return nullptr;
    // The file name is looked up as it stands, with no prefix or query removed as in LoadImage. A
    // name outside the atlases returns null.
    const AtlasEntry entry = m_atlases.Lookup(KitTextToEngine(info.fileName));
    if (!entry.InAtlas())
        return nullptr;
    GTexture* texture = renderer->CreateAtlasTexture(entry, info.targetWidth, info.targetHeight);
    if (!texture)
        return nullptr;
    KitImageInfo* image = new KitImageInfo(texture, info.targetWidth, info.targetHeight);
    texture->Release();
    return image;
}
}
