/*
 * Lets a test load a movie from bytes and read back, as plain text lines and counters, what was
 * logged and drawn. MemoryLoader registers the bytes under a path with its opener, then asks its
 * GFxLoader for that same path, while messages to the log state collect in LinesLog.
 * RecordingRenderer appends to a single vector, so the order of the lines is the order of the
 * calls. The textures it makes join its own list and point back to it, and its destructor detaches
 * those still listed.
 */
#pragma once
// What the interface kit's tests share: a log state that keeps its lines, a loader over movies
// held in memory, and a renderer that writes down every call.

#include "platform/flash/GFx.h"
#include "platform/flash/StandIn.h"
#include "tools/fixtures/InterfaceMovieWriter.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace FlashTest
{
class LinesLog : public KitLog
{
public:
    // The kind is dropped, so a test can match on the text alone. The text is copied and must not
    // be null.
    void LogMessage(KitLogKind, const char* text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

// A loader with an in-memory opener, zlib and JPEG support and a log that keeps its lines.
struct MemoryLoader
{
    KitPtr<FlashStandIn::MemoryFileOpener> opener = KitPtr<FlashStandIn::MemoryFileOpener>::Adopt(new FlashStandIn::MemoryFileOpener);
    KitPtr<LinesLog> log = KitPtr<LinesLog>::Adopt(new LinesLog);
    // Declared after the opener because members are built in this order and the loader's
    // constructor takes the opener's pointer. It is also destroyed first, while opener and log
    // still exist.
    GFxLoader loader;

    // Passing false leaves that state unset, so a test can load a movie without the support. The
    // log goes in either way.
    explicit MemoryLoader(bool zlib = true, bool jpeg = true) : loader(opener.Get())
    {
        if (zlib)
        {
            KitPtr<KitZlibSupport> z = KitPtr<KitZlibSupport>::Adopt(new KitZlibSupport);
            loader.SetState(KitState_ZlibSupport, z.Get());
        }
        if (jpeg)
        {
            KitPtr<KitJpegSupport> j = KitPtr<KitJpegSupport>::Adopt(new KitJpegSupport);
            loader.SetState(KitState_JpegSupport, j.Get());
        }
        loader.SetState(KitState_Log, log.Get());
    }

    // The bytes have to be with the opener before LoadMovie asks for the path. Callers test the
    // result, as a failed load gives an empty pointer.
    KitPtr<GFxMovieDef> Load(const std::string& path, const std::string& bytes)
    {
        opener->Add(path, bytes);
        return KitPtr<GFxMovieDef>::Adopt(loader.LoadMovie(path.c_str()));
    }
    KitPtr<GFxMovieDef> Load(const std::string& path, const Fixtures::InterfaceMovie& movie)
    {
        return Load(path, movie.Bytes());
    }
};

// A texture that keeps the size it was filled with.
class RecordingTexture : public GTextureImplNode
{
public:
    RecordingTexture(GRenderer* owner, KitTextureList* list) : GTextureImplNode(list), owner_(owner) {}
    // A size of 0 falls back to the image's own: a 64x32 image filled with w 0 and h 16 becomes
    // 64x16. Without an image the given size is still kept and the fill counted, but the result is
    // false. The size is set before NotifyChange, so whoever is told can read the new one.
    bool InitFromImage(const KitImage* image, int32_t w, int32_t h) override
    {
        width = w ? w : (image ? int32_t(image->width) : 0);
        height = h ? h : (image ? int32_t(image->height) : 0);
        ++fills;
        NotifyChange(KitTexture_DataChanged);
        return image != nullptr;
    }
    GRenderer* GetRenderer() const override { return owner_; }
    // False until a fill leaves a width above 0, as both sizes start at 0.
    bool IsDataValid() const override { return width > 0; }
    int32_t width = 0, height = 0, fills = 0;

private:
    GRenderer* owner_;
};

// Writes each call as one text line.
class RecordingRenderer : public GRenderer
{
public:
    std::vector<std::string> calls;
    KitTextureList textures;
    int32_t texturesMade = 0;

    // The attribute counts the hidden this as argument 1, hence 2 and 3. Text beyond 255
    // characters is cut, which is why the vertex and index lists build a string and push it
    // themselves.
    void Add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char buffer[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        calls.emplace_back(buffer);
    }

    GTexture* CreateTexture() override
    {
        ++texturesMade;
        Add("CreateTexture");
        return new RecordingTexture(this, &textures);
    }
    void BeginDisplay(uint32_t bg, const KitViewport& vp, float x0, float x1, float y0, float y1) override
    {
        Add("BeginDisplay %08x %dx%d %g %g %g %g", bg, vp.width, vp.height, x0, x1, y0, y1);
    }
    void EndDisplay() override { Add("EndDisplay"); }
    // Two entries of the matrix are written, so a change in the others does not show in the line.
    void SetMatrix(const KitMatrix& m) override { Add("SetMatrix %g %g", m.m[0][0], m.m[1][1]); }
    // An identity transform is written bare, any other with its multipliers.
    void SetCxform(const KitCxform& c) override
    {
        // The added terms count here but are not printed: multipliers of 1 with an offset give
        // "SetCxform 1 1 1 1" instead of the bare line.
        const bool identity = c.mul[0] == 1 && c.mul[1] == 1 && c.mul[2] == 1 && c.mul[3] == 1 && c.add[0] == 0 &&
                              c.add[1] == 0 && c.add[2] == 0 && c.add[3] == 0;
        if (identity)
            return Add("SetCxform");
        Add("SetCxform %.3g %.3g %.3g %.3g", c.mul[0], c.mul[1], c.mul[2], c.mul[3]);
    }
    void PushBlendMode(int32_t mode) override { Add("PushBlendMode %d", mode); }
    void PopBlendMode() override { Add("PopBlendMode"); }
    void SetVertexData(const void* v, int32_t count, KitVertexFormat format, KitCacheRecord*) override
    {
        if (!v)
            return Add("SetVertexData none");
        const int16_t* s = static_cast<const int16_t*>(v);
        std::string text = "SetVertexData " + std::to_string(count) + " format " + std::to_string(format) + ":";
        // Distance between vertices in 16-bit steps. With 4, vertex 1 is read at s[4] and s[5];
        // what lies between the positions is skipped.
        const int32_t shorts = format == KitVertex_XY16iC32 ? 4 : format == KitVertex_XY16iCF32 ? 6 : 2;
        for (int32_t i = 0; i < count; ++i)
            text += " " + std::to_string(s[i * shorts]) + "," + std::to_string(s[i * shorts + 1]);
        calls.push_back(text);
    }
    // The format is not looked at: indices are read as 16-bit values.
    void SetIndexData(const void* v, int32_t count, KitIndexFormat, KitCacheRecord*) override
    {
        if (!v)
            return Add("SetIndexData none");
        std::string text = "SetIndexData " + std::to_string(count) + ":";
        for (int32_t i = 0; i < count; ++i)
            text += " " + std::to_string(static_cast<const uint16_t*>(v)[i]);
        calls.push_back(text);
    }
    void DrawIndexedTriList(int32_t base, int32_t minIndex, int32_t count, int32_t start, int32_t triangles) override
    {
        Add("DrawIndexedTriList %d %d %d %d %d", base, minIndex, count, start, triangles);
    }
    void DrawLineStrip(int32_t base, int32_t lines) override { Add("DrawLineStrip %d %d", base, lines); }
    void LineStyleDisable() override { Add("LineStyleDisable"); }
    void LineStyleColor(uint32_t c) override { Add("LineStyleColor %08x", c); }
    void FillStyleDisable() override { Add("FillStyleDisable"); }
    void FillStyleColor(uint32_t c) override { Add("FillStyleColor %08x", c); }
    // The fill's matrix is written when it is not the identity.
    void FillStyleBitmap(const KitFillTexture* fill) override
    {
        const KitMatrix m = fill ? fill->matrix : KitMatrix{};
        const bool identity = m.m[0][0] == 1 && m.m[0][1] == 0 && m.m[0][2] == 0 && m.m[1][0] == 0 &&
                              m.m[1][1] == 1 && m.m[1][2] == 0;
        if (identity)
            return Add("FillStyleBitmap %s", fill && fill->texture ? "texture" : "none");
        Add("FillStyleBitmap %s %g %g %g %g", fill->texture ? "texture" : "none", m.m[0][0], m.m[0][2], m.m[1][1],
            m.m[1][2]);
    }
    void FillStyleGouraud(KitGouraudType type, const KitFillTexture* t0, const KitFillTexture*,
                          const KitFillTexture*) override
    {
        Add("FillStyleGouraud %d %s", int(type), t0 ? "texture" : "none");
    }
    void DrawBitmaps(const KitBitmapDesc* list, int32_t size, int32_t start, int32_t count, const GTexture* texture,
                     const KitMatrix&, KitCacheRecord*) override
    {
        // The cast is unchecked, so the texture must be a RecordingTexture and not null. The list
        // needs at least one entry, since the first gives the printed size.
        const auto* t = static_cast<const RecordingTexture*>(texture);
        Add("DrawBitmaps %d %d %d %gx%g texture %dx%d", size, start, count, list[0].coords.right - list[0].coords.left,
            list[0].coords.bottom - list[0].coords.top, t->width, t->height);
    }
    void BeginSubmitMask(KitMaskMode mode) override { Add("BeginSubmitMask %d", int(mode)); }
    void EndSubmitMask() override { Add("EndSubmitMask"); }
    void DisableMask() override { Add("DisableMask"); }

protected:
    // Protected, so a renderer can't live on the stack or be deleted directly by a test. Unlink
    // moves the list's first entry on; without it the loop would meet the same node again.
    ~RecordingRenderer() override
    {
        while (GTextureImplNode* node = textures.first)
        {
            node->Unlink();
            node->NotifyChange(KitTexture_RendererReleased);
        }
    }
};

// Fields without a parameter here keep the fixture's defaults.
inline Fixtures::InterfaceMovieImage Image(uint16_t id, const std::string& name, Fixtures::InterfaceMovieImage::Kind kind,
                                           uint16_t w, uint16_t h)
{
    Fixtures::InterfaceMovieImage image;
    image.id = id;
    image.exportName = name;
    image.kind = kind;
    image.width = w;
    image.height = h;
    return image;
}
}
