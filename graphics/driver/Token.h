#pragma once
// General::Token: the base of every driver resource (viewports, streams, batches, shaders,
// textures, render targets). It counts no references: a resource belongs to whoever created it
// and dies through the driver's destroy operation that matches its creation, so that with the
// recording driver it dies on the render thread after every command that still uses it.

namespace General
{
class Token
{
public:
    virtual ~Token() = default;
};
}
