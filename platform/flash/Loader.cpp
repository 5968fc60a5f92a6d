// The loader, its states and the movie definitions it makes.
#include "platform/flash/KitInternal.h"
#include "platform/win32/FailureSwitch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

void KitLog::LogMessage(KitLogKind, const char*) {}

GFile* KitFileOpener::OpenFile(const char*) { return nullptr; }

// Accepts only a picture that is already decoded. A request by file name gets null, and LoadMovie
// then still makes the resource, just without an image.
KitImageInfo* KitImageCreator::CreateImage(const KitImageCreateInfo& info)
{
    if (info.input != KitImageInput_Image || !info.image)
        return nullptr;
    return new KitImageInfo(info.image, info.targetWidth, info.targetHeight);
}

KitRenderConfig::KitRenderConfig(GRenderer* renderer, uint32_t flags) : KitState(KitState_RenderConfig), flags_(flags)
{
    SetRenderer(renderer);
}

KitRenderConfig::~KitRenderConfig() { SetRenderer(nullptr); }

void KitRenderConfig::SetRenderer(GRenderer* renderer)
{
    // The new renderer is counted before the old one is released, so setting the same renderer
    // again can't drop its last reference halfway. The destructor relies on the null case to give
    // up the reference.
    if (renderer)
        renderer->AddRef();
    if (renderer_)
        renderer_->Release();
    renderer_ = renderer;
}

void KitFontMap::MapFont(const char16_t* name, const char16_t* target, uint32_t flags, float scale)
{
    if (!name)
        return;
    // Mapping a name a second time replaces its entry. A null target is kept as an empty string,
    // so looking the name up then gives "" rather than null.
    entries_[KitWideString(name)] = Entry{KitWideString(target ? target : u""), flags, scale};
}

const char16_t* KitFontMap::GetFontMapping(const char16_t* name) const
{
    if (!name)
        return nullptr;
    auto it = entries_.find(KitWideString(name));
    // The pointer leads into the map's own entry, so it holds only until the name is mapped again
    // or the map goes.
    return it == entries_.end() ? nullptr : it->second.target.c_str();
}

KitFontLib::~KitFontLib()
{
    for (GFxMovieDef* definition : sources_)
        definition->Release();
}

void KitFontLib::AddFontsFrom(GFxMovieDef* definition, bool)
{
    if (!definition)
        return;
    // Each add takes one reference and one list entry, so a definition added twice is released
    // twice by the destructor and the count still balances.
    definition->AddRef();
    sources_.push_back(definition);
}

KitStateBag::KitStateBag(KitStateBag* parent) : parent_(parent)
{
    if (parent_)
        parent_->AddRef();
}

KitStateBag::~KitStateBag()
{
    for (KitState*& state : states_)
        if (state)
            state->Release();
    if (parent_)
        parent_->Release();
}

void KitStateBag::SetState(KitStateKind kind, KitState* state)
{
    // Slot 0 is not a usable kind; valid ones run from 1 to KitState_Count - 1, which is also the
    // range Snapshot walks.
    if (kind <= 0 || kind >= KitState_Count)
        return;
    if (state)
        state->AddRef();
    if (states_[kind])
        states_[kind]->Release();
    states_[kind] = state;
}

KitState* KitStateBag::GetState(KitStateKind kind) const
{
    if (kind <= 0 || kind >= KitState_Count)
        return nullptr;
    // The bag's own slot wins, then the parents are asked in turn. Setting null in a child
    // therefore uncovers the parent's state; it can't hide it.
    if (states_[kind])
        return states_[kind];
    return parent_ ? parent_->GetState(kind) : nullptr;
}

// Flattens the chain: each kind is resolved through the parents and stored in a bag that has none.
// Later SetState calls on the source don't reach the copy, though both share the state objects,
// each with its own reference.
KitStateBag* KitStateBag::Snapshot() const
{
    auto* copy = new KitStateBag;
    for (int32_t k = 1; k < KitState_Count; ++k)
        copy->SetState(KitStateKind(k), GetState(KitStateKind(k)));
    return copy;
}

GFxLoader::GFxLoader(KitFileOpener* opener, KitZlibSupport* zlib, KitJpegSupport* jpeg) : states_(new KitStateBag)
{
    states_->SetState(KitState_FileOpener, opener);
    states_->SetState(KitState_ZlibSupport, zlib);
    states_->SetState(KitState_JpegSupport, jpeg);
}

GFxLoader::~GFxLoader() { states_->Release(); }

