// One face's frame: a player over a face of 60 bones, each with 4 contributions from 4 driver
// nodes, and 32 morph channels into an 8-vector material parameter, playing a looping line on its
// own clock; each step is `Update` (the kit's tick, its node values from 36 curves, then `Apply`:
// every bone's contributions blended and multiplied in, normalised, swapped into the engine's axes
// and handed to its node, and every morph channel written). Its baseline in the same run is the
// bare arithmetic of that frame over plain arrays: per bone the 4 weighted position adds and 4
// quaternion multiplies with one normalise, and 32 weighted channel writes. What lies between the
// two is the kit's tick and curve evaluation, the linear blend towards each contribution, the
// second rotation, the axis swap and the node calls.

#include "FigureReporter.h"

#include "animation/FacialAnimationManager.h"
#include "animation/face/FacialAnimationBlueprint.h"
#include "animation/face/FacialAnimationPlayer.h"
#include "base/containers/YDDynArray.h"
#include "base/math/VectorUA4f.h"
#include "graphics/scene/ObjectViews.h"
#include "platform/facefx/FaceFx.h"
#include "tools/fixtures/FaceFileWriter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kBones = 60;
constexpr int kContributions = 4;
constexpr int kMorphs = 32;
// Four channels share a vector, so 32 channels fill 8. The division is a whole-number one: a
// channel count that is not a multiple of 4 would leave the last channels without a vector.
constexpr int kMorphVectors = kMorphs / 4;
constexpr double kFrameSeconds = 1.0 / 60.0;

// Pads to two digits: 7 gives "drive07" and 12 gives "drive12". The actor text and the set text
// both build their node and curve names here, so the two spellings stay equal.
std::string FaceBenchName(const char* prefix, int index)
{
    return std::string(prefix) + (index < 10 ? "0" : "") + std::to_string(index);
}

// A small rotation about an axis that changes with the bone and the node, always near the
// reference, so that every blend takes the linear path a real face mostly takes.
std::array<float, 4> FaceBenchRotation(int bone, int node)
{
    // The half angle runs from 0.05 to 0.09 radians, so a whole turn is 0.1 to 0.18. Bone 3 with
    // node 1 gives 4 % 5 = 4, hence 0.09.
    const float half = 0.05f + 0.01f * static_cast<float>((bone + node) % 5);
    // Exactly one component is 1, which keeps the result a unit quaternion. Nodes 2 and 3 share
    // the z axis but differ in angle for the same bone.
    const float axis[3] = {node == 0 ? 1.0f : 0.0f, node == 1 ? 1.0f : 0.0f, node >= 2 ? 1.0f : 0.0f};
    return {std::cos(half), axis[0] * std::sin(half), axis[1] * std::sin(half), axis[2] * std::sin(half)};
}

// Gives no bytes when the text does not parse and drops the parser's message; the caller takes an
// empty result as a failed load.
std::vector<uint8_t> FaceBenchBytes(const std::string& text)
{
    Fixtures::FaceDescription parsed;
    std::string error;
    if (!Fixtures::ParseFaceDescription(text, parsed, error))
        return {};
    return parsed.Bytes();
}

// The bone's place (0, b, 150), its identity rotation and the contribution's offset (0.5, 0, -1)
// are repeated by hand in the plain benchmark. A change here has to be made there too, or the pair
// no longer does comparable arithmetic.
std::string FaceBenchActorText()
{
    std::string text = "actor bench_face\n";
    for (int b = 0; b < kBones; ++b)
    {
        text += "bone " + FaceBenchName("default_bone", b) + " 0 " + std::to_string(b) + " 150 1 0 0 0 1 1 1\n";
        for (int n = 0; n < kContributions; ++n)
        {
            const std::array<float, 4> r = FaceBenchRotation(b, n);
            text += "contribution " + std::to_string(n) + " 0.5 0 -1 " + std::to_string(r[0]) + " " +
                    std::to_string(r[1]) + " " + std::to_string(r[2]) + " " + std::to_string(r[3]) + " 0 0 0\n";
        }
    }
    // The drive nodes come before the morph nodes, so their positions 0 to 3 equal the numbers in
    // the contribution lines.
    for (int n = 0; n < kContributions; ++n)
        text += "node " + FaceBenchName("drive", n) + " 0 0 -1\n";
    for (int m = 0; m < kMorphs; ++m)
        text += "node " + FaceBenchName("morph", m) + " 8 0 " + std::to_string(m) + " head bench_morphs\n";
    return text;
}

