#pragma once
// Value lists and generic value fields of editable GFF V4.0 structs, which the struct handles of
// resources/gff4 reach only for structs: the typed lists of "DTA1", the resource names of "SCE1"
// and the values of the variable list. A field is used only when the struct's definition declares
// it with exactly the expected type; anything else reads as missing and is never written.

#include "resources/gff4/GFF4Struct.h"

#include <cstdint>

namespace ScriptDataGff4
{
// The list field `label` of `owner` when it is declared as a list of `elementType` values (a type
// id without flags); an empty handle otherwise.
GFF4List ValueList(const GFF4Struct& owner, uint32_t label, uint32_t elementType);
// The elements present, clamped to those whose bytes lie in the list block.
uint32_t ValueCount(const GFF4List& list);
// The bytes of element i, or null past the elements present.
uint8_t* ValueAt(const GFF4List& list, uint32_t i);
// Sizes the list to `count` elements (all bytes 0xFF); 0 leaves an empty list, not a missing one.
bool ResizeValues(const GFF4List& list, uint32_t count);

// The text of string element i (empty when it has none).
YDBase::YDString StringAt(const GFF4List& list, uint32_t i);
bool SetStringAt(const GFF4List& list, uint32_t i, const YDBase::YDString& text);

// A generic reference field holding a value: the stored type word (-1 when the field is not a
// generic reference or holds nothing).
uint32_t GenericValueType(const GFF4Struct& owner, uint32_t label);
// The 32-bit value it refers to; false when it refers to no 4-byte value.
bool GenericValueWord(const GFF4Struct& owner, uint32_t label, uint32_t& word);
// The text it refers to (empty when it refers to no string).
YDBase::YDString GenericValueString(const GFF4Struct& owner, uint32_t label);
// Points the field at a new 4-byte value of the type id, or at a new string.
bool SetGenericValueWord(const GFF4Struct& owner, uint32_t label, uint32_t typeId, uint32_t word);
bool SetGenericValueString(const GFF4Struct& owner, uint32_t label, const YDBase::YDString& text);
}
