// The recording driver and the render command processor: the words of the commands, the replay on
// a render thread against the headless device and against a driver that logs its calls, the
// drain and rewind of a full buffer, refused and dropped commands, and the copy lock of streams.
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/text/YDString.h"
#include "base/threads/Mutex.h"
#include "base/threads/Thread.h"
#include "graphics/driver/threaded/CommandBuffer.h"
#include "graphics/driver/threaded/RecordedResources.h"
#include "graphics/driver/threaded/RenderCommandProcessorTask.h"
#include "graphics/driver/threaded/ThreadedGraphicsDriver.h"
#include "tests/graphics/driver/D3DDriverFixture.h"
#include "tests/graphics/driver/RecordingRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace ThreadedGraphicsDriverTestLocal
{
using Renderer::CommandBuffer;
using Renderer::RenderCommandProcessorTask;
using Renderer::ThreadedGraphicsDriver;

using DrainingFrontEnd = DriverTest::DrainingFrontEnd;
using Rig = DriverTest::RecordingRig;

// A driver that notes the calls that reach it, one text each.
class CallLog : public DriverTest::NullDriver
{
public:
    // The comma expression makes the log entry and still returns true, so a replayed Present looks
    // like a success to its caller.
    bool Present() override { return Note("Present"), true; }
    void BeginScene() override { Note("BeginScene"); }
    void EndScene() override { Note("EndScene"); }
    void Clear(uint32_t flags) override { Note("Clear " + std::to_string(flags)); }
    void SetRenderState(uint32_t id, uint32_t value) override
    {
        Note("SetRenderState " + std::to_string(id) + " " + std::to_string(value));
    }
    void SetSamplerState(int32_t sampler, uint32_t id, uint32_t value) override
    {
        Note("SetSamplerState " + std::to_string(sampler) + " " + std::to_string(id) + " " + std::to_string(value));
    }
    void SetTexture(Graphics::TextureInternal* texture, uint32_t stage) override
    {
        Note("SetTexture " + Name(texture) + " " + std::to_string(stage));
    }
    void DestroyTexture(Graphics::TextureInternal* texture) override { Note("DestroyTexture " + Name(texture)); }
    void StretchRenderTarget(Graphics::RenderTarget*, Graphics::RenderTarget*, const RECT* source,
                             const RECT* destination, uint32_t filter) override
    {
        Note("StretchRenderTarget " + Text(source) + " " + Text(destination) + " " + std::to_string(filter));
    }
    void SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) override
    {
        std::string text = "SetPixelShaderConstantF " + std::to_string(start);
        // The count is in registers of four floats, so a count of 1 notes four values. They are
        // cut to int to keep the text exact, which is why the tests pass whole numbers.
        for (uint32_t i = 0; i < count * 4; ++i)
            text += " " + std::to_string(static_cast<int>(data[i]));
        Note(text);
    }
    void SetShaderValue(Graphics::Shader*, Graphics::ShaderParameter, const void* data, uint32_t size) override
    {
        // The size bounds the text, so the bytes need no terminating zero. A replay that passed
        // the padded length instead of 6 would show up as extra characters after "abcdef".
        Note("SetShaderValue " + std::string(static_cast<const char*>(data), size));
    }
    void DrawBatch(Graphics::Batch* batch, uint32_t instances, uint32_t offset, const Graphics::StreamEntry* single,
                   Graphics::IndexRenderStream* index) override
    {
        Note("DrawBatch " + Name(batch) + " " + std::to_string(instances) + " " + std::to_string(offset) + " " +
             Name(single) + " " + Name(index));
    }
    void DrawBatchPrimitives(Graphics::Batch* batch, uint32_t startVertex, uint32_t primitives, uint32_t instances,
                             uint32_t offset, const Graphics::StreamEntry* single,
                             Graphics::IndexRenderStream* index) override
    {
        Note("DrawBatchPrimitives " + Name(batch) + " " + std::to_string(startVertex) + " " +
             std::to_string(primitives) + " " + std::to_string(instances) + " " + std::to_string(offset) + " " +
             Name(single) + " " + Name(index));
    }
    void DrawBatchIndexedPrimitives(Graphics::Batch* batch, int32_t baseVertex, uint32_t minimumIndex,
                                    uint32_t vertexCount, uint32_t startIndex, uint32_t primitives, uint32_t instances,
                                    uint32_t offset, const Graphics::StreamEntry* single,
                                    Graphics::IndexRenderStream* index) override
    {
        Note("DrawBatchIndexedPrimitives " + Name(batch) + " " + std::to_string(baseVertex) + " " +
             std::to_string(minimumIndex) + " " + std::to_string(vertexCount) + " " + std::to_string(startIndex) +
             " " + std::to_string(primitives) + " " + std::to_string(instances) + " " + std::to_string(offset) +
             " " + Name(single) + " " + Name(index));
    }
    void SaveSwapChainImage(Graphics::SwapChain*, const YDBase::YDString& name, const uint32_t (&words)[8]) override
    {
        // The name is noted by its length alone. That is enough to show that the text outlived the
        // temporary string it was recorded from.
        std::string text = "SaveSwapChainImage " + std::to_string(name.Length());
        for (uint32_t word : words)
            text += " " + std::to_string(word);
        Note(text);
    }
    void SetGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue) override
    {
        // Entry 1 stands for each ramp. Entry 0 would prove little, since the tests build their
        // ramps as a multiple of the index and it is zero anyway.
        Note("SetGammaRamp " + std::to_string(red[1]) + " " + std::to_string(green[1]) + " " + std::to_string(blue[1]));
    }

    // Filled by whichever thread replays, without a lock. A test may read it only when that thread
    // is idle, which means after WaitForRenderCommands or after a replay on its own thread.
    std::vector<std::string> calls;