std::string FaceBenchSetText()
{
    std::string text = "set talk\ngroup talk\nanim talk 0 4\n";
    // After the name come pairs of time and value: 0 at 0 s, 0.8 at 1 s, 0.3 at 2 s, 0.9 at 3 s
    // and 0 at 4 s. Starting and ending at 0 lets the line loop without a jump.
    for (int n = 0; n < kContributions; ++n)
        text += "curve " + FaceBenchName("drive", n) + " 0 0 1 0.8 2 0.3 3 0.9 4 0\n";
    for (int m = 0; m < kMorphs; ++m)
        text += "curve " + FaceBenchName("morph", m) + " 0 0 2 0.6 4 0\n";
    return text;
}

// A target with no face actor to offer; the player gets its actor through the blueprint instead.
struct FaceBenchTarget final : FacialAnimation::IFaceAnimatable
{
    int32_t GetFaceResource() override { return 0; }
    GraphicsStructures::FaceActor* GetFaceActor() override { return nullptr; }
    bool SetFaceActor(GraphicsStructures::FaceActor*) override { return false; }
    bool RequestFaceUpdate() override { return true; }
};

// A bone's node keeps the transform; the morph node holds the material parameter.
struct FaceBenchNode final : FacialAnimation::IFaceAnimatableNode
{
    FaceBenchNode() { parameter.Resize(kMorphVectors, Math::VectorUA4f(0, 0, 0, 0)); }
    void SetFaceTransform(const Math::Quaternion& r, const Math::Vector4f& t, int32_t) override
    {
        rotation = r;
        translation = t;
    }
    YDBase::YDDynArray<Math::VectorUA4f>* GetOrCreateFaceParameter(const YDBase::YDString&) override
    {
        // Points into this node, so the node must neither move nor die while the player may still
        // write through the pointer.
        return &parameter;
    }
    YDBase::YDDynArray<Math::VectorUA4f>* SetFaceParameter(const YDBase::YDString&,
                                                           YDBase::YDDynArray<Math::VectorUA4f>& values) override
    {
        parameter = values;
        return &parameter;
    }
    Math::Quaternion rotation;
    Math::Vector4f translation{0, 0, 0, 0};
    YDBase::YDDynArray<Math::VectorUA4f> parameter;
};

void BM_FacePlayerFrame(benchmark::State& state)
{
    FacialAnimation::FacialAnimationManager manager;
    if (!manager.Initialize())
    {
        state.SkipWithError("the kit did not start");
        return;
    }
    const std::vector<uint8_t> actorBytes = FaceBenchBytes(FaceBenchActorText());
    const std::vector<uint8_t> setBytes = FaceBenchBytes(FaceBenchSetText());
    auto* actor = OC3Ent::Face::FxNew<OC3Ent::Face::FxActor>("FxActor");
    auto* set = OC3Ent::Face::FxNew<OC3Ent::Face::FxAnimSet>("FxAnimSet");
    // The order of the tests matters: the pointers and the buffers are checked before either
    // archive is read, and the first failure stops the rest.
    const bool loaded =
        actor && set && !actorBytes.empty() && !setBytes.empty() &&
        OC3Ent::Face::FxLoadActorFromArchive(*actor, OC3Ent::Face::FxMemoryArchive(actorBytes.data(), actorBytes.size()),
                                             nullptr, 1.0f) &&
        OC3Ent::Face::FxLoadAnimSetFromArchive(*set, OC3Ent::Face::FxMemoryArchive(setBytes.data(), setBytes.size()),
                                               nullptr, 1.0f);
    {
        // The block ends the lives of the player and the blueprint before the actor and the set
        // beneath them are deleted. The player is declared last of the two, so it would go first
        // in any case.
        std::unique_ptr<FacialAnimation::FacialAnimationBlueprint> blueprint;
        std::unique_ptr<FacialAnimation::FacialAnimationPlayer> player;
        if (loaded)
        {
            actor->MountAnimSet(*set);
            blueprint = std::make_unique<FacialAnimation::FacialAnimationBlueprint>(*actor);
            player.reset(FacialAnimation::FacialAnimationPlayer::Create(*blueprint));
        }
        FaceBenchTarget target;
        // Sized once and never grown, because the player is handed the addresses of its elements.
        std::vector<FaceBenchNode> bones(kBones);
        FaceBenchNode morphs;
        bool ready = player != nullptr;
        if (ready)
        {
            player->SetTarget(&target, false);
            for (int b = 0; b < kBones; ++b)
                ready &= player->SetBoneTarget(YDBase::YDString(FaceBenchName("bone", b).c_str()), &bones[b], 2);
            player->SetMorphReceiver(&morphs);
            ready &= player->PlayWithVoice(u"talk", u"talk", nullptr, 0, true);
        }
        // A failure is reported but does not return: the actor and the set still have to be
        // deleted and the manager shut down below.
        if (!ready)
            state.SkipWithError("the face could not be played");
        else
        {
            double time = 0.0;
            for (auto _ : state)
            {
                // The clock moves by a fixed 1/60 s whatever an iteration really takes, so 240
                // iterations play the 4 s line once and runs see the same sequence of frames.
                time += kFrameSeconds;
                benchmark::DoNotOptimize(player->Update(time, 1));
                benchmark::ClobberMemory();
            }
            state.SetItemsProcessed(state.iterations());
        }
        // The target and the nodes were declared after the player and would be destroyed before
        // it, so it is let go by hand while they still exist.
        player.reset();
    }
    OC3Ent::Face::FxDelete(set);
    OC3Ent::Face::FxDelete(actor);
    manager.Shutdown();
}

