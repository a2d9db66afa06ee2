// QM_ASSERT names the mistake, and stops the program where the mistake is made in builds with
// asserts; without them the caller gets false and goes on with something safe.
#include <gtest/gtest.h>

#include "platform/core/core.h"

namespace qm {
namespace {

bool SetStep(Engine& engine, float seconds) {
  engine.SetFixedDeltaTime(seconds);
  return engine.fixedDeltaTime() == seconds;
}

TEST(Assert, TrueWhenTheConditionHolds) {
  int calls = 0;
  EXPECT_TRUE(QM_ASSERT(++calls == 1, "evaluated once"));
  EXPECT_EQ(calls, 1);
}

#if QM_ASSERTS
TEST(AssertDeathTest, StopsWithTheMistakeNamed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(Engine(EngineDef{.fixedDeltaTime = 0.0f}),
               "EngineDef.fixedDeltaTime must be a positive number of seconds");
  Engine engine;
  EXPECT_DEATH(SetStep(engine, -1.0f), "SetFixedDeltaTime takes a positive number");
}
#else
TEST(Assert, LogsAndLeavesTheEngineSafe) {
  Log::Clear();
  Engine engine;
  EXPECT_FALSE(SetStep(engine, -1.0f));
  EXPECT_FLOAT_EQ(engine.fixedDeltaTime(), 0.02f);
  EXPECT_EQ(Log::Count(LogLevel::Error), 1u);
}
#endif

}  // namespace
}  // namespace qm
