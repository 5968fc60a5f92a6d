#pragma once
// YDFileAccess::JPGFileAccess: a JPEG screenshot or portrait with the program's own metadata. The
// program writes an Exif APP1 block right after the start-of-image marker: a Software tag naming
// the product (which marks the block as the program's) and a maker note holding key/value pairs as
// UTF-16 text ("key^value~" for each pair). Opening the file reads that block back; the image data
// itself is never decoded here.
//
// Metadata is only taken from, and replaced in, files whose block names the product: a block
// written by a camera or another program is left as it is.

#include "base/files/FileAccess.h"
#include "base/text/YDString.h"
#include "resources/images/ImageMetadata.h"

#include <cstdint>

namespace YDFileAccess
{
class JPGFileAccess : public FileAccess
{
public:
    // Opens the file as FileAccess does, then reads the program's metadata when the file has it.
    JPGFileAccess(const YDBase::YDString& path, uint32_t access, uint32_t creationDisposition, int accessHint);
    ~JPGFileAccess() override;

    // Puts a new block with the pairs whose value is not empty in front of the image data,
    // replacing the program's old block. False, with the file untouched, when the file is not
    // open, does not start with the JPEG marker, or the text does not fit in one block; nothing
    // happens for a null map.
    bool WriteMetadata(const ImageMetadata* metadata);

    // Hands the file to the online file store when the player shares screenshots and the map's
    // "Type" names a user or an achievement screenshot.
    void UploadScreenshot(const ImageMetadata* metadata);

    // True when the file's Exif block is the program's.
    bool IsOwnFile() const { return m_ownFile; }
    const ImageMetadata& GetMetadata() const { return m_metadata; }
    const YDBase::YDString& GetPath() const { return m_path; }

private:
    void ReadMetadata();

    bool m_ownFile = false;
    ImageMetadata m_metadata;
    YDBase::YDString m_path;
};

// Reads the maker-note text into the map (cleared first): pairs "key^value" joined by "~", or, in
// files of older builds, "key«value" joined by "§".
void ParseImageMetadataText(const YDBase::YDString& text, ImageMetadata& metadata);
// The text for the pairs whose value is not empty, in map order.
YDBase::YDString BuildImageMetadataText(const ImageMetadata& metadata);
}
