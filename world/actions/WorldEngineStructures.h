#pragma once
// The engine-structure kinds whose values live in the world layer: locations, command nodes,
// effects and item properties. Registering them fills their entries of the script data's per-kind
// table, so that variable tables and templates can create, copy, free, read and write them. The
// game layer registers them at start-up, before anything loads a template; registering again is
// harmless.

void RegisterWorldEngineStructures();
