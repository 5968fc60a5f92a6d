#pragma once
// Graphics::MaterialParameterNames: the process's numbering of material parameter names. Parameter
// objects keep the number, not the string, so that passes and instances compare names as integers.
// Names compare exactly (letter case counts); numbers start at 0, are handed out in order of first
// use and are never reused or forgotten while the process runs. Any thread may name parameters:
// every operation holds the registry's lock for its whole run.

#include "base/containers/YDHashMap.h"
#include "base/text/YDString.h"
#include "base/threads/Mutex.h"

#include <cstdint>

namespace Graphics
{
class MaterialParameterNames
{
public:
    static constexpr int32_t kNoId = -1;

    static MaterialParameterNames& GetInstance();

    // A registry of its own (tests); the program names everything in GetInstance's.
    MaterialParameterNames() = default;

    // The name's number; a name not seen before gets the next one.
    int32_t GetId(const YDBase::YDString& name);
    // The name's number, or kNoId when it was never entered (nothing is added).
    int32_t FindId(const YDBase::YDString& name);
    // The name of the number, or an empty string when no name has it.
    YDBase::YDString GetName(int32_t id);

private:
    Multithreading::Mutex m_lock;
    YDBase::YDHashMap<YDBase::YDString, int32_t> m_ids;
    YDBase::YDHashMap<int32_t, YDBase::YDString> m_names;
    int32_t m_next = 0;
};
}
