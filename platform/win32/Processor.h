#pragma once
// Stands in for the processor feature checks (IsProcessorFeaturePresent and the probe of the
// processor identification with a trial instruction): SSE and SSE2 from the processor
// identification's leaf 1 (bits 25 and 26 of its feature word). Every x86-64 processor has both
// and runs them, so no trial instruction is needed there; other processors have neither.
// The failure switch (FailureSwitch.h) "capabilities" makes both answers false, so that the
// program's refusal to start on an old processor can be tested.

namespace Win32
{
enum class ProcessorFeature
{
    Sse,
    Sse2,
};

bool IsProcessorFeaturePresent(ProcessorFeature feature);
}
