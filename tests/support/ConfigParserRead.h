#pragma once
// An ini file as Python's configparser reads it, the check that a file the game writes is one
// other tools read: "<key>=<value>" per key of the section, in file order, key case kept; the
// parser's error text when it refuses the file.
#include <cstdio>
#include <string>

namespace QmTest
{
inline std::string ReadSectionByConfigParser(const std::string& path, const std::string& section)
{
    const std::string command = "python3 -c \"import configparser,sys\nc=configparser.ConfigParser(interpolation=None)\n"
                                "c.optionxform=str\nc.read(sys.argv[1])\nfor k,v in c[sys.argv[2]].items(): "
                                "print(k+'='+v)\" '" + path + "' '" + section + "' 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe))
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}
}
