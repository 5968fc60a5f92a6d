// Material states: the state file's reader, the manager's cache with its name fallbacks, and
// applying with restoration of the defaults, as the exact calls a driver receives.

#include "graphics/materials/MaterialShader.h"
#include "graphics/materials/MaterialState.h"
#include "graphics/materials/MaterialStateBuilderXML2.h"
#include "graphics/materials/MaterialStateManager.h"
#include "resources/xml/XMLParser.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tools/fixtures/CompiledShaderWriter.h"

#include <set>

namespace MaterialStateTestLocal
{
using namespace MaterialTest;
using Fixtures::MaterialStateFile;
using Graphics::MaterialStateManager;
using Graphics::MaterialStatePointer;

// A plain copy of a state's entries that can be compared and printed, so a failed check shows two
// complete lists instead of two object addresses.
struct Entries
{
    std::vector<std::pair<uint32_t, uint32_t>> device;
    // register (or -1 by name), state, value, sampler name
    std::vector<std::tuple<int32_t, uint32_t, uint32_t, std::string>> sampler;
    // The defaulted comparison goes through both vectors element by element. Order and duplicates
    // therefore count, which matters because entries are sent to the driver in this order.
    bool operator==(const Entries&) const = default;
};

// Copies the entries in stored order. An entry addressed by sampler name gets -1 as its register,
// because its real register is not known until a pixel shader is supplied to Apply.
Entries EntriesOf(const Graphics::MaterialState& state)
{
    Entries entries;
    for (const auto& e : state.GetDeviceStates())
        entries.device.emplace_back(e.state, e.value);
    for (const auto& e : state.GetSamplerStates())
        entries.sampler.emplace_back(e.byName ? -1 : static_cast<int32_t>(e.samplerRegister), e.state, e.value,
                                     e.samplerName);
    return entries;
}

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of Entries. Without it a failure would print the raw bytes of the object.
void PrintTo(const Entries& entries, std::ostream* out)
{
    *out << "device {";
    for (const auto& [state, value] : entries.device)
        *out << " (" << state << ", " << value << ")";
    *out << " } sampler {";
    for (const auto& [reg, state, value, name] : entries.sampler)
        *out << " (" << reg << ", " << state << ", " << value << ", '" << name << "')";
    *out << " }";
}

// The state a document builds, read straight through the parser and the builder.
MaterialStatePointer Build(const std::string& xml)
{
    // The parser receives a pointer and a length, so the text has to stay alive while it runs; the
    // caller's string does so until this function returns.
    XMLParser2::XMLParser* parser = XMLParser2::CreateParser(xml.data(), static_cast<uint32_t>(xml.size()));
    MaterialStatePointer state;
    {
        // The inner block ends the builder's life before the parser it was given is destroyed. The
        // result is fetched only after a successful parse, so for a broken document the returned
        // pointer stays null even if a state had been begun.
        Graphics::MaterialStateBuilderXML2 builder(parser, nullptr);
        if (parser->Parse())
            builder.GetResult(state);
    }
    XMLParser2::DestroyParser(parser);
    return state;
}

// Adds no files of its own: these tests pass their documents straight to Build and go past the
// manager and its cache.
class StateReader : public MaterialFixture
{
};

TEST_F(StateReader, DocumentsGiveTheirEntries)
{
    struct Case
    {
        const char* what;
        std::string xml;
        // The first inner list holds device pairs, the second sampler tuples. In the case about
        // dropped entries the device list is empty while the sampler keeps 0xFFFFFFFF: an all-ones
        // value removes a device entry but not a sampler entry.
        Entries expected;
    };
    // In the second case DS_ZWRITEENABLE has no value and takes the 2 of the element before it,
    // giving (3, 2). The SamplerState with only a value has no register and is dropped, yet its 7
    // is carried into the two elements after it. The third case shows that an unknown state name
    // drops the entry, while an unknown value name becomes 0.
    const std::vector<Case> cases = {
        {"the example",
         MaterialStateFile{"Example.sta", {}}
             .DeviceState("DS_ALPHABLENDENABLE", "TRUE")
             .DeviceState("DS_SRCBLEND", "BLEND_SRCALPHA")
             .SamplerStage(0, "SAMP_ADDRESSU", "TEXADD_CLAMP")
             .Xml(),
         {{{11, 1}, {5, 12}}, {{0, 0, 2, ""}}}},
        {"names and values carry over; stage and sampler name do not",
         R"(<MaterialState><DeviceState State="DS_ZENABLE" Value="ZBUFFER_USEW"/><DeviceState State="DS_ZWRITEENABLE"/>
            <SamplerState Stage="3" State="SAMP_MINFILTER" Value="TEXFILT_POINT"/><SamplerState Value="TEXFILT_LINEAR"/>
            <SamplerState SamplerName="diffuse" State="SAMP_ADDRESSV"/><SamplerState Stage="2"/></MaterialState>)",
         {{{0, 2}, {3, 2}}, {{3, 4, 6, ""}, {-1, 1, 7, "diffuse"}, {2, 1, 7, ""}}}},
        {"element and attribute names in any letter case; state names exact",
         R"(<materialstate><DEVICESTATE STATE="DS_CULLMODE" VALUE="CULL_NONE"/><devicestate state="ds_cullmode" value="CULL_CW"/>
            <SAMPLERSTATE stage="1" samplername="" STATE="SAMP_ADDRESSW" value="cull_none"/></materialstate>)",
         {{{7, 23}}, {{1, 2, 0, ""}}}},
        {"a second MaterialState neither creates nor renames; Meta is not nesting",
         R"(<Root><DeviceState State="DS_FOGENABLE" Value="1"/><MaterialState Name="First">
            <MaterialState Name="Second"><DeviceState State="DS_ZFUNC" Value="CMP_LESS"/></MaterialState>
            <Meta><DeviceState State="DS_ALPHAREF" Value="0x80"/></Meta></MaterialState></Root>)",
         {{{8, 27}, {9, 128}}, {}}},
        {"dropped: no register, a register outside 0 to 15, maximum anisotropy, an all-ones device value",
         R"(<MaterialState><SamplerState State="SAMP_ADDRESSU" Value="TEXADD_WRAP"/>
            <SamplerState Stage="16" State="SAMP_ADDRESSU" Value="TEXADD_WRAP"/>
            <SamplerState Stage="-1" State="SAMP_ADDRESSU" Value="TEXADD_WRAP"/>
            <SamplerState Stage="0" State="SAMP_MAXANISOTROPY" Value="4"/>
            <SamplerState Stage="15" State="SAMP_BORDERCOLOR" Value="-1"/>
            <DeviceState State="DS_STENCILMASK" Value="-1"/><DeviceState State="DS_STENCILMASK" Value="0xFFFFFFFF"/>
            <DeviceState State="DS_NOTHING" Value="1"/></MaterialState>)",
         {{}, {{15, 11, 0xFFFFFFFF, ""}}}},
        {"a stage that is no number is 0; two entries for one state are both kept",
         R"(<MaterialState><SamplerState Stage="x" State="SAMP_MAGFILTER" Value="TEXFILT_LINEAR"/>
            <DeviceState State="DS_CULLMODE" Value="CULL_CW"/><DeviceState State="DS_CULLMODE" Value="CULL_CCW"/>
            <DeviceState State="DS_FOGCOLOR" Value="0xFF00FF00"/></MaterialState>)",
         {{{7, 24}, {7, 25}, {13, 0xFF00FF00}}, {{0, 3, 7, ""}}}},
    };
    for (const Case& c : cases)
    {
        // Puts the case's description into the failure message, as all cases share the same two
        // checks.
        SCOPED_TRACE(c.what);
        MaterialStatePointer state = Build(c.xml);
        ASSERT_NE(state.Get(), nullptr);
        EXPECT_EQ(EntriesOf(*state.Get()), c.expected);
    }
    // The name is fixed by the outer element; the nested one must not overwrite it.
    EXPECT_TRUE(Build(R"(<MaterialState Name="First"><MaterialState Name="Second"/></MaterialState>)")->GetName() ==
                Wide("First"));
    // ID serves as the name when the element has no Name attribute.
    EXPECT_TRUE(Build(R"(<MaterialState ID="ById"/>)")->GetName() == Wide("ById"));
}

