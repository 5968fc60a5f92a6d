#pragma once
// The D3DX matrix helper the occlusion renderer's camera needs, with the published types.

#include "platform/d3d9/D3D9.h"

struct D3DXVECTOR3
{
    float x;
    float y;
    float z;
};

using D3DXMATRIX = D3DMATRIX;

// The left-handed look-at view: z = normalize(at - eye), x = normalize(up x z), y = z x x; rows
// (x.x y.x z.x 0), (x.y y.y z.y 0), (x.z y.z z.z 0), (-x.eye -y.eye -z.eye 1). Answers `out`.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up);
