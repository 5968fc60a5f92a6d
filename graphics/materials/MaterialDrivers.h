#pragma once
// The drivers the material system works through, all from the graphics front end: the driver of
// the calling thread (states and shaders are applied and bound through it), the Direct3D driver
// that owns the device (shaders are created on it at once, from any thread), and the submission
// driver (driver shaders are released through it, in order with the commands already recorded for
// the render thread). All null in a program without graphics.

namespace Graphics
{
class GraphicsDriver;

GraphicsDriver* GetMaterialDriverForCurrentThread();
GraphicsDriver* GetMaterialDirect3DDriver();
GraphicsDriver* GetMaterialSubmissionDriver();
}
