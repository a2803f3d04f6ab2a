// Pictures read back from a window: 8-bit RGB pixels, and PNG files of them.
#pragma once

#include <cstdint>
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

// The picture as the bytes of an 8-bit RGB PNG file; empty on failure.
std::string EncodePng(const Image& Picture);

// Writes `Bytes` to a temporary file beside `Path`, renamed into place only
// once complete, so a failure leaves no partial file; false on failure.
bool WriteWhole(const std::string& Path, const std::string& Bytes);

// Reads a PNG as 8-bit RGB (any alpha dropped); an empty image on failure.
Image ReadPng(const std::string& Path);

// How far two pictures are apart: whether they have one size, the pixels
// that differ at all, those with a channel off by more than 3 levels, and
// the mean difference over every channel, in levels.
struct Difference {
    bool SameSize = false;
    long Changed = 0;
    long Over = 0;
    double Mean = 0;
};
Difference Compare(const Image& A, const Image& B);

// How far a fresh picture may be from the committed one the README shows:
// another renderer may move a few edge pixels, while a marker moved by one
// pixel changes 20 pixels by over 100 levels, past either limit.
constexpr long MaxPixelsOver = 10;
constexpr double MaxMeanDifference = 0.005;
