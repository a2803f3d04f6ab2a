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
#include <optional>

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
    const std::optional<Point2> Vertex = TargetMarkerVertex(ModelView, TargetWorldPosition);

    // Nothing but the ring is drawn near the marker, so that all of it shows.
    constexpr double Ring = 13; // clear of the marker's 10 by 10 block
    double Mx = Cx, My = Cy;
    if (Vertex) {
        Mx = Cx + (*Vertex)[0] * Sx, My = Cy + (*Vertex)[1] * Sy;
        cairo_set_fill_rule(Cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_rectangle(Cr, 0, 0, W, H);
        cairo_arc(Cr, Mx, My, Ring - 1, 0, 2 * M_PI);
        cairo_clip(Cr);
    }

    // The inner square (a rectangle in a stretched window) the marker lives on.
    cairo_set_line_width(Cr, 1.5);
    const double Dash[] = {6, 4};
    cairo_set_dash(Cr, Dash, 2, 0);
    cairo_set_source_rgba(Cr, 1.0, 0.8, 0.2, 0.9);
    cairo_rectangle(Cr, Cx - Half * Sx, Cy - Half * Sy, 2 * Half * Sx, 2 * Half * Sy);
    cairo_stroke(Cr);
    cairo_set_dash(Cr, nullptr, 0, 0);

    cairo_set_source_rgba(Cr, 1.0, 0.8, 0.2, 1.0);
    cairo_arc(Cr, Cx, Cy, 3, 0, 2 * M_PI);
    cairo_fill(Cr);
    if (Vertex) {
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

    // The caption, on a dark band along the edge away from the marker.
    char Line[2][160];
    std::snprintf(Line[0], sizeof Line[0], "pitch %g  yaw %g  position (%.2f, %.2f, %.2f)", double(CameraPitch),
                  double(CameraYaw), double(CameraX), double(CameraY), double(CameraZ));
    const bool Behind = OverlayMarker(ModelView, TargetWorldPosition).state == PW_MARKER_BEHIND;
    std::snprintf(Line[1], sizeof Line[1], "%s",
                  !Vertex       ? "target on the line of sight: no marker"
                      : !Behind ? "target in front of the camera"
                                : "target behind the camera: the marker looks the same");
    const double Size = std::max(11.0, std::min(16.0, W / 40.0));
    const double Band = 2.8 * Size, Top = My > Cy ? 0 : H - Band;
    cairo_set_source_rgba(Cr, 0, 0, 0, 0.6);
    cairo_rectangle(Cr, 0, Top, W, Band);
    cairo_fill(Cr);
    cairo_select_font_face(Cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(Cr, Size);
    cairo_set_source_rgb(Cr, 1, 1, 1);
    for (int i = 0; i < 2; ++i) {
        cairo_move_to(Cr, 0.6 * Size, Top + (1.15 + 1.25 * i) * Size);
        cairo_show_text(Cr, Line[i]);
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
