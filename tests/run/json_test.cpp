/*
 * Checks the JSON parser on nested values, large ids, error positions and extreme nesting. Parse
 * returns an empty result on failure and describes the first error in the ParseError it is given.
 */
#include "run/detail/json.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(JsonParser, ReadsNestedValues) {
  const auto v = json::Parse(R"({"a": [1, -2.5e1, true, null], "s": "x\u00e9\n", "o": {}})");
  ASSERT_TRUE(v);
  const json::Value* a = v->Find("a");
  ASSERT_TRUE(a && a->isArray());
  ASSERT_EQ(a->items().size(), 4u);
  EXPECT_EQ(a->items()[0].asNumber(), 1);
  EXPECT_EQ(a->items()[1].asNumber(), -25);
  EXPECT_TRUE(a->items()[2].asBool());
  EXPECT_TRUE(a->items()[3].isNull());
  EXPECT_EQ(v->Find("s")->asString(), "x\xC3\xA9\n");
  EXPECT_TRUE(v->Find("o")->isObject());
  EXPECT_EQ(v->Find("missing"), nullptr);
}

TEST(JsonParser, KeepsFlippedTileIdsExact) {
  const auto v = json::Parse("[2147483650, 4294967295]");
  ASSERT_TRUE(v);
  // Ids above 2147483647 do not fit a signed int, and a float would round 4294967295 up to
  // 4294967296.
  EXPECT_EQ(static_cast<uint32_t>(v->items()[0].asNumber()), 0x80000002u);
  EXPECT_EQ(static_cast<uint32_t>(v->items()[1].asNumber()), 0xFFFFFFFFu);
}

TEST(JsonParser, ReportsLineAndColumnOfTheFirstError) {
  // Line and column count from 1. Input that ends too early is reported just past its last
  // character: "[1, 2" has five, so column 6.
  struct Case {
    const char* text;
    int line;
    int column;
    const char* message;
  };
  const Case cases[] = {
      {"{\n  \"a\": 1,\n  \"b\" 2\n}", 3, 7, "expected ':' after a member name"},
      {"[1, 2", 1, 6, "expected ',' or ']' in an array"},
      {"{\"a\": tru}", 1, 7, "unknown literal"},
      {"\"open", 1, 6, "unterminated string"},
      {"[1] 2", 1, 5, "unexpected text after the document"},
      {"[1x]", 1, 3, "expected ',' or ']' in an array"},
  };
  for (const Case& c : cases) {
    json::ParseError e;
    EXPECT_FALSE(json::Parse(c.text, &e)) << c.text;
    EXPECT_EQ(e.line, c.line) << c.text;
    EXPECT_EQ(e.column, c.column) << c.text;
    EXPECT_EQ(e.message, c.message) << c.text;
  }
}

TEST(JsonParser, RefusesDeepNestingInsteadOfOverflowing) {
  // A parser that recursed once for each bracket without a limit would exhaust the stack here.
  const std::string deep(100000, '[');
  json::ParseError e;
  EXPECT_FALSE(json::Parse(deep, &e));
  EXPECT_EQ(e.message, "nesting too deep");
}

}  // namespace
}  // namespace qm
