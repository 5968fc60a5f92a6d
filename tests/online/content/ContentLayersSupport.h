#pragma once
// What the add-in and offer layer tests share: the layers the managers add, recorded on their way
// into the real resource manager (so a test sees both names and priorities and what a lookup then
// finds), options with a locale and a texture pack, and the path categories the folder names are
// built from.

#include "base/app/services/IGameClient.h"
#include "base/app/services/IResourceService.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "resources/archives/ErfSource.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceManager.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace ContentTest
{
inline std::string Narrow(const YDBase::YDString& text)
{
    return text.ToNarrow().c_str();
}

inline YDBase::YDString Wide(const std::string& text)
{
    YDBase::YDString out;
    out.AssignNarrow(text.c_str());
    return out;
}

struct Layer
{
    std::string path;
    int32_t kind;
    uint32_t priority;
    bool operator==(const Layer&) const = default;
    friend void PrintTo(const Layer& layer, std::ostream* out)
    {
        *out << layer.path << " kind " << layer.kind << " at " << layer.priority;
    }
};

// Every layer the resource manager took, in the order taken, until it is removed.
struct ForwardedLayers final : Ydrin::IResourceService
{
    bool AddSource(const YDBase::YDString& path, int32_t kind, uint32_t priority, bool, bool) override
    {
        if (!YDResMan::ResourceManager::Instance().AddSource(path, kind, priority, nullptr, nullptr, false))
            return false;
        layers.push_back({Narrow(path), kind, priority});
        return true;
    }
    bool RemoveSource(const YDBase::YDString& path) override
    {
        if (!YDResMan::ResourceManager::Instance().RemoveSource(path))
            return false;
        const auto found = std::find_if(layers.begin(), layers.end(),
                                        [&](const Layer& layer) { return layer.path == Narrow(path); });
        if (found != layers.end())
            layers.erase(found);
        return true;
    }
    // The layers whose path starts with the text, in the order they were added.
    std::vector<Layer> Of(const std::string& prefix) const
    {
        std::vector<Layer> out;
        for (const Layer& layer : layers)
            if (layer.path.rfind(prefix, 0) == 0)
                out.push_back(layer);
        return out;
    }
    std::vector<Layer> layers;
};

struct LayerOptions final : Ydrin::IClientOptions
{
    bool Exists() const override { return true; }
    YDBase::YDString GetString(const char16_t* name) const override
    {
        const auto found = strings.find(Narrow(YDBase::YDString(name)));
        return found == strings.end() ? YDBase::YDString() : Wide(found->second);
    }
    int32_t GetInt(const char16_t* name) const override
    {
        const auto found = ints.find(Narrow(YDBase::YDString(name)));
        return found == ints.end() ? 0 : found->second;
    }
    std::map<std::string, std::string> strings{{"Locale", "en-us"}, {"VOLanguage", "en-us"}};
    std::map<std::string, int32_t> ints{{"TexturePack", 1}};
};

// A path category for the folder (the folder is made), in place of any earlier one.
inline void SetFolderCategory(const char16_t* name, const std::string& folder)
{
    PathCategories& categories = *YDBase::GetPathCategories();
    categories.Remove(YDBase::YDString(name));
    categories.Add(YDBase::YDString(name), Wide(folder));
}

// The campaign folders of a content folder as the application registers them, and the resource
// manager's folder and archive sources.
inline void RegisterContentCategories()
{
    PathCategories& categories = *YDBase::GetPathCategories();
    const std::pair<const char16_t*, const char16_t*> campaign[] = {
        {u"CAMP_DATA", u"\\data\\"},       {u"CAMP_ENV", u"\\env\\"},
        {u"CAMP_AUDIO_SOUND", u"\\audio\\sound\\"}, {u"CAMP_AUDIO_VO", u"\\audio\\vo\\en-us\\"},
        {u"CAMP_LOCALE", u"\\locale\\"},   {u"CAMP_PATCH", u"\\patch\\"},
        {u"CAMP_OVERRIDE", u"\\override\\"},
    };
    for (const auto& [name, folder] : campaign)
    {
        categories.Remove(YDBase::YDString(name));
        categories.Add(YDBase::YDString(name), YDBase::YDString(folder));
    }
    YDResMan::RegisterDirectorySourceFactories(YDResMan::ResourceManager::Instance());
    YDResMan::RegisterArchiveSourceFactories(YDResMan::ResourceManager::Instance());
}
}
