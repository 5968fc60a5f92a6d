// Writes the saved-struct seeds of the zone fuzz target (fuzz/ZoneObjects.cpp) into
// $QM_ZONE_SEEDS: one GFF V4.0 document per trigger kind ("TRGR" and the kinds' own structs), a
// sound object ("SND1"), a waypoint ("WPT1") and an area of effect ("AOE1"), each after the
// target's choice byte. The documents are declared as the target declares them, so that the
// replay reads them back through the save readers. Without the variable the test is skipped.
#include "base/objects/CGameObjectArray.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/areas/CCArea.h"
#include "world/items/CCAreaOfEffectObject.h"
#include "world/items/CCSoundObject.h"
#include "world/items/CCTrigger.h"
#include "world/items/CCWayPoint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ZoneSeedsTestLocal
{
constexpr uint8_t SoundChoice = 6;
constexpr uint8_t WayPointChoice = 7;
constexpr uint8_t AreaOfEffectChoice = 8;

// The saved form of the object in a document of its own, as the fuzz target declares it; the
// file type names the object's struct, so that a printout says what the document holds.
std::vector<uint8_t> SavedDocument(CCObject& object, uint32_t structType)
{
    GFF4Document document;
    document.SetFileType(structType, YDBase::FourCC("V1.0"));
    GFF4StructDefinition root(object.AsTrigger() ? YDBase::FourCC("ROOT") : structType);
    CCTrigger* trigger = object.AsTrigger();
    if (trigger)
    {
        const int32_t index = trigger->GetSaveStructIndex(document);
        EXPECT_GE(index, 0);
        root.AddField(1, GFF4::StructFlag | static_cast<uint32_t>(index));
    }
    else if (object.AsSoundObject())
        CCSoundObject::DeclareSaveFields(root, document);
    else if (object.AsWayPoint())
        CCWayPoint::DeclareSaveFields(root, document);
    else
        CCAreaOfEffectObject::DeclareSaveFields(root, document);
    EXPECT_GE(document.SetRootStructDefinition(root), 0);
    EXPECT_TRUE(document.ApplySchema());
    GFF4Struct data = trigger ? document.GetRootStruct().GetStruct(1) : document.GetRootStruct();
    object.SaveToGff(data);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(document.Serialize(bytes));
    return bytes;
}

TEST(ZoneSeeds, WrittenWhenAsked)
{
    const char* folder = std::getenv("QM_ZONE_SEEDS");
    if (!folder)
        GTEST_SKIP() << "QM_ZONE_SEEDS not set";
    CGameObjectArray::Create();
    const auto write = [&](const std::string& name, uint8_t choice, CCObject& object, uint32_t structType) {
        const std::vector<uint8_t> bytes = SavedDocument(object, structType);
        std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
        out.put(static_cast<char>(choice));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out) << name;
    };
    const char* kinds[] = {"trigger", "transition", "trap", "reverb", "audio-volume", "music-volume"};
    const uint32_t kindStructs[] = {YDBase::FourCC("TRGR"), YDBase::FourCC("TRAT"), YDBase::FourCC("TRTP"),
                                    YDBase::FourCC("TRAR"), YDBase::FourCC("TRAV"), YDBase::FourCC("TRAM")};
    for (uint8_t kind = 0; kind < 6; ++kind)
    {
        std::unique_ptr<CCTrigger> trigger = CCArea::CreateTrigger(kind);
        trigger->SetTag(YDBase::YDString(u"seed_zone"));
        trigger->SetRelativeVertices({{0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, {4.0f, 4.0f, 0.0f}, {0.0f, 4.0f, 0.0f}});
        write(std::string("saved-") + kinds[kind], kind, *trigger, kindStructs[kind]);
    }
    CCSoundObject sound(InvalidObjectId);
    sound.SetTag(YDBase::YDString(u"seed_sound"));
    write("saved-sound", SoundChoice, sound, YDBase::FourCC("SND1"));
    CCWayPoint waypoint(InvalidObjectId);
    waypoint.SetTag(YDBase::YDString(u"seed_waypoint"));
    write("saved-waypoint", WayPointChoice, waypoint, YDBase::FourCC("WPT1"));
    CCAreaOfEffectObject zone(InvalidObjectId);
    write("saved-area-of-effect", AreaOfEffectChoice, zone, YDBase::FourCC("AOE1"));
    CGameObjectArray::Destroy();
}
}
