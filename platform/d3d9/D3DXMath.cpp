// D3DXMatrixLookAtLH (D3DX9Math.h).

#include "platform/d3d9/D3DX9Math.h"

#include <cmath>

namespace
{
// A vector of length 0 comes back unchanged, which avoids a division by zero.
D3DXVECTOR3 D3DXMathNormal(D3DXVECTOR3 v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length > 0.0f)
        v = {v.x / length, v.y / length, v.z / length};
    return v;
}

D3DXVECTOR3 D3DXMathCross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float D3DXMathDot(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
}

// With any null argument nothing is written. Eye (0, 0, -5) looking at the origin with up (0, 1,
// 0) gives the unit axes and a last row of (0, 0, 5, 1).
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up)
{
    if (!out || !eye || !at || !up)
        return out;
    const D3DXVECTOR3 z = D3DXMathNormal({at->x - eye->x, at->y - eye->y, at->z - eye->z});
    const D3DXVECTOR3 x = D3DXMathNormal(D3DXMathCross(*up, z));
    // Needs no normalizing, as z and x are already perpendicular unit vectors.
    const D3DXVECTOR3 y = D3DXMathCross(z, x);
    *out = D3DXMATRIX{{{x.x, y.x, z.x, 0.0f},
                       {x.y, y.y, z.y, 0.0f},
                       {x.z, y.z, z.z, 0.0f},
                       {-D3DXMathDot(x, *eye), -D3DXMathDot(y, *eye), -D3DXMathDot(z, *eye), 1.0f}}};
    return out;
}
