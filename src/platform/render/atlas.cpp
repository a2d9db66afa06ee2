// The sprite atlas: an RGBA image and the sprite table the art build writes beside it.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/render/render.h"

namespace qm {
namespace {

using nlohmann::json;

// Builds error texts of the form source: where: reason. Fail returns false so that a check can
// report and leave in one statement, and a null error pointer just drops the text. The source
// string is held by reference and must outlive the parser.
struct Parser {
  const std::string& source;
  std::string* error;
  bool Fail(const std::string& where, const std::string& reason) {
    if (error) *error = source + ": " + where + ": " + reason;
    return false;
  }
};

// Fails on a missing key, text or a fraction such as 1.5, and then leaves out as it was.
bool ReadInt(const json& obj, const char* key, int& out) {
  const auto it = obj.find(key);
  if (it == obj.end() || !it->is_number_integer()) return false;
  out = it->get<int>();
  return true;
}

bool ReadFloat(const json& v, float& out) {
  if (!v.is_number()) return false;
  // Stored before the finite check, so out may hold a bad number when this returns false; callers
  // give up on the table in that case.
  out = v.get<float>();
  return !mathf::IsBad(out);
}

}  // namespace

// The text is parsed twice: here only to learn the image name, then in full by Parse once the
// image is loaded, because sprite rectangles are checked against its size.
bool SpriteAtlas::Load(const std::string& folder, std::string* error) {
  const std::string tablePath = folder + "/sprites.json";
  std::ifstream in(tablePath);
  if (!in) {
    if (error) *error = tablePath + ": cannot open the file";
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The last argument turns exceptions off, so malformed text gives a discarded value. That is no
  // object, so the default image name stands and Parse reports the bad JSON.
  const json doc = json::parse(text, nullptr, false);
  std::string imageName = "atlas.png";
  if (doc.is_object() && doc.contains("image") && doc["image"].is_string()) {
    imageName = doc["image"].get<std::string>();
  }
  // Any slash or pair of dots is refused, wherever it stands in the name, so even a..b.png fails.
  if (imageName.find("..") != std::string::npos || imageName.find('/') != std::string::npos) {
    if (error) *error = tablePath + ": \"image\": must name a file beside the table";
    return false;
  }
  std::optional<Image> image = LoadPng(folder + "/" + imageName, error);
  if (!image) return false;
  return Parse(text, std::move(*image), tablePath, error);
}

// Builds everything in local lists and assigns the members only at the end, so a failed parse
// leaves the atlas as it was. Sprites are read before animations because frames refer to them by
// name.
bool SpriteAtlas::Parse(std::string_view spritesJson, Image image, const std::string& sourceName,
                        std::string* error) {
  Parser p{sourceName, error};
  const json doc = json::parse(spritesJson, nullptr, false);
  if (doc.is_discarded()) return p.Fail("the table", "not valid JSON");
  if (!doc.is_object()) return p.Fail("the table", "expected an object");
  // One scale for the whole table, 100 when the key is absent.
  float ppu = 100;
  if (doc.contains("pixelsPerUnit") && (!ReadFloat(doc["pixelsPerUnit"], ppu) || ppu <= 0)) {
    return p.Fail("\"pixelsPerUnit\"", "expected a positive number");
  }
  const auto spritesIt = doc.find("sprites");
  if (spritesIt == doc.end() || !spritesIt->is_array())
    return p.Fail("\"sprites\"", "expected an array");

  std::vector<std::unique_ptr<Sprite>> sprites;
  for (size_t i = 0; i < spritesIt->size(); ++i) {
    const json& s = (*spritesIt)[i];
    const std::string where = "sprite " + std::to_string(i);
    if (!s.is_object()) return p.Fail(where, "expected an object");
    auto sprite = std::make_unique<Sprite>();
    if (!s.contains("name") || !s["name"].is_string()) return p.Fail(where, "\"name\" missing");
    sprite->name = s["name"].get<std::string>();
    const std::string named = where + " (" + sprite->name + ")";
    if (s.contains("folder")) {
      if (!s["folder"].is_string()) return p.Fail(named, "\"folder\" is not text");
      sprite->folder = s["folder"].get<std::string>();
    }
    if (!ReadInt(s, "x", sprite->x) || !ReadInt(s, "y", sprite->y) ||
        !ReadInt(s, "w", sprite->width) || !ReadInt(s, "h", sprite->height)) {
      return p.Fail(named, "\"x\", \"y\", \"w\" and \"h\" must be whole numbers");
    }
    // A rectangle may touch the image edge but not cross it: in an image 128 wide, x 96 with w 32
    // fits and x 97 does not.
    if (sprite->width <= 0 || sprite->height <= 0 || sprite->x < 0 || sprite->y < 0 ||
        sprite->x + sprite->width > image.width || sprite->y + sprite->height > image.height) {
      return p.Fail(named, "the rectangle lies outside the " + std::to_string(image.width) + "x" +
                               std::to_string(image.height) + " image");
    }
    // Pivot, border and folder are optional; without them the sprite keeps the defaults of its
    // type.
    if (s.contains("pivot")) {
      const json& pv = s["pivot"];
      if (!pv.is_array() || pv.size() != 2 || !ReadFloat(pv[0], sprite->pivot.x) ||
          !ReadFloat(pv[1], sprite->pivot.y)) {
        return p.Fail(named, "\"pivot\" must be two finite numbers");
      }
    }
    if (s.contains("border")) {
      const json& b = s["border"];
      if (!b.is_array() || b.size() != 4)
        return p.Fail(named, "\"border\" must be four whole numbers");
      for (size_t k = 0; k < 4; ++k) {
        if (!b[k].is_number_integer() || b[k].get<int>() < 0) {
          return p.Fail(named, "\"border\" must be four whole numbers");
        }
        sprite->border[k] = b[k].get<int>();
      }
    }
    sprite->pixelsPerUnit = ppu;
    // Each sprite points back at this atlas, so the atlas has to stay at its address while its
    // sprites are in use.
    sprite->atlas = this;
    sprites.push_back(std::move(sprite));
  }

  // Searches the list being built, since sprites_ still holds the previous content. With duplicate
  // names the first one wins, as in Find.
  auto findIn = [&](const std::string& name) -> const Sprite* {
    for (const auto& s : sprites) {
      if (s->name == name) return s.get();
    }
    return nullptr;
  };
  std::vector<SpriteSequence> sequences;
  if (doc.contains("animations")) {
    const json& anims = doc["animations"];
    if (!anims.is_array()) return p.Fail("\"animations\"", "expected an array");
    for (size_t i = 0; i < anims.size(); ++i) {
      const json& a = anims[i];
      const std::string where = "animation " + std::to_string(i);
      if (!a.is_object() || !a.contains("name") || !a["name"].is_string()) {
        return p.Fail(where, "expected an object with a \"name\"");
      }
      SpriteSequence seq;
      seq.name = a["name"].get<std::string>();
      // Without an fps key the sequence keeps its own default rate; zero, negative or non-finite
      // rates fail the whole table.
      if (a.contains("fps") && (!ReadFloat(a["fps"], seq.fps) || seq.fps <= 0)) {
        return p.Fail(where, "\"fps\" must be a positive number");
      }
      if (a.contains("loop")) {
        if (!a["loop"].is_boolean()) return p.Fail(where, "\"loop\" must be true or false");
        seq.loop = a["loop"].get<bool>();
      }
      if (!a.contains("frames") || !a["frames"].is_array())
        return p.Fail(where, "\"frames\" missing");
      for (const json& f : a["frames"]) {
        if (!f.is_string()) return p.Fail(where, "frame names must be text");
        const Sprite* sprite = findIn(f.get<std::string>());
        if (!sprite) return p.Fail(where, "unknown frame sprite " + f.get<std::string>());
        // The pointer stays good when the list moves into sprites_ below, because only the owning
        // pointers move and not the sprites.
        seq.frames.push_back(sprite);
      }
      sequences.push_back(std::move(seq));
    }
  }
  std::vector<CharSpacing> spacings;
  if (doc.contains("charSpacings")) {
    const json& cs = doc["charSpacings"];
    if (!cs.is_array()) return p.Fail("\"charSpacings\"", "expected an array");
    for (size_t i = 0; i < cs.size(); ++i) {
      const json& c = cs[i];
      CharSpacing spacing;
      if (!c.is_object() || !c.contains("character") || !c["character"].is_string() ||
          !ReadInt(c, "pixelWidth", spacing.pixelWidth)) {
        return p.Fail("char spacing " + std::to_string(i),
                      "expected \"character\" and \"pixelWidth\"");
      }
      // Kept as text rather than a char, so a character of several UTF-8 bytes fits.
      spacing.character = c["character"].get<std::string>();
      spacings.push_back(std::move(spacing));
    }
  }

  // Nothing can be refused from here on. Replacing the lists destroys the former sprites and
  // sequences, so pointers handed out earlier by Find, AddSprite or FindSequence are no longer
  // valid.
  image_ = std::move(image);
  sprites_ = std::move(sprites);
  sequences_ = std::move(sequences);
  charSpacings_ = std::move(spacings);
  return true;
}

// Adds one sprite at run time by growing the image. Sizes below 1 are raised to 1, and the sprite
// keeps its type's default pixelsPerUnit.
const Sprite& SpriteAtlas::AddSprite(std::string name, std::string folder, int width, int height,
                                     const std::vector<Pixel>& pixels, Vec2 pivot,
                                     std::array<int, 4> border) {
  width = std::max(1, width);
  height = std::max(1, height);
  // New art goes below what is there, so existing sprites keep their rectangles.
  const int top = image_.height;
  // The image becomes as wide as its widest content: adding 100 x 10 art to a 64 x 32 atlas gives
  // 100 x 42, with the new sprite at y 32.
  const int newWidth = std::max(image_.width, width);
  std::vector<Pixel> grown(size_t(newWidth) * size_t(top + height), 0);
  // Copied pixel by pixel because a wider image shifts where each row begins. The space to the
  // right of narrower rows stays 0.
  for (int y = 0; y < top; ++y) {
    for (int x = 0; x < image_.width; ++x) {
      grown[size_t(y) * size_t(newWidth) + size_t(x)] = image_.At(x, y);
    }
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t src = size_t(y) * size_t(width) + size_t(x);
      // A pixel list shorter than width times height leaves the remainder 0, and surplus pixels
      // are ignored.
      grown[size_t(top + y) * size_t(newWidth) + size_t(x)] = src < pixels.size() ? pixels[src] : 0;
    }
  }
  image_.width = newWidth;
  image_.height = top + height;
  image_.pixels = std::move(grown);
  auto sprite = std::make_unique<Sprite>();
  sprite->name = std::move(name);
  sprite->folder = std::move(folder);
  sprite->x = 0;
  sprite->y = top;
  sprite->width = width;
  sprite->height = height;
  if (mathf::IsBad(pivot.x) || mathf::IsBad(pivot.y)) pivot = {0.5f, 0.5f};
  sprite->pivot = pivot;
  sprite->border = border;
  sprite->atlas = this;
  sprites_.push_back(std::move(sprite));
  // The sprite lives in its own allocation, so this reference survives later AddSprite calls that
  // regrow the list.
  return *sprites_.back();
}

const Sprite* SpriteAtlas::Find(std::string_view name) const {
  for (const auto& s : sprites_) {
    if (s->name == name) return s.get();
  }
  return nullptr;
}

// Appends to out without clearing it, so several folders can be collected into one list. The match
// is exact: "ui" does not find sprites in "ui/icons".
void SpriteAtlas::FindFolder(std::string_view folder, std::vector<const Sprite*>& out) const {
  for (const auto& s : sprites_) {
    if (s->folder == folder) out.push_back(s.get());
  }
}

const SpriteSequence* SpriteAtlas::FindSequence(std::string_view name) const {
  for (const SpriteSequence& s : sequences_) {
    // Points into the vector itself, so it holds only until a successful Parse replaces the
    // sequences.
    if (s.name == name) return &s;
  }
  return nullptr;
}

}  // namespace qm
