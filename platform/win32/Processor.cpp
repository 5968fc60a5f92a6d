/*
 * Answers whether the processor has SSE or SSE2 by testing one bit of the edx word of CPUID leaf
 * 1.
 */
#include "platform/win32/Processor.h"

#include "platform/win32/FailureSwitch.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace Win32
{
bool IsProcessorFeaturePresent(ProcessorFeature feature)
{
    if (IsServiceFailing("capabilities"))
        return false;
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // A zero result means the leaf is not supported, so edx holds no answer.
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    const unsigned bit = feature == ProcessorFeature::Sse ? 25u : 26u;
    return (edx >> bit) & 1u;
#else
    (void)feature;
    return false;
#endif
}
}
