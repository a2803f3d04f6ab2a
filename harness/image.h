// Pictures read back from a window: 8-bit RGB pixels, and PNG files of them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct Rgb {
    uint8_t R, G, B;
    bool operator==(const Rgb& Other) const { return R == Other.R && G == Other.G && B == Other.B; }
};

static_assert(sizeof(Rgb) == 3, "pixels are packed RGB, as PNG rows are");

struct Image {
    int Width = 0;
    int Height = 0;
    std::vector<Rgb> Pixels; // row-major, top row first
    Rgb At(int X, int Y) const { return Pixels[static_cast<size_t>(Y) * Width + X]; }
};

// Writes an 8-bit RGB PNG through a temporary file beside `Path`, renamed into
// place only once complete, so a failure leaves no partial file; false on failure.
bool WritePng(const std::string& Path, const Image& Picture);

// Writes an 8-bit RGB PNG to an open stream and flushes it; false on failure.
bool WritePng(FILE* File, const Image& Picture);

// Reads a PNG as 8-bit RGB (any alpha dropped); an empty image on failure.
Image ReadPng(const std::string& Path);
