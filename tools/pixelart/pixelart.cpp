// Sections: shades and status · palette · source parser · derived sprites · font widths ·
// directory loading · packing · tables · sheet · files
#include "pixelart.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/core/hex.h"
#include "platform/core/utf8.h"
#include "platform/render/shade.h"

namespace qm::pixelart {
namespace {

// Strips blanks, tabs and carriage returns from both ends only. Text made of nothing else comes
// back empty.
std::string Trim(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

// The offset lets ParseOptions go back to the raw line and take the rest of it with its spaces
// intact.
struct Token {
  std::string text;
  size_t offset = 0;  // where it starts in the line
};

// Splits at runs of spaces and tabs. A blank line gives no tokens, so callers that read the first
// token skip empty lines beforehand.
std::vector<Token> Tokenise(const std::string& line) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Trailing blanks end here, without adding an empty token.
    if (i >= line.size()) break;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    tokens.push_back({line.substr(start, i - start), start});
  }
  return tokens;
}

// Keeps empty lines, so that index + 1 is the line number used in messages. A final newline yields
// one more empty line: "a\nb\n" gives "a", "b" and "".
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == text.size()) break;
    start = end + 1;
  }
  return lines;
}

// Takes digits with an optional leading minus and nothing else. The limit of nine characters keeps
// the sum within an int: the largest value is 999999999.
std::optional<int> ParseInt(const std::string& s) {
  if (s.empty() || s.size() > 9) return std::nullopt;
  size_t i = (s[0] == '-') ? 1 : 0;
  if (i == s.size()) return std::nullopt;
  int v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return s[0] == '-' ? -v : v;
}

