#include "online/content/QMDMProtocol.h"

#include "base/text/Utf8Text.h"
#include "online/content/ContentText.h"

#include <tinyxml.h>

#include <cstring>
#include <new>

using YDBase::YDString;

bool QMDMBuffer::Allocate(uint32_t size)
{
    try
    {
        std::vector<uint8_t> block(size, 0);
        m_data.swap(block);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    m_position = 0;
    m_limit = size;
    m_overflowed = false;
    return true;
}

void QMDMBuffer::WriteBytes(const void* bytes, uint32_t count)
{
    if (count == 0)
        return;
    if (m_overflowed || count > Size() - m_position)
    {
        m_overflowed = true;
        return;
    }
    std::memcpy(m_data.data() + m_position, bytes, count);
    m_position += count;
}

void QMDMBuffer::WriteInt32(int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
    WriteBytes(bytes, 4);
}

void QMDMBuffer::WriteByte(int8_t value)
{
    const uint8_t byte = static_cast<uint8_t>(value);
    WriteBytes(&byte, 1);
}

void QMDMBuffer::WriteChars(const char16_t* units, uint32_t count)
{
    if (count > (Size() - m_position) / 2)
    {
        m_overflowed = true;
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t bytes[2] = {static_cast<uint8_t>(units[i]), static_cast<uint8_t>(units[i] >> 8)};
        WriteBytes(bytes, 2);
    }
}

void QMDMBuffer::WriteString(const YDString& text)
{
    const uint32_t units = static_cast<uint32_t>(text.Length());
    WriteInt32(static_cast<int32_t>(units * 2));
    WriteChars(text.c_str(), units);
}

bool QMDMBuffer::ReadInt32(int32_t& value)
{
    if (m_limit < m_position || m_limit - m_position < 4)
        return false;
    const uint8_t* p = m_data.data() + m_position;
    value = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                 static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    m_position += 4;
    return true;
}

bool QMDMBuffer::ReadByte(int8_t& value)
{
    if (m_limit <= m_position)
        return false;
    value = static_cast<int8_t>(m_data[m_position]);
    m_position += 1;
    return true;
}

bool QMDMBuffer::ReadString(YDString& text)
{
    const uint32_t start = m_position;
    int32_t count = 0;
    if (!ReadInt32(count))
        return false;
    if (count < 0 || static_cast<uint32_t>(count) > m_limit - m_position)
    {
        m_position = start;
        return false;
    }
    const uint32_t units = static_cast<uint32_t>(count) / 2;
    std::u16string read(units, u'\0');
    const uint8_t* p = m_data.data() + m_position;
    for (uint32_t i = 0; i < units; ++i)
        read[i] = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
    text = YDString(read.c_str(), units);
    // An odd count's last byte belongs to no code unit; it is passed over with the text.
    m_position += static_cast<uint32_t>(count);
    return true;
}

std::unique_ptr<QMDMBuffer> QMDMBuffer::Append(const void* bytes, uint32_t count) const
{
    auto joined = std::make_unique<QMDMBuffer>();
    if (Size() > UINT32_MAX - count || !joined->Allocate(Size() + count))
        return nullptr;
    if (Size() > 0)
        std::memcpy(joined->m_data.data(), m_data.data(), Size());
    if (count > 0)
        std::memcpy(joined->m_data.data() + Size(), bytes, count);
    joined->m_position = m_position;
    return joined;
}

void QMDMBuffer::SetPosition(uint32_t position)
{
    m_position = position < Size() ? position : Size();
}

void QMDMBuffer::SetReadLimit(uint32_t limit)
{
    m_limit = limit < Size() ? limit : Size();
}

namespace QMDM
{
namespace
{
uint32_t QMDMTextBytes(const YDString& text)
{
    return 4 + 2 * static_cast<uint32_t>(text.Length());
}

std::unique_ptr<QMDMBuffer> QMDMNewPayload(uint32_t size, MessageId id)
{
    auto payload = std::make_unique<QMDMBuffer>();
    if (!payload->Allocate(size))
        return nullptr;
    payload->WriteByte(id);
    return payload;
}

std::unique_ptr<QMDMBuffer> QMDMFramed(const std::unique_ptr<QMDMBuffer>& payload)
{
    return payload ? BuildFrame(*payload) : nullptr;
}

uint32_t QMDMRequestBytes(const RequestContent& request)
{
    return 4 + QMDMTextBytes(request.parentContentId) + QMDMTextBytes(request.contentId) + QMDMTextBytes(request.version);
}

void QMDMWriteRequest(QMDMBuffer& payload, const RequestContent& request)
{
    payload.WriteInt32(request.requestId);
    payload.WriteString(request.parentContentId);
    payload.WriteString(request.contentId);
    payload.WriteString(request.version);
}

bool QMDMReadRequest(QMDMBuffer& message, RequestContent& request)
{
    return message.ReadInt32(request.requestId) && message.ReadString(request.parentContentId) &&
           message.ReadString(request.contentId) && message.ReadString(request.version);
}

std::unique_ptr<QMDMBuffer> QMDMBuildIdAndNumber(MessageId id, int32_t number)
{
    auto payload = QMDMNewPayload(5, id);
    if (payload)
        payload->WriteInt32(number);
    return QMDMFramed(payload);
}
}

std::unique_ptr<QMDMBuffer> BuildFrame(const QMDMBuffer& payload)
{
    if (payload.Overflowed() || payload.Size() > UINT32_MAX - 4)
        return nullptr;
    auto frame = std::make_unique<QMDMBuffer>();
    if (!frame->Allocate(payload.Size() + 4))
        return nullptr;
    frame->WriteInt32(static_cast<int32_t>(payload.Size()));
    frame->WriteBytes(payload.Data(), payload.Size());
    return frame;
}

std::unique_ptr<QMDMBuffer> BuildQueueDownload(const QueueDownloadMessage& message)
{
    auto payload = QMDMNewPayload(2 + QMDMTextBytes(message.parentContentId) + QMDMTextBytes(message.contentId) +
                                  QMDMTextBytes(message.version) + QMDMTextBytes(message.qmdmp),
                              IdQueueDownload);
    if (payload)
    {
        payload->WriteString(message.parentContentId);
        payload->WriteString(message.contentId);
        payload->WriteString(message.version);
        payload->WriteString(message.qmdmp);
        payload->WriteByte(message.flag);
    }
    return QMDMFramed(payload);
}

std::unique_ptr<QMDMBuffer> BuildRetry(int32_t requestId)
{
    return QMDMBuildIdAndNumber(IdRetry, requestId);
}

std::unique_ptr<QMDMBuffer> BuildInstall(int32_t requestId)
{
    auto payload = QMDMNewPayload(6, IdInstall);
    if (payload)
    {
        payload->WriteInt32(requestId);
        payload->WriteByte(0);
    }
    return QMDMFramed(payload);
}

std::unique_ptr<QMDMBuffer> BuildStatusListRequest()
{
    return QMDMBuildIdAndNumber(IdStatusListRequest, 0);
}

std::unique_ptr<QMDMBuffer> BuildAcknowledge(int32_t requestId)
{
    return QMDMBuildIdAndNumber(IdAcknowledge, requestId);
}

std::unique_ptr<QMDMBuffer> BuildConfigure(const YDString& userFolder)
{
    auto payload = QMDMNewPayload(1 + QMDMTextBytes(userFolder), IdConfigure);
    if (payload)
        payload->WriteString(userFolder);
    return QMDMFramed(payload);
}

std::unique_ptr<QMDMBuffer> BuildProgress(const ProgressMessage& message)
{
    auto payload = QMDMNewPayload(1 + QMDMRequestBytes(message) + 16, IdProgress);
    if (payload)
    {
        QMDMWriteRequest(*payload, message);
        payload->WriteInt32(message.first);
        payload->WriteInt32(message.second);
        payload->WriteInt32(message.done);
        payload->WriteInt32(message.total);
    }
    return QMDMFramed(payload);
}

std::unique_ptr<QMDMBuffer> BuildRemoved(const RemovedMessage& message)
{
    auto payload = QMDMNewPayload(6, IdRemoved);
    if (payload)
    {
        payload->WriteInt32(message.requestId);
        payload->WriteByte(message.cause);
    }
    return QMDMFramed(payload);
}

std::unique_ptr<QMDMBuffer> BuildStatusChanged(const StatusChangedMessage& message)
{
    auto payload = QMDMNewPayload(1 + QMDMRequestBytes(message) + 1, IdStatusChanged);
    if (payload)
    {
        QMDMWriteRequest(*payload, message);
        payload->WriteByte(message.status);
    }
    return QMDMFramed(payload);
}

std::unique_ptr<QMDMBuffer> BuildReady()
{
    return QMDMFramed(QMDMNewPayload(1, IdReady));
}

bool ReadQueueDownload(QMDMBuffer& message, QueueDownloadMessage& out)
{
    return message.ReadString(out.parentContentId) && message.ReadString(out.contentId) &&
           message.ReadString(out.version) && message.ReadString(out.qmdmp) && message.ReadByte(out.flag);
}

bool ReadProgress(QMDMBuffer& message, ProgressMessage& out)
{
    return QMDMReadRequest(message, out) && message.ReadInt32(out.first) && message.ReadInt32(out.second) &&
           message.ReadInt32(out.done) && message.ReadInt32(out.total);
}

bool ReadRequestId(QMDMBuffer& message, int32_t& requestId)
{
    return message.ReadInt32(requestId);
}

bool ReadInstall(QMDMBuffer& message, int32_t& requestId)
{
    int8_t zero = 0;
    return message.ReadInt32(requestId) && message.ReadByte(zero);
}

bool ReadStatusListRequest(QMDMBuffer& message)
{
    int32_t zeros = 0;
    return message.ReadInt32(zeros);
}

bool ReadRemoved(QMDMBuffer& message, RemovedMessage& out)
{
    return message.ReadInt32(out.requestId) && message.ReadByte(out.cause);
}

bool ReadStatusChanged(QMDMBuffer& message, StatusChangedMessage& out)
{
    return QMDMReadRequest(message, out) && message.ReadByte(out.status);
}

bool ReadConfigure(QMDMBuffer& message, YDString& userFolder)
{
    return message.ReadString(userFolder);
}

FrameSplitter::Result FrameSplitter::Feed(const void* bytes, uint32_t count, const Handler& handle)
{
    if (count > 0)
    {
        // Only what is not consumed yet travels into the new block, so a long frame arriving in
        // small chunks is copied about once per chunk, not once per byte received so far.
        const uint32_t unread = Pending();
        auto joined = std::make_unique<QMDMBuffer>();
        if (!joined->Allocate(unread + count))
            return Result::ProtocolError;
        if (unread > 0)
            joined->WriteBytes(m_buffer->Data() + m_buffer->Position(), unread);
        joined->WriteBytes(bytes, count);
        joined->SetPosition(0);
        m_buffer = std::move(joined);
    }
    while (m_buffer)
    {
        if (!m_lengthKnown)
        {
            if (m_buffer->Unread() < 4)
                break;
            int32_t length = 0;
            m_buffer->ReadInt32(length);
            m_expected = static_cast<uint32_t>(length);
            m_lengthKnown = true;
            if (m_expected > kMaxFrameLength)
            {
                Reset();
                return Result::ProtocolError;
            }
        }
        if (m_buffer->Unread() < m_expected)
            break;
        const uint32_t start = static_cast<uint32_t>(m_buffer->Position());
        const uint32_t end = start + m_expected;
        // A frame of length 0 carries no id; the next frame's length follows at once.
        if (m_expected > 0)
        {
            int8_t id = 0;
            m_buffer->ReadByte(id);
            m_buffer->SetReadLimit(end);
            m_feeding = true;
            handle(id, *m_buffer);
            m_feeding = false;
            // A handler that ended the connection dropped what followed its message.
            if (m_resetAsked)
            {
                Reset();
                return Result::Ok;
            }
            m_buffer->SetReadLimit(m_buffer->Size());
        }
        m_buffer->SetPosition(end);
        m_lengthKnown = false;
        if (m_buffer->Unread() == 0)
            m_buffer.reset();
    }
    return Result::Ok;
}

void FrameSplitter::Reset()
{
    // The handler's message buffer stays alive until the handler has returned.
    m_resetAsked = m_feeding;
    if (m_feeding)
        return;
    m_buffer.reset();
    m_expected = 0;
    m_lengthKnown = false;
}

OfferXmlResult ParseOfferXml(const YDString& body, const std::function<bool(const YDString&)>& isKnownOffer,
                             std::vector<OfferEntry>& entries)
{
    const YDBase::YDStringNarrow bytes = body.ToNarrow();
    const std::string parsed = YDBase::XmlParserText(bytes.c_str());
    TiXmlDocument document("QMDMOfferXml");
    document.Parse(parsed.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    const TiXmlElement* root = document.RootElement();
    if (!root || !root->FirstChild())
        return OfferXmlResult::NoOffers;
    if (std::strcmp(root->Value(), "QMDMOffers") != 0)
        return OfferXmlResult::NotOffers;
    const auto text = [](const TiXmlElement& item, const char* name) {
        return OnlineContent::Utf8Text(OnlineContent::ElementText(item.FirstChildElement(name)));
    };
    for (const TiXmlElement* item = root->FirstChildElement("QMDMOffer"); item;
         item = item->NextSiblingElement("QMDMOffer"))
    {
        OfferEntry entry{text(*item, "ParentContentID"), text(*item, "ContentID"), text(*item, "Version"),
                         text(*item, "QMDMP")};
        if (isKnownOffer && isKnownOffer(entry.contentId))
            continue;
        entries.push_back(std::move(entry));
    }
    return OfferXmlResult::Parsed;
}
}
