// The ranking of one statistic version, kept in memory so that a position or a page of the board
// costs O(log n) instead of counting rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qm::backend {

struct BoardEntry {
  std::uint64_t player = 0;
  std::int64_t value = 0;
  std::int64_t reachedMs = 0;  // when the player first reached this value
};

class LeaderboardIndex {
 public:
  // Inserts or replaces the player's entry.
  void Set(const BoardEntry& entry);
  void Remove(std::uint64_t player);
  void Clear();

  [[nodiscard]] std::size_t Size() const { return byPlayer_.size(); }
  [[nodiscard]] std::optional<BoardEntry> Find(std::uint64_t player) const;
  // 0-based place: highest value first, then who reached it first, then player id.
  [[nodiscard]] std::optional<std::size_t> PositionOf(std::uint64_t player) const;
  // Up to `count` entries from `start` on, in rank order, appended to `out`.
  void Page(std::size_t start, std::size_t count, std::vector<BoardEntry>& out) const;

 private:
  struct Key {
    std::int64_t negatedValue;
    std::int64_t reachedMs;
    std::uint64_t player;
    bool operator<(const Key& other) const {
      if (negatedValue != other.negatedValue) return negatedValue < other.negatedValue;
      if (reachedMs != other.reachedMs) return reachedMs < other.reachedMs;
      return player < other.player;
    }
  };
  using Tree = __gnu_pbds::tree<Key, __gnu_pbds::null_type, std::less<Key>, __gnu_pbds::rb_tree_tag,
                                __gnu_pbds::tree_order_statistics_node_update>;

  static Key KeyOf(const BoardEntry& entry) {
    return {-entry.value, entry.reachedMs, entry.player};
  }

  Tree tree_;
  std::unordered_map<std::uint64_t, Key> byPlayer_;
};

}  // namespace qm::backend