private:
    void Note(std::string text) { calls.push_back(std::move(text)); }
    // Objects are noted by address in decimal and are not dereferenced, so made-up pointers work.
    // Fake<...>(0x70) reads "#112" and a null pointer reads "null".
    static std::string Name(const void* object) { return object ? "#" + std::to_string(reinterpret_cast<uintptr_t>(object)) : "null"; }
    static std::string Text(const RECT* rect)
    {
        return rect ? std::to_string(rect->left) + "," + std::to_string(rect->top) + "," +
                          std::to_string(rect->right) + "," + std::to_string(rect->bottom)
                    : "null";
    }
};

// Makes a pointer out of a plain number. It serves only as an identity that is recorded, compared
// or printed; reading through it would be an access to unmapped memory.
template <class T>
T* Fake(uintptr_t address)
{
    return reinterpret_cast<T*>(address);
}

// Counts the journal entries of one device method, so that a test can tell whether the call has
// reached the device yet.
size_t JournalCount(const char* name)
{
    return D3D9StandIn::Control::Journal(name).size();
}

// Batches 0x100 (self-drawn), 0x200 (driver-drawn) and 0x300 (driver-drawn, indexed) and stream
// 0x400 with a 64-byte CPU copy under its own copy lock.
class FakeResources final : public Renderer::RecordedResources
{
public:
    uint32_t GetBatchKind(Graphics::Batch* batch) override
    {
        const auto id = reinterpret_cast<uintptr_t>(batch);
        // The kind decides which command DrawBatch records. In the word test, 4 gives opcode 17
        // with the batch left whole, 22 gives opcode 18 and 23 gives opcode 35, both with the draw
        // numbers written out. Any other address has kind 0.
        return id == 0x100 ? 4 : id == 0x200 ? 22 : id == 0x300 ? 23 : 0;
    }
    bool IsBatchIndexed(Graphics::Batch* batch) override { return reinterpret_cast<uintptr_t>(batch) == 0x300; }
    // Five different numbers, so that a swapped or missing field shows in the words. The indexed
    // draw carries all of them as 5 6 7 8 9, while the plain one carries only the first and the
    // last, 5 and 9.
    Renderer::BatchDrawNumbers GetBatchDrawNumbers(Graphics::Batch*) override { return {5, 6, 7, 8, 9}; }

    uint8_t* GetStreamCpuCopy(Graphics::RenderStream* stream) override { return IsStream(stream) ? copy : nullptr; }
    uint32_t GetStreamSize(Graphics::RenderStream* stream) override { return IsStream(stream) ? sizeof copy : 0; }
    Renderer::StreamLockFields* GetStreamLockFields(Graphics::RenderStream* stream) override
    {
        return IsStream(stream) ? &fields : nullptr;
    }
    Multithreading::Mutex* GetCopyLock(Graphics::RenderStream* stream) override
    {
        return IsStream(stream) ? &copyLock : nullptr;
    }
    // Copies the bytes out of the CPU copy at the moment of the call, so a copy that is being
    // written at that time leaves a mixed upload behind for the test to find. The range is taken
    // as given: offset plus size must stay within the 64 bytes.
    void UploadStreamRange(Graphics::RenderStream*, uint32_t offset, uint32_t size, uint32_t flags) override
    {
        uploads.push_back({std::string(reinterpret_cast<const char*>(copy) + offset, size), flags});
    }

    struct Upload
    {
        std::string bytes;
        uint32_t flags;
    };
    uint8_t copy[64] = {};
    Renderer::StreamLockFields fields;
    Multithreading::Mutex copyLock{true};
    // Appended to by the replaying thread and read or cleared by the test thread, with no lock of
    // its own. The tests touch it only after WaitForRenderCommands has drained the buffer.
    std::vector<Upload> uploads;

private:
    static bool IsStream(Graphics::RenderStream* stream) { return reinterpret_cast<uintptr_t>(stream) == 0x400; }
};

// Puts the fake resources behind the global that the recording code asks about batches and
// streams. The global holds a bare pointer to a member of this fixture, so it has to be set and
// cleared within each test's lifetime.
class ThreadedDriverTest : public DriverTest::D3DDriverFixture
{
protected:
    void SetUp() override
    {
        D3DDriverFixture::SetUp();
        Renderer::SetRecordedResources(&resources);
    }
    void TearDown() override
    {
        // Cleared first, because the pointer refers to the resources member, which dies with the
        // fixture. Rigs are locals of the test bodies, so they are already gone by now.
        Renderer::SetRecordedResources(nullptr);
        D3DDriverFixture::TearDown();
    }

    FakeResources resources;
};

// The address words of an object on this host: low word first.
std::vector<uint32_t> AddressWords(uintptr_t address)
{
    std::vector<uint32_t> words;
    // The address is widened to 64 bits before the shift, so the shift stays defined whatever the
    // width of a pointer. On a 64-bit host 0x1122334455667788 becomes 0x55667788 followed by
    // 0x11223344.
    for (uint32_t i = 0; i < Renderer::kAddressWords; ++i)
        words.push_back(static_cast<uint32_t>(static_cast<uint64_t>(address) >> (32 * i)));
    return words;
}

