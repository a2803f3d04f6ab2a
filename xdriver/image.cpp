// PNG files through libpng's simplified API, and how far two pictures are apart.
#include "xdriver/image.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string EncodePng(const Image& Picture)
{
    if (Picture.Width <= 0 || Picture.Height <= 0)
        return "";
    png_image Png;
    std::memset(&Png, 0, sizeof Png);
    // The simplified API requires the structure zeroed and its version set before any call.
    Png.version = PNG_IMAGE_VERSION;
    Png.width = static_cast<png_uint_32>(Picture.Width);
    Png.height = static_cast<png_uint_32>(Picture.Height);
    Png.format = PNG_FORMAT_RGB;
    png_alloc_size_t Size = 0;
    // The first pass has no buffer and only reports the size needed; the second writes. A row
    // stride of 0 means rows packed without padding, as Pixels holds them.
    if (!png_image_write_to_memory(&Png, nullptr, &Size, 0, Picture.Pixels.data(), 0, nullptr))
        return "";
    std::string Bytes(Size, '\0');
    if (!png_image_write_to_memory(&Png, Bytes.data(), &Size, 0, Picture.Pixels.data(), 0, nullptr))
        return "";
    Bytes.resize(Size);
    return Bytes;
}

bool WriteWhole(const std::string& Path, const std::string& Bytes)
{
    // The temporary file sits beside the target, so the rename stays within one file system and
    // replaces the target in one step; readers see the old file or the whole new one.
    std::string Temporary = Path + ".XXXXXX";
    const int Fd = mkstemp(Temporary.data());
    if (Fd < 0)
        return false;
    FILE* File = fdopen(Fd, "wb");
    bool Written = File && std::fwrite(Bytes.data(), 1, Bytes.size(), File) == Bytes.size();
    // fclose runs even after a short write, and its result counts because buffered data may fail
    // only then. If fdopen failed, the descriptor is still ours to close.
    Written = File ? std::fclose(File) == 0 && Written : (close(Fd), false);
    // mkstemp makes the file private; give it the mode an ordinary new file gets.
    const mode_t Umask = umask(0);
    // The mask can be read only by setting it, so it is put back at once; 022 gives mode 0644.
    umask(Umask);
    Written =
        Written && chmod(Temporary.c_str(), 0666 & ~Umask) == 0 && std::rename(Temporary.c_str(), Path.c_str()) == 0;
    if (!Written)
        std::remove(Temporary.c_str());
    return Written;
}

Image ReadPng(const std::string& Path)
{
    Image Picture;
    png_image Png;
    std::memset(&Png, 0, sizeof Png);
    Png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&Png, Path.c_str()))
        return Picture;
    // Set after the header is read, which fills in the file's own format; libpng then converts to
    // RGB.
    Png.format = PNG_FORMAT_RGB;
    std::vector<Rgb> Pixels(static_cast<size_t>(Png.width) * Png.height);
    if (!png_image_finish_read(&Png, nullptr, Pixels.data(), 0, nullptr)) {
        png_image_free(&Png);
        return Picture;
    }
    Picture.Width = static_cast<int>(Png.width);
    Picture.Height = static_cast<int>(Png.height);
    Picture.Pixels = std::move(Pixels);
    return Picture;
}

Difference Compare(const Image& A, const Image& B)
{
    Difference D;
    D.SameSize = A.Width == B.Width && A.Height == B.Height && A.Width > 0;
    if (!D.SameSize)
        return D;
    double Sum = 0;
    for (size_t i = 0; i < A.Pixels.size(); ++i) {
        const int Channels[3] = {std::abs(A.Pixels[i].R - B.Pixels[i].R), std::abs(A.Pixels[i].G - B.Pixels[i].G),
                                 std::abs(A.Pixels[i].B - B.Pixels[i].B)};
        // Channel differences of 1, 4 and 0 count the pixel in both Changed and Over and add 5 to
        // Sum; a largest difference of 3 counts in Changed only.
        const int Most = std::max({Channels[0], Channels[1], Channels[2]});
        D.Changed += Most > 0;
        D.Over += Most > 3;
        Sum += Channels[0] + Channels[1] + Channels[2];
    }
    D.Mean = Sum / (3.0 * static_cast<double>(A.Pixels.size()));
    return D;
}
