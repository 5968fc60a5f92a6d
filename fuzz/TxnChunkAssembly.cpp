// Feeds a peer's sequence of chunk packets to the reassembly of a chunked reply: the input is cut
// into packet bodies at each 0xFF byte, each becomes a received record and is added in order. The
// announced size is never trusted: nothing beyond it is kept, a whole reply holds exactly that
// many bytes, and a violation releases what was gathered.
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/TxnWire.h"
#include "online/sdk/framework/VoskFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        AllocatorImpl::Init(nullptr, nullptr);
        // A small largest size keeps the fuzzer's allocations small; the checks are the same.
        if (TitleParameters* p = TitleParameters::Initialise("sku", "1.0", "fuzz", 1, 1))
            p->framework.maxChunkedSize = 1 << 16;
        return true;
    }();
    (void)ready;
    Vosk::TxnChunkAssembly assembly;
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    int32_t packets = 0;
    while (at <= input.size() && packets < 64)
    {
        size_t end = input.find('\xFF', at);
        if (end == std::string::npos)
            end = input.size();
        const std::string body = input.substr(at, end - at);
        at = end + 1;
        ++packets;
        Vosk::Txn chunk;
        chunk.word = 0xA0000001u;
        if (chunk.SetBody(body.data(), static_cast<int32_t>(body.size())) != 0)
            continue;
        const int64_t announced = chunk.GetInt64("decodedSize", -1);
        const bool first = !assembly.Started();
        Vosk::Txn whole;
        const int32_t result = assembly.Add(chunk, whole);
        if (result == Vosk::TxnChunkAssembly::Complete)
        {
            if (assembly.Started() || (whole.word & Vosk::TxnWordChunk) != 0)
                std::abort();
            if (first && whole.Length() != announced && announced >= 0)
                std::abort();
        }
        else if (result == Vosk::TxnChunkAssembly::Violation)
        {
            if (assembly.Started())
                std::abort();
        }
        else if (result != Vosk::TxnChunkAssembly::Pending || !assembly.Started() || assembly.Received() < 0)
            std::abort();
    }
    return 0;
}
