/*
 * Turns an RgbImage into the bytes of a PNG file held in memory. encodePng checks the size and
 * unpacks the pixels into byte rows, then writeRows drives libpng, which hands its output piece by
 * piece to appendBytes through the Sink. A libpng error jumps back into writeRows, which then
 * returns false; the string and the vector therefore live in encodePng, whose frame the jump does
 * not cross.
 */
#include "platform/png/png_writer.hpp"

#include <png.h>

#include <csetjmp>
#include <new>

namespace volmark {

namespace {

constexpr int bytesPerPixel = 3;

// Where libpng's output goes: appended to a string owned by the caller.
struct Sink {
    std::string* bytes;
    bool outOfMemory = false;
};

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    try {
        sink->bytes->append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        sink->outOfMemory = true;
    }
    // The error is raised after the catch block has ended: png_error leaves by longjmp, and a jump
    // out of the handler would skip the cleanup of the caught exception.
    if (sink->outOfMemory) {
        png_error(png, "out of memory");  // does not return
    }
}

void flushNothing(png_structp) {}

// The one place libpng may jump back to on an error: nothing here has a
// destructor, so the jump skips none. Returns whether the file was written.
bool writeRows(png_structp png, png_infop info, Sink* sink, const png_byte* rows, int width,
               int height) {
    // Must come before the libpng calls below, since an error in any of them jumps to this point
    // and makes setjmp return a second time, with a nonzero value.
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_write_fn(png, sink, appendBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(width) * bytesPerPixel;
    for (int y = 0; y < height; ++y) {
        png_write_row(png, rows + static_cast<std::size_t>(y) * stride);
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

std::optional<std::string> encodePng(const RgbImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
        return std::nullopt;
    }
    std::vector<png_byte> rows;
    rows.reserve(image.pixels.size() * bytesPerPixel);
    for (uint32_t pixel : image.pixels) {
        // The pixel 0x00102030 gives the bytes 0x10, 0x20, 0x30; each cast keeps the low eight
        // bits.
        rows.push_back(static_cast<png_byte>(pixel >> 16));
        rows.push_back(static_cast<png_byte>(pixel >> 8));
        rows.push_back(static_cast<png_byte>(pixel));
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // info is null when either creation failed; the destroy call accepts a null png, so both cases
    // share this exit.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return std::nullopt;
    }
    std::string bytes;
    Sink sink{&bytes};
    const bool written = writeRows(png, info, &sink, rows.data(), image.width, image.height);
    png_destroy_write_struct(&png, &info);
    if (!written) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace volmark
