#pragma once
// Compiled scripts for tests: a scratch folder registered with the resource manager as a folder
// source of its own, into which scripts are written by name; requests read at once on the calling
// thread, as the update thread's do in play. Removing the folder drops the source.
//
// Compiled once into qm_test_support, so that the tests that only write scripts do not read the
// resource manager's headers.

#include "tests/support/ScratchFolder.h"
#include "base/text/YDString.h"

#include <string>

namespace QmTest
{
class ScriptFolder
{
public:
    ScriptFolder();
    ~ScriptFolder();
    ScriptFolder(const ScriptFolder&) = delete;
    ScriptFolder& operator=(const ScriptFolder&) = delete;

    // Writes the file (name with its extension) and lets the source see it.
    void Add(const std::string& fileName, const std::string& bytes);

    static YDBase::YDString Wide(const std::string& text);

private:
    ScratchFolder m_scratch;
    YDBase::YDString m_source;
};
}
