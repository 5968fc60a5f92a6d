#pragma once
// Inside the renderer: the GL objects the device's objects point at, and the commands of the
// stream from the device to the GL thread. Each command is a plain record after a header; a
// command with bytes of its own (texels, vertices, constants) carries them right behind it.

#include "platform/d3d9/Renderer.h"
#include "platform/d3d9/ShaderTranslator.h"

#include <cstdint>
#include <vector>

namespace D3D9StandIn
{
struct GLImage
{
    ImageKind kind = ImageKind::Flat;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 1;
    // The levels the device shows, and those GL keeps (a generated chain keeps them all).
    uint32_t levels = 1;
    uint32_t glLevels = 1;
    bool generateMips = false;
    // GL thread only.
    uint32_t name = 0;
    bool mipsStale = false;
};

struct GLBuffer
{
    uint32_t size = 0;
    uint32_t name = 0;
};

struct GLShader
{
    TranslatedShader code;
};

struct GLDeclaration
{
    std::vector<D3DVERTEXELEMENT9> elements;
};

struct GLQuery
{
    D3DQUERYTYPE type = D3DQUERYTYPE_OCCLUSION;
    uint32_t name = 0;
    void* fence = nullptr;
};

enum class GLOp : uint32_t
{
    CreateImage,
    DestroyImage,
    Upload,
    ReadBack,
    GenerateMips,
    CreateBuffer,
    DestroyBuffer,
    UploadBuffer,
    CreateShader,
    DestroyShader,
    CreateDeclaration,
    DestroyDeclaration,
    CreateQuery,
    DestroyQuery,
    BeginQuery,
    EndQuery,
    QueryResult,
    RenderState,
    SamplerState,
    StageState,
    Texture,
    VertexShader,
    PixelShader,
    Declaration,
    Stream,
    StreamFrequency,
    Indices,
    Viewport,
    Scissor,
    RenderTarget,
    DepthStencil,
    Transform,
    Material,
    ClipPlane,
    Constants,
    Draw,
    DrawIndexed,
    DrawUser,
    Clear,
    Fill,
    Blit,
    TestScene,
    Present,
};

struct GLCommandHeader
{
    GLOp op;
    // Bytes of the record and its extra bytes, rounded up to 8.
    uint32_t bytes;
};

struct CmdImage
{
    static constexpr GLOp kOp = GLOp::CreateImage;
    GLImage* image;
};
struct CmdDestroyImage
{
    static constexpr GLOp kOp = GLOp::DestroyImage;
    GLImage* image;
};
// Followed by width x height x depth texels (rows of blocks), packed without padding.
struct CmdUpload
{
    static constexpr GLOp kOp = GLOp::Upload;
    SurfaceView view;
    uint32_t x, y, z, width, height, depth;
};
struct CmdReadBack
{
    static constexpr GLOp kOp = GLOp::ReadBack;
    SurfaceView view;
    uint8_t* into;
    uint32_t pitch;
    uint32_t rowBytes;
    uint32_t rows;
    uint32_t slices;
};
struct CmdGenerateMips
{
    static constexpr GLOp kOp = GLOp::GenerateMips;
    GLImage* image;
};
struct CmdBuffer
{
    static constexpr GLOp kOp = GLOp::CreateBuffer;
    GLBuffer* buffer;
};
struct CmdDestroyBuffer
{
    static constexpr GLOp kOp = GLOp::DestroyBuffer;
    GLBuffer* buffer;
};
// Followed by `size` bytes.
struct CmdUploadBuffer
{
    static constexpr GLOp kOp = GLOp::UploadBuffer;
    GLBuffer* buffer;
    uint32_t offset, size;
    bool discard, noOverwrite;
};
struct CmdShader
{
    static constexpr GLOp kOp = GLOp::CreateShader;
    GLShader* shader;
};
struct CmdDestroyShader
{
    static constexpr GLOp kOp = GLOp::DestroyShader;
    GLShader* shader;
};
struct CmdDeclaration
{
    static constexpr GLOp kOp = GLOp::CreateDeclaration;
    GLDeclaration* declaration;
};
struct CmdDestroyDeclaration
{
    static constexpr GLOp kOp = GLOp::DestroyDeclaration;
    GLDeclaration* declaration;
};
struct CmdQuery
{
    static constexpr GLOp kOp = GLOp::CreateQuery;
    GLQuery* query;
};
struct CmdDestroyQuery
{
    static constexpr GLOp kOp = GLOp::DestroyQuery;
    GLQuery* query;
};
struct CmdBeginQuery
{
    static constexpr GLOp kOp = GLOp::BeginQuery;
    GLQuery* query;
};
struct CmdEndQuery
{
    static constexpr GLOp kOp = GLOp::EndQuery;
    GLQuery* query;
};
struct CmdQueryResult
{
    static constexpr GLOp kOp = GLOp::QueryResult;
    GLQuery* query;
    DWORD* into;
};
struct CmdRenderState
{
    static constexpr GLOp kOp = GLOp::RenderState;
    DWORD state, value;
};
struct CmdSamplerState
{
    static constexpr GLOp kOp = GLOp::SamplerState;
    uint32_t slot;
    DWORD type, value;
};
struct CmdStageState
{
    static constexpr GLOp kOp = GLOp::StageState;
    uint32_t stage;
    DWORD type, value;
};
struct CmdTexture
{
    static constexpr GLOp kOp = GLOp::Texture;
    uint32_t slot;
    GLImage* image;
};
struct CmdVertexShader
{
    static constexpr GLOp kOp = GLOp::VertexShader;
    GLShader* shader;
};
struct CmdPixelShader
{
    static constexpr GLOp kOp = GLOp::PixelShader;
    GLShader* shader;
};
struct CmdSetDeclaration
{
    static constexpr GLOp kOp = GLOp::Declaration;
    GLDeclaration* declaration;
};
struct CmdStream
{
    static constexpr GLOp kOp = GLOp::Stream;
    uint32_t index;
    GLBuffer* buffer;
    uint32_t offset, stride;
};
struct CmdStreamFrequency
{
    static constexpr GLOp kOp = GLOp::StreamFrequency;
    uint32_t index, setting;
};
struct CmdIndices
{
    static constexpr GLOp kOp = GLOp::Indices;
    GLBuffer* buffer;
    D3DFORMAT format;
};
struct CmdViewport
{
    static constexpr GLOp kOp = GLOp::Viewport;
    D3DVIEWPORT9 viewport;
};
struct CmdScissor
{
    static constexpr GLOp kOp = GLOp::Scissor;
    RECT rect;
};
struct CmdRenderTarget
{
    static constexpr GLOp kOp = GLOp::RenderTarget;
    uint32_t index;
    SurfaceView view;
};
struct CmdDepthStencil
{
    static constexpr GLOp kOp = GLOp::DepthStencil;
    SurfaceView view;
};
struct CmdTransform
{
    static constexpr GLOp kOp = GLOp::Transform;
    DWORD which;
    D3DMATRIX matrix;
};
struct CmdMaterial
{
    static constexpr GLOp kOp = GLOp::Material;
    D3DMATERIAL9 material;
};
struct CmdClipPlane
{
    static constexpr GLOp kOp = GLOp::ClipPlane;
    uint32_t index;
    float plane[4];
};
// Followed by count registers of the bank (16 bytes each; 4 for booleans).
struct CmdConstants
{
    static constexpr GLOp kOp = GLOp::Constants;
    uint32_t bank, start, count;
};
struct CmdDraw
{
    static constexpr GLOp kOp = GLOp::Draw;
    D3DPRIMITIVETYPE type;
    uint32_t startVertex, primitives;
};
struct CmdDrawIndexed
{
    static constexpr GLOp kOp = GLOp::DrawIndexed;
    D3DPRIMITIVETYPE type;
    int32_t baseVertex;
    uint32_t startIndex, primitives;
};
// Followed by the vertex bytes, then the index bytes.
struct CmdDrawUser
{
    static constexpr GLOp kOp = GLOp::DrawUser;
    D3DPRIMITIVETYPE type;
    uint32_t primitives, vertexBytes, stride, indexBytes;
    D3DFORMAT indexFormat;
};
// Followed by count rectangles.
struct CmdClear
{
    static constexpr GLOp kOp = GLOp::Clear;
    DWORD count, flags;
    D3DCOLOR colour;
    float z;
    DWORD stencil;
};
struct CmdFill
{
    static constexpr GLOp kOp = GLOp::Fill;
    SurfaceView view;
    RECT rect;
    D3DCOLOR colour;
};
struct CmdBlit
{
    static constexpr GLOp kOp = GLOp::Blit;
    SurfaceView from;
    RECT source;
    SurfaceView to;
    RECT dest;
    D3DTEXTUREFILTERTYPE filter;
};
struct CmdTestScene
{
    static constexpr GLOp kOp = GLOp::TestScene;
    SurfaceView view;
    uint32_t width, height;
};
struct CmdPresent
{
    static constexpr GLOp kOp = GLOp::Present;
    SurfaceView backBuffer;
    // The window shown on the display that takes the frame, or null.
    HWND window;
};

// The GL side: runs on the GL thread only.
class GLBackend
{
public:
    GLBackend();
    ~GLBackend();
    // Makes the context current on the calling thread; false with the reason.
    bool Open(std::string& rendererName, std::string& reason);
    // Frees every object left and the context.
    void Close();
    void Execute(const uint8_t* stream, size_t bytes);

private:
    struct State;
    std::unique_ptr<State> m;
};
}
