/*
 * Reads the character generator's XML lists of heads, hairs, beards and shared choices. The parser
 * drives MorphConfigBuilder, which forwards element starts and ends to MorphConfig. There a stack
 * of states mirrors the open elements, and AddResource picks the target list from the states
 * beneath a resource. Reading begins with Clear and finishes with Pad, so even a failed read
 * leaves lists that can be indexed. LoadMorphConfig keeps the one shared instance.
 */
#include "gui/chargen/core/MorphConfig.h"

#include "base/log/Log.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/xml/XMLParser.h"

#include <iterator>

namespace GUI
{
namespace
{
constexpr uint32_t kMorphConfigReadPriority = 3;
constexpr char16_t kMorphConfigResource[] = u"CharGenMorphCfg.xml";

// Reader states: 0-5 a race-gender set, then these.
constexpr int32_t kStateMorphConfig = 6;
constexpr int32_t kStateResource = 7;
constexpr int32_t kStateHeads = 8;
constexpr int32_t kStateHairs = 9;
constexpr int32_t kStateBeards = 10;
// From here on a state minus 11 is the index in m_lists: "hair_colors" is state 11 and list 0,
// "skins" is state 21 and list 10.
constexpr int32_t kStateFirstShared = 11;
constexpr int32_t kStateLastList = 21;
constexpr int32_t kStateIgnored = 22;

// The position is both the state and the set index, so the order must match the race-gender
// numbering used elsewhere.
constexpr const char16_t* kRaceGenderElements[kRaceGenderSetCount] = {
    u"human_male", u"human_female", u"dwarf_male", u"dwarf_female", u"elf_male", u"elf_female",
};
// States 8 to 21 in order.
constexpr const char16_t* kListElements[] = {
    u"heads",        u"hairs",
    u"beards",       u"hair_colors",
    u"skin_colors",  u"eyes_colors",
    u"eyes_makeup_colors", u"blush_makeup_colors",
    u"lip_makeup_colors",  u"brow_stubble_colors",
    u"crew_cut_colors",    u"tattoo_colors",
    u"tattoos",      u"skins",
};
// 21 - 8 + 1 = 14 names; adding a list element without moving the states stops the build.
static_assert(std::size(kListElements) == kStateLastList - kStateHeads + 1);

bool MorphConfigNameIs(const char16_t* name, const char16_t* expected)
{
    // EqualsNoCase returns 0 for equal names, like a comparison.
    return XMLParser2::EqualsNoCase(YDBase::YDString(name), YDBase::YDString(expected)) == 0;
}

template <size_t N>
int32_t MorphConfigElementIndex(const char16_t* name, const char16_t* const (&names)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (MorphConfigNameIs(name, names[i]))
            return static_cast<int32_t>(i);
    return -1;
}

const char16_t* MorphConfigAttribute(const char16_t** attributes, const char16_t* wanted)
{
    // Names and values alternate and a null ends the array, hence the step of two.
    for (size_t i = 0; attributes && attributes[i]; i += 2)
        if (MorphConfigNameIs(attributes[i], wanted))
            return attributes[i + 1];
    return nullptr;
}

class MorphConfigBuilder final : public XMLParser2::IBuilder
{
public:
    MorphConfigBuilder(XMLParser2::ExpatParser parser, MorphConfig& config) : m_config(config)
    {
        // The parser calls back into this object, so it must outlive Parse.
        XMLParser2::AttachBuilder(parser, this);
    }
    void StartElement(const char16_t* name, const char16_t** attributes) override
    {
        m_config.StartElement(name, attributes);
    }
    void EndElement(const char16_t*) override { m_config.EndElement(); }
    void CharacterData(const char16_t*, int) override {}

private:
    MorphConfig& m_config;
};
}

bool MorphConfig::Read(const YDBase::YDString& resourceName)
{
    YDResMan::ResourceHandle resource = YDResMan::RequestContentAndWait(resourceName, kMorphConfigReadPriority);
    if (resource.IsEmpty())
    {
        QM_LOG(Error, u"CharGen: no morph configuration \"%s\"; the creator offers empty lists", resourceName);
        Clear();
        m_states.clear();
        Pad();
        return false;
    }
    // `resource` stays alive through the call, which keeps the bytes valid while they are parsed.
    return ReadBytes(resource.GetData(), resource.GetSize(), resourceName);
}

bool MorphConfig::ReadBytes(const void* data, uint32_t size, const YDBase::YDString& name)
{
    Clear();
    bool parsed = false;
    if (XMLParser2::XMLParser* parser = XMLParser2::CreateParser(data, size))
    {
        parser->SetFileName(name);
        {
            // The inner scope ends the builder before the parser it is attached to is destroyed.
            MorphConfigBuilder builder(parser->GetExpatParser(), *this);
            parsed = parser->Parse();
        }
        XMLParser2::DestroyParser(parser);
    }
    // Taken before the stack is cleared below, which would make it look closed every time.
    const bool closed = parsed && m_states.empty();
    // Half a document is not offered: the parser has logged where it broke off, and the creator
    // gets the empty lists.
    if (!parsed)
        Clear();
    m_states.clear();
    Pad();
    return closed;
}

void MorphConfig::Clear()
{
    for (int32_t set = 0; set < kRaceGenderSetCount; ++set)
    {
        m_heads[set].clear();
        m_hairs[set].clear();
        m_hairCuts[set].clear();
        m_beards[set].clear();
    }
    for (Names& list : m_lists)
        list.clear();
}

void MorphConfig::StartElement(const char16_t* name, const char16_t** attributes)
{
    const int32_t top = m_states.empty() ? -1 : m_states.back();
    const bool inList = top >= kStateHeads && top <= kStateLastList;
    int32_t state = kStateIgnored;
    if (MorphConfigNameIs(name, u"resource"))
    {
        if (inList || (top >= 0 && top < kRaceGenderSetCount))
            state = kStateResource;
    }
    else if (const int32_t set = MorphConfigElementIndex(name, kRaceGenderElements); set >= 0)
    {
        // Any list element admits a race-gender set, but AddResource stores its entries only under
        // heads, hairs or beards.
        if (inList)
            state = set;
    }
    else if (const int32_t list = MorphConfigElementIndex(name, kListElements); list >= 0)
    {
        if (top == kStateMorphConfig)
            state = kStateHeads + list;
    }
    else if (MorphConfigNameIs(name, u"morph_config") && m_states.empty())
        state = kStateMorphConfig;
    // Ignored elements are pushed too, so that each end tag pops its own state; everything nested
    // in one is ignored as well. The push must precede AddResource, which expects the resource on
    // top.
    m_states.push_back(state);

    if (state != kStateResource)
        return;
    if (const char16_t* entry = MorphConfigAttribute(attributes, u"name"))
        AddResource(YDBase::YDString(entry), MorphConfigAttribute(attributes, u"cut"));
}

void MorphConfig::AddResource(const YDBase::YDString& name, const char16_t* cut)
{
    // The resource itself is at depth - 1 and its parent at depth - 2, which exists because a
    // resource is accepted only inside another element.
    const size_t depth = m_states.size();
    const int32_t below = m_states[depth - 2];
    if (below >= kStateFirstShared && below <= kStateLastList)
    {
        m_lists[below - kStateFirstShared].push_back(name);
        return;
    }
    if (below < 0 || below >= kRaceGenderSetCount)
        return; // directly inside "heads", "hairs" or "beards"
    // A race-gender element was accepted only inside a list element, so two below exists.
    const int32_t list = m_states[depth - 3];
    if (list == kStateHeads)
        m_heads[below].push_back(name);
    else if (list == kStateBeards)
        m_beards[below].push_back(name);
    else if (list == kStateHairs)
    {
        // Without a cut the hair is listed once, as cut 0.
        if (!cut || !*cut)
        {
            m_hairs[below].push_back(name);
            m_hairCuts[below].push_back(0);
            return;
        }
        // One entry per digit: a hair offered in two cuts is listed twice.
        for (const char16_t* c = cut; *c; ++c)
        {
            // "13" adds the hair as cuts 1 and 3; characters outside 0 to 4 are skipped, so "5"
            // adds nothing. Both vectors grow together, keeping hair and cut at the same index.
            if (*c < u'0' || *c > u'4')
                continue;
            m_hairs[below].push_back(name);
            m_hairCuts[below].push_back(*c - u'0');
        }
    }
}

void MorphConfig::EndElement()
{
    if (!m_states.empty())
        m_states.pop_back();
}

// Gives each empty list one empty name, so that index 0 exists. Beards are not padded and may stay
// empty.
void MorphConfig::Pad()
{
    for (int32_t set = 0; set < kRaceGenderSetCount; ++set)
    {
        if (m_heads[set].empty())
            m_heads[set].emplace_back();
        if (m_hairs[set].empty())
            m_hairs[set].emplace_back();
        m_hairCuts[set].resize(m_hairs[set].size(), 0);
    }
    for (Names& list : m_lists)
        if (list.empty())
            list.emplace_back();
}

const MorphConfig::Names& MorphConfig::GetList(MorphConfigList list) const
{
    const int32_t index = static_cast<int32_t>(list);
    // A value outside the enumeration falls back to the first list instead of reading past the
    // array.
    return m_lists[index >= 0 && index < static_cast<int32_t>(MorphConfigList::Count) ? index : 0];
}

MorphConfig& LoadMorphConfig()
{
    // Read on the first call only; a failed read is kept as well and not tried again. Callers
    // share this one modifiable object.
    static MorphConfig config = []
    {
        MorphConfig read;
        read.Read(YDBase::YDString(kMorphConfigResource));
        return read;
    }();
    return config;
}
}