// Strings word lists together, so that an expected command can mix fixed words with addresses
// whose word count depends on the host.
std::vector<uint32_t> Join(std::initializer_list<std::vector<uint32_t>> parts)
{
    std::vector<uint32_t> all;
    for (const std::vector<uint32_t>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Pins the exact layout of the commands, one recorded call per case. The replay reads the same
// words back by position, so a change of layout must be made on both sides and here.
TEST_F(ThreadedDriverTest, CommandsAreWrittenAsTheirWords)
{
    struct Case
    {
        const char* name;
        std::function<void(ThreadedGraphicsDriver&)> call;
        std::vector<uint32_t> words;
    };
    // Small values share a word: SetRenderState(11, 1) packs to 1 << 8 | 11 = 0x10B, and sampler 2
    // with id 4 packs to 4 << 8 | 2 = 0x402. A value such as 256 or 0xFFFFFFFF takes the longer
    // form, opcode 41 with id and value in full words. An empty list means that the call records
    // nothing. Data is padded to whole words with zeros, so "abcdef" ends in 0x6665.
    const Case cases[] = {
        {"packed render state", [](auto& d) { d.SetRenderState(11, 1); }, {13, 0x10B}},
        {"sampler state", [](auto& d) { d.SetSamplerState(0, 4, 7); }, {14, 0x400, 7}},
        {"clear", [](auto& d) { d.Clear(7); }, {3, 7}},
        {"stencil mask whole", [](auto& d) { d.SetRenderState(25, 0xFFFFFFFF); }, {41, 25, 0xFFFFFFFF}},
        {"value of 256", [](auto& d) { d.SetRenderState(9, 256); }, {41, 9, 256}},
        {"unchecked sampler 0", [](auto& d) { d.SetSamplerStateUnchecked(0, 4, 7); }, {}},
        {"unchecked sampler 2", [](auto& d) { d.SetSamplerStateUnchecked(2, 4, 7); }, {14, 0x402, 7}},
        {"sampler -1", [](auto& d) { d.SetSamplerState(-1, 4, 7); }, {}},
        {"6-byte value, padded",
         [](auto& d) { d.SetShaderValue(Fake<Graphics::Shader>(0x1122334455667788), Fake<const void>(0x99), "abcdef", 6); },
         Join({{22}, AddressWords(0x1122334455667788), AddressWords(0x99), {6, 0x64636261, 0x6665}})},
        {"self-drawn batch",
         [](auto& d) { d.DrawBatch(Fake<Graphics::Batch>(0x100), 2, 3, Fake<const Graphics::StreamEntry>(0x40), nullptr); },
         Join({{17}, AddressWords(0x100), AddressWords(0x40), AddressWords(0), {2, 3}})},
        {"driver-drawn batch",
         [](auto& d) { d.DrawBatch(Fake<Graphics::Batch>(0x200), 2, 3, nullptr, nullptr); },
         Join({{18}, AddressWords(0x200), AddressWords(0), AddressWords(0), {5, 9, 2, 3}})},
        {"driver-drawn indexed batch",
         [](auto& d) { d.DrawBatch(Fake<Graphics::Batch>(0x300), 2, 3, nullptr, nullptr); },
         Join({{35}, AddressWords(0x300), AddressWords(0), AddressWords(0), {5, 6, 7, 8, 9, 2, 3}})},
        {"constants inline",
         [](auto& d)
         {
             // The count of 2 means two registers of four integers, so all eight values must
             // follow the command's header in the buffer itself.
             const int32_t registers[8] = {1, 2, 3, 4, 5, 6, 7, 8};
             d.SetVertexShaderConstantI(4, registers, 2);
         },
         {23, 4, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"stretch without a source rectangle",
         [](auto& d)
         {
             // Each rectangle takes five words, a presence flag and four coordinates. The null
             // source becomes five zeros and the destination becomes 1, 1, 2, 3, 4, which keeps
             // the filter at a fixed position.
             const RECT destination{1, 2, 3, 4};
             d.StretchRenderTarget(nullptr, nullptr, nullptr, &destination, 7);
         },
         Join({{33}, AddressWords(0), AddressWords(0), {0, 0, 0, 0, 0, 1, 1, 2, 3, 4, 7}})},
        {"bools as 0 or 1",
         [](auto& d) { d.SetRenderTarget(nullptr, 1, static_cast<bool>(5), false); },
         Join({{9}, AddressWords(0), {1, 1, 0}})},
    };
    MakeDriver();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so that the words, the pending count and the free space all
        // start from an empty buffer.
        Rig rig(driver.get());
        c.call(rig.recorder);
        EXPECT_EQ(rig.Words(), c.words);
        // One call is one pending command however many words it has, and a call that records
        // nothing must not be counted, or a later wait for zero would not end.
        EXPECT_EQ(rig.Buffer().PendingCount(), c.words.empty() ? 0 : 1);
        // The free space shrinks by exactly the words written, four bytes each. The 2 words of the
        // packed render state leave kCommandSpaceBytes - 8.
        EXPECT_EQ(rig.Buffer().remaining, static_cast<int32_t>(Renderer::kCommandSpaceBytes - c.words.size() * 4));
    }
}

// Records on this thread before any render thread exists, then replays the lot on another. The
// arguments that were temporaries or locals are gone or changed by then, so the log is right only
// if their contents were taken when the call was recorded.
TEST_F(ThreadedDriverTest, ReplayPassesEveryWordBackInItsPlace)
{
    CallLog wrapped;
    Rig rig(&wrapped);
    Graphics::TextureInternal* texture = Fake<Graphics::TextureInternal>(0x70);
    rig.recorder.SetTexture(texture, 3);
    rig.recorder.DestroyTexture(texture);
    rig.recorder.SetShaderValue(nullptr, nullptr, "abcdef", 6);
    rig.recorder.Clear(5);
    rig.recorder.DrawBatch(Fake<Graphics::Batch>(0x100), 2, 3, Fake<const Graphics::StreamEntry>(0x40),
                           Fake<Graphics::IndexRenderStream>(0x50));
    rig.recorder.DrawBatch(Fake<Graphics::Batch>(0x200), 2, 3, nullptr, nullptr);
    rig.recorder.DrawBatch(Fake<Graphics::Batch>(0x300), 2, 3, nullptr, nullptr);
    rig.recorder.SetRenderState(25, 0xFFFFFFFF);
    // 0x12345 is above 16 bits and has to come back whole, as 74565 in the log.
    rig.recorder.SetSamplerStateUnchecked(3, 4, 0x12345);
    {
        // Rectangles and constants on a frame that is gone before the replay.
        const RECT source{10, 20, 30, 40};
        const float constants[4] = {1, 2, 3, 4};
        rig.recorder.StretchRenderTarget(nullptr, nullptr, &source, nullptr, 6);
        rig.recorder.SetPixelShaderConstantF(2, constants, 1);
    }
    // The last word is 9 on purpose: the replay gives it back as 1, so it travels as a yes or no,
    // while the first seven return unchanged.
    const uint32_t words[8] = {1, 2, 3, 4, 5, 6, 7, 9};
    rig.recorder.SaveSwapChainImage(nullptr, YDBase::YDString(u"shot.png"), words);
    uint16_t ramp[256];
    for (int i = 0; i < 256; ++i)
        ramp[i] = static_cast<uint16_t>(i * 3);
    rig.recorder.SetGammaRamp(ramp, ramp, ramp);
    // Changes the caller's ramp after the call. The log must still show 3, the value of entry 1 at
    // the time of recording, which proves that the ramp was copied.
    ramp[1] = 0;
    // True here means only that the command was recorded, since nothing has been replayed yet.
    EXPECT_TRUE(rig.recorder.Present());

    rig.StartRenderThread();
    rig.frontEnd.WaitForRenderCommands();
    EXPECT_EQ(rig.Buffer().PendingCount(), 0);
    // The plain batch arrives as itself, while 0x200 and 0x300 arrive as primitive draws with the
    // numbers from FakeResources. The order must be that of the recording.
    EXPECT_EQ(wrapped.calls, (std::vector<std::string>{
                             "SetTexture #112 3",
                             "DestroyTexture #112",
                             "SetShaderValue abcdef",
                             "Clear 5",
                             "DrawBatch #256 2 3 #64 #80",
                             "DrawBatchPrimitives #512 5 9 2 3 null null",
                             "DrawBatchIndexedPrimitives #768 5 6 7 8 9 2 3 null null",
                             "SetRenderState 25 4294967295",
                             "SetSamplerState 3 4 74565",
                             "StretchRenderTarget 10,20,30,40 null 6",
                             "SetPixelShaderConstantF 2 1 2 3 4",
                             "SaveSwapChainImage 8 1 2 3 4 5 6 7 1",
                             "SetGammaRamp 3 3 3",
                             "Present",
                         }));
}

TEST_F(ThreadedDriverTest, RenderThreadDestroysAtOnceAndOtherCallsFollowTheirThreadRule)
{
    CallLog wrapped;
    Rig rig(&wrapped);
    // Makes this thread count as the render thread, so the calls below take the render thread's
    // path through the recorder.
    rig.renderThreadId = static_cast<int32_t>(Multithreading::GetCurrentThreadId());
    rig.recorder.DestroyTexture(Fake<Graphics::TextureInternal>(0x70));
    rig.recorder.SetClearStencil(3);
    // The destroy reached the wrapped driver without a replay. CallLog does not note
    // SetClearStencil, so the pending count below is what shows that it was not recorded either.
    EXPECT_EQ(wrapped.calls, std::vector<std::string>{"DestroyTexture #112"});
    EXPECT_EQ(rig.Buffer().PendingCount(), 0);

    // Run off the render thread finishes without touching the buffer.
    rig.renderThreadId = -1;
    rig.recorder.Clear(1);
    // The result is success and not a request to run again. The one command stays pending and the
    // read position stays at the start, so the real render thread would lose nothing.
    EXPECT_EQ(rig.task.Run(0.0f), Multithreading::TaskResultSucceeded);
    EXPECT_EQ(rig.Buffer().PendingCount(), 1);
    EXPECT_EQ(rig.Buffer().read, rig.Buffer().space);
}

TEST_F(ThreadedDriverTest, DrainAtZeroRewindsAtOnceAndUnknownOpcodesTakeOneWord)
{
    CallLog wrapped;
    Rig rig(&wrapped);
    rig.recorder.BeginScene();
    rig.recorder.Clear(1);
    rig.recorder.EndScene();
    rig.recorder.Present();
    // A word that is not a command, then a gamma command without its block.
    CommandBuffer& buffer = rig.Buffer();
    // The two zeros are room for a null block address, which is one or two words depending on the
    // host. Hence the byte count of 4 + 4 + sizeof(void*) below rather than the size of the array.
    const uint32_t stray[] = {99, Renderer::OpSetGammaRamp, 0, 0};
    std::memcpy(buffer.write, stray, 4 + 4 + sizeof(void*));
    buffer.write += 4 + 4 + sizeof(void*);
    buffer.remaining -= static_cast<int32_t>(4 + 4 + sizeof(void*));
    // Words written by hand must keep the same books as recorded ones: write position, free space
    // and pending count. The two strays count as two commands; without this the count would not
    // come out at zero after the replay.
    buffer.pending.fetch_add(2);
    rig.recorder.Clear(2);
    rig.ReplayHere();
    // Clear 2 arriving intact shows that the replay stepped over exactly one word for 99 and over
    // the address of the gamma command. A wrong step would read the following words as something
    // else.
    EXPECT_EQ(wrapped.calls, (std::vector<std::string>{"BeginScene", "Clear 1", "EndScene", "Present", "Clear 2"}));
    EXPECT_EQ(buffer.read, buffer.write);
    EXPECT_EQ(log.GraphicsLines().size(), 1u);

    // Nothing is pending any more, so the wait has nothing to wait for and its effect is the
    // rewind: both positions return to the start and the whole space is free again.
    rig.frontEnd.WaitForRenderCommands();
    EXPECT_EQ(buffer.write, buffer.space);
    EXPECT_EQ(buffer.read, buffer.space);
    EXPECT_EQ(buffer.remaining, static_cast<int32_t>(Renderer::kCommandSpaceBytes));
}

TEST_F(ThreadedDriverTest, AFullBufferDrainsAndRewindsWithEveryCommandReplayedInOrder)
{
    // Clears carry a running number: 3 x 0x600000 / 8 of them fill the buffer three times.
    class Sequence : public DriverTest::NullDriver
    {
    public:
        void Clear(uint32_t flags) override
        {
            // Each call is checked against the one before it. Since next is taken from the
            // received value, a single gap is counted once: 0, 1, 3, 4 gives one error at 3 and
            // none at 4.
            if (flags != next)
                ++outOfOrder;
            next = flags + 1;
        }
        uint32_t next = 0;
        uint32_t outOfOrder = 0;
    } sequence;
    Rig rig(&sequence);
    rig.StartRenderThread();
    // A Clear is two words, 8 bytes, so this makes 2359296 commands. The recorder has to wait and
    // rewind several times while the render thread is reading.
    const uint32_t count = 3 * Renderer::kCommandSpaceBytes / 8;
    for (uint32_t i = 0; i < count; ++i)
        rig.recorder.Clear(i);
    rig.frontEnd.WaitForRenderCommands();
    // Together the two checks exclude losses, repeats and reordering: the last number seen was
    // count - 1 and each one followed its predecessor.
    EXPECT_EQ(sequence.next, count);
    EXPECT_EQ(sequence.outOfOrder, 0u);
    EXPECT_GE(rig.frontEnd.waits, 3);
    EXPECT_EQ(rig.recorder.GetDroppedCommandCount(), 0u);
}

TEST_F(ThreadedDriverTest, OversizedNamedAndStrayCommandsAreRefusedWithTheBufferUntouched)
{
    CallLog wrapped;
    Rig rig(&wrapped);
    // Exactly as large as the space, so the value alone would fill it and the command's header has
    // no room left.
    std::vector<uint8_t> big(Renderer::kCommandSpaceBytes);
    std::u16string longName(512, u'a');
    const uint32_t words[8] = {};
    // The sizes are picked at the edges of 32-bit arithmetic. Rounding 0xFFFFFFFF up to a multiple
    // of 4 wraps to 0, and 0x10000000 registers of 16 bytes also come to 0 in 32 bits. A check
    // made after such a wrap would accept them, so these cases need the size tested before it is
    // computed.
    const struct
    {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"value larger than the space", [&] { rig.recorder.SetShaderValue(nullptr, nullptr, big.data(), Renderer::kCommandSpaceBytes); }},
        {"value of 4 GiB", [&] { rig.recorder.SetShaderValue(nullptr, nullptr, big.data(), 0xFFFFFFFF); }},
        {"constants past 32 bits", [&] { rig.recorder.SetVertexShaderConstantF(0, reinterpret_cast<const float*>(big.data()), 0x10000000); }},
        {"null constants", [&] { rig.recorder.SetPixelShaderConstantF(0, nullptr, 4); }},
        {"name of 512 units", [&] { rig.recorder.SaveSwapChainImage(nullptr, YDBase::YDString(longName.c_str()), words); }},
        {"sampler 256", [&] { rig.recorder.SetSamplerState(256, 1, 1); }},
    };
    uint32_t dropped = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.call();
        // Each refusal adds exactly one to the dropped count, while the write position and the
        // pending count stay as they were, so no half-written command is left for the replay.
        EXPECT_EQ(rig.recorder.GetDroppedCommandCount(), ++dropped);
        EXPECT_EQ(rig.Buffer().write, rig.Buffer().space);
        EXPECT_EQ(rig.Buffer().PendingCount(), 0);
    }
    EXPECT_EQ(log.GraphicsLines().size(), std::size(cases));
    // A command that can't fit even in an empty buffer must be refused without waiting, as no
    // amount of draining would make room for it.
    EXPECT_EQ(rig.frontEnd.waits, 0);

    // 511 units fit with their terminating zero.
    longName.pop_back();
    // The name is now 511 units, which makes 512 with the zero. It is recorded and replayed, so
    // the limit lies exactly between this name and the refused one.
    rig.recorder.SaveSwapChainImage(nullptr, YDBase::YDString(longName.c_str()), words);
    rig.ReplayHere();
    EXPECT_EQ(wrapped.calls, std::vector<std::string>{"SaveSwapChainImage 511 0 0 0 0 0 0 0 0"});
}

