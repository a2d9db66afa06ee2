#include <map>
#include <utility>

#include "platform/core/log.h"
#include "platform/physics/detail/physics_impl.h"

namespace qm {

TilemapCollider2D::TilemapCollider2D(const ColliderDef& def)
    : Collider2D(ColliderShape::Tilemap, def) {}

bool TilemapCollider2D::SetCells(int width, int height, const std::vector<uint8_t>& solid) {
  if (width < 0 || height < 0 ||
      solid.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    Log::Error("physics", "TilemapCollider2D: " + std::to_string(solid.size()) +
                              " cells given for a " + std::to_string(width) + " x " +
                              std::to_string(height) + " map");
    return false;
  }
  width_ = width;
  height_ = height;
  cells_ = solid;
  RebuildOutlines();
  return true;
}

void TilemapCollider2D::SetCell(int x, int y, bool solid) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  cells_[static_cast<size_t>(y) * width_ + x] = solid ? 1 : 0;
  RebuildOutlines();
}

bool TilemapCollider2D::IsSolid(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  return cells_[static_cast<size_t>(y) * width_ + x] != 0;
}

void TilemapCollider2D::SetCellSize(float worldUnits) {
  if (!(worldUnits > 0) || mathf::IsBad(worldUnits)) {
    Log::Error("physics", "TilemapCollider2D: cell size must be positive");
    return;
  }
  cellSize_ = worldUnits;
  RebuildOutlines();
}

// Every cell side between solid and empty becomes a directed edge with the solid cell on its
// left; following the edges from corner to corner gives closed loops, counter-clockwise around
// solid area and clockwise around holes. Straight runs collapse to one edge, so a floor is a
// single segment however many tiles it spans: nothing for a body to catch on.
void TilemapCollider2D::RebuildOutlines() {
  outlines_.clear();
  using Corner = std::pair<int, int>;
  // Outgoing edges by start corner; a corner where two solid cells touch diagonally has two.
  std::multimap<Corner, Corner> edges;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (!IsSolid(x, y)) continue;
      if (!IsSolid(x, y - 1)) edges.insert({{x, y}, {x + 1, y}});
      if (!IsSolid(x + 1, y)) edges.insert({{x + 1, y}, {x + 1, y + 1}});
      if (!IsSolid(x, y + 1)) edges.insert({{x + 1, y + 1}, {x, y + 1}});
      if (!IsSolid(x - 1, y)) edges.insert({{x, y + 1}, {x, y}});
    }
  }
  auto cross = [](Corner o, Corner a, Corner b) {
    return (a.first - o.first) * (b.second - o.second) -
           (a.second - o.second) * (b.first - o.first);
  };
  while (!edges.empty()) {
    auto first = edges.begin();
    const Corner start = first->first;
    Corner prev = start;
    Corner cur = first->second;
    edges.erase(first);
    std::vector<Corner> loop{start};
    while (cur != start) {
      auto [lo, hi] = edges.equal_range(cur);
      if (lo == hi) break;  // cannot happen for a closed boundary; stop rather than spin
      auto pick = lo;
      // At a diagonal touch keep the loop on its own cell: with solid on the left that is
      // the left turn, so the two cells get separate loops.
      for (auto it = lo; it != hi; ++it) {
        if (cross(prev, cur, it->second) > 0) pick = it;
      }
      loop.push_back(cur);
      prev = cur;
      cur = pick->second;
      edges.erase(pick);
    }
    // Drop corners where the outline runs straight on.
    std::vector<Vec2> out;
    const size_t n = loop.size();
    for (size_t i = 0; i < n; ++i) {
      const Corner a = loop[(i + n - 1) % n], b = loop[i], c = loop[(i + 1) % n];
      if (cross(a, b, c) == 0) continue;
      out.push_back({b.first * cellSize_, b.second * cellSize_});
    }
    if (out.size() >= 3) outlines_.push_back(std::move(out));
  }
  ShapeChanged();
}

}  // namespace qm
