// Rich text: the markup reader, the line layout, drawing inside the box, scrolling and the link
// lookup. Sections: RichTextFont · Markup · Layout · Scrolling and links · Drawing.
#include "platform/render/rich_text.h"

#include <algorithm>
#include <cmath>

#include "platform/core/utf8.h"
#include "platform/input/input.h"
#include "platform/render/detail/rasteriser.h"

namespace qm {

// ---------------------------------------------------------------------------- RichTextFont

void RichTextFont::Add(char32_t character, const Sprite* sprite, int advance) {
  const Glyph glyph{sprite, advance};
  // Characters below 128 index a table directly; the rest live in a sorted vector. Adding a
  // character again replaces its glyph.
  if (character < ascii_.size()) {
    ascii_[character] = glyph;
    // A separate flag is needed because a glyph with no sprite and no advance is a legal entry and
    // must not be taken for a missing one.
    hasAscii_[character] = true;
    return;
  }
  const auto at = std::lower_bound(others_.begin(), others_.end(), character,
                                   [](const auto& entry, char32_t c) { return entry.first < c; });
  if (at != others_.end() && at->first == character) {
    at->second = glyph;
  } else {
    // Inserting at the lower bound keeps the vector sorted, which the binary search in Find
    // depends on.
    others_.insert(at, {character, glyph});
  }
}

// There is no failure result: an unknown character gets the fallback, which until SetFallback is
// called draws nothing and takes no room.
RichTextFont::Glyph RichTextFont::Find(char32_t character) const {
  if (character < ascii_.size()) return hasAscii_[character] ? ascii_[character] : fallback_;
  const auto at = std::lower_bound(others_.begin(), others_.end(), character,
                                   [](const auto& entry, char32_t c) { return entry.first < c; });
  return at != others_.end() && at->first == character ? at->second : fallback_;
}

// ---------------------------------------------------------------------------------- Markup

namespace {

constexpr std::string_view kOpen = "<link=\"";
constexpr std::string_view kOpenEnd = "\">";
constexpr std::string_view kClose = "</link>";

// The id of a well-formed opening tag at `at` and where its body begins; false when the tag is
// not one: no closing quote and bracket, an empty id or one with a bracket or a line break in
// it, no closing tag ahead, or another opening tag before it.
bool ReadOpenTag(std::string_view text, size_t at, std::string_view& id, size_t& body) {
  if (text.substr(at, kOpen.size()) != kOpen) return false;
  const size_t idBegin = at + kOpen.size();
  const size_t idEnd = text.find('"', idBegin);
  if (idEnd == std::string_view::npos || idEnd == idBegin) return false;
  // The bracket must follow the quote directly, so a tag with anything between them is plain text.
  if (text.substr(idEnd, kOpenEnd.size()) != kOpenEnd) return false;
  id = text.substr(idBegin, idEnd - idBegin);
  if (id.find_first_of("<>\n") != std::string_view::npos) return false;
  body = idEnd + kOpenEnd.size();
  // The closing tag must come before the next opening one. In <link="a">x<link="b">y</link> the
  // first tag fails and is shown as text, and Parse then reads the second as a link. id and body
  // may already be written when the result is false, so callers use them only on true.
  const size_t close = text.find(kClose, body);
  const size_t nested = text.find(kOpen, body);
  return close != std::string_view::npos && (nested == std::string_view::npos || nested > close);
}

}  // namespace

RichText::RichText(RichTextDef def) : def_(std::move(def)) {
  // The smallest width, 4, leaves wrapWidth() at 1 after the scroll bar and its gap.
  def_.width = std::max(def_.width, kScrollBarWidth + 2);
  def_.height = std::max(def_.height, 1);
  SetSortingOrder(def_.sortingOrder);
  if (def_.sortingLayer != "Default") SetSortingLayerNameLater(def_.sortingLayer);
}

void RichText::SetText(std::string_view markup) {
  // Parse comes first because Layout reads its characters and completes the link entries it made.
  Parse(markup);
  Layout();
  scroll_ = 0;
}

void RichText::Parse(std::string_view markup) {
  chars_.clear();
  links_.clear();
  plain_.clear();
  int open = -1;  // the link being read
  for (size_t i = 0; i < markup.size();) {
    std::string_view id;
    size_t body = 0;
    if (open < 0 && ReadOpenTag(markup, i, id, body)) {
      open = static_cast<int>(links_.size());
      // -1 marks a link that has no glyph yet; Layout replaces it.
      links_.push_back({std::string(id), -1, -1});
      i = body;
      continue;
    }
    // Only an open link is closed here, so a stray closing tag falls through and is kept as text.
    // ReadOpenTag has checked that a closing tag lies ahead, so an opened link is always closed.
    if (open >= 0 && markup.substr(i, kClose.size()) == kClose) {
      open = -1;
      i += kClose.size();
      continue;
    }
    const utf8::Decoded d = utf8::DecodeAt(markup, i);
    chars_.emplace_back(d.codePoint, open);
    // Valid bytes are copied as they are; for invalid ones the decoder's code point is encoded
    // instead, so plain_ holds the same characters as chars_.
    if (d.valid) {
      plain_.append(markup.substr(i, d.length));
    } else {
      utf8::Append(d.codePoint, plain_);
    }
    i += d.length;
  }
}

// ---------------------------------------------------------------------------------- Layout

void RichText::Layout() {
  // Expects links fresh from Parse: the ranges are filled in only where firstGlyph is still -1, so
  // a second run alone would keep old starts.
  glyphs_.clear();
  underlines_.clear();
  lines_ = 0;
  if (!def_.font || chars_.empty()) return;
  const RichTextFont& font = *def_.font;
  const int limit = wrapWidth();
  int line = 0;
  int pen = 0;
  const auto emit = [&](size_t i) {
    const auto [c, link] = chars_[i];
    const RichTextFont::Glyph g = font.Find(c);
    glyphs_.push_back({c, pen, line, link, g});
    pen += g.advance;
  };
  // Spaces are held back until the next word shows whether it fits. Those at a wrap, before a line
  // break or at the end of the text get no glyph, so indices into glyphs_ and chars_ differ.
  size_t spacesBegin = 0, spacesEnd = 0;  // spaces waiting for the next word
  for (size_t i = 0; i < chars_.size();) {
    const char32_t c = chars_[i].first;
    if (c == U'\n') {
      ++line;
      pen = 0;
      spacesBegin = spacesEnd = 0;
      ++i;
      continue;
    }
    if (c == U' ') {
      if (spacesBegin == spacesEnd) spacesBegin = i;
      spacesEnd = i + 1;
      ++i;
      continue;
    }
    size_t end = i;
    int wordWidth = 0;
    while (end < chars_.size() && chars_[end].first != U' ' && chars_[end].first != U'\n') {
      wordWidth += font.Find(chars_[end].first).advance;
      ++end;
    }
    int spacesWidth = 0;
    for (size_t s = spacesBegin; s < spacesEnd; ++s) spacesWidth += font.Find(U' ').advance;
    // With a limit of 30, a pen at 18, 4 pixels of spaces and a word of 12, the sum is 34 and the
    // word wraps. At the start of a line it never wraps here, which would only leave an empty
    // line.
    if (pen > 0 && pen + spacesWidth + wordWidth > limit) {
      ++line;  // the spaces at the break are dropped
      pen = 0;
    } else {
      for (size_t s = spacesBegin; s < spacesEnd; ++s) emit(s);
    }
    spacesBegin = spacesEnd = 0;
    for (size_t k = i; k < end; ++k) {
      // The test on pen gives every line at least one glyph, even one wider than the box. With a
      // limit of 10 and advances of 4, a word of five characters splits into 2, 2 and 1.
      if (pen > 0 && pen + font.Find(chars_[k].first).advance > limit) {
        ++line;  // a word wider than the box breaks between characters
        pen = 0;
      }
      emit(k);
    }
    i = end;
  }
  // The last line counts even when empty, so a text ending in a line break has one line more.
  lines_ = line + 1;
  if (def_.align == RichTextAlign::Centre) {
    // Glyphs are stored line by line, so each line is one unbroken run that is shifted as a whole.
    for (size_t begin = 0; begin < glyphs_.size();) {
      size_t end = begin;
      while (end < glyphs_.size() && glyphs_[end].line == glyphs_[begin].line) ++end;
      const RichTextGlyph& last = glyphs_[end - 1];
      // The last pixel of the advance is taken as the gap to a next glyph and left out. With a
      // limit of 197, a last glyph at 90 and an advance of 6, the line uses 95 and moves right by
      // 51.
      const int used = last.x + std::max(last.glyph.advance - 1, 0);
      const int shift = std::max(0, (limit - used) / 2);
      for (size_t i = begin; i < end; ++i) glyphs_[i].x += shift;
      begin = end;
    }
  }

  // Must run after centring, because the underlines copy the final x positions.
  for (size_t i = 0; i < glyphs_.size(); ++i) {
    const RichTextGlyph& g = glyphs_[i];
    if (g.link < 0) continue;
    RichTextLink& link = links_[static_cast<size_t>(g.link)];
    if (link.firstGlyph < 0) link.firstGlyph = static_cast<int>(i);
    link.endGlyph = static_cast<int>(i) + 1;
    // The underline runs under the glyphs, not the gap after the last one.
    const int right = g.x + std::max(g.glyph.advance - 1, 1);
    // Neighbouring glyphs of one link on one line share an underline; a link that wraps gets one
    // for each line.
    if (!underlines_.empty() && underlines_.back().link == g.link &&
        underlines_.back().line == g.line) {
      underlines_.back().x1 = right;
    } else {
      underlines_.push_back({g.line, g.x, right, g.link});
    }
  }
  for (RichTextLink& link : links_) {
    // Happens for an empty body or one whose spaces were all dropped; the empty range tells
    // ScrollToLink there is nowhere to go.
    if (link.firstGlyph < 0) link.firstGlyph = link.endGlyph = 0;  // no visible text
  }
}

// At least 1 because FindLinkAt and Draw divide by it.
int RichText::lineHeight() const { return def_.font ? std::max(def_.font->lineHeight, 1) : 1; }

int RichText::contentHeight() const { return lines_ * lineHeight(); }

int RichText::maxScroll() const { return std::max(0, contentHeight() - def_.height); }

// --------------------------------------------------------------------- Scrolling and links

void RichText::SetScroll(float pixels) {
  // Rejected before the clamp, since std::clamp lets a NaN through and it would then stay in
  // scroll_.
  if (mathf::IsBad(pixels)) return;
  scroll_ = std::clamp(pixels, 0.0f, static_cast<float>(maxScroll()));
}

void RichText::ScrollToLink(int index) {
  if (!def_.font || index < 0 || index >= static_cast<int>(links_.size())) return;
  const RichTextLink& link = links_[static_cast<size_t>(index)];
  if (link.firstGlyph >= link.endGlyph) return;
  // SetScroll limits the result, so a link near the end may come to rest below the top line.
  SetScroll(static_cast<float>(glyphs_[static_cast<size_t>(link.firstGlyph)].line * lineHeight()));
}

Vec2 RichText::boxTopLeft() const {
  const Vec3 at = transform().position();
  // Half of an odd width or height ends in half a pixel; rounding puts the corner back on a whole
  // one.
  const auto grid = [](float v) {
    return std::round(v * kPixelsPerWorldUnit) / kPixelsPerWorldUnit;
  };
  return {grid(at.x - PixelsToWorld(static_cast<float>(def_.width) * 0.5f)),
          grid(at.y + PixelsToWorld(static_cast<float>(def_.height) * 0.5f))};
}

bool RichText::ToBox(Vec2 world, int& x, int& y) const {
  if (mathf::IsBad(world.x) || mathf::IsBad(world.y)) return false;
  const Vec2 topLeft = boxTopLeft();
  // floor rather than a plain cast: a point half a pixel left of the box must give -1, where a
  // cast would give 0 and count it as inside. y is flipped because world y goes up and box rows go
  // down.
  x = static_cast<int>(std::floor((world.x - topLeft.x) * kPixelsPerWorldUnit));
  y = static_cast<int>(std::floor((topLeft.y - world.y) * kPixelsPerWorldUnit));
  return x >= 0 && x < def_.width && y >= 0 && y < def_.height;
}

int RichText::FindLinkAt(Vec2 world) const {
  int x = 0, y = 0;
  if (!def_.font || !ToBox(world, x, y)) return -1;
  const int line = (y + static_cast<int>(std::floor(scroll_))) / lineHeight();
  // Underlines serve as the hit areas over the full line height, and Layout builds them even when
  // they are not drawn.
  for (const Underline& u : underlines_) {
    if (u.line == line && x >= u.x0 && x <= u.x1) return u.link;  // the gap after counts too
  }
  return -1;
}

void RichText::onPointerDown(const PointerEvent& e) {
  // Cleared only by the next press, so the answer is still there when the release is handled.
  pressWasDrag_ = false;
  dragLastY_ = e.worldPosition.y;
}

void RichText::onBeginDrag(const PointerEvent& /*e*/) { pressWasDrag_ = true; }

void RichText::onDrag(const PointerEvent& e) {
  // The text follows the finger: moving up shows what lies below.
  SetScroll(scroll_ + (e.worldPosition.y - dragLastY_) * kPixelsPerWorldUnit);
  // Stored even when the scroll stopped at an end, so turning back moves the text at once instead
  // of first making up the overshoot.
  dragLastY_ = e.worldPosition.y;
}

void RichText::onFrame() {
  const Input* input = engine().GetService<Input>();
  if (!input || input->wheelNotches() == 0 || !def_.font) return;
  int x = 0, y = 0;
  if (!ToBox(input->ScreenToWorld(input->wheelPosition()), x, y)) return;
  // A positive notch moves towards the start. With 3 lines a notch and lines of 12, one notch is
  // 36 pixels.
  SetScroll(scroll_ - input->wheelNotches() * def_.wheelLines * static_cast<float>(lineHeight()));
}

// --------------------------------------------------------------------------------- Drawing

bool RichText::MayDrawIn(const detail::Rasteriser& raster) const {
  if (!def_.font || glyphs_.empty()) return false;
  const Vec2 topLeft = raster.WorldToFrame(boxTopLeft());
  const float k = raster.pixelsPerUnit() * kWorldUnitsPerPixel;
  // Frame y grows upwards, so the box reaches from topLeft.y down by its scaled height. A box that
  // only touches the frame's edge still counts as visible.
  return !(topLeft.x > static_cast<float>(raster.width()) || topLeft.y < 0 ||
           topLeft.x + static_cast<float>(def_.width) * k < 0 ||
           topLeft.y - static_cast<float>(def_.height) * k > static_cast<float>(raster.height()));
}

void RichText::Draw(detail::Rasteriser& raster) {
  if (!def_.font || glyphs_.empty()) return;
  const RichTextFont& font = *def_.font;
  const float k = raster.pixelsPerUnit() * kWorldUnitsPerPixel;  // frame pixels per text pixel
  const Vec2 topLeft = raster.WorldToFrame(boxTopLeft());
  // The corner is rounded once and everything is placed from it, so glyphs, underlines and scroll
  // bar keep their distances as the view moves.
  const float left = std::round(topLeft.x), top = std::round(topLeft.y);
  detail::DrawParams params;
  // The mask cuts off lines that are partly scrolled out; its values are left, bottom, right and
  // top in frame pixels.
  params.clipInside = true;
  params.mask = {static_cast<int>(left),
                 static_cast<int>(std::round(top - static_cast<float>(def_.height) * k)),
                 static_cast<int>(std::round(left + static_cast<float>(def_.width) * k)),
                 static_cast<int>(top)};
  const int scrolled = static_cast<int>(std::floor(scroll_));
  const int step = lineHeight();
  const int firstLine = scrolled / step;
  const int lastLine = (scrolled + def_.height) / step;

  // Layout emits glyphs in line order, which the binary search and the early end of the loop rely
  // on.
  const auto first = std::lower_bound(glyphs_.begin(), glyphs_.end(), firstLine,
                                      [](const RichTextGlyph& g, int l) { return g.line < l; });
  for (auto it = first; it != glyphs_.end() && it->line <= lastLine; ++it) {
    const Sprite* s = it->glyph.sprite;
    if (!s || !s->atlas) continue;
    const Vec2 pivot = s->pivotPixels();
    const int baseline = it->line * step + font.ascent - scrolled;  // from the top
    const float texel = raster.pixelsPerUnit() / s->pixelsPerUnit;
    detail::Affine m;
    // The origin is set back by the pivot so that the pivot lands on the pen and the baseline.
    // Distances in text pixels scale by k, the sprite itself by its own pixels per unit.
    m.ox = left + (static_cast<float>(it->x) - pivot.x) * k;
    m.oy = top - (static_cast<float>(baseline) + pivot.y) * k;
    m.ux = texel;
    m.vy = texel;
    params.tint = it->link >= 0 ? def_.linkColor : def_.color;
    raster.DrawQuad(s->atlas->image(), s->x, s->y, s->width, s->height, m, params);
  }

  // Rows [row0, row1) of text pixels down from the box's top, columns [x0, x1), in one colour.
  params.tint = Color::White();
  // Rows are cut to the box and turned over: row0 is the upper edge, so it gives the larger frame
  // y.
  const auto fill = [&](int row0, int row1, int x0, int x1, Color color) {
    row0 = std::max(row0, 0);
    row1 = std::min(row1, def_.height);
    if (row0 >= row1) return;
    const int y1 = static_cast<int>(top - static_cast<float>(row0) * k);
    const int y0 = static_cast<int>(top - static_cast<float>(row1) * k);
    raster.FillRect(static_cast<int>(left + static_cast<float>(x0) * k), y0,
                    static_cast<int>(left + static_cast<float>(x1) * k), y1, color, params);
  };
  if (def_.underlineLinks) {
    for (const Underline& u : underlines_) {
      if (u.line < firstLine || u.line > lastLine) continue;
      const int row = u.line * step + font.ascent + kUnderlineDrop - scrolled;
      fill(row, row + 1, u.x0, u.x1, def_.linkColor);
    }
  }
  // Content taller than the box also means maxScroll() is above 0, so the division for the thumb's
  // position has a non-zero divisor.
  if (const int content = contentHeight(); content > def_.height) {
    const int x0 = def_.width - kScrollBarWidth;
    fill(0, def_.height, x0, def_.width, def_.scrollTrackColor);
    // The thumb takes the share of the track that the box takes of the content, but at least 6
    // pixels. A box of 100 with content of 240 gives 41, and a scroll of 70 out of 140 puts its
    // top at row 30. At full scroll it ends at the box's bottom.
    const int thumb = std::max(6, def_.height * def_.height / content);
    const int thumbTop = static_cast<int>(std::lround(scroll_ / static_cast<float>(maxScroll()) *
                                                      static_cast<float>(def_.height - thumb)));
    fill(thumbTop, thumbTop + thumb, x0, def_.width, def_.scrollThumbColor);
  }
}

}  // namespace qm