TEST_F(ThreadedDriverTest, AStopDuringTheWaitDropsTheCommandInsideTheSpace)
{
    CallLog wrapped;
    Rig rig(&wrapped);
    // No render thread: the buffer fills and the wait can only end by the stop.
    std::thread stopper;
    // The recorder keeps at least one byte free, so a command that would fill the space exactly
    // has to wait. With 0x600000 bytes, 786431 clears fit and 8 bytes remain, just the size of the
    // next one.
    const uint32_t fits = (Renderer::kCommandSpaceBytes - 1) / 8;
    for (uint32_t i = 0; i < fits; ++i)
        rig.recorder.Clear(i);
    ASSERT_EQ(rig.Buffer().remaining, static_cast<int32_t>(Renderer::kCommandSpaceBytes - fits * 8));
    // Started only after the assertion above, because a failed ASSERT leaves the function at once
    // and destroying a running std::thread would end the process. The stop may come before or
    // during the wait; both must let the Clear below return.
    stopper = std::thread([&] { rig.task.WakeForStop(); });
    rig.recorder.Clear(0xFFFF);
    stopper.join();
    EXPECT_EQ(rig.recorder.GetDroppedCommandCount(), 1u);
    // The dropped command is not counted as pending, and the write position has stayed inside the
    // space. The commands recorded earlier are still there.
    EXPECT_EQ(rig.Buffer().PendingCount(), static_cast<int32_t>(fits));
    EXPECT_LE(rig.Buffer().write, rig.Buffer().End());
    EXPECT_EQ(rig.frontEnd.waits, 1);

    // Later waits return at once; a stopped render thread's run finishes.
    rig.recorder.Clear(0xFFFF);
    EXPECT_EQ(rig.recorder.GetDroppedCommandCount(), 2u);
}

