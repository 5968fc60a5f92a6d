#pragma once
// The bytes the game and the download-manager service exchange on the local machine: the buffer
// that builds and reads one message (QMDMBuffer), the length-prefixed frames of the control
// connection, the ten message layouts, the splitter that cuts received bytes into messages, and
// the offer XML reply of the web service that lists the content on offer.
//
// Fields are little-endian: bytes (read as signed), int32, and texts (an int32 byte count, then
// that many bytes of UTF-16LE code units, no terminator). A frame is a uint32 payload length and
// the payload, whose first byte is the message id.
//
// The peer is only trusted as far as its bytes fit: every read is checked against the end of the
// message it belongs to, a message whose fields run past its frame is skipped whole (like an
// unknown id), a frame above kMaxFrameLength is a protocol error, and a frame of length 0 (no id)
// is skipped. Nothing read here becomes a path or a command.

#include "base/text/YDString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QMDMBuffer
{
public:
    QMDMBuffer() = default;
    QMDMBuffer(const QMDMBuffer&) = delete;
    QMDMBuffer& operator=(const QMDMBuffer&) = delete;

    // A zero-filled block of that size; cursor at the start. False when the block cannot be had.
    bool Allocate(uint32_t size);

    // Writes copy at the cursor and advance it; a write that would pass the block's end writes
    // nothing and is remembered (Overflowed), so a frame is never sent short.
    void WriteInt32(int32_t value);
    void WriteByte(int8_t value);
    void WriteBytes(const void* bytes, uint32_t count);
    void WriteChars(const char16_t* units, uint32_t count);
    // The byte count (two per code unit), then the code units.
    void WriteString(const YDBase::YDString& text);
    bool Overflowed() const { return m_overflowed; }

    // Reads stop at the limit (the block's end unless SetReadLimit narrowed it): false, with
    // nothing consumed, when the field does not fit before it.
    bool ReadInt32(int32_t& value);
    bool ReadByte(int8_t& value);
    // A text of the byte count read first; an odd count drops its last byte. False (the cursor
    // back where it was) when the count is negative or runs past the limit.
    bool ReadString(YDBase::YDString& text);

    // A new buffer whose block is this one's whole block followed by the bytes; the cursor stays
    // at the old position. Null when the block cannot be had.
    std::unique_ptr<QMDMBuffer> Append(const void* bytes, uint32_t count) const;

    const uint8_t* Data() const { return m_data.data(); }
    uint32_t Size() const { return static_cast<uint32_t>(m_data.size()); }
    int32_t Position() const { return static_cast<int32_t>(m_position); }
    void SetPosition(uint32_t position);
    uint32_t Unread() const { return Size() - m_position; }
    // Reads end at this position from now on (clamped to the block).
    void SetReadLimit(uint32_t limit);
    uint32_t ReadLimit() const { return m_limit; }

private:
    std::vector<uint8_t> m_data;
    uint32_t m_position = 0;
    uint32_t m_limit = 0;
    bool m_overflowed = false;
};

