#pragma once
// What the frame-buffer effect tests share: the real Direct3D driver over the headless Direct3D 9
// behind a front end that hands it to every thread, the material set with a "Screen" material
// object in a resource folder, and the renderer globals started over that device (the start-up
// library named so that none is found). An instruction that writes a line into a log shows which
// stages ran and in what order.

#include "base/app/services/AppServices.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/renderer/FBEffectBuilderXML2.h"
#include "graphics/renderer/FBInstructions.h"
#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "graphics/renderer/RendererSettings.h"
#include "resources/xml/XMLParser.h"
#include "tests/graphics/driver/D3DDriverFixture.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tests/graphics/scene/SceneTestSupport.h"
#include "tools/fixtures/FrameBufferEffectWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace FrameBufferTest
{
using EffectLog = std::vector<std::string>;

class LogInstruction final : public Renderer::FrameBufferInstruction
{
public:
    LogInstruction(EffectLog& log, std::string text) : FrameBufferInstruction(99), m_log(log), m_text(std::move(text))
    {
        valid = true;
    }
    void Execute() override { m_log.push_back(m_text); }

private:
    EffectLog& m_log;
    std::string m_text;
};

// An effect whose stages log "<id>:<stage>" when they run, one stage per (name, event).
inline Renderer::FrameBufferEffect* LoggedEffect(const std::string& id, EffectLog& log,
                                                 const std::vector<std::pair<std::string, int32_t>>& stages)
{
    Renderer::FrameBufferEffect* effect = Renderer::CreateFrameBufferEffect(MaterialTest::Wide(id));
    for (const auto& [name, event] : stages)
    {
        auto* stage = new Renderer::FrameBufferStage(MaterialTest::Wide(name), event);
        auto* filter = new Renderer::FrameBufferFilter(u"log", YDBase::YDString());
        filter->AddInstruction(new LogInstruction(log, id + ":" + name));
        stage->AddFilter(filter);
        effect->AddStage(stage);
    }
    return effect;
}

struct ReadResult
{
    uint32_t effects = 0;
    int32_t error = 0;
};

// Reads the document into the list through the builder, keeping its error code.
inline ReadResult ReadEffects(const std::string& xml, Renderer::FrameBufferEffectList& list)
{
    ReadResult result;
    XMLParser2::XMLParser* parser = XMLParser2::CreateParser(xml.data(), static_cast<uint32_t>(xml.size()));
    if (!parser)
        return result;
    {
        Renderer::FBEffectBuilderXML2 builder(parser, list);
        parser->Parse();
        result.effects = builder.GetEffectCount();
        result.error = builder.GetError();
    }
    XMLParser2::DestroyParser(parser);
    return result;
}

class EffectDevice : public DriverTest::D3DDriverFixture
{
protected:
    void SetUp() override
    {
        D3DDriverFixture::SetUp();
        MakeDriver();
        frontEnd.Install(driver.get(), driver.get());
        for (const Fixtures::MaterialSetFile& file : SceneTest::SetWithObjects(
                 {Fixtures::MaterialObjectFile{"Screen", "ScreenSpace.mat", {}}.Value("Float", "Glow", "0.25")}))
            folder.Add(file.name, file.bytes);
        Renderer::SetGraphicsDetailLevel(2);
        Renderer::StartRendererGlobals(driver.get(), u"fxtest_no_library");
    }
    void TearDown() override
    {
        Renderer::StopRendererGlobals();
        Renderer::SetGraphicsDetailLevel(2);
        MaterialTest::EndMaterialManagers();
        Ydrin::RegisterAppServices({});
        D3DDriverFixture::TearDown();
    }

    void AddEffectFile(const std::string& name, const std::vector<Fixtures::FrameBufferEffectXml>& effects)
    {
        folder.Add(name + ".ffx.xml", Fixtures::FrameBufferEffectDocument(effects));
    }

    QmTest::ScriptFolder folder;
    MaterialTest::DriverFrontEnd frontEnd;
};
}
