#pragma once
// Stands in for the NVIDIA driver interface (NVAPI) as the capabilities driver calls it, headless:
// initialisation, the logical and physical GPU lists, the current SLI state of a device, the error
// texts, and the two driver queries that are reached by interface id (the application
// registration and the driver's multisample state). Every call answers the status that the test
// control (NvApiStandIn::Control) scripted; by default one GPU in every list and success
// everywhere.
// Left out: every other NVAPI call, and GPU handles that mean anything (they are numbered).

#include <cstdint>

struct IUnknown;

using NvAPI_Status = int32_t;
inline constexpr NvAPI_Status NVAPI_OK = 0;
inline constexpr NvAPI_Status NVAPI_ERROR = -1;
inline constexpr NvAPI_Status NVAPI_LIBRARY_NOT_FOUND = -2;
inline constexpr NvAPI_Status NVAPI_NO_IMPLEMENTATION = -3;
inline constexpr NvAPI_Status NVAPI_API_NOT_INITIALIZED = -4;
inline constexpr NvAPI_Status NVAPI_INVALID_ARGUMENT = -5;
inline constexpr NvAPI_Status NVAPI_NVIDIA_DEVICE_NOT_FOUND = -6;
inline constexpr NvAPI_Status NVAPI_INCOMPATIBLE_STRUCT_VERSION = -9;

inline constexpr uint32_t NVAPI_MAX_LOGICAL_GPUS = 64;
inline constexpr uint32_t NVAPI_MAX_PHYSICAL_GPUS = 64;
inline constexpr uint32_t NVAPI_SHORT_STRING_MAX = 64;

using NvLogicalGpuHandle = void*;
using NvPhysicalGpuHandle = void*;
using NvAPI_ShortString = char[NVAPI_SHORT_STRING_MAX];

// 28 bytes; version word 0x1001C (size | 1 << 16).
struct NV_GET_CURRENT_SLI_STATE
{
    uint32_t version;
    uint32_t maxNumAFRGroups;
    uint32_t numAFRGroups;
    uint32_t currentAFRIndex;
    uint32_t nextFrameAFRIndex;
    uint32_t previousFrameAFRIndex;
    uint32_t bIsCurAFRGroupNew;
};
inline constexpr uint32_t NV_GET_CURRENT_SLI_STATE_VER = sizeof(NV_GET_CURRENT_SLI_STATE) | (1u << 16);

NvAPI_Status NvAPI_Initialize();
NvAPI_Status NvAPI_EnumLogicalGPUs(NvLogicalGpuHandle handles[NVAPI_MAX_LOGICAL_GPUS], uint32_t* count);
NvAPI_Status NvAPI_EnumPhysicalGPUs(NvPhysicalGpuHandle handles[NVAPI_MAX_PHYSICAL_GPUS], uint32_t* count);
// An unknown version word answers NVAPI_INCOMPATIBLE_STRUCT_VERSION.
NvAPI_Status NvAPI_D3D_GetCurrentSLIState(IUnknown* device, NV_GET_CURRENT_SLI_STATE* state);
NvAPI_Status NvAPI_GetErrorMessage(NvAPI_Status status, NvAPI_ShortString text);

// Entry points reached by interface id; null for an id the driver does not know.
inline constexpr uint32_t kNvApiRegisterApplicationId = 0xD44D3C4Eu;
inline constexpr uint32_t kNvApiMultisampleStateId = 0xDDF5643Cu;
// Registers the application (its driver-assigned id) for the device.
using NvApiRegisterApplicationFunction = NvAPI_Status (*)(IUnknown* device, uint32_t applicationId);
// Fills three words of the driver's multisample state for the device.
using NvApiMultisampleStateFunction = NvAPI_Status (*)(IUnknown* device, uint32_t words[3]);
void* NvAPI_QueryInterface(uint32_t id);

namespace NvApiStandIn
{
class Control
{
public:
    // Success everywhere, one logical and one physical GPU, an SLI state of one AFR group, the
    // multisample words 0, 0, 0; nothing registered.
    static void ResetAll();

    static void SetInitializeStatus(NvAPI_Status status);
    static void SetLogicalGpus(uint32_t count, NvAPI_Status status = NVAPI_OK);
    static void SetPhysicalGpus(uint32_t count, NvAPI_Status status = NVAPI_OK);
    static void SetSliState(uint32_t afrGroups, NvAPI_Status status = NVAPI_OK);
    static void SetRegisterStatus(NvAPI_Status status);
    static void SetMultisampleState(uint32_t first, uint32_t second, NvAPI_Status status = NVAPI_OK);

    static uint32_t InitializeCount();
    // The application id of the last successful registration, 0 before any.
    static uint32_t RegisteredApplicationId();
    static uint32_t ErrorMessageCount();
};
}
