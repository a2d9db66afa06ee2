/*
 * Holds a player's board entry in two forms: a hash map from player to sort key, and an
 * order-statistics tree that ranks those keys. Set, Remove and Clear change both together, so that
 * a key found in the map is also in the tree. Nothing here locks, so callers must keep changes
 * apart from other calls.
 */
#include "leaderboard_index.h"

namespace qm::backend {

void LeaderboardIndex::Set(const BoardEntry& entry) {
  const Key key = KeyOf(entry);
  auto [it, inserted] = byPlayer_.try_emplace(entry.player, key);
  if (!inserted) {
    // The tree finds an entry by its whole key, so the old key must go before it is overwritten;
    // otherwise the player would be ranked twice.
    tree_.erase(it->second);
    it->second = key;
  }
  tree_.insert(key);
}

void LeaderboardIndex::Remove(std::uint64_t player) {
  auto it = byPlayer_.find(player);
  if (it == byPlayer_.end()) return;
  tree_.erase(it->second);
  byPlayer_.erase(it);
}

void LeaderboardIndex::Clear() {
  tree_.clear();
  byPlayer_.clear();
}

std::optional<BoardEntry> LeaderboardIndex::Find(std::uint64_t player) const {
  auto it = byPlayer_.find(player);
  if (it == byPlayer_.end()) return std::nullopt;
  return BoardEntry{player, -it->second.negatedValue, it->second.reachedMs};
}

std::optional<std::size_t> LeaderboardIndex::PositionOf(std::uint64_t player) const {
  auto it = byPlayer_.find(player);
  if (it == byPlayer_.end()) return std::nullopt;
  return tree_.order_of_key(it->second);
}

void LeaderboardIndex::Page(std::size_t start, std::size_t count,
                            std::vector<BoardEntry>& out) const {
  if (start >= tree_.size()) return;
  auto it = tree_.find_by_order(start);
  for (std::size_t i = 0; i < count && it != tree_.end(); ++i, ++it) {
    out.push_back({it->player, -it->negatedValue, it->reachedMs});
  }
}

}  // namespace qm::backend
