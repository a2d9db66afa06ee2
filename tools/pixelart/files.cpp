// PNG and text output, each through a temporary file renamed over the target.
#include <cstdio>
#include <fstream>

#include "pixelart.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace qm::pixelart {
namespace {

Status ReplaceFile(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return Status::Fail(temp.string(), 0, "cannot open for writing");
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) return Status::Fail(temp.string(), 0, "write failed");
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) return Status::Fail(path.string(), 0, "cannot replace: " + ec.message());
  return Status::Ok();
}

void Append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<size_t>(size));
}

}  // namespace

Status WritePng(const std::filesystem::path& path, const Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
    return Status::Fail(path.string(), 0, "image has no pixels");
  static_assert(sizeof(Rgba) == 4, "pixels are written as packed RGBA bytes");
  std::string bytes;
  if (!stbi_write_png_to_func(Append, &bytes, image.width, image.height, 4, image.pixels.data(),
                              image.width * 4))
    return Status::Fail(path.string(), 0, "PNG encoding failed");
  return ReplaceFile(path, bytes);
}

Status WriteText(const std::filesystem::path& path, std::string_view text) {
  return ReplaceFile(path, text);
}

}  // namespace qm::pixelart
