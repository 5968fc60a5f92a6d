// Feeds the download manager's control connection with the fuzz input: the first byte picks the
// chunk size the bytes arrive in (1 to 256), the rest is what the peer sent. The same chunks go
// to a bare splitter, whose handler decodes every whole message by its id and checks that nothing
// was read past its frame, and to the client's own receive path with its handlers. Once a
// protocol error is reported the connection is dropped as the client drops it.
#include "online/content/QMDMClient.h"
#include "online/content/QMDMProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint32_t chunk = static_cast<uint32_t>(data[0]) + 1;
    QMDM::FrameSplitter splitter;
    const auto handle = [](int8_t id, QMDMBuffer& message) {
        const uint32_t limit = message.ReadLimit();
        switch (id)
        {
        case QMDM::IdProgress:
        {
            QMDM::ProgressMessage progress;
            QMDM::ReadProgress(message, progress);
            break;
        }
        case QMDM::IdStatusChanged:
        {
            QMDM::StatusChangedMessage status;
            QMDM::ReadStatusChanged(message, status);
            break;
        }
        case QMDM::IdRemoved:
        {
            QMDM::RemovedMessage removed;
            QMDM::ReadRemoved(message, removed);
            break;
        }
        case QMDM::IdQueueDownload:
        {
            QMDM::QueueDownloadMessage download;
            QMDM::ReadQueueDownload(message, download);
            break;
        }
        case QMDM::IdConfigure:
        {
            YDBase::YDString folder;
            QMDM::ReadConfigure(message, folder);
            break;
        }
        default:
            break;
        }
        if (static_cast<uint32_t>(message.Position()) > limit)
            std::abort();
    };
    QMDMClient client;
    for (size_t at = 1; at < size; at += chunk)
    {
        const uint32_t count = static_cast<uint32_t>(size - at < chunk ? size - at : chunk);
        const bool readable = client.ReceiveBytes(data + at, count);
        if (!readable && client.GetPendingBytes() != 0)
            std::abort();
        if (client.GetPendingBytes() > QMDM::kMaxFrameLength + 4 + chunk)
            std::abort();
        if (splitter.Feed(data + at, count, handle) == QMDM::FrameSplitter::Result::ProtocolError)
        {
            if (splitter.Pending() != 0)
                std::abort();
            splitter.Reset();
        }
        if (splitter.Pending() > QMDM::kMaxFrameLength + 4 + chunk)
            std::abort();
    }
    return 0;
}
