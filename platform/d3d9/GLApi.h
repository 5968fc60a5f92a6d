#pragma once
// OpenGL 4.5 core and EGL as the layer's renderer calls them: the functions come from the system's
// dispatch libraries (libOpenGL, libEGL), which hand each call to the context current on the
// calling thread. Only the renderer's own files include this; the rest of the layer knows GL by
// the opaque objects of Renderer.h.

// No X11: EGL's platform header would otherwise bring Xlib's macros (None, Bool, Status, ...),
// which clash with the Windows names of D3D9.h.
#ifndef EGL_NO_X11
#define EGL_NO_X11 1
#endif
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif
#ifndef GL_TEXTURE_MAX_ANISOTROPY
#define GL_TEXTURE_MAX_ANISOTROPY 0x84FE
#endif
