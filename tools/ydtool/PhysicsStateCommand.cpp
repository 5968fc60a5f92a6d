// ydtool physics-state DESCRIPTION OUT: writes an area's "<layout>.bin" (a byte count, then the
// physics state buffer) saved by the physics scene from static boxes described one a line:
//   box CX CY CZ HX HY HZ CATEGORIES OWNER
// the centre, the half extents (above 0), the group-mask word 0 and the owner's game object id.
// Blank lines and lines starting with '#' are skipped.
#include "tools/ydtool/Commands.h"
#include "tools/ydtool/ToolInput.h"

#include "tools/fixtures/PhysicsStateFixture.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
bool ParseStateBox(const std::string& line, Fixtures::StaticBox& box)
{
    std::istringstream in(line);
    std::string kind;
    uint64_t categories = 0;
    int64_t owner = 0;
    if (!(in >> kind >> box.centre.x >> box.centre.y >> box.centre.z >> box.half.x >> box.half.y >> box.half.z >>
          categories >> owner) ||
        kind != "box")
        return false;
    std::string rest;
    if (in >> rest)
        return false;
    for (float v : {box.centre.x, box.centre.y, box.centre.z, box.half.x, box.half.y, box.half.z})
        if (!std::isfinite(v))
            return false;
    if (!(box.half.x > 0 && box.half.y > 0 && box.half.z > 0) || categories > 0xFFFFFFFFull || owner < INT32_MIN ||
        owner > INT32_MAX)
        return false;
    box.categories = static_cast<uint32_t>(categories);
    box.ownerId = static_cast<int32_t>(owner);
    return true;
}
}

namespace YDTool
{
int RunPhysicsStateCommand(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: ydtool physics-state DESCRIPTION OUT\n");
        return 1;
    }
    const std::string path = argv[0];
    InputFile input;
    if (!ReadInputFile("physics-state", path, input))
        return 1;
    std::istringstream lines(std::string(reinterpret_cast<const char*>(input.data.get()), input.size));
    std::vector<Fixtures::StaticBox> boxes;
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        if (line.empty() || line[0] == '#' || line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        Fixtures::StaticBox box;
        if (!ParseStateBox(line, box))
            return Fail("physics-state", path,
                        "line " + std::to_string(number) + " is not \"box CX CY CZ HX HY HZ CATEGORIES OWNER\"");
        boxes.push_back(box);
    }
    if (boxes.empty())
        return Fail("physics-state", path, "describes no box");
    const std::vector<uint8_t> buffer = Fixtures::PhysicsStateOf(boxes);
    if (buffer.empty())
        return Fail("physics-state", path, "the physics scene saved nothing");
    const std::vector<uint8_t> bytes = Fixtures::LayoutStateFile(buffer);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        return Fail("physics-state", argv[1], "cannot be written");
    std::printf("%zu boxes: %zu bytes\n", boxes.size(), bytes.size());
    return 0;
}
}