// Checks the order of shutdown: wake for the stop, wait for the runs to end, then delete the
// recorder. The task keeps only a plain pointer to the recorder, so a run that comes later must
// finish without using it.
TEST_F(ThreadedDriverTest, AfterTheStopTheRecordingDriverMayGoBeforeTheRenderThreadsLastRun)
{
    CallLog wrapped;
    std::atomic<int32_t> renderId{-1};
    auto recorder = std::make_unique<ThreadedGraphicsDriver>(
        &wrapped, ThreadedGraphicsDriver::ThreadQueries{[&] { return renderId.load(); }, [] { return false; }});
    RenderCommandProcessorTask task(recorder.get());
    std::atomic<bool> deleted{false};
    std::atomic<int32_t> lastResult{0};
    std::thread render(
        [&]
        {
            // Set before the first run, because the recorder learns through this value which
            // thread is the render thread. Until then it is -1, which matches no thread that has
            // asked.
            renderId = static_cast<int32_t>(Multithreading::GetCurrentThreadId());
            while (task.Run(0.0f) == Multithreading::TaskResultRunAgain)
            {
            }
            // Holds the last run back until the recorder is really gone. If the flag is already
            // set, the wait returns at once, so a notification that comes early is not lost.
            deleted.wait(false);
            // A run that the render thread's worker still had queued.
            lastResult = task.Run(0.0f);
        });
    recorder->Clear(1);
    task.WakeForStop();
    // Must come before the reset: a run still in progress could be reading the buffer, which goes
    // away with the recorder.
    task.WaitForRunsToEnd();
    recorder.reset();
    deleted = true;
    deleted.notify_one();
    render.join();
    EXPECT_EQ(lastResult.load(), Multithreading::TaskResultSucceeded);
}

