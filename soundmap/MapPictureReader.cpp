#include "soundmap/MapPictureReader.h"

#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstdint>
#include <vector>

namespace lumo::soundmap {
namespace {

// The largest picture read: the rows of pointers below live on the stack.
constexpr int kLargestSide = 4096;

void readFromStream(png_structp png, png_bytep out, png_size_t count) {
  auto* in = static_cast<juce::InputStream*>(png_get_io_ptr(png));
  if (count > png_size_t(INT_MAX) || in->read(out, int(count)) != int(count)) png_error(png, "the file ends early");
}

// libpng's errors leave the decoder by longjmp to its setjmp below (the
// default handler would also print to the host's error output).
void leaveOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignoreWarning(png_structp, png_const_charp) {}

// Decodes the PNG into `pixels` (size rows of size x 3 bytes). A libpng error
// returns through the setjmp here, so between it and the end nothing may
// live that needs a destructor: only libpng's own structures, freed on both
// ways out, and plain pointers into memory the caller owns.
bool decodeRgbRows(juce::InputStream& in, int size, uint8_t* pixels) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, leaveOnError, ignoreWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  png_bytep rows[kLargestSide];
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &in, readFromStream);
  // A header beyond the size is an error inside png_read_info, before any
  // row is allocated.
  png_set_user_limits(png, png_uint_32(size), png_uint_32(size));
  png_read_info(png, info);
  if (png_get_image_width(png, info) != png_uint_32(size) || png_get_image_height(png, info) != png_uint_32(size))
    png_error(png, "not the expected size");
  png_set_strip_16(png);
  png_set_palette_to_rgb(png);
  png_set_expand_gray_1_2_4_to_8(png);
  png_set_gray_to_rgb(png);
  png_set_strip_alpha(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != png_size_t(size) * 3) png_error(png, "not 8-bit RGB after conversion");
  for (int y = 0; y < size; ++y) rows[y] = pixels + std::size_t(y) * std::size_t(size) * 3;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

juce::Image decodeSquarePicture(juce::InputStream& in, int size) {
  if (size <= 0 || size > kLargestSide) return {};
  std::vector<uint8_t> pixels(std::size_t(size) * std::size_t(size) * 3);
  if (!decodeRgbRows(in, size, pixels.data())) return {};
  juce::Image image(juce::Image::RGB, size, size, false);
  juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
  for (int y = 0; y < size; ++y) {
    const uint8_t* source = pixels.data() + std::size_t(y) * std::size_t(size) * 3;
    for (int x = 0; x < size; ++x, source += 3)
      reinterpret_cast<juce::PixelRGB*>(data.getPixelPointer(x, y))->setARGB(255, source[0], source[1], source[2]);
  }
  return image;
}

}  // namespace lumo::soundmap
