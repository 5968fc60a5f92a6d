#pragma once
#include <cstdint>

namespace YDBase
{
// The 48 log kinds; each kind's name is its text in the log file and its key in "YDLog.ini".
// All (48) stands for every kind when switching.
enum class LogKind : uint16_t
{
    Error = 0, Assert, Warning, Logging, FileAccess, ResMan, WorldDatabase, Input, Compression,
    Memory, MemoryHeap, FiniteState, AIManager, GUI, QMDM, Network, Physics, Pathfinding, Compiler,
    SniffTest, Script, Audio, General, GFF, Netlayer, Animation, Graphics, ToolsetMainApplication,
    ToolsetPluginSystem, Combat, CombatDebug, Platform, GamesideAnimation, GameObjectUpdate, Dialog,
    SmartObjects, FacialAnimation, Environments, Profiling, Stats, ScriptClient, AreaTransition,
    LayoutStreaming, DialogLog, TwoDASystem, INISystem, OnlineFeatures, Tirrel,
    All = 48
};
}
