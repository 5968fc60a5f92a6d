/*
 * Starts each level with every return position at -1, and unloads by dropping what it runs over
 * while keeping its positions.
 */
#include "script/vm/CVirtualMachineScript.h"

#include "script/vm/CVirtualMachineStack.h"

CVirtualMachineScript::CVirtualMachineScript()
{
    for (int32_t& position : returnStack)
        position = -1;
}

CVirtualMachineScript::~CVirtualMachineScript() = default;

void CVirtualMachineScript::Unload()
{
    storedStack.reset();
    resource.Release();
    code = nullptr;
    codeLength = 0;
    storedCount = 0;
    reserved = 0;
}