TEST_F(ThreadedDriverTest, ARecordingCallFromASecondThreadIsDropped)
{
#ifndef NDEBUG
    GTEST_SKIP() << "asserted in debug builds";
#endif
    CallLog wrapped;
    Rig rig(&wrapped);
    rig.recorder.Clear(1);
    // Joined before the checks, so the two recording calls do not overlap. What is tested is the
    // identity of the calling thread and not a race.
    std::thread other([&] { rig.recorder.Clear(2); });
    other.join();
    EXPECT_EQ(rig.Buffer().PendingCount(), 1);
    // The command from the second thread leaves one line in the log and nothing in the buffer;
    // only the Clear of this thread is pending.
    EXPECT_EQ(log.GraphicsLines().size(), 1u);
}

TEST_F(ThreadedDriverTest, StreamLocksServeTheCopyAndTheUploadWaitsForTheCopyLock)
{
    CallLog wrapped;
    Rig rig(&wrapped);
    Graphics::RenderStream* stream = Fake<Graphics::RenderStream>(0x400);

    // A read-only lock records nothing; a write lock records even when nothing was written.
    ASSERT_NE(rig.recorder.LockStream(stream, 0, 4, Renderer::RecordedResources::kReadOnlyLock), nullptr);
    // The unlock relies on what the lock before it left behind. After a read-only lock, or after
    // one that returned null such as 60 + 8 = 68 bytes of 64, it must not record an upload.
    rig.recorder.UnlockStream(stream);
    EXPECT_EQ(rig.Buffer().PendingCount(), 0);
    EXPECT_EQ(rig.recorder.LockStream(stream, 60, 8, 0), nullptr);  // past the end of the copy
    rig.recorder.UnlockStream(stream);
    EXPECT_EQ(rig.Buffer().PendingCount(), 0);

    rig.StartRenderThread();
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round)
    {
        // A size of 0 means everything from the offset on, here 64 - 8 = 56 bytes. The pointer
        // leads straight into the CPU copy, so the loop below writes the very bytes that the
        // render thread uploads from.
        auto* bytes = static_cast<uint8_t*>(rig.recorder.LockStream(stream, 8, 0, 0));
        ASSERT_EQ(bytes, resources.copy + 8);
        // The render thread may be replaying the previous upload now: it must see one round's
        // bytes whole, never a mix.
        for (int i = 0; i < 56; ++i)
            bytes[i] = static_cast<uint8_t>('a' + round % 26);
        rig.recorder.UnlockStream(stream);
    }
    rig.frontEnd.WaitForRenderCommands();
    // One upload for each unlock: none is merged or skipped, even when the render thread falls
    // behind.
    ASSERT_EQ(resources.uploads.size(), static_cast<size_t>(kRounds));
    for (const FakeResources::Upload& upload : resources.uploads)
    {
        ASSERT_EQ(upload.bytes.size(), 56u);  // a size of 0: the stream from the offset on
        // Checks only that an upload consists of a single letter, and not which one. The bytes are
        // read at replay, so an upload that comes late may rightly hold the letters of a later
        // round.
        EXPECT_EQ(upload.bytes.find_first_not_of(upload.bytes[0]), std::string::npos);
    }
}