TEST_F(StateReader, DocumentsWithoutACompleteStateGiveNone)
{
    // The first document is well formed but never opens a MaterialState, so there is nothing to
    // return. In the second the DeviceState is left open, so parsing fails after the state was
    // begun, and a half-read state must not get out.
    for (const char* xml : {"<Root><DeviceState State=\"DS_ZENABLE\" Value=\"1\"/></Root>",
                            "<MaterialState><DeviceState State=\"DS_ZENABLE\" Value=\"1\"></MaterialState>",
                            "not xml at all", ""})
        EXPECT_EQ(Build(xml).Get(), nullptr) << xml;
}

// DefaultState.sta holds the single entry DS_ZENABLE = TRUE, which reads back as (0, 1). That pair
// is how a test recognises the default contents under another name.
class StateCache : public MaterialFixture
{
protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        WriteState(MaterialStateFile{"DefaultState.sta", {}}.DeviceState("DS_ZENABLE", "TRUE"));
    }
};

TEST_F(StateCache, OneNameGivesOneStateAndBadNamesTheDefaultContents)
{
    WriteState(MaterialStateFile{"DepthPass.sta", {}}.DeviceState("DS_COLORWRITEMASK", "0"));
    MaterialStateManager& manager = MaterialStateManager::GetInstance();
    MaterialStatePointer first = manager.GetState(Wide("DepthPass.sta"));
    ASSERT_NE(first.Get(), nullptr);
    EXPECT_TRUE(first->GetName() == Wide("DepthPass.sta"));
    EXPECT_EQ(manager.GetState(Wide("DepthPass.sta")).Get(), first.Get());
    // Names are exact: another letter case is another file, which the folder finds all the same.
    MaterialStatePointer otherCase = manager.GetState(Wide("depthpass.sta"));
    // This differs from the shader manager, where spellings in different letter case share one
    // object. Here they give two states, even though both are read from the same file.
    EXPECT_NE(otherCase.Get(), first.Get());

    // 29 characters (33 with ".xml") and a blank: the default file under the requested name.
    const std::string longName = "abcdefghijklmnopqrstuvwxy.sta";
    for (const std::string& bad : {longName, std::string("with blank.sta")})
    {
        MaterialStatePointer state = manager.GetState(Wide(bad));
        ASSERT_NE(state.Get(), nullptr) << bad;
        EXPECT_TRUE(state->GetName() == Wide(bad));
        EXPECT_EQ(EntriesOf(*state.Get()), (Entries{{{0, 1}}, {}}));
        // The fallback takes over the contents of the default file, not the object. The state
        // under the bad name and the one under the default's own name stay separate, so each keeps
        // its own name.
        EXPECT_NE(state.Get(), manager.GetState(Wide("DefaultState.sta")).Get());
        // The fallback state is cached under the requested name, so a second request does not
        // build another one.
        EXPECT_EQ(manager.GetState(Wide(bad)).Get(), state.Get());
    }
}

