#pragma once
// ScriptStepContext: what the interpreter needs to run one debugger step. It stops before the
// first instruction of a source line other than the one the step began on; a step over stops
// there only when the call depth is back at or above where the step began, so that it runs
// through called functions.

#include <cstdint>

class ScriptDebugInfo;

struct ScriptStepContext
{
    const ScriptDebugInfo* info = nullptr;
    int32_t startLine = 0;
    int32_t startDepth = 0;
    bool stepOver = false;
};
