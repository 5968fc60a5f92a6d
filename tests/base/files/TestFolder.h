#pragma once
// The scratch folder of the engine-base tests, with the engine path of a file in it.

#include "base/text/YDString.h"
#include "tests/support/ScratchFolder.h"

#include <string>

class TestFolder : public QmTest::ScratchFolder
{
public:
    // The engine path of a name in this folder, written with backslashes as data writes them.
    YDBase::YDString Engine(const std::string& rel) const
    {
        std::string p = Path() + "\\" + rel;
        for (size_t i = Path().size(); i < p.size(); ++i)
            if (p[i] == '/')
                p[i] = '\\';
        YDBase::YDString s;
        s.AssignNarrow(p.c_str());
        return s;
    }
};
