// --explain: GLUT for one frame of the viewer's own code, cairo for the drawing.
#include "tools/explain.h"

#include "overlay/square_edge.h"
#include "render/frame.h"
#include "scene/scene_state.h"

#include <GL/freeglut.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

bool CameraModelView(const std::string& Display, float ModelView[16])
{
    setenv("DISPLAY", Display.c_str(), 1);
    int Argc = 1;
    char Name[] = "pathwick-snapshot";
    char* Argv[] = {Name, nullptr};
    glutInit(&Argc, Argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(64, 64);
    if (glutCreateWindow("pathwick-snapshot: model-view") <= 0)
        return false;
    ResizeView(64, 64);
    RenderFrame();
    glGetFloatv(GL_MODELVIEW_MATRIX, ModelView);
    // Let go of the display now: it goes away with the session's X server.
    glutExit();
    return true;
}

namespace {

// A caption's wording: paragraphs, each of pieces that share a line, `Gap`
// apart, where they fit, and start new lines where they do not.
struct Paragraph {
    std::vector<std::string> Pieces;
    const char* Gap;
};
using Wording = std::vector<Paragraph>;

struct Caption {
    double Size = 0; // font size, pixels
    std::vector<std::string> Lines;
    double Band() const { return (0.3 + 1.25 * static_cast<double>(Lines.size())) * Size; }
};

double TextWidth(cairo_t* Cr, const std::string& Text)
{
    cairo_text_extents_t Extents;
    cairo_text_extents(Cr, Text.c_str(), &Extents);
    return std::max(Extents.x_advance, Extents.x_bearing + Extents.width);
}

// `Words` in lines no wider than `Width` at the current font size; no lines
// if a piece alone is wider.
std::vector<std::string> Wrap(cairo_t* Cr, const Wording& Words, double Width)
{
    std::vector<std::string> Lines;
    for (const Paragraph& Part : Words) {
        std::string Line;
        for (const std::string& Piece : Part.Pieces) {
            if (TextWidth(Cr, Piece) > Width)
                return {};
            const std::string Longer = Line.empty() ? Piece : (Line + Part.Gap).append(Piece);
            if (!Line.empty() && TextWidth(Cr, Longer) <= Width) {
                Line = Longer;
            } else {
                if (!Line.empty())
                    Lines.push_back(Line);
                Line = Piece;
            }
        }
        Lines.push_back(Line);
    }
    return Lines;
}

// The first wording, longest first, that fits a band `Width` wide and at
// most `Height` high, at the largest font size from `Size` down to 8
// pixels. If none does, the last wording at 8 pixels with each line cut
// short and ended with an ellipsis.
Caption FitCaption(cairo_t* Cr, double Width, double Height, const std::vector<Wording>& Wordings, double Size)
{
    constexpr double Smallest = 8;
    Caption Fitted;
    for (const Wording& Words : Wordings)
        for (Fitted.Size = Size; Fitted.Size >= Smallest;
             Fitted.Size = std::min(Fitted.Size - 1, std::floor(Fitted.Size))) {
            cairo_set_font_size(Cr, Fitted.Size);
            Fitted.Lines = Wrap(Cr, Words, Width - 1.2 * Fitted.Size);
            if (!Fitted.Lines.empty() && Fitted.Band() <= Height)
                return Fitted;
        }
    Fitted.Size = Smallest;
    cairo_set_font_size(Cr, Fitted.Size);
    Fitted.Lines.clear();
    for (const Paragraph& Part : Wordings.back())
        for (std::string Line : Part.Pieces) {
            while (!Line.empty() && TextWidth(Cr, Line + "\u2026") > Width - 1.2 * Fitted.Size)
                Line.pop_back();
            Fitted.Lines.push_back(Line + "\u2026");
        }
    return Fitted;
}

} // namespace

Image ExplainPicture(const Image& Picture, const float ModelView[16])
{
    const int W = Picture.Width, H = Picture.Height;
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
    unsigned char* Data = cairo_image_surface_get_data(Surface);
    const int Stride = cairo_image_surface_get_stride(Surface);
    cairo_surface_flush(Surface);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            const Rgb P = Picture.At(X, Y);
            auto* Pixel = reinterpret_cast<uint32_t*>(Data + static_cast<size_t>(Y) * Stride) + X;
            *Pixel = uint32_t(P.R) << 16 | uint32_t(P.G) << 8 | P.B;
        }
    cairo_surface_mark_dirty(Surface);
    cairo_t* Cr = cairo_create(Surface);

    // Overlay units to pixels: the viewer stretches its 500 by 500 overlay
    // over the whole window, and draws the marker about the overlay's centre.
    const double Sx = W / OverlaySize, Sy = H / OverlaySize;
    const double Cx = OverlayCentre * Sx, Cy = OverlayCentre * Sy;
    const double Half = OverlayCentre / MarkerPullIn;
    // The viewer's own placement, once: where the marker is and whether the
    // target is behind.
    const pw_marker Marker = OverlayMarker(ModelView, TargetWorldPosition);
    const bool Placed = Marker.state != PW_MARKER_NONE, Behind = Marker.state == PW_MARKER_BEHIND;

    // Nothing but the ring is drawn near the marker, so that all of it shows.
    constexpr double Ring = 13; // clear of the marker's 10 by 10 block
    double Mx = Cx, My = Cy;
    if (Placed) {
        Mx = Cx + (Marker.x - static_cast<float>(OverlayCentre)) * Sx;
        My = Cy + (Marker.y - static_cast<float>(OverlayCentre)) * Sy;
        cairo_set_fill_rule(Cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_rectangle(Cr, 0, 0, W, H);
        cairo_arc(Cr, Mx, My, Ring - 1, 0, 2 * M_PI);
        cairo_clip(Cr);
    }

    // The caption goes on a dark band on the side away from the marker, as
    // much of it as fits there. From 256 pixels up the band lies inside the
    // inner square, clear of its sides and of the half that holds the ray
    // and the ring, so that all of the construction shows. A smaller picture
    // has no room for that: the band runs along its edge, over the square's
    // side there.
    char Camera[3][64];
    std::snprintf(Camera[0], sizeof Camera[0], "pitch %g", double(CameraPitch));
    std::snprintf(Camera[1], sizeof Camera[1], "yaw %g", double(CameraYaw));
    std::snprintf(Camera[2], sizeof Camera[2], "position (%.2f, %.2f, %.2f)", double(CameraX), double(CameraY),
                  double(CameraZ));
    const Paragraph Where = !Placed ? Paragraph{{"target on the line of sight:", "no marker"}, " "}
        : Behind                    ? Paragraph{{"target behind the camera:", "the marker looks the same"}, " "}
                                    : Paragraph{{"target in front of the camera"}, " "};
    const Paragraph Briefly = !Placed ? Paragraph{{"no marker"}, " "}
        : Behind                      ? Paragraph{{"target", "behind"}, " "}
                                      : Paragraph{{"target", "in front"}, " "};
    const Paragraph Angles = {{Camera[0], Camera[1]}, "  "};
    constexpr int Roomy = 256; // the smallest side with room for the band inside the square
    const bool Inside = std::min(W, H) >= Roomy;
    constexpr double Gap = 4; // between the band and the square's dashes
    const double Left = Inside ? std::ceil(Cx - Half * Sx + Gap) : 0;
    const double Right = Inside ? std::floor(Cx + Half * Sx - Gap) : W;
    const double Highest = Inside ? std::min(H / 3.0, Half * Sy - Gap - Ring - 4) : H / 3.0;
    cairo_select_font_face(Cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    const Caption Text = FitCaption(Cr, Right - Left, Highest,
                                    {{{{Camera[0], Camera[1], Camera[2]}, "  "}, Where},
                                     {Angles, Briefly},
                                     {{{!Placed      ? "no marker"
                                            : Behind ? "behind"
                                                     : "in front"},
                                       " "}}},
                                    std::max(11.0, std::min(16.0, W / 40.0)));
    const double Band = Inside ? std::ceil(Text.Band()) : Text.Band(); // whole pixels inside
    const double Top = Inside ? (My > Cy ? std::ceil(Cy - Half * Sy + Gap) : std::floor(Cy + Half * Sy - Gap) - Band)
                              : (My > Cy ? 0 : H - Band);

    // The inner square (a rectangle in a stretched window) the marker lives
    // on, left out under a band along the edge.
    cairo_save(Cr);
    if (!Inside) {
        cairo_rectangle(Cr, 0, Top == 0 ? Band : 0, W, H - Band);
        cairo_clip(Cr);
    }
    cairo_set_line_width(Cr, 1.5);
    const double Dash[] = {6, 4};
    cairo_set_dash(Cr, Dash, 2, 0);
    cairo_set_source_rgba(Cr, 1.0, 0.8, 0.2, 0.9);
    cairo_rectangle(Cr, Cx - Half * Sx, Cy - Half * Sy, 2 * Half * Sx, 2 * Half * Sy);
    cairo_stroke(Cr);
    cairo_restore(Cr);

    cairo_set_source_rgba(Cr, 1.0, 0.8, 0.2, 1.0);
    cairo_arc(Cr, Cx, Cy, 3, 0, 2 * M_PI);
    cairo_fill(Cr);
    if (Placed) {
        // The ray from the centre through the marker, on to the window's border.
        const double Dx = Mx - Cx, Dy = My - Cy;
        const double Reach = std::min(Dx != 0 ? std::fabs(Cx / Dx) : 1e9, Dy != 0 ? std::fabs(Cy / Dy) : 1e9);
        cairo_set_line_width(Cr, 2);
        cairo_move_to(Cr, Cx, Cy);
        cairo_line_to(Cr, Cx + Dx * Reach, Cy + Dy * Reach);
        cairo_stroke(Cr);
        cairo_reset_clip(Cr);
        cairo_set_source_rgba(Cr, 1.0, 0.3, 0.2, 1.0);
        cairo_set_line_width(Cr, 2.5);
        cairo_arc(Cr, Mx, My, Ring, 0, 2 * M_PI);
        cairo_stroke(Cr);
    }

    cairo_set_source_rgba(Cr, 0, 0, 0, 0.6);
    cairo_rectangle(Cr, Left, Top, Right - Left, Band);
    cairo_fill(Cr);
    cairo_set_font_size(Cr, Text.Size);
    cairo_set_source_rgb(Cr, 1, 1, 1);
    for (size_t i = 0; i < Text.Lines.size(); ++i) {
        cairo_move_to(Cr, Left + 0.6 * Text.Size, Top + (1.15 + 1.25 * static_cast<double>(i)) * Text.Size);
        cairo_show_text(Cr, Text.Lines[i].c_str());
    }
    cairo_destroy(Cr);

    cairo_surface_flush(Surface);
    Image Out = Picture;
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            const uint32_t Pixel = reinterpret_cast<uint32_t*>(Data + static_cast<size_t>(Y) * Stride)[X];
            Out.Pixels[static_cast<size_t>(Y) * W + X] = {uint8_t(Pixel >> 16), uint8_t(Pixel >> 8), uint8_t(Pixel)};
        }
    cairo_surface_destroy(Surface);
    return Out;
}
