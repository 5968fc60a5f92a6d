/*
 * Answers the driver calls from one process-wide record of scripted statuses and counts, which the
 * test control writes and the calls read under the same lock. The GPU lists and the SLI query are
 * refused until NvAPI_Initialize has answered success; the error text, the id lookup and the two
 * functions it hands out work without it. Calls also leave traces in the record, such as counters
 * and the last registered id, which the control reads back.
 */
#include "platform/nvapi/NvApi.h"

#include <cstdio>
#include <mutex>

namespace
{
// The member defaults are the state that ResetAll restores, so a changed default or a new member
// must be carried over there too.
struct NvApiState
{
    std::mutex lock;
    NvAPI_Status initialize = NVAPI_OK;
    uint32_t logical = 1;
    NvAPI_Status logicalStatus = NVAPI_OK;
    uint32_t physical = 1;
    NvAPI_Status physicalStatus = NVAPI_OK;
    uint32_t afrGroups = 1;
    NvAPI_Status sliStatus = NVAPI_OK;
    NvAPI_Status registerStatus = NVAPI_OK;
    uint32_t multisample[2] = {0, 0};
    NvAPI_Status multisampleStatus = NVAPI_OK;
    uint32_t initializeCount = 0;
    uint32_t registeredId = 0;
    uint32_t errorMessages = 0;
    bool initialized = false;
};

// Allocated once and not deleted, so calls made while static objects are destroyed at exit still
// find a live mutex and state.
NvApiState& NvApi()
{
    static NvApiState* state = new NvApiState;
    return *state;
}

// Runs `fn` on the state under its lock and returns what it returns.
template <class Fn>
auto NvApiWith(Fn fn)
{
    // The mutex is not recursive: `fn` must not call a function here that takes the lock itself.
    NvApiState& s = NvApi();
    std::lock_guard<std::mutex> guard(s.lock);
    return fn(s);
}

// Takes no lock; the callers hold it while they read the arguments from the state. Null pointers
// are refused before the scripted status is looked at, and on either failure `handles` and `count`
// stay untouched.
NvAPI_Status NvApiEnumGpus(void** handles, uint32_t* count, uint32_t listed, NvAPI_Status status)
{
    if (!handles || !count)
        return NVAPI_INVALID_ARGUMENT;
    if (status != NVAPI_OK)
        return status;
    // Clamped to the 64 entries of the callers' arrays: a scripted 100 gives 64 handles and a
    // count of 64. Numbering starts at 0x100, so the first handle is not null.
    const uint32_t n = listed < 64 ? listed : 64;
    for (uint32_t i = 0; i < n; ++i)
        handles[i] = reinterpret_cast<void*>(static_cast<uintptr_t>(0x100 + i));
    *count = n;
    return NVAPI_OK;
}

NvAPI_Status NvApiRegisterApplication(IUnknown* device, uint32_t applicationId)
{
    NvApiState& s = NvApi();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!device)
        return NVAPI_INVALID_ARGUMENT;
    // Only a registration answered with success is remembered; a scripted failure leaves the
    // earlier id in place.
    if (s.registerStatus == NVAPI_OK)
        s.registeredId = applicationId;
    return s.registerStatus;
}

NvAPI_Status NvApiMultisampleState(IUnknown* device, uint32_t words[3])
{
    NvApiState& s = NvApi();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!device || !words)
        return NVAPI_INVALID_ARGUMENT;
    if (s.multisampleStatus != NVAPI_OK)
        return s.multisampleStatus;
    words[0] = s.multisample[0];
    words[1] = s.multisample[1];
    words[2] = 0;
    return NVAPI_OK;
}
}

NvAPI_Status NvAPI_Initialize()
{
    NvApiState& s = NvApi();
    std::lock_guard<std::mutex> guard(s.lock);
    ++s.initializeCount;
    // Follows the latest attempt: a later call that is scripted to fail closes the GPU lists and
    // the SLI query again.
    s.initialized = s.initialize == NVAPI_OK;
    return s.initialize;
}

NvAPI_Status NvAPI_EnumLogicalGPUs(NvLogicalGpuHandle handles[NVAPI_MAX_LOGICAL_GPUS], uint32_t* count)
{
    NvApiState& s = NvApi();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.initialized)
        return NVAPI_API_NOT_INITIALIZED;
    return NvApiEnumGpus(handles, count, s.logical, s.logicalStatus);
}

