#pragma once
// Reading helpers over the campaign file's GFF V4.0 views: a struct field (embedded or by
// reference), a list of structs and a list of strings. Everything read outside the bytes comes
// back empty.

#include "base/text/YDString.h"
#include "resources/gff4/GFF4StructView.h"

#include <cstdint>
#include <vector>

namespace CampaignFileView
{
// Whether the bytes are a campaign file at all: more than the 28-byte header, "GFF " "V4.0".
bool IsValidDocument(const uint8_t* data, size_t size);
// Why the bytes cannot be read as a campaign file (empty, no GFF V4.0 document, cut or damaged), or
// null. The views answer defaults past the end of the bytes, so the whole document is checked.
const char* FindFault(const uint8_t* data, size_t size);
GFF4StructView GetStruct(const GFF4StructView& owner, uint32_t label);
// The struct elements of a list field, in order.
std::vector<GFF4StructView> GetStructList(const GFF4StructView& owner, uint32_t label);
std::vector<YDBase::YDString> GetStringList(const GFF4StructView& owner, uint32_t label);
}
