// -geometry completion with Xlib's own parser, the one freeglut uses.
#include "app/geometry.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// X keeps sizes and positions in 16 bits.
constexpr long XLimit = 32767;

std::string Completed(const char* Geometry, const WindowPlacement& Defaults)
{
    int X = 0, Y = 0;
    unsigned Width = 0, Height = 0;
    const int Mask = XParseGeometry(Geometry, &X, &Y, &Width, &Height);
    const bool SizeOk[2] = {(Mask & WidthValue) && Width >= 1 && Width <= XLimit,
                            (Mask & HeightValue) && Height >= 1 && Height <= XLimit};
    const bool PlaceOk[2] = {(Mask & XValue) && std::labs(X) <= XLimit, (Mask & YValue) && std::labs(Y) <= XLimit};
    // XParseGeometry gives "-10" as -10 and "-0" as 0, with XNegative set either way.
    const bool FromEnd[2] = {PlaceOk[0] && (Mask & XNegative), PlaceOk[1] && (Mask & YNegative)};
    char Text[64];
    std::snprintf(Text, sizeof Text, "%ux%u%c%ld%c%ld", SizeOk[0] ? Width : unsigned(Defaults.Width),
                  SizeOk[1] ? Height : unsigned(Defaults.Height), FromEnd[0] ? '-' : '+',
                  PlaceOk[0] ? std::labs(X) : long(Defaults.X), FromEnd[1] ? '-' : '+',
                  PlaceOk[1] ? std::labs(Y) : long(Defaults.Y));
    return Text;
}

} // namespace

void CompleteGeometryArgument(int argc, char** argv, const WindowPlacement& Defaults)
{
    // Kept for the life of the process: GLUT holds on to what argv points at.
    static std::vector<std::string> Values;
    Values.reserve(static_cast<size_t>(argc));
    for (int i = 1; i + 1 < argc; ++i) {
        // The same reading as GLUT's: a -display value is never a geometry.
        if (std::strcmp(argv[i], "-display") == 0) {
            ++i;
        } else if (std::strcmp(argv[i], "-geometry") == 0) {
            Values.push_back(Completed(argv[i + 1], Defaults));
            argv[++i] = Values.back().data();
        }
    }
}