void GFxLoader::SetState(KitStateKind kind, KitState* state) { states_->SetState(kind, state); }

KitState* GFxLoader::GetState(KitStateKind kind) const { return states_->GetState(kind); }

namespace
{
// One line to the log state and one to the trace.
GFxMovieDef* LoaderFail(const KitStateBag& states, const char* path, std::string_view reason)
{
    KitString line("Movie load failed: ");
    line.append(path);
    line.append(": ");
    line.append(reason);
    if (auto* log = static_cast<KitLog*>(states.GetState(KitState_Log)))
        log->LogMessage(KitLog_Error, line.c_str());
    if (KitTraceOn())
    {
        KitString details(path);
        details.append(": ");
        details.append(reason);
        KitTrace("movie failed", details);
    }
    // Null is the answer for every failure, so LoadMovie can report and leave in one return
    // statement.
    return nullptr;
}

// A file's bytes, read whole through GFile.
struct LoaderBytes
{
    uint8_t* bytes = nullptr;
    size_t size = 0;
    // LoaderRead may fail before it allocates; FreeBlock ignores the null that is left then.
    // Otherwise the block goes back on whichever return LoadMovie takes.
    ~LoaderBytes() { KitMemory::FreeBlock(bytes); }
};

bool LoaderRead(GFile& file, LoaderBytes& out, KitString& error)
{
    const int64_t length = file.LGetLength();
    if (length <= 0)
    {
        error = "empty file";
        return false;
    }
    // Tested while the length is still 64 bits wide, before the casts below narrow it.
    if (length > int64_t(kKitMaxContainerBytes))
    {
        error = "file larger than a container may be";
        return false;
    }
    out.bytes = static_cast<uint8_t*>(KitMemory::AllocBlock(size_t(length)));
    if (!out.bytes)
    {
        error = "out of memory";
        return false;
    }
    // A read may deliver less than asked, so the loop goes on from where the last one ended: 10000
    // bytes may come as 4096, 4096 and 1808. A result of 0 or less ends it, and the size test
    // after the loop turns that into an error.
    while (out.size < size_t(length))
    {
        const int32_t n = file.Read(out.bytes + out.size, int32_t(size_t(length) - out.size));
        if (n <= 0)
            break;
        out.size += size_t(n);
    }
    if (out.size != size_t(length))
    {
        error = "file shorter than its length";
        return false;
    }
    return true;
}
}

// Checks the switches, reads the whole file, parses the container, then moves its parts into the
// movie data and builds the resources. The definition returned carries its creation reference,
// which the caller must release.
GFxMovieDef* GFxLoader::LoadMovie(const char* path, uint32_t)
{
    if (!path)
        path = "";
    if (Win32::IsServiceFailing("interface"))
        return LoaderFail(*states_, path, "the interface kit is switched off");
    if (KitRegistry::ShouldFailMovie(path))
        return LoaderFail(*states_, path, "refused on request");
    auto* opener = static_cast<KitFileOpener*>(states_->GetState(KitState_FileOpener));
    if (!opener)
        return LoaderFail(*states_, path, "no file opener");
    GFile* file = opener->OpenFile(path);
    if (!file || !file->IsValid())
    {
        // An opener may return a file object that isn't valid; it is still a reference to give up.
        if (file)
            file->Release();
        return LoaderFail(*states_, path, "file not found");
    }
    LoaderBytes bytes;
    KitString error;
    const bool read = LoaderRead(*file, bytes, error);
    // Closed and released before the result is looked at, so success and failure both give the
    // file up exactly once.
    file->Close();
    file->Release();
    if (!read)
        return LoaderFail(*states_, path, error);

    KitContainer container;
    // Only the presence of the zlib and jpeg states is passed on, as two flags; the state objects
    // themselves are not used here.
    if (!KitReadContainer(bytes.bytes, bytes.size, states_->GetState(KitState_ZlibSupport) != nullptr,
                          states_->GetState(KitState_JpegSupport) != nullptr, container, error))
        return LoaderFail(*states_, path, error);

    // Built by placement new in a block tagged as a movie, so plain delete must not be used on it:
    // ~GFxMovieDef runs the destructor and frees the block by hand.
    auto* data = new (KitMemory::AllocObject(sizeof(KitMovieData), KitDebugInfo{KitBlockKind::Movie, __FILE__, __LINE__}))
        KitMovieData;
    data->url = path;
    data->version = container.version;
    data->frameRect = container.frameRect;
    data->frameRate = container.frameRate;
    data->frameCount = container.frameCount;
    data->rules = std::move(container.rules);
    data->regions = std::move(container.regions);
    data->drawing = std::move(container.drawing);
    // The movie keeps the states as they are now; changing the loader afterwards affects only
    // later loads.
    data->states = states_->Snapshot();

    auto* creator = static_cast<KitImageCreator*>(states_->GetState(KitState_ImageCreator));
    KitImageCreator fallback;
    if (!creator)
        creator = &fallback;
    for (KitContainerImage& image : container.images)
    {
        KitImageCreateInfo info;
        // An image without decoded pixels is offered by file name, which the base creator declines
        // but an installed one may serve.
        info.input = image.image ? KitImageInput_Image : KitImageInput_File;
        info.image = image.image;
        info.fileName = image.fileName.c_str();
        info.targetWidth = image.width;
        info.targetHeight = image.height;
        KitImageInfo* made = creator->CreateImage(info);
        KitResourceEntry entry;
        entry.id = image.id;
        entry.resource = new KitImageResource(image.type, made);
        // Drops the reference CreateImage handed over, leaving the image to the resource.
        if (made)
            made->Release();
        data->resources.push_back(std::move(entry));
    }
    // An entry keeps the first name exported for its id: with (3, "a") followed by (3, "b"),
    // resource 3 is called "a".
    for (auto& [id, name] : container.exports)
        for (KitResourceEntry& entry : data->resources)
            if (entry.id == id && entry.exportName.empty())
                entry.exportName = name;
    // Visits and name lookups follow this order, so if two ids share an export name, GetResource
    // finds the lower id.
    std::sort(data->resources.begin(), data->resources.end(),
              [](const KitResourceEntry& a, const KitResourceEntry& b) { return a.id < b.id; });

    auto* definition = new GFxMovieDef(data);
    if (KitTraceOn())
    {
        char facts[96];
        std::snprintf(facts, sizeof facts, " (%gx%g, %u frames at %g)", definition->GetWidth(),
                      definition->GetHeight(), data->frameCount, data->frameRate);
        KitString details(path);
        details.append(facts);
        KitTrace("movie loaded", details);
    }
    return definition;
}

