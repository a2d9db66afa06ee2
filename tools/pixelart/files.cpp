// PNG and text output, each through a temporary file renamed over the target.
#include <cstdio>
#include <fstream>

#include "pixelart.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace qm::pixelart {
namespace {

// Appends to the whole name, so atlas.png gives atlas.png.tmp in the same folder, where a rename
// need not cross file systems.
std::filesystem::path TempOf(const std::filesystem::path& path) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  return temp;
}

// Leaves a complete temporary file for the caller to rename or remove. A failed write removes its
// own temporary.
Status WriteTemp(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path temp = TempOf(path);
  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  if (!out) return Status::Fail(temp.string(), 0, "cannot open for writing");
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Buffered bytes may fail only when they reach the disk, so they are pushed out before the
  // stream's state is judged.
  out.flush();
  if (!out) {
    // Closed first, because some platforms refuse to remove an open file.
    out.close();
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    return Status::Fail(temp.string(), 0, "write failed");
  }
  return Status::Ok();
}

Status ReplaceFile(const std::filesystem::path& path, std::string_view bytes) {
  if (Status st = WriteTemp(path, bytes); !st.ok) return st;
  std::error_code ec;
  std::filesystem::rename(TempOf(path), path, ec);
  if (ec) return Status::Fail(path.string(), 0, "cannot replace: " + ec.message());
  return Status::Ok();
}

// Callback for the PNG writer, with the output string as context. It appends because the data may
// come in several pieces.
void Append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<size_t>(size));
}

}  // namespace

// Encodes into memory only and touches no file. The pixel count must match the size, since the
// encoder gets a bare pointer and reads width x height x 4 bytes from it.
Status EncodePng(const std::filesystem::path& path, const Image& image, std::string& bytes) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
    return Status::Fail(path.string(), 0, "image has no pixels");
  static_assert(sizeof(Rgba) == 4, "pixels are written as packed RGBA bytes");
  bytes.clear();
  if (!stbi_write_png_to_func(Append, &bytes, image.width, image.height, 4, image.pixels.data(),
                              image.width * 4))
    return Status::Fail(path.string(), 0, "PNG encoding failed");
  return Status::Ok();
}

Status WritePng(const std::filesystem::path& path, const Image& image) {
  std::string bytes;
  if (Status st = EncodePng(path, image, bytes); !st.ok) return st;
  return ReplaceFile(path, bytes);
}

Status WriteFilesTogether(const std::vector<OutputFile>& files) {
  // Every file is written beside its target first; only when all are complete is any target
  // replaced, so a failure leaves every old output in place.
  for (size_t i = 0; i < files.size(); ++i) {
    if (Status st = WriteTemp(files[i].path, files[i].bytes); !st.ok) {
      std::error_code ec;
      // File i has been dealt with by WriteTemp, so only the earlier temporaries are left. Errors
      // here are ignored so that the write failure is the one reported.
      for (size_t k = 0; k < i; ++k) std::filesystem::remove(TempOf(files[k].path), ec);
      return st;
    }
  }
  for (const OutputFile& f : files) {
    std::error_code ec;
    std::filesystem::rename(TempOf(f.path), f.path, ec);
    if (ec) return Status::Fail(f.path.string(), 0, "cannot replace: " + ec.message());
  }
  return Status::Ok();
}

Status WriteText(const std::filesystem::path& path, std::string_view text) {
  return ReplaceFile(path, text);
}

}  // namespace qm::pixelart
