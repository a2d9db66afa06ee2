// PNG reading and writing, and the picture a player sees: the frame scaled up by the whole
// pixel ratio into its letterboxed viewport.
#include <algorithm>
#include <cmath>
#include <cstring>

// The implementations are private to this file, so no other user of stb can clash with them.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <fstream>
#include <iterator>

#include "platform/render/render.h"

namespace qm {

// Reads and writes PNG files and builds the final screen picture. LoadPng and SavePng report
// failure through their return value and fill in the error text only when the caller passes a
// place for it. ComposeScreen walks the viewport's screen pixels and looks up the frame pixel
// under each centre, so it never blends colours; the frame's margin supplies what a sub-pixel
// shift uncovers at the edges.
std::optional<Image> LoadPng(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot open the file";
    return std::nullopt;
  }
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  int w = 0, h = 0, channels = 0;
  // The 4 makes stb deliver four bytes per pixel whatever the PNG holds. The copy below needs
  // that, and relies on Pixel having the same size and byte order.
  unsigned char* data =
      stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
  if (!data) {
    if (error) *error = path + ": not a readable PNG (" + stbi_failure_reason() + ")";
    return std::nullopt;
  }
  Image image;
  image.width = w;
  image.height = h;
  image.pixels.resize(size_t(w) * size_t(h));
  std::memcpy(image.pixels.data(), data, image.pixels.size() * 4);
  stbi_image_free(data);
  return image;
}

bool SavePng(const Image& image, const std::string& path, std::string* error) {
  // stb gets no buffer length, so the pixel count must match the stated size before it reads.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != size_t(image.width) * size_t(image.height)) {
    if (error) *error = path + ": the image is empty";
    return false;
  }
  if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(),
                      image.width * 4)) {
    if (error) *error = path + ": cannot write the file";
    return false;
  }
  return true;
}

void Frame::CopyTo(Image& out) const {
  out.width = width;
  out.height = height;
  out.pixels.resize(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) out.pixels[size_t(y) * size_t(width) + size_t(x)] = At(x, y);
  }
}

void ComposeScreen(const Frame& frame, Image& out) {
  const int sw = std::max(1, frame.screenWidth), sh = std::max(1, frame.screenHeight);
  out.width = sw;
  out.height = sh;
  // Black shows wherever the viewport doesn't reach, and everywhere if the frame is unusable.
  out.pixels.assign(size_t(sw) * size_t(sh), PackPixel(0, 0, 0));
  if (frame.width <= 0 || frame.height <= 0 || frame.pixelRatio <= 0) return;
  const ViewRect vp = frame.viewport;
  const int vx0 = std::max(0, int(std::lround(vp.x)));
  const int vy0 = std::max(0, int(std::lround(vp.y)));
  const int vx1 = std::min(sw, int(std::lround(vp.x + vp.width)));
  const int vy1 = std::min(sh, int(std::lround(vp.y + vp.height)));
  const float inv = 1.0f / frame.pixelRatio;
  const int m = Frame::kMargin;
  for (int sy = vy0; sy < vy1; ++sy) {
    // Screen rows count up from the bottom; the frame's rows down from the top.
    const float fy = (float(sy) - vp.y + frame.subPixelOffset.y + 0.5f) * inv;
    // The clamp repeats the outermost margin pixel instead of reading outside the buffer.
    const int gy = std::clamp(int(std::floor(fy)), -m, frame.height + m - 1);
    const int row = frame.height - 1 - gy;
    Pixel* dst = out.pixels.data() + size_t(sh - 1 - sy) * size_t(sw);
    for (int sx = vx0; sx < vx1; ++sx) {
      // With ratio 3, viewport x 0 and no offset, sx 0 to 2 give 0.17 to 0.83, column 0, and sx 3
      // gives 1.17, column 1. An offset of 2 screen pixels moves that change to sx 1, so the
      // picture slides left by less than a game pixel.
      const float fx = (float(sx) - vp.x + frame.subPixelOffset.x + 0.5f) * inv;
      const int gx = std::clamp(int(std::floor(fx)), -m, frame.width + m - 1);
      dst[sx] = frame.pixels[size_t(row + m) * size_t(frame.stride()) + size_t(gx + m)];
    }
  }
}

}  // namespace qm
