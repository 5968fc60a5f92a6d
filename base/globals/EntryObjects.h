#pragma once
// Sizes and values of the process-wide objects that exist when the program's entry runs: the
// first block sizes of the locked object pools, the talk-table ids given to the input names, and
// the records whose values other subsystems start from. Each pool's owner builds its pool with
// the size given here.

#include <cstdint>

namespace Globals
{
// --- Locked object pools: objects allocated in the first block ---
inline constexpr uint32_t StringIdEntryPoolBlockSize = 1024;
inline constexpr uint32_t PooledListNodePoolBlockSize = 32;
inline constexpr uint32_t ReadRequestTaskPoolBlockSize = 4;
// Each of the physics subsystem's five pools.
inline constexpr uint32_t PhysicsPoolCount = 5;
inline constexpr uint32_t PhysicsPoolBlockSize = 30;
// The floating-text manager's six pools, in order.
inline constexpr uint32_t FloatyPoolCount = 6;
inline constexpr uint32_t FloatyPoolBlockSizes[FloatyPoolCount] = {12, 12, 5, 5, 5, 2};

// --- Input: the talk-table ids the keyboard and mouse set-up gives its four name values ---
inline constexpr uint32_t InputNameStringIds[4] = {0x5A460, 0x5B226, 0x5B227, 0x5A461};

// --- Scene graph: the diagonal of the tree-wind matrix (zeros elsewhere) ---
inline constexpr float TreeWindMatrixDiagonal[4] = {1.0f, 1.0f, 1.1f, 1.0f};

// --- Model assets: the node blueprint record at entry ---
struct NodeBlueprintDefaults
{
    int32_t words[2] = {0, 0};
    float orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float scales[2] = {1.0f, 1.0f};
};
inline constexpr NodeBlueprintDefaults NodeBlueprintDefaultsAtEntry{};

// --- Renderer core: the pair (-1, 0) ---
inline constexpr int32_t RendererPairAtEntry[2] = {-1, 0};

// --- Cross-process lock of the add-in list file ---
inline constexpr char16_t AddInsListMutexName[] = u"QuellmoorAddInsXML";
}
