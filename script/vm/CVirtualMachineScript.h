#pragma once
// CVirtualMachineScript: one script level of a machine, and the form in which the rest of a
// script is stored to run later (a stored situation). A level keeps its compiled script resident
// through the resource handle and runs over the code behind it; a stored situation keeps the
// captured cells, the resume position and the return positions, and loads its script by name
// again when it runs. A situation may also carry code of its own (not a resource), which the
// machine then runs in place.

#include "base/text/YDString.h"
#include "resources/manager/ResourceHandle.h"

#include <cstdint>
#include <memory>

class CVirtualMachineStack;

class CVirtualMachineScript
{
public:
    static constexpr int32_t ReturnStackSize = 128;

    CVirtualMachineScript();
    ~CVirtualMachineScript();
    CVirtualMachineScript(const CVirtualMachineScript&) = delete;
    CVirtualMachineScript& operator=(const CVirtualMachineScript&) = delete;

    // Releases the stored stack and the resource, and clears the code; the name stays.
    void Unload();

    std::unique_ptr<CVirtualMachineStack> storedStack;
    int32_t storedCount = 0;
    int32_t resumePosition = 0;
    int32_t returnDepth = 0;
    int32_t returnStack[ReturnStackSize];
    int32_t startDepth = 0;
    int32_t reserved = 0;
    const uint8_t* code = nullptr;
    int32_t codeLength = 0;
    YDBase::YDString name;
    YDResMan::ResourceHandle resource;
};