// ---- Definitions.
GFxMovieDef::GFxMovieDef(KitMovieData* data) : data_(data) { KitRegistry::CountDefinition(1); }

GFxMovieDef::~GFxMovieDef()
{
    // The registry is told first, while the definition's data is still whole. The data's own
    // memory goes last, after the resources and states it points to have been released.
    KitRegistry::ForgetDefinition(this);
    for (KitResourceEntry& entry : data_->resources)
        entry.resource->Release();
    data_->states->Release();
    data_->~KitMovieData();
    KitMemory::FreeObject(data_);
    KitRegistry::CountDefinition(-1);
}

uint32_t GFxMovieDef::GetVersion() const { return data_->version; }
KitRect GFxMovieDef::GetFrameRect() const { return data_->frameRect; }
// The frame rectangle is in twentieths of a pixel: a right edge of 20480 with left at 0 gives a
// width of 1024.
float GFxMovieDef::GetWidth() const { return (data_->frameRect.right - data_->frameRect.left) / 20.0f; }
float GFxMovieDef::GetHeight() const { return (data_->frameRect.bottom - data_->frameRect.top) / 20.0f; }
float GFxMovieDef::GetFrameRate() const { return data_->frameRate; }
uint32_t GFxMovieDef::GetFrameCount() const { return data_->frameCount; }
const char* GFxMovieDef::GetFileURL() const { return data_->url.c_str(); }

void GFxMovieDef::VisitResources(KitResourceVisitor* visitor, uint32_t visitMask)
{
    // Only the bitmap bit of the mask has any effect, and only types from 0x100 to 0x1FF, those
    // with 1 above the low eight bits, are passed to the visitor.
    if (!visitor || !(visitMask & KitVisit_Bitmaps))
        return;
    // A visitor may look resources up again; the list does not change while it runs.
    for (KitResourceEntry& entry : data_->resources)
        if ((entry.resource->GetResourceType() >> 8) == 1)
            visitor->Visit(this, entry.resource, entry.id, entry.exportName.c_str());
}

// The resource is returned without an added reference, so it lasts only as long as the definition
// unless the caller counts it.
KitResource* GFxMovieDef::GetResource(const char* exportName) const
{
    if (!exportName || !*exportName)
        return nullptr;
    for (const KitResourceEntry& entry : data_->resources)
        if (entry.exportName == exportName)
            return entry.resource;
    return nullptr;
}