// The whole string must be used up: "1.5" reaches the end of the stream, while "1.5x" stops at the
// x and is refused.
std::optional<double> ParseNumber(const std::string& s) {
  if (s.empty()) return std::nullopt;
  std::istringstream in(s);
  double v = 0;
  in >> v;
  if (!in || !in.eof() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Expects '#' and six digits. The casts keep the low eight bits: FF8000 gives FF after the shift
// by 16, 80 after the shift by 8, and 00.
std::optional<Rgba> ParseHex(const std::string& s) {
  if (s.empty() || s[0] != '#') return std::nullopt;
  const std::optional<std::uint32_t> v = ParseHexDigits(std::string_view(s).substr(1), 6);
  if (!v) return std::nullopt;
  return Rgba{static_cast<std::uint8_t>(*v >> 16), static_cast<std::uint8_t>(*v >> 8),
              static_cast<std::uint8_t>(*v), 255};
}

std::string Hex(Rgba c) {
  // Exactly '#', six digits and the terminator; alpha is not printed.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
  return buf;
}

// Ignores alpha, so a transparent pixel can match an opaque colour. Code that must leave
// transparent pixels alone tests alpha first.
bool SameRgb(Rgba a, Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Names go into the sprite table as JSON text, which must be UTF-8.
bool IsUtf8(std::string_view text) { return utf8::IsValid(text); }

// The first line that is not UTF-8 (1-based), or 0.
int FirstNonUtf8Line(const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (!IsUtf8(lines[i])) return static_cast<int>(i) + 1;
  return 0;
}

}  // namespace

// ---- shades and status ------------------------------------------------------------------------

Rgba ShadeLight(Rgba base) {
  // Each channel goes through the shared shade rule by itself and alpha is kept. ParsePalette
  // checks the markers with these two functions and RenderSheet recolours with them, so the two
  // agree.
  return {shade::Light(base.r), shade::Light(base.g), shade::Light(base.b), base.a};
}

Rgba ShadeDark(Rgba base) {
  return {shade::Dark(base.r), shade::Dark(base.g), shade::Dark(base.b), base.a};
}

std::string Status::Message() const {
  if (ok) return "ok";
  std::string m = file;
  if (line > 0) m += ":" + std::to_string(line);
  return m + ": " + reason;
}

Status Status::Fail(std::string file, int line, std::string reason) {
  return Status{false, std::move(file), line, std::move(reason)};
}

// The result points into entries and holds only until that list changes; an unknown symbol gives
// null.
const PaletteEntry* Palette::Find(char symbol) const {
  for (const auto& e : entries)
    if (e.symbol == symbol) return &e;
  return nullptr;
}

// Leads from a stored pixel back to its entry. ParsePalette refuses a second entry of the same
// colour, so at most one can match.
const PaletteEntry* Palette::FindColour(Rgba colour) const {
  for (const auto& e : entries)
    if (SameRgb(e.colour, colour)) return &e;
  return nullptr;
}

// Points into sprites, so adding a sprite may invalidate the result. Null if no sprite has the
// name.
const Sprite* ArtSet::Find(std::string_view name) const {
  for (const auto& s : sprites)
    if (s.name == name) return &s;
  return nullptr;
}

// ---- palette ----------------------------------------------------------------------------------

Status ParsePalette(std::string_view text, const std::string& file, Palette& out) {
  // Starts from an empty palette whatever the caller passed. After a failure, out holds the
  // entries read so far.
  out = Palette{};
  const auto lines = SplitLines(text);
  if (const int bad = FirstNonUtf8Line(lines); bad > 0)
    return Status::Fail(file, bad, "the line is not UTF-8 text");
  for (size_t i = 0; i < lines.size(); ++i) {
    const int lineNo = static_cast<int>(i) + 1;
    const std::string line = Trim(lines[i]);
    if (line.empty() || line[0] == '#') continue;
    const auto t = Tokenise(line);
    // This name matters to the sources: their palette line may give it with ".txt" added in place
    // of palette.txt.
    if (t[0].text == "name") {
      if (t.size() != 2) return Status::Fail(file, lineNo, "expected: name <PaletteName>");
      out.name = t[1].text;
      continue;
    }
    if (t[0].text.size() != 1)
      return Status::Fail(file, lineNo,
                          "a colour's symbol is one character, got '" + t[0].text + "'");
    const char symbol = t[0].text[0];
    // The transparent symbol marks an empty pixel in the rows, so no colour may take it.
    if (symbol == kTransparent || symbol == '#')
      return Status::Fail(file, lineNo, std::string("symbol '") + symbol + "' is reserved");
    if (t.size() < 3) return Status::Fail(file, lineNo, "expected: <symbol> #RRGGBB <name>");
    const auto colour = ParseHex(t[1].text);
    if (!colour) return Status::Fail(file, lineNo, "'" + t[1].text + "' is not a colour #RRGGBB");
    // A plain colour unless the marker words below say otherwise.
    PaletteEntry entry{symbol, *colour, t[2].text, MarkerPart::kNone, MarkerShade::kBase};
    // An entry has either three words or all six, as in "a #RRGGBB Name marker shell light";
    // anything between is refused.
    if (t.size() > 3) {
      if (t.size() != 6 || t[3].text != "marker")
        return Status::Fail(
            file, lineNo, "expected: <symbol> #RRGGBB <name> [marker shell|body light|base|dark]");
      if (t[4].text == "shell")
        entry.marker = MarkerPart::kShell;
      else if (t[4].text == "body")
        entry.marker = MarkerPart::kBody;
      else
        return Status::Fail(file, lineNo,
                            "marker part must be shell or body, got '" + t[4].text + "'");
      if (t[5].text == "light")
        entry.shade = MarkerShade::kLight;
      else if (t[5].text == "base")
        entry.shade = MarkerShade::kBase;
      else if (t[5].text == "dark")
        entry.shade = MarkerShade::kDark;
      else
        return Status::Fail(file, lineNo,
                            "marker shade must be light, base or dark, got '" + t[5].text + "'");
    }
    if (out.Find(symbol))
      return Status::Fail(file, lineNo, std::string("symbol '") + symbol + "' is defined twice");
    // Pixels store their colour and not their symbol, so two entries of one colour could not be
    // told apart later, and one of them might be a marker.
    if (const auto* same = out.FindColour(*colour))
      return Status::Fail(file, lineNo,
                          "colour " + Hex(*colour) + " is already '" + same->name + "'");
    // Tested before the entry is added, so the list never grows past the limit.
    if (static_cast<int>(out.entries.size()) == kMaxPaletteColours)
      return Status::Fail(file, lineNo,
                          "more than " + std::to_string(kMaxPaletteColours) + " colours");
    out.entries.push_back(entry);
  }
  // Each marker part needs its three shades, and the light and dark ones must follow the rule the
  // recolour material uses, or the default look and the recoloured look would disagree.
  for (MarkerPart part : {MarkerPart::kShell, MarkerPart::kBody}) {
    const char* partName = part == MarkerPart::kShell ? "shell" : "body";
    const PaletteEntry* shades[3] = {nullptr, nullptr, nullptr};
    for (const auto& e : out.entries) {
      if (e.marker != part) continue;
      // The shade's enum value is the index, and the checks below read 0 as light, 1 as base and 2
      // as dark. Reordering the enum would break them.
      auto& slot = shades[static_cast<int>(e.shade)];
      if (slot)
        return Status::Fail(file, 0, std::string("two ") + partName + " markers of one shade");
      slot = &e;
    }
    if (!shades[0] || !shades[1] || !shades[2])
      return Status::Fail(file, 0,
                          std::string("the ") + partName + " marker needs light, base and dark");
    // The base colour is free; the other two are worked out from it, and the message names the
    // colour that is expected.
    const Rgba base = shades[1]->colour;
    if (!SameRgb(shades[0]->colour, ShadeLight(base)))
      return Status::Fail(file, 0,
                          std::string(partName) + " light marker must be " + Hex(ShadeLight(base)));
    if (!SameRgb(shades[2]->colour, ShadeDark(base)))
      return Status::Fail(file, 0,
                          std::string(partName) + " dark marker must be " + Hex(ShadeDark(base)));
  }
  return Status::Ok();
}

// ---- source parser ----------------------------------------------------------------------------
namespace {

// These words end the open sprite and go to Directive. A new directive needs an entry here as well
// as a branch there, or Run takes its line for a pixel row. A row spelled like one of them is read
// as the directive.
const std::set<std::string> kDirectives = {"palette", "folder",  "defaults",  "sprite",
                                           "derive",  "outline", "animation", "charwidth"};

// A pivot coordinate in pixels, or "c" for the centre of the sprite.
struct PivotValue {
  bool centre = true;
  double pixels = 0;
};

// An empty option means "not given", which Apply must be able to tell from a given zero. The two
// pivot halves are set together.
struct SpriteOptions {
  std::optional<PivotValue> pivotX, pivotY;
  std::optional<std::array<int, 4>> border;
  std::optional<std::string> use;
};

// Reads one source file into the shared set. Rows are gathered for the open sprite until a blank
// line, a directive or the end of the text closes it, and only then are they turned into pixels.
// The palette and the set are held by reference and must outlive the parser.
struct Parser {
  Parser(const Palette& p, ArtSet& s, std::string f) : palette(p), set(s), file(std::move(f)) {}
  const Palette& palette;
  ArtSet& set;
  std::string file;
  // Set by the palette line; until then Directive refuses the other directives.
  bool havePalette = false;
  // Stays in force until the next folder line, which also resets recolour.
  std::string folder;
  bool recolour = false;  // the current folder's sprites may use the marker colours
  // Gathered from the defaults lines so far, so they affect only sprites that come after them.
  SpriteOptions defaults;
  std::map<std::string, std::pair<std::string, int>> known;  // sprite name -> where

  // the sprite whose rows are being read
  bool open = false;
  Sprite pending;
  // Kept until the sprite is closed, because pixel pivots and borders need its size.
  SpriteOptions pendingOptions;
  std::vector<std::string> rows;
  // Lets CloseSprite work out the line number of each row for its messages.
  int firstRowLine = 0;

  Status Fail(int line, std::string reason) const {
    return Status::Fail(file, line, std::move(reason));
  }

  // Reads options from token "from" onwards; a repeated option replaces the earlier one. Unknown
  // words are collected in extra, in order, when the caller passes it, and are errors otherwise.
  Status ParseOptions(const std::string& line, const std::vector<Token>& t, size_t from, int lineNo,
                      SpriteOptions& o, std::vector<std::string>* extra) {
    for (size_t i = from; i < t.size();) {
      const std::string& k = t[i].text;
      if (k == "use") {
        // Takes the raw line behind the word "use", spaces included, and stops, so this must be
        // the last option. The offset is valid only for the same string the tokens were cut from.
        o.use = Trim(std::string_view(line).substr(t[i].offset + 3));
        return Status::Ok();
      }
      if (k == "pivot") {
        if (i + 2 >= t.size())
          return Fail(lineNo, "expected: pivot <x> <y> (pixels from the bottom-left, or c)");
        PivotValue v[2];
        for (int j = 0; j < 2; ++j) {
          const std::string& s = t[i + 1 + j].text;
          // v[j] already stands for the centre.
          if (s == "c") continue;
          const auto n = ParseNumber(s);
          if (!n) return Fail(lineNo, "pivot '" + s + "' is not a number or c");
          v[j] = {false, *n};
        }
        o.pivotX = v[0];
        o.pivotY = v[1];
        i += 3;
        continue;
      }
      if (k == "border") {
        if (i + 4 >= t.size())
          return Fail(lineNo, "expected: border <left> <bottom> <right> <top>");
        std::array<int, 4> b{};
        for (int j = 0; j < 4; ++j) {
          const auto n = ParseInt(t[i + 1 + j].text);
          if (!n || *n < 0)
            return Fail(lineNo, "border '" + t[i + 1 + j].text + "' is not a whole number >= 0");
          b[static_cast<size_t>(j)] = *n;
        }
        o.border = b;
        i += 5;
        continue;
      }
      // This is how the words of derive and outline, such as "flipx" or "swap ab", get back to
      // Derive; they may stand among the options.
      if (extra) {
        extra->push_back(k);
        ++i;
        continue;
      }
      return Fail(lineNo, "unknown option '" + k + "'");
    }
    return Status::Ok();
  }

  // Only looks the name up; Add records it once the sprite is complete. The map also holds the
  // sprites of files loaded earlier.
  Status CheckName(const std::string& name, int lineNo) {
    if (name.empty()) return Fail(lineNo, "a sprite needs a name");
    if (auto it = known.find(name); it != known.end())
      return Fail(lineNo, "duplicate sprite name '" + name + "' (first at " + it->second.first +
                              ":" + std::to_string(it->second.second) + ")");
    return Status::Ok();
  }

  // Options given on the line win over the file's defaults, which win over the source sprite's.
  Status Apply(Sprite& s, const SpriteOptions& o, int lineNo, bool inherit) {
    auto pick = [&](const auto& own, const auto& def) { return own ? own : def; };
    // A derived sprite inherits: its pivot and border come from the source, already flipped where
    // asked, so the file's defaults must not replace them.
    const auto px = pick(o.pivotX, inherit ? std::nullopt : defaults.pivotX);
    const auto py = pick(o.pivotY, inherit ? std::nullopt : defaults.pivotY);
    // Stored as a fraction of the size: a pivot of 2 px on a sprite 8 px wide becomes 0.25.
    if (px) s.pivotX = px->centre ? 0.5 : px->pixels / s.width;
    if (py) s.pivotY = py->centre ? 0.5 : py->pixels / s.height;
    if (const auto b = pick(o.border, inherit ? std::nullopt : defaults.border)) {
      std::copy(b->begin(), b->end(), s.border);
    }
    // Unlike pivot and border, the use text takes the file's default for derived sprites too; the
    // source's text stays only if there is none.
    if (const auto u = pick(o.use, defaults.use)) s.use = *u;
    // Opposite borders may meet but not overlap: 3 + 5 fits a width of 8, 4 + 5 does not.
    if (s.border[0] + s.border[2] > s.width || s.border[1] + s.border[3] > s.height)
      return Fail(lineNo, "slice borders of '" + s.name + "' are larger than the sprite");
    return Status::Ok();
  }

  // The markers are reserved for the recoloured art: anywhere else the recolour material would
  // repaint a pixel the artist meant to keep.
  Status Add(Sprite s, int lineNo) {
    if (!recolour) {
      for (const Rgba& px : s.pixels) {
        // Alpha is tested first because FindColour ignores it, and a transparent pixel must not
        // count as a marker.
        const auto* e = px.a ? palette.FindColour(px) : nullptr;
        if (e && e->marker != MarkerPart::kNone)
          return Fail(lineNo, "sprite '" + s.name + "' uses the marker colour '" + e->name +
                                  "' outside a recoloured folder (folder <Name> recolour)");
      }
    }
    known[s.name] = {file, lineNo};
    set.sprites.push_back(std::move(s));
    return Status::Ok();
  }

  // Turns the gathered rows into pixels, first row first, and adds the sprite. It does nothing
  // when no sprite is open, so Run can call it at each blank line and directive.
  Status CloseSprite() {
    if (!open) return Status::Ok();
    open = false;
    if (rows.empty()) return Fail(pending.line, "sprite '" + pending.name + "' has no rows");
    pending.width = static_cast<int>(rows[0].size());
    pending.height = static_cast<int>(rows.size());
    pending.pixels.reserve(static_cast<size_t>(pending.width * pending.height));
    for (size_t r = 0; r < rows.size(); ++r) {
      // Holds because Run accepts only rows on consecutive lines.
      const int lineNo = firstRowLine + static_cast<int>(r);
      if (static_cast<int>(rows[r].size()) != pending.width)
        return Fail(lineNo, "row is " + std::to_string(rows[r].size()) +
                                " pixels wide, the sprite's first row is " +
                                std::to_string(pending.width));
      for (char c : rows[r]) {
        if (c == kTransparent) {
          // Still takes a place, or the later pixels of the row would shift left.
          pending.pixels.push_back({});
          continue;
        }
        const auto* e = palette.Find(c);
        if (!e) return Fail(lineNo, std::string("symbol '") + c + "' is not in the palette");
        pending.pixels.push_back(e->colour);
      }
    }
    // Must come after the size is known, since pivots are divided by it and borders compared with
    // it.
    if (Status st = Apply(pending, pendingOptions, pending.line, false); !st.ok) return st;
    // Copied out first, since the call below moves pending away and the order in which arguments
    // are evaluated is not fixed.
    const int line = pending.line;
    rows.clear();
    return Add(std::move(pending), line);
  }

  // Serves both derive and outline. It copies a sprite that is already in the set, applies the
  // words from left to right, then the options, and adds the result. The source may come from this
  // file or from one loaded before it.
  Status Derive(const std::string& line, const std::vector<Token>& t, int lineNo, bool outline) {
    if (t.size() < 4 || t[2].text != "from")
      return Fail(lineNo, std::string("expected: ") + t[0].text + " <Name> from <Source> ...");
    if (Status st = CheckName(t[1].text, lineNo); !st.ok) return st;
    const Sprite* src = set.Find(t[3].text);
    if (!src) return Fail(lineNo, "source sprite '" + t[3].text + "' is not defined above");
    // A copy, so the source keeps its art. src itself stays valid because the set does not grow
    // before Add at the end.
    Sprite s = *src;
    // Only name and origin are replaced; size, pixels, pivot, border and use text start as the
    // source's.
    s.name = t[1].text;
    s.folder = folder;
    s.file = file;
    s.line = lineNo;
    SpriteOptions o;
    std::vector<std::string> words;
    // Parsed now but applied after the words, so a pivot given on the line describes the finished
    // sprite and is not flipped.
    if (Status st = ParseOptions(line, t, 4, lineNo, o, &words); !st.ok) return st;
    auto at = [&](int x, int y) -> Rgba& { return s.pixels[static_cast<size_t>(y * s.width + x)]; };
    for (size_t i = 0; i < words.size(); ++i) {
      const std::string& w = words[i];
      if (!outline && w == "flipx") {
        // Runs over half the width only, since going further would swap the pairs back. With an
        // odd width the middle column stays.
        for (int y = 0; y < s.height; ++y)
          for (int x = 0; x < s.width / 2; ++x) std::swap(at(x, y), at(s.width - 1 - x, y));
        // The anchor moves with the art: 0.25 from the left becomes 0.75, and the left and right
        // borders change places.
        s.pivotX = 1.0 - s.pivotX;
        std::swap(s.border[0], s.border[2]);
      } else if (!outline && w == "flipy") {
        for (int y = 0; y < s.height / 2; ++y)
          for (int x = 0; x < s.width; ++x) std::swap(at(x, y), at(x, s.height - 1 - y));
        s.pivotY = 1.0 - s.pivotY;
        // Bottom and top borders, as the order is left, bottom, right, top.
        std::swap(s.border[1], s.border[3]);
      } else if (!outline && w == "swap") {
        // swap ab cd ...: every pixel of colour a becomes b, at once (so "ab ba" exchanges them)
        std::vector<std::pair<Rgba, Rgba>> pairs;
        // Takes every word that is left, so flips have to be written before swap.
        for (++i; i < words.size(); ++i) {
          const std::string& p = words[i];
          if (p.size() != 2) return Fail(lineNo, "swap pairs are two symbols, got '" + p + "'");
          const auto* a = palette.Find(p[0]);
          const auto* b = palette.Find(p[1]);
          if (!a || !b)
            return Fail(lineNo, "swap pair '" + p + "' names a symbol not in the palette");
          pairs.push_back({a->colour, b->colour});
        }
        // The first matching pair wins and ends the search. Without the break, "ab ba" would turn
        // a into b and then straight back into a.
        for (auto& px : s.pixels)
          for (const auto& [from, to] : pairs)
            if (px.a && SameRgb(px, from)) {
              px = to;
              break;
            }
      } else if (outline && w == "colour" && i + 1 < words.size()) {
        const std::string& c = words[++i];
        // A longer word gives null and is reported like an unknown symbol.
        const auto* e = c.size() == 1 ? palette.Find(c[0]) : nullptr;
        if (!e) return Fail(lineNo, "outline colour '" + c + "' is not a palette symbol");
        // The ring of pixels just outside the source's shape, 4-connected, in one colour. Holes
        // inside the shape are not outside it, so only pixels reachable from the edge count.
        std::vector<Rgba> ring(s.pixels.size());
        // Reads the untouched source and answers false beyond its bounds, so the neighbour tests
        // below need no checks at the edges.
        const auto opaque = [&](int x, int y) {
          return x >= 0 && y >= 0 && x < src->width && y < src->height &&
                 src->pixels[static_cast<size_t>(y * src->width + x)].a != 0;
        };
        std::vector<char> outside(s.pixels.size(), 0);
        std::vector<std::pair<int, int>> stack;
        // The fill starts from all four edges, because the shape may divide the outside into parts
        // that do not connect. Corners are pushed twice, which the seen mark makes harmless.
        for (int x = 0; x < s.width; ++x) stack.insert(stack.end(), {{x, 0}, {x, s.height - 1}});
        for (int y = 0; y < s.height; ++y) stack.insert(stack.end(), {{0, y}, {s.width - 1, y}});
        while (!stack.empty()) {
          const auto [x, y] = stack.back();
          stack.pop_back();
          // Bounds are tested before the pixel is looked up, as neighbours are pushed unchecked.
          // Stopping at opaque pixels keeps the fill out of closed holes.
          if (x < 0 || y < 0 || x >= s.width || y >= s.height || opaque(x, y)) continue;
          char& seen = outside[static_cast<size_t>(y * s.width + x)];
          if (seen) continue;
          seen = 1;
          stack.insert(stack.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
        }
        for (int y = 0; y < s.height; ++y)
          for (int x = 0; x < s.width; ++x) {
            if (opaque(x, y)) {
              // A shape pixel on the edge leaves no room for its ring, and the outline would come
              // out open there.
              if (x == 0 || y == 0 || x == s.width - 1 || y == s.height - 1)
                return Fail(lineNo,
                            "'" + src->name +
                                "' touches its edge; its outline needs a free pixel around it");
              continue;
            }
            // Only direct neighbours count: one opaque pixel in the middle of a 3 x 3 sprite gives
            // four ring pixels and leaves the corners clear.
            if (outside[static_cast<size_t>(y * s.width + x)] &&
                (opaque(x - 1, y) || opaque(x + 1, y) || opaque(x, y - 1) || opaque(x, y + 1)))
              ring[static_cast<size_t>(y * s.width + x)] = e->colour;
          }
        // The result holds the ring alone, without the shape. Size and pivot are kept, so it lines
        // up with the source when drawn at the same place.
        s.pixels = std::move(ring);
        // The source's slices are dropped; a border on the outline line can still set new ones.
        s.border[0] = s.border[1] = s.border[2] = s.border[3] = 0;
        outline = false;  // colour given
      } else {
        return Fail(lineNo, "unknown word '" + w + "'");
      }
    }
    // Still set only if no colour word was read.
    if (outline) return Fail(lineNo, "expected: outline <Name> from <Source> colour <symbol>");
    if (Status st = Apply(s, o, lineNo, true); !st.ok) return st;
    return Add(std::move(s), lineNo);
  }

  // Expands the frame names but does not look them up, because a frame may be defined further down
  // or in a later file. FinishArtSet checks them.
  Status Animation(const std::vector<Token>& t, int lineNo) {
    // animation <Name> fps <n> loop|once <frame> ... ; a frame "Name_0..7" stands for eight
    if (t.size() < 6 || t[2].text != "fps" || (t[4].text != "loop" && t[4].text != "once"))
      return Fail(lineNo, "expected: animation <Name> fps <n> loop|once <frames...>");
    // Qualified, because inside Parser the plain name means this method.
    pixelart::Animation a;
    a.name = t[1].text;
    a.file = file;
    a.line = lineNo;
    const auto fps = ParseNumber(t[3].text);
    if (!fps || *fps <= 0) return Fail(lineNo, "fps '" + t[3].text + "' is not a number above 0");
    a.fps = *fps;
    a.loop = t[4].text == "loop";
    for (size_t i = 5; i < t.size(); ++i) {
      const std::string& f = t[i].text;
      const size_t dots = f.find("..");
      if (dots == std::string::npos) {
        a.frames.push_back(f);
        continue;
      }
      // Walks back over the digits before the dots: for "Name_0..7" it stops behind "Name_", which
      // leaves 0 as the first number. With no digits there, ParseInt gets an empty string and the
      // range is refused.
      size_t digits = dots;
      while (digits > 0 && std::isdigit(static_cast<unsigned char>(f[digits - 1]))) --digits;
      const auto from = ParseInt(f.substr(digits, dots - digits));
      const auto to = ParseInt(f.substr(dots + 2));
      // The ends may be at most 256 apart, so a mistyped number cannot produce an enormous list.
      if (!from || !to || *from < 0 || *to < 0 || std::abs(*to - *from) > 256)
        return Fail(lineNo, "frame range '" + f + "' is not <Name><first>..<last>");
      const std::string prefix = f.substr(0, digits);
      // A range may run backwards: "Name_3..1" gives Name_3, Name_2 and Name_1.
      const int step = *to >= *from ? 1 : -1;
      for (int k = *from;; k += step) {
        // The number is written without leading zeros, so "Name_00..02" asks for Name_0, Name_1
        // and Name_2.
        a.frames.push_back(prefix + std::to_string(k));
        // Tested after the push, so the last frame is included and a range such as 4..4 gives one
        // frame.
        if (k == *to) break;
      }
    }
    for (const auto& other : set.animations)
      if (other.name == a.name) return Fail(lineNo, "duplicate animation name '" + a.name + "'");
    set.animations.push_back(std::move(a));
    return Status::Ok();
  }

  // Handles one directive line. Run has closed the open sprite before, so changes to folder or
  // defaults cannot reach back to it.
  Status Directive(const std::string& line, const std::vector<Token>& t, int lineNo) {
    const std::string& k = t[0].text;
    if (k == "palette") {
      if (t.size() != 2) return Fail(lineNo, "expected: palette <file>");
      // Only the name is checked and nothing is loaded here; the palette was given to the parser
      // ready to use.
      if (t[1].text != palette.name + ".txt" && t[1].text != "palette.txt")
        return Fail(lineNo, "palette '" + t[1].text + "' is not the game's palette (palette.txt)");
      havePalette = true;
      return Status::Ok();
    }
    if (!havePalette)
      return Fail(lineNo, "the first line must name the palette: palette palette.txt");
    if (k == "folder") {
      if (t.size() < 2 || t.size() > 3 || (t.size() == 3 && t[2].text != "recolour"))
        return Fail(lineNo, "expected: folder <Name> [recolour]");
      folder = t[1].text;
      recolour = t.size() == 3;
      return Status::Ok();
    }
    if (k == "defaults") {
      SpriteOptions o;
      if (Status st = ParseOptions(line, t, 1, lineNo, o, nullptr); !st.ok) return st;
      // Testing one half is enough, as ParseOptions sets both. Each defaults line replaces only
      // the options it names.
      if (o.pivotX) defaults.pivotX = o.pivotX, defaults.pivotY = o.pivotY;
      if (o.border) defaults.border = o.border;
      if (o.use) defaults.use = o.use;
      return Status::Ok();
    }
    if (k == "sprite") {
      if (t.size() < 2)
        return Fail(lineNo, "expected: sprite <Name> [pivot x y] [border l b r t] [use text]");
      if (Status st = CheckName(t[1].text, lineNo); !st.ok) return st;
      // A fresh sprite, since the last one was moved into the set and nothing of it may carry
      // over.
      pending = Sprite{};
      pending.name = t[1].text;
      pending.folder = folder;
      pending.file = file;
      pending.line = lineNo;
      pendingOptions = {};
      if (Status st = ParseOptions(line, t, 2, lineNo, pendingOptions, nullptr); !st.ok) return st;
      open = true;
      rows.clear();
      // Only a first guess; Run sets the real line when the first row arrives, as comments may
      // stand in between.
      firstRowLine = lineNo + 1;
      return Status::Ok();
    }
    if (k == "derive") return Derive(line, t, lineNo, false);
    if (k == "outline") return Derive(line, t, lineNo, true);
    if (k == "animation") return Animation(t, lineNo);
    if (k == "charwidth") {
      // charwidth <character|space> <pixels>: a width row for a character without its own glyph
      if (t.size() != 3 || (t[1].text.size() != 1 && t[1].text != "space"))
        return Fail(lineNo, "expected: charwidth <character|space> <pixels>");
      const auto w = ParseInt(t[2].text);
      if (!w || *w < 0) return Fail(lineNo, "width '" + t[2].text + "' is not a whole number >= 0");
      // The word "space" is needed because a blank cannot be a token of its own.
      set.charSpacings.push_back({t[1].text == "space" ? ' ' : t[1].text[0], *w});
      return Status::Ok();
    }
    return Fail(lineNo, "unknown directive '" + k + "'");
  }

  // Sorts each line into one of four kinds: blank, comment, directive or pixel row. The first
  // error ends the file, and sprites added before it stay in the set.
  Status Run(std::string_view text) {
    const auto lines = SplitLines(text);
    if (const int bad = FirstNonUtf8Line(lines); bad > 0)
      return Fail(bad, "the line is not UTF-8 text");
    for (size_t i = 0; i < lines.size(); ++i) {
      const int lineNo = static_cast<int>(i) + 1;
      const std::string line = Trim(lines[i]);
      // A blank line ends the sprite, so rows that follow it are refused until a new sprite line.
      if (line.empty()) {
        if (Status st = CloseSprite(); !st.ok) return st;
        continue;
      }
      // A comment does not close the sprite; it may come before the first row, but one between
      // rows fails the line check below.
      if (line[0] == '#') continue;
      const auto t = Tokenise(line);
      if (kDirectives.count(t[0].text)) {
        if (Status st = CloseSprite(); !st.ok) return st;
        if (Status st = Directive(line, t, lineNo); !st.ok) return st;
        continue;
      }
      if (!open)
        return Fail(lineNo,
                    "pixel rows outside a sprite, or unknown directive '" + t[0].text + "'");
      if (t.size() != 1) return Fail(lineNo, "a pixel row has no spaces");
      if (rows.empty())
        firstRowLine = lineNo;
      else if (firstRowLine + static_cast<int>(rows.size()) != lineNo)
        return Fail(lineNo, "comment lines inside a sprite's rows are not allowed");
      rows.push_back(line);
    }
    // The last sprite may end with the text, without a blank line.
    return CloseSprite();
  }
};

}  // namespace

Status ParseSource(std::string_view text, const std::string& file, const Palette& palette,
                   ArtSet& set) {
  Parser p(palette, set, file);
  // Names must be unique across files, so the parser learns the ones already loaded.
  for (const auto& s : set.sprites) p.known[s.name] = {s.file, s.line};
  return p.Run(text);
}

// ---- font widths ------------------------------------------------------------------------------

Status FinishArtSet(ArtSet& set) {
  // Must run after the last source is parsed, so that an animation may use frames from any file.
  for (const auto& a : set.animations)
    for (const auto& f : a.frames)
      if (!set.Find(f))
        return Status::Fail(a.file, a.line,
                            "animation '" + a.name + "' names a missing frame '" + f + "'");
  // Every glyph's width comes from its art; explicit rows (the space) follow.
  std::vector<CharSpacing> rows;
  // "Char_" is five characters, so a six-character name has its glyph at index 5. Longer names
  // such as "Char_Space" are not glyphs.
  for (const auto& s : set.sprites)
    if (s.folder == "Char" && s.name.size() == 6 && s.name.rfind("Char_", 0) == 0)
      rows.push_back({s.name[5], s.width});
  // An explicit row overrides the width taken from the art. The search also covers rows just
  // appended, so when a character is listed twice the later width wins.
  for (const auto& explicitRow : set.charSpacings) {
    auto it = std::find_if(rows.begin(), rows.end(), [&](const CharSpacing& r) {
      return r.character == explicitRow.character;
    });
    if (it != rows.end())
      it->pixelWidth = explicitRow.pixelWidth;
    else
      rows.push_back(explicitRow);
  }
  set.charSpacings = std::move(rows);
  return Status::Ok();
}

// ---- directory loading ------------------------------------------------------------------------

namespace {
// Reads the bytes unchanged, and SplitLines deals with line ends. Nothing is returned only if the
// file cannot be opened; an empty file gives empty text.
std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

// Reads the palette first, because the sources turn symbols into colours as they are parsed.
// Subfolders are not searched.
Status LoadArtDirectory(const std::filesystem::path& dir, Palette& palette, ArtSet& set) {
  const auto palettePath = dir / "palette.txt";
  const auto paletteText = ReadFile(palettePath);
  if (!paletteText) return Status::Fail(palettePath.string(), 0, "cannot read the palette");
  if (Status st = ParsePalette(*paletteText, palettePath.string(), palette); !st.ok) return st;
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.is_regular_file() && e.path().extension() == ".px") files.push_back(e.path());
  if (ec) return Status::Fail(dir.string(), 0, "cannot list the folder: " + ec.message());
  // Directory order is not defined. Sorting fixes the order of the sprites, and with it which
  // files may derive from which: a source must stand in the same file or an earlier one.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    const auto text = ReadFile(f);
    if (!text) return Status::Fail(f.string(), 0, "cannot read the file");
    if (Status st = ParseSource(*text, f.string(), palette, set); !st.ok) return st;
  }
  return FinishArtSet(set);
}

// ---- packing ----------------------------------------------------------------------------------

std::optional<Atlas> Pack(const std::vector<Sprite>& sprites, int maxSize) {
  // Indices are sorted instead of sprites, so that placements[i] still belongs to sprites[i].
  std::vector<size_t> order(sprites.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Tallest first onto shelves keeps the rows tight.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    // Equal heights go by width, widest first. The sort is stable, so full ties keep their order
    // and the same input gives the same atlas.
    if (sprites[a].height != sprites[b].height) return sprites[a].height > sprites[b].height;
    return sprites[a].width > sprites[b].width;
  });
  // Tries squares of 64, 128, 256 and so on, starting afresh each time, and returns the first that
  // holds everything.
  for (int size = 64; size <= maxSize; size *= 2) {
    std::vector<Placement> placements(sprites.size());
    // x and y are the next free corner, and shelf is the height of the tallest sprite in the
    // current row.
    int x = kAtlasPadding, y = kAtlasPadding, shelf = 0;
    bool fits = true;
    for (size_t i : order) {
      const Sprite& s = sprites[i];
      // No room to the right: start a new row below the tallest sprite of this one.
      if (x + s.width + kAtlasPadding > size) {
        x = kAtlasPadding;
        y += shelf + kAtlasPadding;
        shelf = 0;
      }
      // The width is tested again because a sprite may be too wide even for an empty row; then, or
      // past the bottom, this size is given up.
      if (x + s.width + kAtlasPadding > size || y + s.height + kAtlasPadding > size) {
        fits = false;
        break;
      }
      placements[i] = {x, y};
      x += s.width + kAtlasPadding;
      shelf = std::max(shelf, s.height);
    }
    if (!fits) continue;
    Atlas atlas;
    atlas.image = {size, size,
                   std::vector<Rgba>(static_cast<size_t>(size) * static_cast<size_t>(size))};
    // Pixels are copied only once a size has worked, so failed attempts cost no image.
    for (size_t i = 0; i < sprites.size(); ++i) {
      const Sprite& s = sprites[i];
      for (int sy = 0; sy < s.height; ++sy)
        for (int sx = 0; sx < s.width; ++sx)
          atlas.image
              .pixels[static_cast<size_t>((placements[i].y + sy) * size + placements[i].x + sx)] =
              s.pixels[static_cast<size_t>(sy * s.width + sx)];
    }
    atlas.placements = std::move(placements);
    return atlas;
  }
  // Not even the largest allowed size holds the sprites.
  return std::nullopt;
}

// ---- tables -----------------------------------------------------------------------------------

std::string SpriteTableJson(const ArtSet& set, const Atlas& atlas) {
  using Json = nlohmann::ordered_json;
  // The ordered type writes keys as they are inserted, which keeps the output the same from run to
  // run.
  Json root;
  root["image"] = "atlas.png";
  root["pixelsPerUnit"] = kPixelsPerUnit;
  Json sprites = Json::array();
  // Pairs sprites and placements by index, so the atlas must have been packed from this same list
  // in this order.
  for (size_t i = 0; i < set.sprites.size(); ++i) {
    const Sprite& s = set.sprites[i];
    sprites.push_back({{"name", s.name},
                       {"folder", s.folder},
                       {"x", atlas.placements[i].x},
                       {"y", atlas.placements[i].y},
                       {"w", s.width},
                       {"h", s.height},
                       {"pivot", {s.pivotX, s.pivotY}},
                       {"border", {s.border[0], s.border[1], s.border[2], s.border[3]}}});
  }
  root["sprites"] = std::move(sprites);
  Json animations = Json::array();
  for (const auto& a : set.animations)
    animations.push_back(
        {{"name", a.name}, {"frames", a.frames}, {"fps", a.fps}, {"loop", a.loop}});
  root["animations"] = std::move(animations);
  Json spacings = Json::array();
  for (const auto& c : set.charSpacings)
    spacings.push_back({{"character", std::string(1, c.character)}, {"pixelWidth", c.pixelWidth}});
  root["charSpacings"] = std::move(spacings);
  // Indents by one space. dump throws on text that is not UTF-8, which is why the parsers refuse
  // such lines early.
  return root.dump(1) + "\n";
}

std::string SpriteTableMarkdown(const ArtSet& set) {
  std::string out = "| Name | Size | Folder | Used by |\n|---|---|---|---|\n";
  for (const auto& s : set.sprites) {
    std::string name;
    for (char c : s.name) {
      // These characters have a meaning in markdown; an unescaped '|' would even split the table
      // cell.
      if (c == '|' || c == '`' || c == '*' || c == '_' || c == '\\') name += '\\';
      name += c;
    }
    out += "| " + name + " | " + std::to_string(s.width) + "x" + std::to_string(s.height) + " | " +
           s.folder + " | " + s.use + " |\n";
  }
  return out;
}

// ---- sheet ------------------------------------------------------------------------------------

namespace {
// Width of a name drawn in the set's own glyphs, with one pixel after each character. One without
// a glyph counts as 3 + 1 = 4, the same step RenderSheet takes.
int LabelWidth(const ArtSet& set, const std::string& text) {
  int w = 0;
  for (char c : text) {
    const Sprite* g = set.Find(std::string("Char_") + c);
    w += (g ? g->width : 3) + 1;
  }
  return w;
}

constexpr int kLabelHeight = 10;  // 7 above the baseline, 2 below, 1 gap
constexpr int kGap = 4;
}  // namespace

// Chooses the sprites, lays them out in rows, draws sprites and labels at scale 1 and enlarges the
// result at the end, so everything before that counts in art pixels.
Image RenderSheet(const ArtSet& set, const Palette& palette, const SheetOptions& options) {
  std::vector<const Sprite*> shown;
  for (const auto& s : set.sprites) {
    // With no prefixes every sprite is shown.
    bool match = options.prefixes.empty();
    for (const auto& p : options.prefixes) match = match || s.name.rfind(p, 0) == 0;
    if (match) shown.push_back(&s);
  }
  struct Cell {
    const Sprite* sprite;
    int x, y;
  };
  std::vector<Cell> cells;
  int x = kGap, y = kGap, rowHeight = 0, width = 0;
  for (const Sprite* s : shown) {
    // A cell is as wide as the longer of sprite and label, so names do not run into the next cell.
    const int cellWidth = std::max(s->width, options.labels ? LabelWidth(set, s->name) : 0);
    const int cellHeight = s->height + (options.labels ? kLabelHeight : 0);
    // Wraps only if the row already holds something, so a cell wider than the limit gets a row to
    // itself.
    if (x + cellWidth + kGap > options.maxWidth && x > kGap) {
      x = kGap;
      y += rowHeight + kGap;
      rowHeight = 0;
    }
    cells.push_back({s, x, y});
    x += cellWidth + kGap;
    // x already includes the gap to the right of the cell.
    width = std::max(width, x);
    rowHeight = std::max(rowHeight, cellHeight);
  }
  const int height = y + rowHeight + kGap;
  // With no sprites shown the width would be 0; one pixel keeps the image valid for the PNG
  // encoder.
  width = std::max(width, 1);
  Image small{width, height,
              std::vector<Rgba>(static_cast<size_t>(width * height), options.background)};
  // Finds a marker by its colour and gives the target colour in the same shade. Other colours pass
  // unchanged, as do markers whose part has no target.
  auto recolour = [&](Rgba px) {
    const auto* e = palette.FindColour(px);
    if (!e || e->marker == MarkerPart::kNone) return px;
    const auto& target = e->marker == MarkerPart::kShell ? options.shellColour : options.bodyColour;
    if (!target) return px;
    return e->shade == MarkerShade::kLight  ? ShadeLight(*target)
           : e->shade == MarkerShade::kDark ? ShadeDark(*target)
                                            : *target;
  };
  auto blit = [&](const Sprite& s, int left, int top) {
    for (int sy = 0; sy < s.height; ++sy)
      for (int sx = 0; sx < s.width; ++sx) {
        const Rgba px = s.pixels[static_cast<size_t>(sy * s.width + sx)];
        const int dx = left + sx, dy = top + sy;
        // Transparent pixels are skipped so that the background shows through; the bounds test
        // cuts off whatever would leave the sheet.
        if (px.a == 0 || dx < 0 || dy < 0 || dx >= width || dy >= height) continue;
        small.pixels[static_cast<size_t>(dy * width + dx)] = recolour(px);
      }
  };
  for (const Cell& c : cells) {
    blit(*c.sprite, c.x, c.y);
    if (!options.labels) continue;
    int cx = c.x;
    // For a sprite 16 high at y 4 the baseline is 28: a glyph 7 high covers rows 21 to 27, and row
    // 20 stays clear below the sprite.
    const int baseline = c.y + c.sprite->height + 8;
    for (char ch : c.sprite->name) {
      const Sprite* g = set.Find(std::string("Char_") + ch);
      if (!g) {
        cx += 4;
        continue;
      }
      // The glyph's pivot marks its baseline, stored as a fraction. A pivot of 2 px on a height of
      // 9 comes back as 2 rows below the line, with rounding to absorb the error of the division.
      const int below = static_cast<int>(std::lround(g->pivotY * g->height));
      blit(*g, cx, baseline - (g->height - below));
      cx += g->width + 1;
    }
  }
  // A scale below 1 counts as 1, which also keeps the division below from dividing by zero.
  const int k = std::max(options.scale, 1);
  Image big{width * k, height * k,
            std::vector<Rgba>(static_cast<size_t>(width * k) * static_cast<size_t>(height * k))};
  // Each art pixel becomes a block of k x k equal pixels, with no smoothing: at scale 4, columns 4
  // to 7 all read column 1.
  for (int by = 0; by < big.height; ++by)
    for (int bx = 0; bx < big.width; ++bx)
      big.pixels[static_cast<size_t>(by * big.width + bx)] =
          small.pixels[static_cast<size_t>((by / k) * width + bx / k)];
  return big;
}

}  // namespace qm::pixelart
