#pragma once
// GUI::AtlasRegistry: where the interface's images lie in the atlas textures. Each atlas XML file
// names atlas textures ("AtlasTexture" Name=...) and, after each, the source images packed into it
// ("SourceTexture" Name=... OffsetAndScale="x y sx sy", the scales being the image's size as
// fractions of the atlas texture's). Files read one after another add to one list of atlas names,
// so a source's atlas index counts across files; the first entry of a source name stays.
//
// GUI::ScaleformAtlasReader reads one file, through the resource manager, into a registry.

#include "base/text/YDString.h"
#include "resources/xml/SimpleXMLBuilder.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace GUI
{
// Where a source image lies: the atlas's index in the registry's list (-1: none), then its offset
// and scale in the atlas.
struct AtlasSourceEntry
{
    int32_t atlasIndex = -1;
    float offsetX = 0, offsetY = 0, scaleX = 0, scaleY = 0;
};

// The answer of a lookup: the atlas texture's name, empty when the image is in no atlas.
struct AtlasEntry
{
    YDBase::YDString atlasName;
    float offsetX = 0, offsetY = 0, scaleX = 0, scaleY = 0;
    bool InAtlas() const { return !atlasName.IsEmpty(); }
};

struct AtlasNameHash
{
    size_t operator()(const YDBase::YDString& name) const noexcept;
};
using AtlasSourceMap = std::unordered_map<YDBase::YDString, AtlasSourceEntry, AtlasNameHash>;

class AtlasRegistry
{
public:
    void Clear();
    // Reads the atlas file (a resource name) into the registry; false when it could not be read or
    // parsed whole (what was read before the fault stays).
    bool Load(const YDBase::YDString& fileName);
    AtlasEntry Lookup(const YDBase::YDString& imageName) const;

    const std::vector<YDBase::YDString>& GetAtlasNames() const { return m_atlasNames; }
    size_t GetSourceCount() const { return m_sources.size(); }

private:
    std::vector<YDBase::YDString> m_atlasNames;
    AtlasSourceMap m_sources;
};

class ScaleformAtlasReader final : public XMLParser2::SimpleXMLBuilder
{
public:
    // A resource by name, or (fromResources false) a file by path.
    ScaleformAtlasReader(const YDBase::YDString& fileName, AtlasSourceMap& sources,
                         std::vector<YDBase::YDString>& atlasNames, bool fromResources = true);

    void OnStartElement(const YDBase::YDString& name, const XMLParser2::AttributeMap& attributes) override;

    // "OffsetAndScale": four numbers in the "C" locale whatever the process's locale; what is
    // missing or unreadable reads as 0.
    static void ReadOffsetAndScale(const YDBase::YDString& text, AtlasSourceEntry& entry);

private:
    AtlasSourceMap& m_sources;
    std::vector<YDBase::YDString>& m_atlasNames;
};
}