TEST_F(StateCache, AMissingOrBrokenFileCachesNothingAndIsTriedAgain)
{
    MaterialStateManager& manager = MaterialStateManager::GetInstance();
    // The cache is measured against its size at the start, so the test does not depend on what is
    // already in it.
    const size_t cached = manager.GetCacheSize();
    EXPECT_EQ(manager.GetState(Wide("Later.sta")).Get(), nullptr);
    // The document ends inside a tag. To the caller a file that cannot be parsed looks the same as
    // a missing one: null, and no entry.
    WriteFile("Broken.sta.xml", "<MaterialState><DeviceState");
    EXPECT_EQ(manager.GetState(Wide("Broken.sta")).Get(), nullptr);
    EXPECT_EQ(manager.GetCacheSize(), cached);

    WriteState(MaterialStateFile{"Later.sta", {}}.DeviceState("DS_CULLMODE", "CULL_NONE"));
    MaterialStatePointer later = manager.GetState(Wide("Later.sta"));
    ASSERT_NE(later.Get(), nullptr);
    // One more than at the start: Later.sta has its entry now, and neither its earlier failure nor
    // Broken.sta has left one.
    EXPECT_EQ(manager.GetCacheSize(), cached + 1);

    // Once the last holder lets go and the state is deleted, a purge drops its entry.
    later.Reset();
    // The state is deleted through the deferred queue. Without the flush it could still exist
    // during the purge, and its entry would then stay.
    Multithreading::DeferredReleaseQueue::Instance().Flush(true);
    manager.PurgeCache();
    EXPECT_EQ(manager.GetCacheSize(), cached);
}

