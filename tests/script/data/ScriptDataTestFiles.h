#pragma once
// Documents for the script data tests: an empty GFF V3.2 file to write into, save documents of the
// shapes the owners give them, and a guard that fills engine-structure kinds with counted test
// operations. The save shapes are also those of the fuzz seeds (fuzz/ScriptData.cpp reads the
// same labels).

#include "tests/support/Gff32TestFiles.h"

#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "script/data/CScriptEvent.h"
#include "script/data/EngineStructures.h"
#include "script/data/ScriptVarTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ScriptDataTest
{
// Labels of the root of a save document: an embedded "DTA1" and an embedded "SCE1".
constexpr uint32_t DataLabel = 1;
constexpr uint32_t EventLabel = 2;

inline std::u16string Text(const YDBase::YDString& text)
{
    return std::u16string(text.c_str(), text.Length());
}

inline YDBase::NameRef Name(const char16_t* text)
{
    return ScriptVarTable::Name(YDBase::YDString(text));
}

// A V3.2 file held in memory; the test writes into it and reads it back.
struct V32File
{
    std::vector<uint8_t> bytes;
    std::unique_ptr<CResGFF> gff;

    explicit V32File(std::vector<uint8_t> content = Gff32Test::Builder().Write())
        : bytes(std::move(content)), gff(std::make_unique<CResGFF>(bytes.data(), bytes.size(), nullptr))
    {
        EXPECT_TRUE(gff->IsLoaded());
    }
    CResStruct Top() const { return CResStruct{}; }
};

// A save document: the root embeds a record and an event and holds the variable list, in the
// reference form or, with `typedList`, in the typed-list form.
struct V4Save
{
    GFF4Document doc;

    explicit V4Save(bool typedList = false)
    {
        doc.SetFileType(YDBase::FourCC("SAVE"), YDBase::FourCC("V1.0"));
        const int32_t data = CDataArrays::DeclareGffStruct(doc);
        const int32_t event = CScriptEvent::DeclareGffStruct(doc);
        EXPECT_GE(data, 0);
        EXPECT_GE(event, 0);
        GFF4StructDefinition root(0);
        root.AddField(DataLabel, GFF4::StructFlag | static_cast<uint32_t>(data));
        root.AddField(EventLabel, GFF4::StructFlag | static_cast<uint32_t>(event));
        if (typedList)
            EXPECT_GE(ScriptVarTable::DeclareV4TypedListStruct(root, doc), 0);
        else
            EXPECT_TRUE(ScriptVarTable::DeclareV4Structs(root, doc));
        EXPECT_EQ(doc.SetRootStructDefinition(root), 0);
        EXPECT_TRUE(doc.ApplySchema());
    }

    GFF4Struct Root() const { return doc.GetRootStruct(); }
    GFF4Struct Data() const { return Root().GetStruct(DataLabel); }
    GFF4Struct Event() const { return Root().GetStruct(EventLabel); }

    std::vector<uint8_t> Bytes()
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(doc.Validate());
        EXPECT_TRUE(doc.Serialize(bytes));
        return bytes;
    }
};

// The file's bytes loaded into a fresh document, as a later load of the save would.
inline std::unique_ptr<GFF4Document> Reloaded(const std::vector<uint8_t>& bytes)
{
    auto doc = std::make_unique<GFF4Document>();
    EXPECT_TRUE(doc->Load(bytes.data(), bytes.size()));
    return doc;
}

// A value of a test kind: what a location or an effect would be, with counts of what the
// operations did.
struct TestValue
{
    int32_t number = 0;
};

struct TestKindCounts
{
    int created = 0;
    int copied = 0;
    int destroyed = 0;
};

inline TestKindCounts g_testCounts;

// Fills the location, command, effect and item-property kinds with counted test operations for
// the guard's life; their V3.2 form is a struct with one INT "Number".
class TestKinds
{
public:
    static constexpr EngineStructureKind Kinds[] = {EngineStructureKind::Location, EngineStructureKind::Command,
                                                   EngineStructureKind::Effect, EngineStructureKind::ItemProperty};

    TestKinds()
    {
        g_testCounts = {};
        for (int i = 0; i < 4; ++i)
            m_previous[i] = SetEngineStructureOps(Kinds[i], &Ops);
    }
    ~TestKinds()
    {
        for (int i = 0; i < 4; ++i)
            SetEngineStructureOps(Kinds[i], m_previous[i]);
    }
    TestKinds(const TestKinds&) = delete;
    TestKinds& operator=(const TestKinds&) = delete;

    static const TestValue* Of(const void* value) { return static_cast<const TestValue*>(value); }
    template <class T>
    static const T& As(const TestValue& value)
    {
        return *reinterpret_cast<const T*>(&value);
    }

    static inline const EngineStructureOps Ops = {
        []() -> EngineStructure {
            ++g_testCounts.created;
            return new TestValue();
        },
        [](const void* source) -> EngineStructure {
            ++g_testCounts.copied;
            return new TestValue(*static_cast<const TestValue*>(source));
        },
        [](EngineStructure value) {
            ++g_testCounts.destroyed;
            delete static_cast<TestValue*>(value);
        },
        [](const CResGFF& gff, CResStruct parent, const char* label, EngineStructure& out) {
            CResStruct s;
            if (!gff.GetStruct(&s, parent, label))
                return false;
            bool found = false;
            ++g_testCounts.created;
            out = new TestValue{gff.ReadFieldINT(s, "Number", found, 0)};
            return true;
        },
        [](const void* value, CResGFF& gff, CResStruct parent, const char* label) {
            CResStruct s;
            return gff.AddStructField(&s, parent, label, 0) &&
                   gff.WriteFieldINT(s, static_cast<const TestValue*>(value)->number, "Number");
        },
    };

private:
    const EngineStructureOps* m_previous[4] = {};
};
}
