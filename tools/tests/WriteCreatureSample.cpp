// Writes one creature into each of its save struct types, for the ydtool check: "CRE1" (field 1),
// "CRL1" (field 2) and the player record "PLYR" (field 3) with "CRP1" behind its field 16208.
//   ydtool_creature_sample FILE
#include "base/objects/CGameObjectArray.h"
#include "client/CCPlayer.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "tests/support/CreatureSaveSample.h"

#include <cstdio>
#include <fstream>
#include <vector>

// Builds a GFF4 document in memory, saves one filled creature into each of the root's three struct
// fields and writes the serialized bytes to the named file. The struct types are declared first
// because the root definition refers to them by index, and the schema is applied before the root
// struct is asked for. A failure clears ok, which skips the later document steps and ends in
// status 1; a wrong argument count gives 2.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: ydtool_creature_sample FILE\n");
        return 2;
    }
    CGameObjectArray::Create();
    std::vector<uint8_t> bytes;
    bool ok = true;
    {
        GFF4Document document;
        document.SetFileType(YDBase::FourCC("SAVE"), YDBase::FourCC("V1.0"));
        const int32_t types[] = {CCCreature::GetCreatureStructType(document), CCCreature::GetFollowerStructType(document),
                                 CCCreature::DeclarePlayerStruct(document)};
        GFF4StructDefinition root;
        for (uint32_t i = 0; i < 3; ++i)
        {
            // A negative index means that the type has no definition. It clears ok, so the root
            // holding the field built from that index is never set.
            ok = ok && types[i] >= 0;
            root.AddField(i + 1, GFF4::StructFlag | static_cast<uint32_t>(types[i]));
        }
        ok = ok && document.SetRootStructDefinition(root) >= 0 && document.ApplySchema();
        CCCreature creature(InvalidObjectId);
        CreatureSaveSample::Fill(creature);
        for (uint32_t i = 1; ok && i <= 3; ++i)
        {
            GFF4Struct data = document.GetRootStruct().GetStruct(i);
            // The player record keeps its creature in a nested struct, so the save goes there and
            // not into the record itself.
            if (i == 3)
                data = CCPlayer::GetPlayerCreatureStruct(data, true);
            creature.SaveToGff(data);
        }
        ok = ok && document.Serialize(bytes);
    }
    // The block above has ended, so the creature and the document are destroyed before the object
    // array.
    CGameObjectArray::Destroy();
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!ok || !out)
    {
        std::fprintf(stderr, "ydtool_creature_sample: the creature could not be saved\n");
        return 1;
    }
    return 0;
}