// A stream mapped whole whose writer filled only its start uploads only that; one that got nothing
// uploads nothing.
TEST_F(ThreadedDriverTest, AnUnlockOfWhatWasWrittenUploadsOnlyThatMuch)
{
    CallLog wrapped;
    Rig rig(&wrapped);
    Graphics::RenderStream* stream = Fake<Graphics::RenderStream>(0x400);
    rig.StartRenderThread();
    const struct
    {
        uint32_t offset;
        uint32_t written;
        size_t uploaded;
    } cases[] = {{0, 12, 12}, {8, 100, 56}, {0, UINT32_MAX, 64}, {0, 0, 0}};
    // The written amount is cut to what was locked: 100 bytes from offset 8 become 56, and
    // UINT32_MAX becomes 64. Adding an offset to such an amount could wrap, so the limit has to
    // hold for the largest value too.
    for (const auto& c : cases)
    {
        // Safe to clear from this thread because the previous round ended with a wait, so the
        // render thread has no upload left to add.
        resources.uploads.clear();
        auto* bytes = static_cast<uint8_t*>(rig.recorder.LockStream(stream, c.offset, 0, Graphics::LockDiscard));
        ASSERT_NE(bytes, nullptr);
        // The whole locked range is filled, even where the case reports less as written. The
        // length of the upload therefore comes from the reported amount alone.
        std::memset(bytes, 'w', sizeof resources.copy - c.offset);
        rig.recorder.UnlockStreamWritten(stream, c.written);
        // Also needed for the case that uploads nothing: without the drain, an empty list could
        // merely mean that the upload had not been replayed yet.
        rig.frontEnd.WaitForRenderCommands();
        if (c.uploaded == 0)
        {
            EXPECT_TRUE(resources.uploads.empty());
            continue;
        }
        ASSERT_EQ(resources.uploads.size(), 1u) << c.written;
        EXPECT_EQ(resources.uploads[0].bytes, std::string(c.uploaded, 'w')) << c.written;
    }
}

