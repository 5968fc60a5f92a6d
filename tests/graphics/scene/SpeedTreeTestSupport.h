#pragma once
// The tree tests' rig: the real Direct3D driver on the headless Direct3D 9, the tree materials
// (each drawn kind's default state with a depth test of its own, so that the journal shows which
// material drew), tree files in a resource folder and the journal's draws.

#include "base/math/HalfFloat.h"
#include "graphics/driver/Batch.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/materials/Material.h"
#include "graphics/materials/MaterialClassMask.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/renderer/YdrinUmbraScene.h"
#include "graphics/scene/SpeedTreeLibrary.h"
#include "platform/speedtree/StandIn.h"
#include "tests/graphics/driver/D3DDriverFixture.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tests/graphics/scene/SceneTestSupport.h"
#include "tools/fixtures/SpeedTreeFileWriter.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace SpeedTreeTestSupport
{
using namespace MaterialTest;
using namespace GraphicsStructures;
using D3D9StandIn::Control;
using Fixtures::SpeedTreeFile;

// A tree library for each drawn kind with the semantics the models look for; each kind's default
// state has a depth test of its own, so that the journal shows which material drew.
inline Fixtures::XmlElement TreeLibrary(const std::string& name, const std::string& state)
{
    using namespace Fixtures::MaterialLibraryXml;
    // The semantics share shaders and inputs and differ only in the state file, so a difference
    // between their draws in the journal comes from that file.
    auto pass = [](const std::string& stateFile)
    {
        return Pass("Set.vsh", "Set.psh", stateFile,
                    {Internal("WorldViewProj", "Matrix4x4f", "ModelViewProjection"),
                     Element("RequiredStreamData", {{"Name", "POSITION"}})});
    };
    // Only Default takes the kind's own state. DepthWrite uses one state for all kinds, so its
    // draws show CMP_ALWAYS and do not tell the kinds apart.
    return Library(name, {SimpleSemantic("Default", "opaque", pass(state)), SimpleSemantic("PSSM", "opaque", pass("Opaque.sta")),
                          SimpleSemantic("DepthWrite", "opaque", pass("TreeDepth.sta"))});
}

struct TreeKind
{
    const char* object;
    const char* library;
    const char* state;
    // The same comparison twice: this spelling goes into the state file, and the enum in the next
    // field is what the device receives. Change both together, and keep the four rows distinct.
    const char* depthTest;
    D3DCMPFUNC device;
};
const TreeKind kKinds[4] = {{"SPT_Branch", "SPT_Branch.mat", "TreeBranch.sta", "CMP_LESS", D3DCMP_LESS},
                            {"SPT_Fronds", "SPT_Fronds.mat", "TreeFronds.sta", "CMP_EQUAL", D3DCMP_EQUAL},
                            {"SPT_LeafCards", "SPT_LeafCards.mat", "TreeCards.sta", "CMP_GREATER", D3DCMP_GREATER},
                            {"SPT_LeafMeshes", "SPT_LeafMesh.mat", "TreeMeshes.sta", "CMP_NOTEQUAL", D3DCMP_NOTEQUAL}};

class SpeedTreeLibraryTest : public DriverTest::D3DDriverFixture
{
protected:
    void SetUp() override
    {
        D3DDriverFixture::SetUp();
        MakeDriver();
        frontEnd.Install(driver.get(), driver.get());
        std::vector<Fixtures::MaterialSetFile> files = Fixtures::MaterialSetFiles(0);
        for (const TreeKind& kind : kKinds)
        {
            Fixtures::MaterialStateFile state{kind.state, {}};
            state.DeviceState("DS_ZFUNC", kind.depthTest);
            // Only these two kinds set an alpha reference; for the others Draws shows whatever
            // value was set last.
            if (std::string(kind.object) == "SPT_Fronds" || std::string(kind.object) == "SPT_LeafCards")
                state.DeviceState("DS_ALPHAREF", "10");
            files.push_back({std::string(kind.state) + ".xml", state.Xml()});
            const std::string library(kind.library);
            // Drops the four characters of ".mat": "SPT_LeafMesh.mat" gives the library name
            // "SPT_LeafMesh", which is not the object's name, "SPT_LeafMeshes".
            const std::string libraryName = library.substr(0, library.size() - 4);
            files.push_back({library + ".xml", TreeLibrary(libraryName, kind.state).Document()});
            const Fixtures::MaterialObjectFile object =
                Fixtures::MaterialObjectFile{kind.object, kind.library, {}}.Named("DefaultSemantic", "Default");
            files.push_back({object.FileName(), object.Xml()});
        }
        files.push_back({"TreeDepth.sta.xml",
                         Fixtures::MaterialStateFile{"TreeDepth.sta", {}}.DeviceState("DS_ZFUNC", "CMP_ALWAYS").Xml()});
        for (const Fixtures::MaterialSetFile& file : files)
            folder.Add(file.name, file.bytes);
        Renderer::YdrinUmbraScene(nullptr).SetFadeFactor(1.0f, true);
    }
    void TearDown() override
    {
        // The library was given the driver as a raw pointer, so it goes before the fixture below
        // is torn down.
        sample.reset();
        Renderer::YdrinUmbraScene(nullptr).SetFadeFactor(1.0f, true);
        EndMaterialManagers();
        Ydrin::RegisterAppServices({});
        D3DDriverFixture::TearDown();
    }

    void AddTree(const std::string& name, const SpeedTreeFile& file) { folder.Add(name + ".spt", file.Bytes()); }

    // A built library of the one sample model "oak".
    SpeedTreeLibrary& BuildSample()
    {
        AddTree("oak", SpeedTreeFile::Sample());
        sample = std::make_unique<SpeedTreeLibrary>(driver.get());
        EXPECT_TRUE(sample->AddModel(Wide("oak"), -1.0f, -1.0f));
        sample->BuildGeometry();
        return *sample;
    }

    // Keeps the journal's order across all the names. A name listed twice would return its calls
    // twice.
    static std::vector<D3D9StandIn::JournalEntry> Calls(const std::vector<std::string>& names)
    {
        std::vector<D3D9StandIn::JournalEntry> found;
        for (const D3D9StandIn::JournalEntry& call : Control::Journal())
            for (const std::string& name : names)
                if (call.name == name)
                    found.push_back(call);
        return found;
    }

    // The draws of the journal, each with the depth test and alpha reference set before it.
    std::vector<std::string> Draws()
    {
        std::vector<std::string> draws;
        // A "?" left in a result means that the journal shows no such state set before that draw.
        std::string depthTest = "?";
        std::string alpha = "?";
        for (D3D9StandIn::JournalEntry call : Control::Journal())
        {
            std::erase(call.arguments, ' ');
            if (call.name == "SetRenderState")
            {
                // The comma ends the number, so a longer state number with the same first digits
                // cannot match. D3DRS_ZFUNC is 23: "23,2" starts with "23," and leaves "2", which
                // is D3DCMP_LESS.
                const std::string zfunc = std::to_string(D3DRS_ZFUNC) + ",";
                const std::string alpharef = std::to_string(D3DRS_ALPHAREF) + ",";
                if (call.arguments.rfind(zfunc, 0) == 0)
                    depthTest = call.arguments.substr(zfunc.size());
                if (call.arguments.rfind(alpharef, 0) == 0)
                    alpha = call.arguments.substr(alpharef.size());
            }
            // States carry over from draw to draw as on the device, so a draw with no new state
            // before it repeats the last values, such as "z2 a10" at its end.
            if (call.name.rfind("Draw", 0) == 0)
                draws.push_back(call.name + "(" + call.arguments + ") z" + depthTest + " a" + alpha);
        }
        return draws;
    }

    QmTest::ScriptFolder folder;
    DriverFrontEnd frontEnd;
    std::unique_ptr<SpeedTreeLibrary> sample;
};
}