NvAPI_Status NvAPI_EnumPhysicalGPUs(NvPhysicalGpuHandle handles[NVAPI_MAX_PHYSICAL_GPUS], uint32_t* count)
{
    NvApiState& s = NvApi();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.initialized)
        return NVAPI_API_NOT_INITIALIZED;
    return NvApiEnumGpus(handles, count, s.physical, s.physicalStatus);
}

NvAPI_Status NvAPI_D3D_GetCurrentSLIState(IUnknown* device, NV_GET_CURRENT_SLI_STATE* state)
{
    NvApiState& s = NvApi();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.initialized)
        return NVAPI_API_NOT_INITIALIZED;
    if (!device || !state)
        return NVAPI_INVALID_ARGUMENT;
    // The caller fills in the version word before the call. It is checked ahead of the scripted
    // status, and `state` is written only on success.
    if (state->version != NV_GET_CURRENT_SLI_STATE_VER)
        return NVAPI_INCOMPATIBLE_STRUCT_VERSION;
    if (s.sliStatus != NVAPI_OK)
        return s.sliStatus;
    state->maxNumAFRGroups = s.afrGroups;
    state->numAFRGroups = s.afrGroups;
    state->currentAFRIndex = 0;
    // With 2 groups the next frame falls to index 1; with 1 or 0 there is no second group and the
    // index stays 0.
    state->nextFrameAFRIndex = s.afrGroups > 1 ? 1 : 0;
    state->previousFrameAFRIndex = 0;
    state->bIsCurAFRGroupNew = 0;
    return NVAPI_OK;
}

NvAPI_Status NvAPI_GetErrorMessage(NvAPI_Status status, NvAPI_ShortString text)
{
    if (!text)
        return NVAPI_INVALID_ARGUMENT;
    {
        // The inner block drops the lock before the formatting, which needs nothing from the
        // state.
        NvApiState& s = NvApi();
        std::lock_guard<std::mutex> guard(s.lock);
        ++s.errorMessages;
    }
    std::snprintf(text, NVAPI_SHORT_STRING_MAX, "NVAPI status %d", static_cast<int>(status));
    return NVAPI_OK;
}

void* NvAPI_QueryInterface(uint32_t id)
{
    if (id == kNvApiRegisterApplicationId)
        return reinterpret_cast<void*>(&NvApiRegisterApplication);
    if (id == kNvApiMultisampleStateId)
        return reinterpret_cast<void*>(&NvApiMultisampleState);
    return nullptr;
}

namespace NvApiStandIn
{
void Control::ResetAll()
{
    NvApiWith([&](NvApiState& s) {
        s.initialize = NVAPI_OK;
        s.logical = s.physical = s.afrGroups = 1;
        s.logicalStatus = s.physicalStatus = s.sliStatus = s.registerStatus = s.multisampleStatus = NVAPI_OK;
        s.multisample[0] = s.multisample[1] = 0;
        s.initializeCount = s.registeredId = s.errorMessages = 0;
        s.initialized = false;
    });
}

// Takes effect at the next NvAPI_Initialize; an initialisation that has already succeeded stays in
// force.
void Control::SetInitializeStatus(NvAPI_Status status)
{
    NvApiWith([&](NvApiState& s) { s.initialize = status; });
}

void Control::SetLogicalGpus(uint32_t count, NvAPI_Status status)
{
    NvApiWith([&](NvApiState& s) {
        s.logical = count;
        s.logicalStatus = status;
    });
}

void Control::SetPhysicalGpus(uint32_t count, NvAPI_Status status)
{
    NvApiWith([&](NvApiState& s) {
        s.physical = count;
        s.physicalStatus = status;
    });
}

void Control::SetSliState(uint32_t afrGroups, NvAPI_Status status)
{
    NvApiWith([&](NvApiState& s) {
        s.afrGroups = afrGroups;
        s.sliStatus = status;
    });
}

void Control::SetRegisterStatus(NvAPI_Status status)
{
    NvApiWith([&](NvApiState& s) { s.registerStatus = status; });
}

void Control::SetMultisampleState(uint32_t first, uint32_t second, NvAPI_Status status)
{
    NvApiWith([&](NvApiState& s) {
        s.multisample[0] = first;
        s.multisample[1] = second;
        s.multisampleStatus = status;
    });
}

uint32_t Control::InitializeCount()
{
    return NvApiWith([](NvApiState& s) { return s.initializeCount; });
}

uint32_t Control::RegisteredApplicationId()
{
    return NvApiWith([](NvApiState& s) { return s.registeredId; });
}

uint32_t Control::ErrorMessageCount()
{
    return NvApiWith([](NvApiState& s) { return s.errorMessages; });
}
}
