/*
 * Maps material class words to bits of a 64-bit mask and hands out process-wide numbers for
 * semantic names. One table serves both directions of the class mapping: a name's position is its
 * bit, and the text parser looks up one word at a time and ORs the results. The semantic half is
 * separate and holds the only changing state here, a map and a counter under one mutex.
 */
#include "graphics/materials/MaterialClassMask.h"

#include <map>
#include <mutex>
#include <new>

namespace Graphics
{
namespace
{
// The position is the bit number, from "transparent" at 0 to "LowLOD" at 37, so inserting or
// reordering names changes the masks.
constexpr const char16_t* kMaterialClassNames[kMaterialClassCount] = {
    u"transparent",   u"additive",         u"opaque",      u"punchthrough",       u"debug",
    u"primitive",     u"emitter",          u"vista",       u"Occluder",           u"terrain",
    u"character",     u"shadowreceiver",   u"cloth",       u"speedtree",          u"static1",
    u"static2",       u"static3",          u"static0",     u"eye",                u"hair",
    u"weapon",        u"sky",              u"tooloverlay", u"3dgui",              u"face",
    u"closeup",       u"2dgui",            u"distortion",  u"prop",               u"emittergroup",
    u"MultipassHair", u"Black",            u"distortion_diffuse", u"emittersplat", u"water",
    u"transparent_body", u"StaticBlendFlat", u"LowLOD",
};

constexpr uint32_t kClassTextLimit = 511;

bool IsClassSeparator(char16_t c)
{
    return c == u',' || c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

char16_t FoldSemanticLetter(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

struct SemanticNameRegistry
{
    std::mutex lock;
    std::map<YDBase::YDString, int32_t> ids;
    int32_t next = 0;
};

SemanticNameRegistry& SemanticNames()
{
    static SemanticNameRegistry registry;
    return registry;
}
}

uint64_t GetMaterialClassMask(const YDBase::YDString& name)
{
    for (uint32_t bit = 0; bit < kMaterialClassCount; ++bit)
        if (name.EqualsNoCase(kMaterialClassNames[bit]))
            return uint64_t{1} << bit;
    return 0;
}

uint64_t ParseMaterialClassMask(const YDBase::YDString& text)
{
    // A word that crosses the limit is cut there, and the piece before it is looked up as a word
    // of its own.
    const uint32_t length = text.Length() < kClassTextLimit ? text.Length() : kClassTextLimit;
    const char16_t* at = text.c_str();
    uint64_t mask = 0;
    uint32_t i = 0;
    while (i < length)
    {
        while (i < length && IsClassSeparator(at[i]))
            ++i;
        const uint32_t start = i;
        while (i < length && !IsClassSeparator(at[i]))
            ++i;
        // Trailing separators leave an empty word, which is skipped. "opaque, hair" sets bits 2
        // and 19, giving 0x80004.
        if (i > start)
            mask |= GetMaterialClassMask(YDBase::YDString(at + start, i - start));
    }
    return mask;
}

const char16_t* GetMaterialClassName(uint32_t bit)
{
    return bit < kMaterialClassCount ? kMaterialClassNames[bit] : u"";
}

int32_t GetSemanticNameId(const YDBase::YDString& name)
{
    try
    {
        YDBase::YDString folded(name);
        for (char16_t& c : folded)
            c = FoldSemanticLetter(c);
        SemanticNameRegistry& registry = SemanticNames();
        std::lock_guard<std::mutex> guard(registry.lock);
        // An existing entry keeps its id and the counter moves on only for a new one, so the ids
        // run without gaps.
        const auto [entry, added] = registry.ids.emplace(std::move(folded), registry.next);
        if (added)
            ++registry.next;
        return entry->second;
    }
    catch (const std::bad_alloc&)
    {
        return -1;
    }
}
}