TEST_F(StateCache, ThreadsAskingForTheSameNamesShareOneStatePerName)
{
    const std::vector<std::string> names = {"A.sta", "B.sta", "C.sta", "D.sta"};
    for (const std::string& name : names)
        WriteState(MaterialStateFile{name, {}}.DeviceState("DS_CULLMODE", "CULL_NONE"));
    MaterialStateManager& manager = MaterialStateManager::GetInstance();
    constexpr int kThreads = 8;
    // One list per thread, sized beforehand, so the threads share no container. Holding the
    // references also keeps a freed address from being reused, which would make two different
    // states look like one in the set below.
    std::vector<std::vector<MaterialStatePointer>> got(kThreads);
    RunTogether(kThreads,
                [&](int t)
                {
                    // Each thread begins at another name, as its number is added to the index:
                    // thread 1 asks for B, C, D, A. With eight threads and four names, two threads
                    // start at every name.
                    for (int round = 0; round < 20; ++round)
                        for (size_t n = 0; n < names.size(); ++n)
                            got[t].push_back(manager.GetState(Wide(names[(n + t) % names.size()])));
                });
    std::set<Graphics::MaterialState*> distinct;
    for (const auto& list : got)
        for (const MaterialStatePointer& state : list)
            distinct.insert(state.Get());
    // 8 threads, 20 rounds and 4 names make 640 requests that must come down to four objects.
    EXPECT_EQ(distinct.size(), names.size());
    EXPECT_FALSE(distinct.count(nullptr));
}

// Applying: the defaults of "DefaultState.sta" and two states A and B over them.
class StateApply : public MaterialFixture
{
protected:
    // The contents are chosen to meet in particular ways: A sets the cull mode to its default,
    // sets fog, which has no default, and reaches through its named sampler a filter that has one.
    // B changes the cull mode and a sampler state without a default.
    void SetUp() override
    {
        MaterialFixture::SetUp();
        WriteState(MaterialStateFile{"DefaultState.sta", {}}
                       .DeviceState("DS_ALPHABLENDENABLE", "FALSE")
                       .DeviceState("DS_CULLMODE", "CULL_CCW")
                       .DeviceState("DS_ZENABLE", "TRUE")
                       .SamplerStage(0, "SAMP_ADDRESSU", "TEXADD_WRAP")
                       .SamplerStage(2, "SAMP_MINFILTER", "TEXFILT_LINEAR"));
        WriteState(MaterialStateFile{"A.sta", {}}
                       .DeviceState("DS_ALPHABLENDENABLE", "TRUE")
                       .DeviceState("DS_CULLMODE", "CULL_CCW")
                       .DeviceState("DS_FOGENABLE", "TRUE")
                       .SamplerStage(0, "SAMP_ADDRESSU", "TEXADD_CLAMP")
                       .NamedSampler("detail", "SAMP_MINFILTER", "TEXFILT_POINT"));
        WriteState(MaterialStateFile{"B.sta", {}}
                       .DeviceState("DS_CULLMODE", "CULL_NONE")
                       .SamplerStage(0, "SAMP_ADDRESSV", "TEXADD_MIRROR"));
        // Register 2 for detail makes A's named sampler hit the stage whose minification filter
        // DefaultState.sta also sets, so the restoration can be seen.
        WriteFile("Lit.psh.fxo", ShaderBlobs::PixelShaderFile({{"detail", 2}}));
        shader = Graphics::MaterialShaderManager::GetInstance().GetPixelShader(Wide("Lit.psh"));
        ASSERT_NE(shader.Get(), nullptr);
        a = MaterialStateManager::GetInstance().GetState(Wide("A.sta"));
        b = MaterialStateManager::GetInstance().GetState(Wide("B.sta"));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use a, b
        // and shader without checking them again.
        ASSERT_NE(a.Get(), nullptr);
        ASSERT_NE(b.Get(), nullptr);
        // The calls made while loading are not part of what the tests compare.
        driver.ClearLog();
    }
    // The members would otherwise keep their references until the fixture object is destroyed,
    // which happens after TearDown. They have to be let go before the base class clears up.
    void TearDown() override
    {
        a.Reset();
        b.Reset();
        shader.Reset();
        MaterialFixture::TearDown();
    }

    // Returns the render and sampler state calls since the log was last cleared and then clears
    // it, so each call covers one step of a test. Calling it and ignoring the result discards a
    // step.
    std::vector<std::string> States()
    {
        std::vector<std::string> lines;
        for (const std::string& line : driver.Log())
            if (line.rfind("SetRenderState", 0) == 0 || line.rfind("SetSamplerState", 0) == 0)
                lines.push_back(line);
        driver.ClearLog();
        return lines;
    }