// The real part comes first, as in the array from FaceBenchRotation, which is copied across by
// index.
struct FaceBenchQuat
{
    float w, x, y, z;
};

// The product a times b, where order counts: {0,1,0,0} by {0,0,1,0} gives {0,0,0,1}, and swapped
// it gives {0,0,0,-1}.
FaceBenchQuat FaceBenchMultiply(const FaceBenchQuat& a, const FaceBenchQuat& b)
{
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

void BM_PlainQuaternionsAndAdds(benchmark::State& state)
{
    std::vector<FaceBenchQuat> references(kBones, FaceBenchQuat{1, 0, 0, 0});
    std::vector<std::array<FaceBenchQuat, kContributions>> rotations(kBones);
    std::vector<std::array<std::array<float, 3>, kContributions>> offsets(kBones);
    for (int b = 0; b < kBones; ++b)
        for (int n = 0; n < kContributions; ++n)
        {
            const std::array<float, 4> r = FaceBenchRotation(b, n);
            rotations[b][n] = {r[0], r[1], r[2], r[3]};
            offsets[b][n] = {0.5f, 0.0f, -1.0f};
        }
    std::vector<FaceBenchQuat> outRotations(kBones);
    std::vector<std::array<float, 3>> outPositions(kBones);
    std::array<float, kMorphs> channels{};
    std::array<float, kContributions> weights{};
    double time = 0.0;
    for (auto _ : state)
    {
        time += kFrameSeconds;
        // A ramp from 0 towards 1 over 4 s stands in for the curves. At 1 s it is 0.25, so the
        // weights are 0.125, 0.15, 0.175 and 0.2.
        const float phase = static_cast<float>(std::fmod(time, 4.0)) * 0.25f;
        for (int n = 0; n < kContributions; ++n)
            weights[n] = phase * (0.5f + 0.1f * static_cast<float>(n));
        for (int b = 0; b < kBones; ++b)
        {
            FaceBenchQuat q = references[b];
            std::array<float, 3> p{0.0f, static_cast<float>(b), 150.0f};
            for (int n = 0; n < kContributions; ++n)
            {
                const float w = weights[n];
                p[0] += w * offsets[b][n][0];
                p[1] += w * offsets[b][n][1];
                p[2] += w * offsets[b][n][2];
                // The weight scales the position alone; the rotation goes in whole.
                q = FaceBenchMultiply(q, rotations[b][n]);
            }
            // A product of unit quaternions keeps a length near 1, so this removes rounding drift
            // and does not divide by zero.
            const float length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
            outRotations[b] = {q.w / length, q.x / length, q.y / length, q.z / length};
            outPositions[b] = p;
        }
        for (int m = 0; m < kMorphs; ++m)
            channels[m] = phase * (0.6f + 0.01f * static_cast<float>(m));
        // The results are never read, so their addresses are let out and memory is then clobbered;
        // otherwise the compiler could drop the stores and the work behind them.
        benchmark::DoNotOptimize(outRotations.data());
        benchmark::DoNotOptimize(outPositions.data());
        benchmark::DoNotOptimize(channels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// Both use the same unit because the table divides the two times as they stand, without converting
// them.
BENCHMARK(BM_FacePlayerFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainQuaternionsAndAdds)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    // The names must match the registered functions exactly: a pair with either figure absent, as
    // when a filter selects one benchmark, is left out of the table without a message.
    BenchSupport::PairReporter reporter({{"BM_FacePlayerFrame", "BM_PlainQuaternionsAndAdds"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
