#include "resources/images/JPGFileAccess.h"

#include "resources/images/ScreenshotUpload.h"

#include "base/app/services/HttpRequest.h"
#include "base/binary/ByteReader.h"
#include "base/binary/LittleEndian.h"
#include "base/log/Log.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace YDFileAccess
{
namespace
{
// The product text with its terminator: the Software tag of the program's own blocks.
constexpr char kProductText[] = "Quellmoor: Kethra";
constexpr uint32_t kProductLength = sizeof(kProductText);

constexpr uint16_t kTagSoftware = 305;
constexpr uint16_t kTagExifDirectory = 34665;
constexpr uint16_t kTagMakerNote = 37500;
constexpr uint8_t kMakerNotePrefix[8] = {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0};

// The APP1 length counts itself and "Exif\0\0": a smaller value is no Exif block at all.
constexpr uint32_t kMinimumSegmentLength = 8;
// Bytes of the program's block before the metadata text, from the start of the file.
constexpr uint32_t kHeaderSize = 76 + kProductLength;

// Screenshot kinds of the online file store, by the talk-table name of the screenshot's type.
constexpr uint32_t kUserScreenshotText = 400316;
constexpr uint32_t kAchievementScreenshotText = 400315;
// The JPEG resource type: the stored file takes its extension.
constexpr int32_t kUploadCategory = 3305;

std::vector<YDBase::YDString> SplitKeepingEmpty(const YDBase::YDString& text, char16_t separator)
{
    // Empty parts count: the written text ends with "~", and a text with one pair must still
    // split into two parts so that the "~" form is recognised.
    std::vector<YDBase::YDString> parts;
    uint32_t start = 0;
    for (uint32_t i = 0; i <= text.Length(); ++i)
    {
        if (i == text.Length() || text[i] == separator)
        {
            parts.emplace_back(text.c_str() + start, i - start);
            start = i + 1;
        }
    }
    return parts;
}

// The Software tag names the product: the block is the program's.
bool NamesProduct(const YDBase::ByteReader& block, uint32_t count, uint32_t offset)
{
    if (count != kProductLength)
        return false;
    const std::span<const uint8_t> bytes = block.BytesAt(offset, count);
    return !bytes.empty() && std::memcmp(bytes.data(), kProductText, kProductLength) == 0;
}

// The maker note's text, or false when the note is not the program's UTF-16 form.
bool ReadMakerNote(const YDBase::ByteReader& block, uint32_t count, uint32_t offset, YDBase::YDString& text)
{
    if (count < sizeof(kMakerNotePrefix))
        return false;
    const std::span<const uint8_t> bytes = block.BytesAt(offset, count);
    if (bytes.empty() || std::memcmp(bytes.data(), kMakerNotePrefix, sizeof(kMakerNotePrefix)) != 0)
        return false;
    const uint32_t units = (count - sizeof(kMakerNotePrefix)) / 2;
    text.clear();
    text.reserve(units);
    for (uint32_t i = 0; i < units; ++i)
        text.push_back(YDBase::LoadLE<char16_t>(bytes.data() + sizeof(kMakerNotePrefix) + 2 * i));
    return true;
}
}

void ParseImageMetadataText(const YDBase::YDString& text, ImageMetadata& metadata)
{
    metadata.clear();
    std::vector<YDBase::YDString> parts = SplitKeepingEmpty(text, u'~');
    if (parts.size() < 2)
        parts = SplitKeepingEmpty(text, u'\u00A7');
    for (const YDBase::YDString& part : parts)
    {
        std::vector<YDBase::YDString> pair = SplitKeepingEmpty(part, u'^');
        if (pair.size() != 2)
            pair = SplitKeepingEmpty(part, u'\u00AB');
        if (pair.size() >= 2)
            metadata[pair[0]] = pair[1];
    }
}

YDBase::YDString BuildImageMetadataText(const ImageMetadata& metadata)
{
    YDBase::YDString text;
    for (const auto& [key, value] : metadata)
    {
        if (value.IsEmpty())
            continue;
        text += key;
        text += u'^';
        text += value;
        text += u'~';
    }
    return text;
}

JPGFileAccess::JPGFileAccess(const YDBase::YDString& path, uint32_t access, uint32_t creationDisposition,
                             int accessHint)
    : FileAccess(path, access, creationDisposition, accessHint), m_path(path)
{
    ReadMetadata();
}

JPGFileAccess::~JPGFileAccess() = default;

void JPGFileAccess::ReadMetadata()
{
    m_ownFile = false;
    m_metadata.clear();
    if (!IsOpen() || Seek(kSeekBegin, 0) != 0)
        return;
    uint8_t head[12];
    if (Read(head, 1, sizeof(head)) != sizeof(head))
        return;
    const bool exif = head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF && head[3] == 0xE1 &&
                      std::memcmp(head + 6, "Exif", 4) == 0;
    if (!exif)
        return;
    const uint16_t segmentLength = YDBase::LoadBE<uint16_t>(head + 4);
    if (segmentLength < kMinimumSegmentLength)
    {
        QM_LOG(Warning, u"JPEG %s: Exif block length %d is too small", m_path, static_cast<int32_t>(segmentLength));
        return;
    }
    std::vector<uint8_t> tiff(segmentLength - kMinimumSegmentLength);
    if (Read(tiff.data(), 1, tiff.size()) != tiff.size())
    {
        QM_LOG(Warning, u"JPEG %s: Exif block runs past the end of the file", m_path);
        return;
    }
    if (tiff.size() < 2 || tiff[0] != 'I' || tiff[1] != 'I')
        return;

    // The directories are walked depth first, an Exif directory where its pointer stands. Each
    // directory is walked once, so pointers that lead back cannot loop.
    const YDBase::ByteReader block(tiff.data(), tiff.size());
    struct Directory
    {
        uint32_t offset;
        uint32_t count;
        uint32_t next;
    };
    std::vector<Directory> stack;
    std::vector<uint32_t> walked;
    bool corrupt = false;
    auto enter = [&](uint32_t offset) {
        for (uint32_t seen : walked)
            if (seen == offset)
                return;
        walked.push_back(offset);
        if (!block.Contains(offset, 2))
        {
            corrupt = true;
            return;
        }
        const uint16_t count = YDBase::LoadLE<uint16_t>(block.Data() + offset);
        if (!block.Contains(static_cast<uint64_t>(offset) + 2, static_cast<uint64_t>(count) * 12))
        {
            corrupt = true;
            return;
        }
        stack.push_back({offset, count, 0});
    };
    enter(8);
    while (!stack.empty())
    {
        Directory& directory = stack.back();
        if (directory.next == directory.count)
        {
            stack.pop_back();
            continue;
        }
        const uint8_t* entry = block.Data() + directory.offset + 2 + 12 * directory.next++;
        const uint16_t tag = YDBase::LoadLE<uint16_t>(entry);
        const uint32_t count = YDBase::LoadLE<uint32_t>(entry + 4);
        const uint32_t value = YDBase::LoadLE<uint32_t>(entry + 8);
        if (tag == kTagSoftware)
        {
            if (NamesProduct(block, count, value))
                m_ownFile = true;
        }
        else if (tag == kTagExifDirectory)
        {
            enter(value); // may grow the stack: `directory` is not used after this
        }
        else if (tag == kTagMakerNote)
        {
            YDBase::YDString text;
            if (ReadMakerNote(block, count, value, text))
                ParseImageMetadataText(text, m_metadata);
        }
    }
    if (corrupt)
        QM_LOG(Warning, u"JPEG %s: an Exif directory lies outside its block", m_path);
    // Pairs from a block that is not the program's are someone else's data.
    if (!m_ownFile)
        m_metadata.clear();
}

bool JPGFileAccess::WriteMetadata(const ImageMetadata* metadata)
{
    if (!metadata || !IsOpen())
        return false;
    const YDBase::YDString text = BuildImageMetadataText(*metadata);
    const uint64_t textBytes = 2ull * text.Length();
    const uint64_t segmentLength = 72ull + kProductLength + textBytes;
    if (segmentLength > 0xFFFF)
    {
        QM_LOG(Error, u"JPEG %s: %u characters of metadata do not fit in one Exif block", m_path, text.Length());
        return false;
    }

    const int64_t size = GetSize();
    uint8_t marker[2];
    if (size < 2 || Seek(kSeekBegin, 0) != 0 || Read(marker, 1, 2) != 2 || marker[0] != 0xFF || marker[1] != 0xD8)
        return false;
    // The image data to keep: everything after the program's old block, or after the file's own
    // start-of-image marker (the new block brings its own).
    uint64_t keepFrom = 2;
    if (m_ownFile)
    {
        uint8_t length[2];
        if (Seek(kSeekBegin, 4) != 4 || Read(length, 1, 2) != 2)
            return false;
        keepFrom = 4ull + YDBase::LoadBE<uint16_t>(length);
        if (keepFrom > static_cast<uint64_t>(size))
        {
            QM_LOG(Error, u"JPEG %s: the old Exif block runs past the end of the file", m_path);
            return false;
        }
    }
    const uint64_t keep = static_cast<uint64_t>(size) - keepFrom;
    const uint64_t total = kHeaderSize + textBytes + keep;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[total]);
    if (!buffer)
    {
        QM_LOG(Error, u"JPEG %s: no memory for %lld bytes", m_path, static_cast<int64_t>(total));
        return false;
    }

    uint8_t* p = buffer.get();
    const uint32_t n = kProductLength;
    const uint32_t a = static_cast<uint32_t>(textBytes);
    p[0] = 0xFF;
    p[1] = 0xD8;
    p[2] = 0xFF;
    p[3] = 0xE1;
    YDBase::StoreBE<uint16_t>(p + 4, static_cast<uint16_t>(segmentLength));
    std::memcpy(p + 6, "Exif\0\0", 6);
    // The TIFF block, little-endian; its offsets count from its "II".
    std::memcpy(p + 12, "II", 2);
    YDBase::StoreLE<uint16_t>(p + 14, 42);
    YDBase::StoreLE<uint32_t>(p + 16, 8);
    YDBase::StoreLE<uint16_t>(p + 20, 2);
    YDBase::StoreLE<uint16_t>(p + 22, kTagSoftware);
    YDBase::StoreLE<uint16_t>(p + 24, 2); // ASCII
    YDBase::StoreLE<uint32_t>(p + 26, n);
    YDBase::StoreLE<uint32_t>(p + 30, 38);
    YDBase::StoreLE<uint16_t>(p + 34, kTagExifDirectory);
    YDBase::StoreLE<uint16_t>(p + 36, 4); // 32-bit
    YDBase::StoreLE<uint32_t>(p + 38, 1);
    YDBase::StoreLE<uint32_t>(p + 42, 38 + n);
    YDBase::StoreLE<uint32_t>(p + 46, 0);
    std::memcpy(p + 50, kProductText, n);
    YDBase::StoreLE<uint16_t>(p + 50 + n, 1);
    YDBase::StoreLE<uint16_t>(p + 52 + n, kTagMakerNote);
    YDBase::StoreLE<uint16_t>(p + 54 + n, 7); // undefined
    YDBase::StoreLE<uint32_t>(p + 56 + n, a + 8);
    YDBase::StoreLE<uint32_t>(p + 60 + n, 56 + n);
    YDBase::StoreLE<uint32_t>(p + 64 + n, 0);
    std::memcpy(p + 68 + n, kMakerNotePrefix, sizeof(kMakerNotePrefix));
    for (uint32_t i = 0; i < text.Length(); ++i)
        YDBase::StoreLE<uint16_t>(p + kHeaderSize + 2 * i, text[i]);

    if (keep != 0 &&
        (Seek(kSeekBegin, static_cast<int64_t>(keepFrom)) != static_cast<int64_t>(keepFrom) ||
         Read(p + kHeaderSize + a, 1, keep) != keep))
    {
        QM_LOG(Error, u"JPEG %s: could not read the image data", m_path);
        return false;
    }
    if (Seek(kSeekBegin, 0) != 0 || Write(p, 1, total) != total)
    {
        QM_LOG(Error, u"JPEG %s: could not write the metadata", m_path);
        return false;
    }
    // A shorter block than before leaves the old tail behind the image unless the file is cut.
    if (SetEndOfFile() != 1)
    {
        QM_LOG(Error, u"JPEG %s: could not cut the file after its new end", m_path);
        return false;
    }

    // The file now carries the program's block with these pairs, so a second write replaces it.
    m_ownFile = true;
    m_metadata.clear();
    for (const auto& [key, value] : *metadata)
        if (!value.IsEmpty())
            m_metadata[key] = value;
    return true;
}

void JPGFileAccess::UploadScreenshot(const ImageMetadata* metadata)
{
    IScreenshotUploadServices* services = GetScreenshotUploadServices();
    if (!services || !metadata || !services->IsSharingEnabled())
        return;
    const auto type = metadata->find(YDBase::YDString(u"Type"));
    if (type == metadata->end())
        return;
    int32_t kind;
    if (type->second == services->GetTalkTableText(kUserScreenshotText))
        kind = 5;
    else if (type->second == services->GetTalkTableText(kAchievementScreenshotText))
        kind = 6;
    else
        return;
    HttpRequest request;
    request.fileName = m_path;
    request.description = u"Screenshot";
    request.resourceType = kUploadCategory;
    request.kind = kind;
    services->QueueRequest(std::move(request));
}
}
