#pragma once
// libjpeg's error handling as the D3DX image code uses it on both sides (reading and writing):
// libjpeg reports an error through a callback that must not return, so it jumps back to the caller,
// which keeps only plain data across the jump. Internal to the layer.

#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

struct D3DXJpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf back;
    bool cut = false;
};

[[noreturn]] inline void D3DXJpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<D3DXJpegError*>(info->err)->back, 1);
}

inline void D3DXJpegNoMessage(j_common_ptr)
{
}
