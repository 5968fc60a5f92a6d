#pragma once
// The driver through which a scene object gives a device resource back (a mesh's streams, a
// node's own batch or instance stream). The update thread lets go of objects between two frames
// too, while the render thread may still be replaying the last frame, which draws with them: the
// thread's own driver is then the device's and would free them at once. There they go through the
// front end's submission driver, which queues the release behind the draws already recorded. Any
// other thread gives them back through its own driver; without either, the one that made them
// takes them.

namespace Graphics
{
class GraphicsDriver;
}

namespace GraphicsStructures
{
Graphics::GraphicsDriver* ReleaseDriverForCurrentThread(Graphics::GraphicsDriver* maker);
}
