#include "base/text/YDFormatArg.h"

namespace YDBase
{
// Placeholder until the engine string lands: copies the format text unchanged.
int FormatWide(char16_t* out, size_t cap, const char16_t* format, const FormatArg*, size_t)
{
    size_t n = 0;
    while (format && format[n])
        ++n;
    if (cap > 0)
    {
        const size_t k = n < cap - 1 ? n : cap - 1;
        for (size_t i = 0; i < k; ++i)
            out[i] = format[i];
        out[k] = 0;
    }
    return static_cast<int>(n);
}
}
