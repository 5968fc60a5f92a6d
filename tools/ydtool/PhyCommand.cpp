// ydtool phy [--xml] FILE: prints a ".phy" as the physics-asset reader walks it, one builder call
// a line, for fixtures and checks; with --xml, the asset's XML document as the XML writer makes it
// (meshes read back through a physics SDK started for the purpose). A buffer the reader refuses
// gives exit status 1.
#include "tools/ydtool/Commands.h"
#include "tools/ydtool/ToolInput.h"

#include "physics/PHYReader.h"
#include "physics/PHYToXMLBuilder.h"
#include "physics/PhysicsManager.h"
#include "platform/win32/WideText.h"
#include "tools/fixtures/PhyRecordingBuilder.h"

#include <cstdio>
#include <string>

namespace YDTool
{
int RunPhyCommand(int argc, char** argv)
{
    const bool xml = argc == 2 && std::string(argv[0]) == "--xml";
    if (argc != 1 && !xml)
    {
        std::fprintf(stderr, "usage: ydtool phy [--xml] FILE\n");
        return 1;
    }
    const std::string path = argv[argc - 1];
    InputFile input;
    if (!ReadInputFile("phy", path, input))
        return 1;
    if (xml)
    {
        Physics::PhysicsManager& manager = Physics::GetPhysicsManager();
        const bool started = manager.Initialize(0, 0);
        bool read = false;
        std::string text;
        {
            GraphicsStructures::PHYToXMLBuilder builder;
            read = GraphicsStructures::PHYReader::Walk(input.data.get(), input.size, builder);
            YDBase::YDString document;
            builder.GetXML(document);
            text = Win32::ToUtf8(std::u16string_view(document.c_str(), document.size()));
        }
        if (started)
            manager.Shutdown();
        if (!read)
            return Fail("phy", path, "not a GFF V4.0 document");
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    Fixtures::PhyRecordingBuilder builder;
    if (!GraphicsStructures::PHYReader::Walk(input.data.get(), input.size, builder))
        return Fail("phy", path, "not a GFF V4.0 document");
    for (const std::string& call : builder.calls)
        std::printf("%s\n", call.c_str());
    return 0;
}
}
