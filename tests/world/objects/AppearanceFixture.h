#pragma once
// Rules tables, resources and an opacity switch for appearance tests; the appearance cache starts
// empty so that no row decoded for an earlier test's tables is seen.

#include "ItemRulesFake.h"

#include "base/binary/LittleEndian.h"
#include "base/hash/Crc32.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/creature/AppearanceCache.h"
#include "world/objects/creature/AppearanceServices.h"

#include <map>
#include <string>
#include <vector>

namespace AppearanceFakes
{
struct ResourceServices final : AppearanceServices
{
    ResourceServices() { previous = Install(this); }
    ~ResourceServices() override { Install(previous); }

    bool ReadResource(const YDBase::YDString& name, std::vector<uint8_t>& out) override
    {
        const auto it = files.find(Narrow(name));
        if (it == files.end())
            return false;
        out = it->second;
        return true;
    }
    bool IsOpacityShown() override { return opacityShown; }

    static std::string Narrow(const YDBase::YDString& text)
    {
        std::string out;
        // Keeps the low byte of each character, so only names with characters up to 0xFF come
        // through unchanged as map keys.
        for (size_t i = 0; i < text.Length(); ++i)
            out += static_cast<char>(text[i]);
        return out;
    }

    std::map<std::string, std::vector<uint8_t>> files;
    bool opacityShown = true;
    AppearanceServices* previous = nullptr;
};

// A ".tnt" file: the colour fields given, each c<i> = (base + i, ...).
inline std::vector<uint8_t> TintFile(const std::map<uint32_t, Math::Vector4f>& fields)
{
    GFF4Document document;
    GFF4StructDefinition root(YDBase::FourCC("TINT"));
    for (const auto& [label, value] : fields)
        root.AddField(label, GFF4::Vector4);
    std::vector<uint8_t> bytes;
    // The root struct can be filled only once the schema is applied; a refused definition gives an
    // empty vector.
    if (document.SetRootStructDefinition(root) != 0 || !document.ApplySchema())
        return bytes;
    GFF4Struct data = document.GetRootStruct();
    for (const auto& [label, value] : fields)
        data.SetVector4Field(label, value);
    document.Serialize(bytes);
    return bytes;
}

struct AppearanceWorld
{
    AppearanceWorld() { AppearanceCache::Instance().Clear(); }
    // Cleared on the way out too, while the tables still exist, so that rows decoded here do not
    // reach a later test without this fixture.
    ~AppearanceWorld() { AppearanceCache::Instance().Clear(); }

    void Type(int32_t type, const char16_t* modelType) { String(2, type, u"modeltype", modelType); }
    void String(int32_t table, int32_t row, const char16_t* column, const char16_t* value)
    {
        rules.strings[{table, row, Crc32Wide(column)}] = value;
    }
    void String(int32_t table, int32_t row, uint32_t column, const char16_t* value)
    {
        rules.strings[{table, row, column}] = value;
    }
    void Int(int32_t table, int32_t row, uint32_t column, int32_t value) { rules.ints[{table, row, column}] = value; }

    ObjectFakes::TableRules rules;
    ResourceServices services;
};
}
