/*
 * Maps image names to their place in the atlas textures. Load runs a ScaleformAtlasReader that
 * writes straight into the registry's two containers as elements arrive, and Lookup joins them
 * again through the atlas index. That index is a position in the name list, so the list may only
 * grow at its end until Clear empties both together.
 */
#include "gui/framework/AtlasRegistry.h"

#include "base/hash/Crc32.h"

#include <charconv>
#include <string>

namespace GUI
{
size_t AtlasNameHash::operator()(const YDBase::YDString& name) const noexcept
{
    return Crc32Wide(name.c_str());
}

void AtlasRegistry::Clear()
{
    m_sources.clear();
    m_atlasNames.clear();
}

bool AtlasRegistry::Load(const YDBase::YDString& fileName)
{
    ScaleformAtlasReader reader(fileName, m_sources, m_atlasNames);
    return reader.Parse();
}

AtlasEntry AtlasRegistry::Lookup(const YDBase::YDString& imageName) const
{
    AtlasEntry entry;
    const auto it = m_sources.find(imageName);
    if (it == m_sources.end())
        return entry;
    const AtlasSourceEntry& source = it->second;
    // An index of -1 marks a source that was read before any atlas; it gets the same empty answer
    // as an unknown name.
    if (source.atlasIndex < 0 || size_t(source.atlasIndex) >= m_atlasNames.size())
        return entry;
    entry.atlasName = m_atlasNames[size_t(source.atlasIndex)];
    entry.offsetX = source.offsetX;
    entry.offsetY = source.offsetY;
    entry.scaleX = source.scaleX;
    entry.scaleY = source.scaleY;
    return entry;
}

ScaleformAtlasReader::ScaleformAtlasReader(const YDBase::YDString& fileName, AtlasSourceMap& sources,
                                           std::vector<YDBase::YDString>& atlasNames, bool fromResources)
    : SimpleXMLBuilder(fileName, fromResources), m_sources(sources), m_atlasNames(atlasNames)
{
}

void ScaleformAtlasReader::OnStartElement(const YDBase::YDString& name, const XMLParser2::AttributeMap& attributes)
{
    // The returned pointer leads into the attribute map, so it is good only during this call.
    const auto attribute = [&attributes](const char16_t* key) -> const YDBase::YDString* {
        const auto it = attributes.find(YDBase::YDString(key));
        return it == attributes.end() ? nullptr : &it->second;
    };
    if (name == u"AtlasTexture")
    {
        // An atlas without a name still takes its place in the list, so that the sources of the
        // atlases after it keep their indices.
        const YDBase::YDString* atlasName = attribute(u"Name");
        m_atlasNames.push_back(atlasName ? *atlasName : YDBase::YDString());
        return;
    }
    if (name != u"SourceTexture")
        return;
    const YDBase::YDString* sourceName = attribute(u"Name");
    if (!sourceName)
        return;
    AtlasSourceEntry entry;
    if (const YDBase::YDString* numbers = attribute(u"OffsetAndScale"))
        ReadOffsetAndScale(*numbers, entry);
    // A source belongs to the latest atlas in the list. If an earlier file added two atlases,
    // sources after this file's first atlas get index 2.
    entry.atlasIndex = int32_t(m_atlasNames.size()) - 1;
    m_sources.emplace(*sourceName, entry);
}

void ScaleformAtlasReader::ReadOffsetAndScale(const YDBase::YDString& text, AtlasSourceEntry& entry)
{
    // Numbers are ASCII: anything wider cannot be part of one.
    std::string narrow;
    narrow.reserve(text.Length());
    // Each wide character becomes a single 0x7f, which no number can contain, so parsing stops
    // there.
    for (const char16_t* c = text.c_str(); *c; ++c)
        narrow.push_back(*c < 0x80 ? char(*c) : '\x7f');
    float* const targets[4] = {&entry.offsetX, &entry.offsetY, &entry.scaleX, &entry.scaleY};
    const char* at = narrow.data();
    const char* const end = at + narrow.size();
    for (float* target : targets)
    {
        while (at != end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r' || *at == '\f' || *at == '\v'))
            ++at;
        // std::from_chars does not accept a leading plus sign, so it is skipped by hand.
        if (at != end && *at == '+')
            ++at;
        float value = 0;
        const auto [next, error] = std::from_chars(at, end, value);
        // A stream stops at the first number it cannot read: the rest stay 0.
        if (error != std::errc() || (next != end && *next != ' ' && *next != '\t' && *next != '\n' && *next != '\r'))
        {
            // A number that runs into other text still counts, but ends the reading: "12 8,5 1 1"
            // gives offsets 12 and 8 and leaves both scales as they were.
            if (error == std::errc())
                *target = value;
            return;
        }
        *target = value;
        at = next;
    }
}
}