namespace QMDM
{
enum MessageId : int8_t
{
    IdQueueDownload = 1,
    IdProgress = 2,
    IdRetry = 5,
    IdRemoved = 6,
    IdStatusChanged = 7,
    IdInstall = 8,
    IdStatusListRequest = 9,
    IdAcknowledge = 10,
    IdReady = 11,
    IdConfigure = 12,
};

// A frame whose payload is longer is no message of this protocol: the longest real one (four
// texts of content ids and versions) is a few hundred bytes.
constexpr uint32_t kMaxFrameLength = 65536;

struct QueueDownloadMessage
{
    YDBase::YDString parentContentId;
    YDBase::YDString contentId;
    YDBase::YDString version;
    YDBase::YDString qmdmp;
    int8_t flag = 1;
};

// The request and its content, with which Progress and StatusChanged begin.
struct RequestContent
{
    int32_t requestId = 0;
    YDBase::YDString parentContentId;
    YDBase::YDString contentId;
    YDBase::YDString version;
};

struct ProgressMessage : RequestContent
{
    int32_t first = 0;
    int32_t second = 0;
    int32_t done = 0;
    int32_t total = 0;
};

struct RemovedMessage
{
    int32_t requestId = 0;
    int8_t cause = 0;
};

struct StatusChangedMessage : RequestContent
{
    int8_t status = 0;
};

// The frame (length field and payload) around a finished payload buffer; null when the payload
// overflowed or the block cannot be had.
std::unique_ptr<QMDMBuffer> BuildFrame(const QMDMBuffer& payload);

// Game to service.
std::unique_ptr<QMDMBuffer> BuildQueueDownload(const QueueDownloadMessage& message);
std::unique_ptr<QMDMBuffer> BuildRetry(int32_t requestId);
std::unique_ptr<QMDMBuffer> BuildInstall(int32_t requestId);
std::unique_ptr<QMDMBuffer> BuildStatusListRequest();
std::unique_ptr<QMDMBuffer> BuildAcknowledge(int32_t requestId);
std::unique_ptr<QMDMBuffer> BuildConfigure(const YDBase::YDString& userFolder);
// Service to game (the test peers speak these).
std::unique_ptr<QMDMBuffer> BuildProgress(const ProgressMessage& message);
std::unique_ptr<QMDMBuffer> BuildRemoved(const RemovedMessage& message);
std::unique_ptr<QMDMBuffer> BuildStatusChanged(const StatusChangedMessage& message);
std::unique_ptr<QMDMBuffer> BuildReady();

// The fields after the id, read from a message buffer whose cursor stands past the id and whose
// read limit is the message's end. False when they do not fit.
bool ReadQueueDownload(QMDMBuffer& message, QueueDownloadMessage& out);
bool ReadProgress(QMDMBuffer& message, ProgressMessage& out);
bool ReadRequestId(QMDMBuffer& message, int32_t& requestId); // Retry, Acknowledge
bool ReadInstall(QMDMBuffer& message, int32_t& requestId);
bool ReadStatusListRequest(QMDMBuffer& message);
bool ReadRemoved(QMDMBuffer& message, RemovedMessage& out);
bool ReadStatusChanged(QMDMBuffer& message, StatusChangedMessage& out);
bool ReadConfigure(QMDMBuffer& message, YDBase::YDString& userFolder);

// Cuts the bytes of one connection into messages. The bytes not yet consumed are kept (and only
// those: consumed bytes are dropped as new ones arrive), so a message split over many chunks
// costs no more than one that came whole.
class FrameSplitter
{
public:
    enum class Result
    {
        Ok,
        // A length above kMaxFrameLength: the connection cannot be read any further.
        ProtocolError,
    };
    // What the handler is told of each whole message: its id and the buffer, with the cursor
    // past the id and reads limited to the message. Whatever it reads, the next message starts
    // after this one's payload.
    using Handler = std::function<void(int8_t id, QMDMBuffer& message)>;

    Result Feed(const void* bytes, uint32_t count, const Handler& handle);
    // The rest of an incomplete frame is dropped: a new connection starts with a length field.
    // Called from a handler, it takes effect once the handler returns.
    void Reset();
    // Bytes held that belong to no handled message yet.
    uint32_t Pending() const { return m_buffer ? m_buffer->Unread() : 0; }
    bool IsLengthKnown() const { return m_lengthKnown; }

private:
    std::unique_ptr<QMDMBuffer> m_buffer;
    uint32_t m_expected = 0;
    bool m_lengthKnown = false;
    bool m_feeding = false;
    bool m_resetAsked = false;
};

// One item of the offer XML reply.
struct OfferEntry
{
    YDBase::YDString parentContentId;
    YDBase::YDString contentId;
    YDBase::YDString version;
    YDBase::YDString qmdmp;
};

enum class OfferXmlResult
{
    Parsed,
    // No root element, or a root without a child node (an error page, or no connection).
    NoOffers,
    // A document whose root is not "QMDMOffers".
    NotOffers,
};
// The reply's body: each character's low byte is what the parser reads. Items for which
// `isKnownOffer` answers true of their ContentID are left out; the others are appended to
// `entries` in document order.
OfferXmlResult ParseOfferXml(const YDBase::YDString& body, const std::function<bool(const YDBase::YDString&)>& isKnownOffer,
                             std::vector<OfferEntry>& entries);
}
