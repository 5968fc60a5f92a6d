#include "script/vm/CVirtualMachineCmdImplementer.h"

// A machine without delayed situations: the store-state instructions hand nothing over, so the
// machine deletes every situation it offers here.

int32_t CVirtualMachineCmdImplementer::DelaySituation(CVirtualMachineScript*, float)
{
    return 0;
}

int32_t CVirtualMachineCmdImplementer::ScheduleSituationStep(CVirtualMachineScript*, int32_t)
{
    return 0;
}

int32_t CVirtualMachineCmdImplementer::GetSituationStep()
{
    return 500;
}

int32_t CVirtualMachineCmdImplementer::GetSituationStepLimit()
{
    return 30000;
}

void CVirtualMachineCmdImplementer::SetSituationStepLimit(int32_t)
{
}

int32_t CVirtualMachineCmdImplementer::IsSituationStepLimitReached()
{
    return 0;
}
