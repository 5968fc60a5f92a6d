// Reads a submission program (".sub.xml") text: a load that fails leaves exactly the default
// program, one that succeeds leaves instructions whose switch and operations belong to them; the
// program then runs once over no nodes and goes without a trace.
#include "graphics/renderer/RenderContext.h"
#include "graphics/renderer/SubmissionDirectives.h"
#include "graphics/renderer/SubmissionOperations.h"
#include "graphics/renderer/SubmissionQueue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Renderer::SubmissionQueueProgram program;
    program.Clear(true);
    const bool loaded = program.LoadProgramData(data, static_cast<uint32_t>(size));
    if (!loaded)
    {
        const auto& groups = program.GetGroups();
        if (groups.size() != 1 || groups[0]->GetInstructions().size() != 1 ||
            groups[0]->GetInstructions()[0]->GetIncludeDirectives().size() != 1 ||
            groups[0]->GetInstructions()[0]->GetIncludeDirectives()[0]->GetType() !=
                Renderer::IAffinityDirective::kAlways)
            std::abort();
    }
    for (const auto& group : program.GetGroups())
        for (const auto& instruction : group->GetInstructions())
        {
            if (instruction->GetSwitch() && instruction->GetSwitch()->GetOwner() != instruction.get())
                std::abort();
            for (int32_t phase = 0; phase < 3; ++phase)
                for (const auto& operation : instruction->GetOperations(phase))
                    if (operation->GetOwner() != instruction.get() || operation->GetPhase() != phase)
                        std::abort();
        }
    Renderer::RenderContext context;
    program.Reset();
    program.Execute(context);
    return 0;
}
