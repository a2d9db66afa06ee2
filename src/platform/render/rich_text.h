// Rich text: wrapped pixel-font text with link tags, drawn inside its own box and scrolled by
// dragging inside it (or by the mouse wheel over it). Markup is UTF-8 text in which
// <link="Id">words</link> makes the words a link with that id, drawn in the link colour and
// underlined; a tag that is not exactly of that form (no closing tag, an empty id, a nested
// link, a stray </link>) is shown as the text it is. "\n" ends a line; lines wrap at spaces, a
// word wider than the box is broken between characters.
//
// The box is `width` x `height` pixels centred on the object; glyphs are drawn at 1:1 on the
// pixel grid, unrotated, only inside the box. Give the object a BoxCollider2D of the box's size
// so the pointer reaches it. Layout happens in SetText; drawing and scrolling allocate nothing.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/render/render.h"

namespace qm {

// The glyphs a rich text draws: per character a sprite (its pivot on the baseline at the pen)
// and the pixels it moves the pen.
class RichTextFont {
 public:
  struct Glyph {
    const Sprite* sprite = nullptr;  // null: nothing drawn, the pen still moves
    int advance = 0;                 // pixels
  };

  int lineHeight = 12;  // pixels from one line's top to the next one's
  int ascent = 7;       // pixels from a line's top to its baseline

  void Add(char32_t character, const Sprite* sprite, int advance);
  // What a character without a glyph of its own shows.
  void SetFallback(const Sprite* sprite, int advance) { fallback_ = {sprite, advance}; }
  Glyph Find(char32_t character) const;

 private:
  std::array<Glyph, 128> ascii_{};
  std::array<bool, 128> hasAscii_{};
  std::vector<std::pair<char32_t, Glyph>> others_;  // sorted by character
  Glyph fallback_;
};

enum class RichTextAlign { Left, Centre };

struct RichTextDef {
  std::shared_ptr<const RichTextFont> font;   // shared by the texts that use it
  RichTextAlign align = RichTextAlign::Left;  // of each line within the box
  int width = 200;   // pixels, the box (text, and a scroll bar at its right)
  int height = 100;  // pixels
  Color color = Color::White();
  Color linkColor{0.36f, 0.78f, 0.96f, 1};
  bool underlineLinks = true;
  Color scrollTrackColor{1, 1, 1, 0.15f};
  Color scrollThumbColor{1, 1, 1, 0.6f};
  float wheelLines = 3;  // lines one notch of the mouse wheel scrolls
  std::string sortingLayer = "Default";
  int sortingOrder = 0;
};

struct RichTextLink {
  std::string id;
  int firstGlyph = 0;  // the link's glyphs are [firstGlyph, endGlyph) of glyphs()
  int endGlyph = 0;
};

// One laid-out character: pen position from the box's left edge and its line (0 the first).
struct RichTextGlyph {
  char32_t character = 0;
  int x = 0;  // pixels
  int line = 0;
  int link = -1;  // index into links(), -1 for plain text
  RichTextFont::Glyph glyph;
};

class RichText : public Drawable {
 public:
  static constexpr int kScrollBarWidth = 2;  // pixels, and one more between it and the text
  static constexpr int kUnderlineDrop = 3;   // pixels under the baseline (below descenders)

  explicit RichText(RichTextDef def);

  // Lays the markup out anew and scrolls back to the top.
  void SetText(std::string_view markup);
  const std::string& plainText() const { return plain_; }  // the shown text, without tags
  const std::vector<RichTextLink>& links() const { return links_; }
  const std::vector<RichTextGlyph>& glyphs() const { return glyphs_; }
  int lineCount() const { return lines_; }
  int width() const { return def_.width; }
  int height() const { return def_.height; }
  int lineHeight() const;     // pixels from one line's top to the next one's (at least 1)
  int contentHeight() const;  // pixels of all lines
  int maxScroll() const;      // pixels the text can move up

  // Pixels the text is moved up (0 shows the first line at the top), kept in 0..maxScroll().
  float scroll() const { return scroll_; }
  void SetScroll(float pixels);
  // Scrolls so that the line of a link's first glyph is the top line.
  void ScrollToLink(int index);

  // The link under a world point: its index in links(), or -1 outside every link or the box.
  int FindLinkAt(Vec2 world) const;
  // Whether the press that is ending (or ended last) moved far enough to scroll: such a
  // release is no tap on a link.
  bool pressWasDrag() const { return pressWasDrag_; }

  void onPointerDown(const PointerEvent& e) override;
  void onBeginDrag(const PointerEvent& e) override;
  void onDrag(const PointerEvent& e) override;
  void onFrame() override;
  void Draw(detail::Rasteriser& raster) override;
  bool MayDrawIn(const detail::Rasteriser& raster) const override;

 private:
  struct Underline {
    int line = 0;
    int x0 = 0, x1 = 0;  // pixels from the box's left edge, half open
    int link = 0;
  };
  void Parse(std::string_view markup);
  void Layout();
  int wrapWidth() const { return def_.width - kScrollBarWidth - 1; }
  Vec2 boxTopLeft() const;  // world point of the box's top-left corner, on the pixel grid
  bool ToBox(Vec2 world, int& x, int& y) const;

  RichTextDef def_;
  std::string plain_;
  std::vector<std::pair<char32_t, int>> chars_;  // parsed characters and their link
  std::vector<RichTextLink> links_;
  std::vector<RichTextGlyph> glyphs_;
  std::vector<Underline> underlines_;
  int lines_ = 0;
  float scroll_ = 0;
  float dragLastY_ = 0;  // world y of the last drag notification
  bool pressWasDrag_ = false;
};

}  // namespace qm
