/*
 * Checks the order a LeaderboardIndex keeps, first on a small hand-made board and then against a
 * plainly sorted copy after thousands of random changes. Both tests read the index by page and by
 * a player's zero-based position.
 */
#include "leaderboard_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

namespace qm::backend {
namespace {

// Player 2 leads with 200. Three players share 100: 9 got there at 10, while 3 and 5 tie at 20 and
// fall back to the lower id. Player 1 is last with 50.
TEST(LeaderboardIndex, RanksByValueThenFirstReachedThenPlayer) {
  LeaderboardIndex index;
  index.Set({/*player*/ 5, /*value*/ 100, /*reachedMs*/ 20});
  index.Set({3, 100, 20});
  index.Set({9, 100, 10});
  index.Set({1, 50, 0});
  index.Set({2, 200, 99});
  std::vector<BoardEntry> page;
  index.Page(0, 10, page);
  std::vector<std::uint64_t> order;
  for (const BoardEntry& e : page) order.push_back(e.player);
  EXPECT_EQ(order, (std::vector<std::uint64_t>{2, 9, 3, 5, 1}));
  EXPECT_EQ(index.PositionOf(3), 2u);
  EXPECT_FALSE(index.PositionOf(42).has_value());
}

// The fixed seed repeats the same run each time. With 300 ids, 50 values and 20 times over 5000
// steps, replacements, removals and ties are frequent.
TEST(LeaderboardIndex, MatchesASortedListUnderRandomUpdates) {
  std::mt19937_64 random(7);
  LeaderboardIndex index;
  std::map<std::uint64_t, BoardEntry> truth;
  for (int step = 0; step < 5000; ++step) {
    const std::uint64_t player = random() % 300;
    if (random() % 10 == 0) {
      index.Remove(player);
      truth.erase(player);
    } else {
      const BoardEntry entry{player, static_cast<std::int64_t>(random() % 50) - 10,
                             static_cast<std::int64_t>(random() % 20)};
      index.Set(entry);
      truth[player] = entry;
    }
  }
  std::vector<BoardEntry> sorted;
  for (auto& [player, entry] : truth) sorted.push_back(entry);
  std::sort(sorted.begin(), sorted.end(), [](const BoardEntry& a, const BoardEntry& b) {
    // Negating the value puts high scores first while time and id still ascend: 39 and -10 compare
    // as -39 and 10.
    return std::make_tuple(-a.value, a.reachedMs, a.player) <
           std::make_tuple(-b.value, b.reachedMs, b.player);
  });
  ASSERT_EQ(index.Size(), sorted.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    ASSERT_EQ(index.PositionOf(sorted[i].player), i);
  }
  std::vector<BoardEntry> page;
  index.Page(37, 5, page);
  ASSERT_EQ(page.size(), 5u);
  EXPECT_EQ(page[0].player, sorted[37].player);
  EXPECT_EQ(page[4].value, sorted[41].value);
  page.clear();
  index.Page(sorted.size(), 5, page);
  EXPECT_TRUE(page.empty());
}

}  // namespace
}  // namespace qm::backend