    Graphics::MaterialPixelShaderPointer shader;
    MaterialStatePointer a;
    MaterialStatePointer b;
};

TEST_F(StateApply, AStateLeavesOnlyItsOwnSettingsOverTheDefaults)
{
    ASSERT_TRUE(a->Apply(shader));
    // Device entries go first in file order, then the sampler entries. The cull mode is sent
    // although it equals the default, so a state's own entries are not filtered. The named sampler
    // has become register 2.
    EXPECT_EQ(States(), (std::vector<std::string>{
                            "SetRenderState(11, 1)", "SetRenderState(7, 25)", "SetRenderState(12, 1)",
                            "SetSamplerState(0, 0, 2)", "SetSamplerState(2, 4, 6)"}));
    // One bit per sampler register the state sets: bit 0 for stage 0 and bit 2 for detail.
    EXPECT_EQ(a->GetUsedSamplers(), 0b101);

    // B's own entries, then the defaults of what A changed and B does not set. Fog has no default
    // and the cull mode A set was the default: neither goes back.
    ASSERT_TRUE(b->Apply(shader));
    // Restoration goes by the pair of register and state, not by register alone. B also uses
    // sampler 0, but sets state 1 there, so A's change to state 0 of that sampler still has to be
    // put back.
    EXPECT_EQ(States(), (std::vector<std::string>{"SetRenderState(7, 23)", "SetSamplerState(0, 1, 1)",
                                                  "SetRenderState(11, 0)", "SetSamplerState(0, 0, 0)",
                                                  "SetSamplerState(2, 4, 7)"}));
    // The same state again costs nothing.
    ASSERT_TRUE(b->Apply(shader));
    EXPECT_TRUE(States().empty());
    // Back to A: B's cull mode was not the default and A's is, so it is sent again as restored.
    ASSERT_TRUE(a->Apply(shader));
    // The last call restores what B changed and is sent after A's own entries. B's sampler state
    // (0, 1) has no default, so no call undoes it.
    EXPECT_EQ(States(), (std::vector<std::string>{
                            "SetRenderState(11, 1)", "SetRenderState(7, 25)", "SetRenderState(12, 1)",
                            "SetSamplerState(0, 0, 2)", "SetSamplerState(2, 4, 6)", "SetRenderState(7, 25)"}));
}

TEST_F(StateApply, TheAlphaMaximumFlagSendsEverythingEachTime)
{
    MaterialStateManager& manager = MaterialStateManager::GetInstance();
    // With the flag set, B's two entries are followed by four extra render states, and the
    // shortcut for a state that is already current is not taken.
    manager.alphaMaximum = true;
    const std::vector<std::string> once = {"SetRenderState(7, 23)",  "SetSamplerState(0, 1, 1)",
                                           "SetRenderState(47, 1)",  "SetRenderState(50, 50)",
                                           "SetRenderState(48, 9)",  "SetRenderState(49, 9)"};
    ASSERT_TRUE(b->Apply(shader));
    EXPECT_EQ(States(), once);
    ASSERT_TRUE(b->Apply(shader));
    EXPECT_EQ(States(), once);
    // Without the flag the state applied last is current again: nothing more is sent.
    manager.alphaMaximum = false;
    // Empty because applications made under the flag still record the state as the current one. If
    // they did not, B would be sent in full here.
    ASSERT_TRUE(b->Apply(shader));
    EXPECT_TRUE(States().empty());
}

