#pragma once
// The ambient dialogues' part of the module's save. The ambient dialogue manager belongs to the
// story side above the game layer; it registers its hooks here, and the module's save declares,
// writes and reads its list (field 16530 of "MODU", "AMBD" elements) through them. Without a
// registration the module's save has no such list.
//
// Update thread only.

#include <cstdint>

class GFF4Document;
class GFF4Struct;
class GFF4StructDefinition;

namespace Client
{
struct ModuleAmbientDialogs
{
    // Declares the element struct and adds the list to the module's definition; false when refused.
    bool (*declareSaveStructs)(GFF4StructDefinition& module, GFF4Document& document) = nullptr;
    void (*saveState)(GFF4Struct& module) = nullptr;
    void (*loadState)(const GFF4Struct& module) = nullptr;
};

void SetModuleAmbientDialogs(const ModuleAmbientDialogs& hooks);
const ModuleAmbientDialogs& GetModuleAmbientDialogs();
}
