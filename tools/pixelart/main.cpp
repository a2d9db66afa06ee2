// pixelart: compiles the text pixel-art sources into the game's atlas, and draws sheets of them.
//   pixelart build --art <dir> --out <dir>        atlas.png and sprites.json
//   pixelart sheet --art <dir> --png <file> [--scale 4] [--only Prefix,Prefix] [--no-labels]
//                  [--shell RRGGBB --body RRGGBB]  a scaled-up sheet to look at the art
//   pixelart table --art <dir>                     the README's sprite table, in markdown
#include <charconv>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>

#include "pixelart.h"
#include "platform/core/hex.h"

namespace {

using namespace qm::pixelart;

std::optional<Rgba> ParseColourArg(const std::string& s) {
  const std::optional<std::uint32_t> v = qm::ParseHexDigits(s, 6);
  if (!v) return std::nullopt;
  return Rgba{static_cast<std::uint8_t>(*v >> 16), static_cast<std::uint8_t>(*v >> 8),
              static_cast<std::uint8_t>(*v), 255};
}

// Screen pixels per art pixel; beyond this a sheet of the whole art is hundreds of megabytes.
constexpr int kMaxSheetScale = 16;

int Usage() {
  std::cerr << "usage: pixelart build --art <dir> --out <dir>\n"
               "       pixelart sheet --art <dir> --png <file> [--scale N] [--only A,B] "
               "[--no-labels] [--shell RRGGBB --body RRGGBB]\n"
               "       pixelart table --art <dir>\n";
  return 2;
}

int Fail(const Status& st) {
  std::cerr << st.Message() << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string mode = argv[1];
  std::map<std::string, std::string> args;
  bool labels = true;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--no-labels") {
      labels = false;
    } else if (a.rfind("--", 0) == 0 && i + 1 < argc) {
      args[a] = argv[++i];
    } else {
      return Usage();
    }
  }
  if (!args.count("--art")) return Usage();
  Palette palette;
  ArtSet set;
  if (Status st = LoadArtDirectory(args["--art"], palette, set); !st.ok) return Fail(st);

  if (mode == "build") {
    if (!args.count("--out")) return Usage();
    const auto atlas = Pack(set.sprites);
    if (!atlas)
      return Fail(
          Status::Fail(args["--art"], 0,
                       "the sprites do not fit a " + std::to_string(kMaxAtlasSize) + " px atlas"));
    const std::filesystem::path out = args["--out"];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    // Both outputs are made before either is written: the atlas and its table always match.
    std::vector<OutputFile> files{{out / "atlas.png", {}}, {out / "sprites.json", {}}};
    if (Status st = EncodePng(files[0].path, atlas->image, files[0].bytes); !st.ok) return Fail(st);
    try {
      files[1].bytes = SpriteTableJson(set, *atlas);
    } catch (const std::exception& e) {
      return Fail(Status::Fail(args["--art"], 0, std::string("the sprite table: ") + e.what()));
    }
    if (Status st = WriteFilesTogether(files); !st.ok) return Fail(st);
    return 0;
  }
  if (mode == "sheet") {
    if (!args.count("--png")) return Usage();
    SheetOptions options;
    options.labels = labels;
    if (args.count("--scale")) {
      const std::string& text = args["--scale"];
      int scale = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), scale);
      if (ec != std::errc() || end != text.data() + text.size() || scale < 1 ||
          scale > kMaxSheetScale) {
        std::cerr << "pixelart: --scale needs a whole number from 1 to " << kMaxSheetScale
                  << ", not '" << text << "'\n";
        return 2;
      }
      options.scale = scale;
    }
    if (args.count("--only")) {
      std::string list = args["--only"];
      size_t start = 0;
      while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        if (comma > start) options.prefixes.push_back(list.substr(start, comma - start));
        start = comma + 1;
      }
    }
    if (args.count("--shell") || args.count("--body")) {
      options.shellColour = ParseColourArg(args["--shell"]);
      options.bodyColour = ParseColourArg(args["--body"]);
      if (!options.shellColour || !options.bodyColour) return Usage();
    }
    if (Status st = WritePng(args["--png"], RenderSheet(set, palette, options)); !st.ok)
      return Fail(st);
    return 0;
  }
  if (mode == "table") {
    std::cout << SpriteTableMarkdown(set);
    return 0;
  }
  return Usage();
}