TEST_F(StateApply, NamedSamplersFollowThePixelShader)
{
    // A shader without the sampler leaves the entry out; one that puts it past register 15 too.
    WriteFile("Plain.psh.fxo", ShaderBlobs::PixelShaderFile({{"other", 1}}));
    // Register 17 is found by name but lies outside 0 to 15, so the outcome has to be the same as
    // for a shader without the sampler.
    WriteFile("Wide.psh.fxo", ShaderBlobs::PixelShaderFile({{"detail", 17}}));
    Graphics::MaterialShaderManager& shaders = Graphics::MaterialShaderManager::GetInstance();
    for (const char* name : {"Plain.psh", "Wide.psh"})
    {
        SCOPED_TRACE(name);
        Graphics::MaterialPixelShaderPointer other = shaders.GetPixelShader(Wide(name));
        ASSERT_NE(other.Get(), nullptr);
        // B goes in between so that applying A is a real change. In the second pass A would
        // otherwise still be current with the same sampler mask, and nothing would be sent.
        ASSERT_TRUE(b->Apply(other));
        // Discards B's own calls, so the next comparison sees A's alone.
        States();
        ASSERT_TRUE(a->Apply(other));
        EXPECT_EQ(a->GetUsedSamplers(), 0b1);
        // There is no call for sampler 2. The cull mode appears twice: first as A's own entry,
        // then as the default put back because B had changed it.
        EXPECT_EQ(States(), (std::vector<std::string>{"SetRenderState(11, 1)", "SetRenderState(7, 25)",
                                                      "SetRenderState(12, 1)", "SetSamplerState(0, 0, 2)",
                                                      "SetRenderState(7, 25)"}));
    }
    // The same state with a shader that has the sampler: another mask, so it is applied in full.
    ASSERT_TRUE(a->Apply(shader));
    // The mask grows from 0b1 to 0b101 although the state is the same. If only the state were
    // compared, detail would never be set for this shader. No restoring call follows, as B was not
    // applied in between.
    EXPECT_EQ(a->GetUsedSamplers(), 0b101);
    EXPECT_EQ(States(), (std::vector<std::string>{"SetRenderState(11, 1)", "SetRenderState(7, 25)",
                                                  "SetRenderState(12, 1)", "SetSamplerState(0, 0, 2)",
                                                  "SetSamplerState(2, 4, 6)"}));
}

TEST_F(StateApply, WithoutADriverOrAPixelShaderNothingIsSet)
{
    // The driver is still present here, so the missing pixel shader alone causes the refusal. The
    // second call has the shader but no driver for the thread.
    EXPECT_FALSE(a->Apply(Graphics::MaterialPixelShaderPointer()));
    frontEnd.threadDriver = nullptr;
    EXPECT_FALSE(a->Apply(shader));
    // Looks at the whole log, not just the state calls: both refusals have to come before anything
    // is sent.
    EXPECT_TRUE(driver.Log().empty());
}

TEST_F(StateApply, ClonesAndFoundEntriesChangeOnlyTheirOwnState)
{
    MaterialStatePointer clone;
    a->Clone(clone);
    ASSERT_NE(clone.Get(), nullptr);
    EXPECT_NE(clone.Get(), a.Get());
    EXPECT_TRUE(clone->GetName() == Wide("A.sta"));
    // The clone keeps the name but gets a serial number of its own, so the two can be told apart
    // even though their names and entries are equal.
    EXPECT_NE(clone->GetSerialNumber(), a->GetSerialNumber());
    EXPECT_EQ(EntriesOf(*clone.Get()), EntriesOf(*a.Get()));

    // The opacity override's way: set the entries it finds, append the others unchanged.
    Graphics::DeviceStateEntry* blend = clone->FindDeviceState(11);
    ASSERT_NE(blend, nullptr);
    // The pointer leads into the clone's own entry, so the write takes effect in place and keeps
    // the entry's position in the list.
    blend->value = 0;
    // Null means the state has no such entry, which tells the caller to append one instead.
    EXPECT_EQ(clone->FindDeviceState(6), nullptr);
    clone->AppendDeviceStateEntry({6, 13});
    // The changed entry stays first and the appended pair (6, 13) comes last. A's list in the next
    // check is as before, so cloning copies the entries and does not share them.
    EXPECT_EQ(EntriesOf(*clone.Get()).device, (std::vector<std::pair<uint32_t, uint32_t>>{{11, 0}, {7, 25}, {12, 1}, {6, 13}}));
    EXPECT_EQ(EntriesOf(*a.Get()).device, (std::vector<std::pair<uint32_t, uint32_t>>{{11, 1}, {7, 25}, {12, 1}}));

    ASSERT_TRUE(clone->Apply(shader));
    // The changed value and the appended entry reach the driver at their places in the list, the
    // new device entry before the samplers. The clone's named sampler is resolved to register 2
    // just as A's is.
    EXPECT_EQ(States(), (std::vector<std::string>{"SetRenderState(11, 0)", "SetRenderState(7, 25)",
                                                  "SetRenderState(12, 1)", "SetRenderState(6, 13)",
                                                  "SetSamplerState(0, 0, 2)", "SetSamplerState(2, 4, 6)"}));
}
}
