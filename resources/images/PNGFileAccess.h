#pragma once
// YDFileAccess::PNGFileAccess: a PNG screenshot or portrait with the program's own text. The
// program marks its files with a private chunk "krQM" just before IEND and keeps the player's texts
// (the screenshot's "Description") in standard "tEXt" chunks, which are read and written only in
// marked files. Texts are Latin-1, as the PNG text chunk defines them.
//
// Chunk walks use 64-bit positions and stop at the end of the file, so a damaged length can neither
// wrap round nor run the walk past the data.

#include "base/files/FileAccess.h"
#include "base/text/YDString.h"

#include <cstddef>
#include <cstdint>

namespace YDFileAccess
{
class PNGFileAccess : public FileAccess
{
public:
    // Opens the file as FileAccess does, then looks for the marker chunk.
    PNGFileAccess(const YDBase::YDString& path, uint32_t access, uint32_t creationDisposition, int accessHint);
    ~PNGFileAccess() override;

    // Marks the file: the marker chunk goes in front of the final IEND chunk. Only a file with the
    // PNG signature that ends with IEND is marked; a marked file is left as it is.
    void AddMarker();

    // The position of the "tEXt" chunk for the keyword (the start of its length field); the file
    // size and false when there is none. The file position is kept.
    bool FindTextChunk(const YDBase::YDString& keyword, int64_t& position);
    // The text of the keyword's chunk; false when the file is not marked or has no such chunk.
    bool ReadText(const YDBase::YDString& keyword, YDBase::YDString& value);
    // Replaces the keyword's chunk, or adds one in front of IEND. Only in marked files; false when
    // nothing was written.
    bool WriteText(const YDBase::YDString& keyword, const YDBase::YDString& value);

    // The CRC-32 of PNG chunks (all ones to start, inverted at the end).
    uint32_t Crc(const void* bytes, size_t length) const;

    bool IsOwnFile() const { return m_ownFile; }

private:
    void ScanForMarker();

    bool m_ownFile = false;
};
}