// A scripted frame mix over the headless device: straight on the Direct3D driver, and recorded
// on this thread while a render thread replays it. The device sees the same calls in the same
// order.
void RunScript(Graphics::GraphicsDriver& driver)
{
    // The fixed seed makes both runs draw the same numbers. All choices must come from this
    // generator or from the loop counters, or the two journals would differ for reasons that have
    // nothing to do with the recorder.
    std::mt19937 random(90);
    uint16_t ramp[256];
    for (int i = 0; i < 256; ++i)
        ramp[i] = static_cast<uint16_t>(i * 256);
    for (int frame = 0; frame < 40; ++frame)
    {
        driver.SetClearColour(0.1f * (frame % 10), 0.5f, 0.25f, 1.0f);
        driver.SetClearDepth(1.0f);
        driver.SetClearStencil(frame);
        driver.BeginScene();
        driver.Clear(7);
        for (int i = 0; i < 100; ++i)
        {
            const uint32_t pick = random() % 10;
            if (pick < 3)
            {
                // Raw-valued ids keep any value: the stencil mask and the alpha reference among them.
                const uint32_t raws[] = {9, 24, 25, 26, 32};
                const uint32_t id = raws[random() % 5];
                // About a third of the values have all bits set, and the others run from 0 to 299.
                // They fall on both sides of 256, so both the packed and the longer form of the
                // command are used.
                const uint32_t value = random() % 3 == 0 ? 0xFFFFFFFF : random() % 300;
                driver.SetRenderState(id, value);
            }
            else if (pick < 5)
            {
                const auto sampler = static_cast<int32_t>(random() % 8);
                const uint32_t id = random() % 3;
                driver.SetSamplerState(sampler, id, random() % 5);
            }
            else if (pick == 5)
            {
                // The left edge is at most 99 and the right edge is 200, so the rectangle is never
                // empty or inverted.
                const RECT rect{static_cast<LONG>(random() % 100), 0, 200, 150};
                driver.SetScissorRect(rect);
            }
            else if (pick == 6)
            {
                // This array lives only for one turn of the loop, so a recorder that kept its
                // address would replay other numbers than the direct run.
                float constants[16];
                for (float& value : constants)
                    value = static_cast<float>(random() % 1000);
                const uint32_t start = random() % 32;
                driver.SetVertexShaderConstantF(start, constants, 4);
            }
            else if (pick == 7)
            {
                const int32_t integers[4] = {1, 2, 3, static_cast<int32_t>(random() % 9)};
                // One register of four integers, starting at 0 to 15, which stays within the 16
                // integer registers of a Direct3D 9 pixel shader.
                driver.SetPixelShaderConstantI(random() % 16, integers, 1);
            }
            else if (pick == 8)
            {
                // Null objects go through the same recording path as real ones and must neither
                // stop the replay nor change what the device sees.
                driver.DrawBatch(nullptr, 1, 0, nullptr, nullptr);
                driver.SetTexture(nullptr, random() % 8);
                driver.DestroyTexture(nullptr);
            }
            else
                driver.ResetRenderTarget(1 + random() % 3);
        }
        driver.EndScene();
        // Frames 0, 10, 20 and 30 set the ramp, so the command with a separate block of data is
        // mixed in among those that lie whole in the buffer.
        if (frame % 10 == 0)
            driver.SetGammaRamp(ramp, ramp, ramp);
        driver.Present();
    }
}

// Turns each journal entry into its name and arguments, in order, so that comparing two lists
// compares the calls, their values and their sequence at once.
std::vector<std::string> DeviceCalls()
{
    std::vector<std::string> calls;
    for (const D3D9StandIn::JournalEntry& entry : D3D9StandIn::Control::Journal())
        calls.push_back(entry.name + "(" + entry.arguments + ")");
    return calls;
}

TEST_F(ThreadedDriverTest, AScriptedRunGivesTheDeviceTheSameCallsDirectAndReplayed)
{
    MakeDriver();
    // Drops the calls made while the driver was being created, so that the list holds only what
    // the script caused. The second run does the same.
    D3D9StandIn::Control::ClearJournal();
    RunScript(*driver);
    const std::vector<std::string> direct = DeviceCalls();
    // Guards the comparison at the end, which would also hold for two empty or very short lists.
    ASSERT_GT(direct.size(), 2000u);
    // State 58 is Direct3D 9's stencil mask. Finding it with all 32 bits set shows that the script
    // really reaches the case of a value too wide to pack.
    EXPECT_NE(std::find(direct.begin(), direct.end(), "SetRenderState(58, 4294967295)"), direct.end());

    // The same device state to start from: a new driver over a new device.
    driver.reset();
    direct3D->Release();
    direct3D = nullptr;
    D3D9StandIn::Control::ResetAll();
    MakeDriver();
    D3D9StandIn::Control::ClearJournal();
    {
        // The block ends the rig before the journal is compared, and before the driver it wraps
        // can go away.
        Rig rig(driver.get());
        rig.StartRenderThread();
        RunScript(rig.recorder);
        rig.frontEnd.WaitForRenderCommands();
        EXPECT_EQ(rig.Buffer().PendingCount(), 0);
        // A dropped command would appear below only as a difference somewhere in a long list; this
        // check names the cause directly.
        EXPECT_EQ(rig.recorder.GetDroppedCommandCount(), 0u);
    }
    EXPECT_EQ(DeviceCalls(), direct);
}

TEST_F(ThreadedDriverTest, PresentIsTrueWhileTheDeviceIsLostAndTheReplayRecoversIt)
{
    MakeDriver();
    D3D9StandIn::Control::LoseDevice(Device());
    // The direct call reports the lost device. It is the contrast to the recorded call below,
    // which returns true because it has not asked the device yet.
    EXPECT_FALSE(driver->Present());
    // The device can be reset after two polls: the replaying thread waits for it and resets.
    D3D9StandIn::Control::NotResetAfterPolls(Device(), 2);
    Rig rig(driver.get());
    EXPECT_TRUE(rig.recorder.Present());
    // Recording must not touch the device. The reset belongs to the thread that replays, which is
    // this one once ReplayHere is called.
    EXPECT_EQ(JournalCount("Reset"), 0u);
    rig.ReplayHere();
    EXPECT_EQ(rig.Buffer().PendingCount(), 0);
    EXPECT_FALSE(driver->IsDeviceLost());
    // One reset in all: the replay polled until the device could be reset and did not repeat the
    // reset after it had succeeded.
    EXPECT_EQ(JournalCount("Reset"), 1u);
}
}
