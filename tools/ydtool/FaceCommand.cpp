// ydtool facefx DESCRIPTION OUT: writes a face actor (".fxa") or an animation set (".fxe") from a
// small text description (its items in tools/fixtures/FaceFileWriter.h), for fixtures and tests.
// The written bytes are read back by the kit's own reader before the file is written, so a
// description that would make a file the game refuses (a contribution naming a node the actor
// lacks, keys out of time order) fails here with the reader's reason and exit status 1.
#include "tools/ydtool/Commands.h"
#include "tools/ydtool/ToolInput.h"

#include "platform/facefx/FaceFx.h"
#include "tools/fixtures/FaceFileWriter.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace YDTool
{
int RunFaceCommand(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: ydtool facefx DESCRIPTION OUT\n");
        return 1;
    }
    const std::string path = argv[0];
    InputFile input;
    if (!ReadInputFile("facefx", path, input))
        return 1;
    Fixtures::FaceDescription description;
    std::string error;
    if (!Fixtures::ParseFaceDescription(std::string_view(reinterpret_cast<const char*>(input.data.get()), input.size),
                                        description, error))
        return Fail("facefx", path, error);
    const std::vector<uint8_t> bytes = description.Bytes();

    const OC3Ent::Face::FxMemoryArchive archive(bytes.data(), bytes.size());
    bool readable = false;
    if (description.isSet)
    {
        OC3Ent::Face::FxAnimSet set;
        readable = OC3Ent::Face::FxLoadAnimSetFromArchive(set, archive, nullptr, 0.01f);
    }
    else
    {
        OC3Ent::Face::FxActor actor;
        readable = OC3Ent::Face::FxLoadActorFromArchive(actor, archive, nullptr, 0.01f);
    }
    if (!readable)
        return Fail("facefx", path, "the file would be refused: " + OC3Ent::Face::FxGetLastLoadError());

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        return Fail("facefx", argv[1], "cannot be written");
    std::printf("%s %s: %zu bytes\n", description.isSet ? "set" : "actor",
                (description.isSet ? description.set.name : description.actor.name).c_str(), bytes.size());
    return 0;
}
}
