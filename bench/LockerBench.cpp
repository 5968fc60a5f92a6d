// The locker module's two heavy paths beside their baselines in the same run. The listing: a reply
// of 500 files (about 128 KB) read into the directory by SkarrowLockerReadListing (the LOCKER
// element, every FILE element's eleven attributes, the count check) beside TinyXML's Parse of the
// same text. The upload: 4 MiB put to a server of this program on 127.0.0.1, one idle step of the
// module a chunk (the step asks for the chunk and the callback sends it, at most 4096 bytes), until
// the server's answer is read, beside a plain blocking socket that sends the same request and body
// and reads the same answer; the upload's counter "bytes_per_step" is what one idle step moved.
// The table after the run gives each pair's ratio.
#include "bench/FigureReporter.h"
#include "online/sdk/kit/KitSocket.h"
#include "online/sdk/locker/SkarrowLocker.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace
{
// The listing's LOCKER element repeats this number as literal text in numFiles and maxFiles.
// Change all three together, or the count check and the numFiles test in the parse benchmark will
// disagree with the elements written.
constexpr int32_t LockerBenchFiles = 500;
// 4 << 20 is 4194304, which the server's canned answer also carries as literal text in its size
// attribute.
constexpr size_t LockerBenchUploadBytes = size_t(4) << 20;

std::string LockerBenchListing()
{
    std::string xml = "<?xml version=\"1.0\"?>\n<LOCKER error=\"0\" numFiles=\"500\" maxFiles=\"500\" numBytes=\"0\" "
                      "maxBytes=\"104857600\" game=\"/quellmoor-pc/134835\" pers=\"Brann\">";
    for (int32_t i = 0; i < LockerBenchFiles; ++i)
    {
        const std::string n = std::to_string(i);
        // The numbers move with i, so no two elements are equal: file 499 gets idnt 100499, size
        // 180499, locs 180599 and date 1230000499. The &amp; puts a character entity into each
        // desc.
        xml += "<FILE name=\"Screenshot_" + n + "_Blackmarsh_Crossing.jpg\" desc=\"Screenshot of the crossing at dusk, " +
               "the fourth &amp; the last\" game=\"/quellmoor-pc/134835\" type=\"5\" idnt=\"" +
               std::to_string(100000 + i) + "\" vers=\"0\" attr=\"65537\" size=\"" + std::to_string(180000 + i) +
               "\" locs=\"" + std::to_string(180100 + i) + "\" perm=\"7\" date=\"" + std::to_string(1230000000 + i) +
               "\"/>\n";
    }
    return xml + "</LOCKER>";
}

const std::string& LockerBenchListingText()
{
    // Built on the first call and kept, so both parse benchmarks read the same string and its
    // making stays outside their timed loops.
    static const std::string text = LockerBenchListing();
    return text;
}

void BM_LockerListingParse(benchmark::State& state)
{
    const std::string& text = LockerBenchListingText();
    // Made once before the loop, so its allocation is not timed and each iteration reads over the
    // result of the one before.
    auto directory = std::make_unique<SkarrowLockerDirectory>();
    // A longer reply would never reach the reader: the module refuses it with error 100.
    if (text.size() > size_t(SkarrowLockerReplyLimit))
        state.SkipWithError("the listing is longer than a reply may be");
    for (auto _ : state)
    {
        // A zero return alone is not enough: the count must also be 500, which makes the read of
        // the last entry below meaningful.
        if (SkarrowLockerReadListing(text.c_str(), directory.get()) != 0 || directory->numFiles != LockerBenchFiles)
            state.SkipWithError("the listing did not read");
        benchmark::DoNotOptimize(directory->files[LockerBenchFiles - 1].size);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["reply_bytes"] = static_cast<double>(text.size());
}

void BM_TinyXmlListingParse(benchmark::State& state)
{
    const std::string& text = LockerBenchListingText();
    for (auto _ : state)
    {
        // Constructed inside the loop, so the figure includes building the element tree and
        // freeing it again at the end of each iteration.
        TiXmlDocument document;
        document.Parse(text.c_str());
        benchmark::DoNotOptimize(document.RootElement());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Takes one request at a time: reads its header and its Content-Length bytes, answers with the
// stored file and closes.
class LockerBenchServer
{
public:
    // The zeroed address leaves the port at 0, so the system picks a free one and getsockname
    // reads it back. Listening begins before the constructor returns, so a client may connect at
    // once. The thread starts last, when the answer, listener and port it shares are already set.
    LockerBenchServer()
    {
        // The size and locs match what BM_LockerUpload puts: 4194304, and 100 more.
        const std::string body = "<LOCKER error=\"0\" numFiles=\"0\" maxFiles=\"500\" pers=\"Brann\"><FILE name=\"big.dat\" "
                                 "idnt=\"7\" size=\"4194304\" locs=\"4194404\"/></LOCKER>";
        m_answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(0x7F000001u);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listener, 8);
        socklen_t size = sizeof a;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &size);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread(&LockerBenchServer::Serve, this);
    }
    // The order matters: the flag ends the loop in Serve, join waits for it, and only then is the
    // listener closed, since the thread polls it until it returns. An idle thread notices the flag
    // within about 20 ms.
    ~LockerBenchServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    uint16_t Port() const { return m_port; }

private:
    void Serve()
    {
        std::string pending;
        char bytes[65536];
        while (!m_stop)
        {
            // The timeout bounds the wait, so that m_stop is looked at even when no client comes.
            pollfd p = {m_listener, POLLIN, 0};
            if (::poll(&p, 1, 20) != 1)
                continue;
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // The string is reused between connections; an old header left in it would be taken
            // for the new request's.
            pending.clear();
            size_t header = std::string::npos;
            size_t wanted = 0;
            size_t received = 0;
            for (ssize_t n; (n = ::recv(fd, bytes, sizeof bytes, 0)) > 0;)
            {
                // The header may arrive split over several receives, so the pieces are gathered
                // until the blank line shows up. Body bytes in later receives are only counted,
                // not kept.
                if (header == std::string::npos)
                {
                    pending.append(bytes, static_cast<size_t>(n));
                    header = pending.find("\r\n\r\n");
                    if (header == std::string::npos)
                        continue;
                    // The label is 16 characters long, hence the offset to the digits. If it is
                    // absent, find gives npos, which is not below header, so the wanted length is
                    // 0; a match inside the body is turned down the same way.
                    const size_t length = pending.find("Content-Length: ");
                    wanted = length < header ? std::strtoul(pending.c_str() + length + 16, nullptr, 10) : 0;
                    // The receive that completes the header may already hold body bytes. With the
                    // blank line at 120 and 4220 bytes pending, 4220 - 120 - 4 = 4096 of them
                    // count.
                    received = pending.size() - header - 4;
                }
                else
                    received += static_cast<size_t>(n);
                // Stops on the count, not on the end of the stream, because the client keeps its
                // connection open to read the answer.
                if (received >= wanted)
                    break;
            }
            ::send(fd, m_answer.data(), m_answer.size(), MSG_NOSIGNAL);
            ::close(fd);
        }
    }

    std::string m_answer;
    int m_listener = -1;
    uint16_t m_port = 0;
    // Written by the destructor's thread and read by the serving thread, hence atomic.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

LockerBenchServer& LockerBenchPeer()
{
    static LockerBenchServer server;
    return server;
}

const std::string& LockerBenchUpload()
{
    static const std::string bytes = [] {
        std::string b(LockerBenchUploadBytes, '\0');
        // Byte 0 is 0, byte 1 is 131, byte 2 is 262 & 255 = 6. The i / 251 term shifts the
        // sequence by one every 251 bytes, so it does not simply repeat every 256.
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
        return b;
    }();
    return bytes;
}

// The state shared by the callback and the waiting loop. The bytes are borrowed; sent is the
// offset of the next chunk; outcome stays 0 while the upload runs.
struct LockerBenchUploadRun
{
    const std::string* bytes = nullptr;
    size_t sent = 0;
    int32_t outcome = 0;
};

void LockerBenchCallback(SkarrowLocker* locker, int32_t result, const SkarrowLockerFile*, void* user)
{
    auto* run = static_cast<LockerBenchUploadRun*>(user);
    if (result == SkarrowLockerWantsData)
    {
        // The offset moves by what was actually taken. A zero or negative return leaves it alone,
        // so the next request for data offers the same bytes again.
        const int32_t n = SkarrowLockerSendChunk(locker, run->bytes->data() + run->sent);
        if (n > 0)
            run->sent += static_cast<size_t>(n);
        return;
    }
    run->outcome = result;
}

void BM_LockerUpload(benchmark::State& state)
{
    const std::string& bytes = LockerBenchUpload();
    const std::string url = "http://127.0.0.1:" + std::to_string(LockerBenchPeer().Port()) + "/locker";
    LockerBenchUploadRun run;
    run.bytes = &bytes;
    // The locker keeps calling back with the address of run, so it has to be destroyed before run
    // goes out of scope.
    SkarrowLocker* locker = SkarrowLockerCreate(url.c_str(), &LockerBenchCallback, &run);
    SkarrowLockerSetUser(locker, "PK", "Brann");
    SkarrowLockerFile file;
    std::strcpy(file.name, "big.dat");
    file.size = static_cast<int32_t>(bytes.size());
    file.locs = file.size + 100;
    int64_t steps = 0;
    for (auto _ : state)
    {
        // Both must be cleared before the put: a leftover offset would start past the data, and a
        // leftover outcome would end the wait at once.
        run.sent = 0;
        run.outcome = 0;
        if (SkarrowLockerPutFile(locker, &file, nullptr, 0) != 0)
            state.SkipWithError("the upload did not start");
        // Spins without sleeping, so steps also counts those that move nothing, such as while
        // waiting for the answer. At 4096 bytes a chunk, one upload needs at least 4194304 / 4096
        // = 1024 steps.
        while (run.outcome == 0)
        {
            SkarrowLockerUpdate(locker);
            ++steps;
        }
        // An error result ends the wait too; this check catches an upload that stopped short.
        if (run.sent != bytes.size())
            state.SkipWithError("the upload did not send every byte");
    }
    SkarrowLockerDestroy(locker);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    // An average over the whole run: one upload taking 1030 steps would give about 4072.
    state.counters["bytes_per_step"] =
        static_cast<double>(state.iterations()) * static_cast<double>(bytes.size()) / static_cast<double>(steps);
}

void BM_RawLoopbackUpload(benchmark::State& state)
{
    const std::string& bytes = LockerBenchUpload();
    const std::string request = "POST /locker?site=zarvoso&cmd=put HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                std::to_string(bytes.size()) + "\r\nConnection: Close\r\n\r\n";
    std::string answer(4096, '\0');
    for (auto _ : state)
    {
        // A new connection for each iteration, since the server closes after one answer.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = htons(LockerBenchPeer().Port());
        a.sin_addr.s_addr = htonl(0x7F000001u);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        for (size_t at = 0; at < bytes.size();)
        {
            // The system may take fewer bytes than offered, so the loop goes on from where it
            // stopped. MSG_NOSIGNAL turns a closed peer into an error return instead of a signal
            // that ends the program.
            const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            at += static_cast<size_t>(n);
        }
        size_t got = 0;
        // Reads until the server's close gives 0. Each receive overwrites the buffer, as only the
        // total is kept.
        for (ssize_t n; (n = ::recv(fd, answer.data(), answer.size(), 0)) > 0;)
            got += static_cast<size_t>(n);
        ::close(fd);
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

BENCHMARK(BM_LockerListingParse);
BENCHMARK(BM_TinyXmlListingParse);
// Wall time is used because the server's share runs on another thread, and processor time of this
// thread would leave out the waiting.
BENCHMARK(BM_LockerUpload)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawLoopbackUpload)->Unit(benchmark::kMillisecond)->UseRealTime();
}

int main(int argc, char** argv)
{
    SockStart(0);
    BenchSupport::PairReporter reporter({{"BM_LockerListingParse", "BM_TinyXmlListingParse"},
                                         {"BM_LockerUpload", "BM_RawLoopbackUpload"}});
    // Held in a variable so that SockStop runs after the last benchmark and before main returns.
    const int result = BenchSupport::RunWithTable(argc, argv, reporter);
    SockStop(0);
    return result;
}
