/*
 * Checks how a pool creates, lends and takes back objects built from a template. GetObject hands
 * out the first pooled object that is not active in the hierarchy and makes a new one only when
 * none is free. There is no return call: deactivating an object, or a parent of it, frees it.
 */
#include <gtest/gtest.h>

#include "platform/core/core.h"

namespace qm {
namespace {

struct PoolScene {
  Engine engine;
  ObjectPool* pool = nullptr;
  explicit PoolScene(int createOnStart, bool inParent = true) {
    Object& holder = engine.CreateObject("Pool");
    // The pool stays empty until the first frame, so fields set after AddComponent still count
    // when createOnStart is acted on.
    pool = &holder.AddComponent<ObjectPool>();
    pool->objTemplate = Template{"Popup", [](Object& root) {
                                   root.transform().SetLocalPosition({0, 0.5f, 0});
                                 }};
    pool->createOnStart = createOnStart;
    pool->CreateInParent = inParent;
  }
};

TEST(ObjectPool, EmptyPoolMakesOneNamedAfterTheTemplateWithOneAppended) {
  PoolScene s(0);
  Object& o = s.pool->GetObject();
  EXPECT_EQ(o.name(), "Popup1");
  EXPECT_TRUE(o.activeInHierarchy());
  EXPECT_EQ(o.parent(), &s.pool->object());
  EXPECT_FLOAT_EQ(o.transform().localPosition().y, 0.5f);  // the template's local values
  EXPECT_EQ(s.pool->pooledObjs.size(), 1u);
}

TEST(ObjectPool, CreatesBeforeItsFirstFrameAndGrowsByOneWhenAllAreLent) {
  PoolScene s(3, /*inParent=*/false);
  EXPECT_TRUE(s.pool->pooledObjs.empty());
  s.engine.RunFrame(0.01f);
  ASSERT_EQ(s.pool->pooledObjs.size(), 3u);
  EXPECT_EQ(s.pool->pooledObjs[2]->name(), "Popup3");
  EXPECT_EQ(s.pool->pooledObjs[0]->parent(), nullptr);
  for (Object* o : s.pool->pooledObjs) EXPECT_FALSE(o->activeSelf());
  for (int i = 0; i < 3; ++i) s.pool->GetObject();
  // All three are active by now, so the pool grows to four and the new name takes the next number.
  Object& extra = s.pool->GetObject();
  EXPECT_EQ(s.pool->pooledObjs.size(), 4u);
  EXPECT_EQ(extra.name(), "Popup4");
}

TEST(ObjectPool, HandsOutTheFirstFreeObjectAgainIncludingOneUnderAnInactiveParent) {
  PoolScene s(0, /*inParent=*/false);
  Object& a = s.pool->GetObject();
  Object& b = s.pool->GetObject();
  Object& c = s.pool->GetObject();
  b.SetActive(false);
  EXPECT_EQ(&s.pool->GetObject(), &b);
  Object& folder = s.engine.CreateObject("Folder");
  a.SetParent(&folder);
  folder.SetActive(false);
  EXPECT_TRUE(a.activeSelf());
  EXPECT_EQ(&s.pool->GetObject(), &a);  // active itself, but free
  EXPECT_EQ(s.pool->pooledObjs.size(), 3u);
  (void)c;
}

TEST(ObjectPool, WarmPoolAllocatesNothing) {
  PoolScene s(8);
  // The frame fills the pool first, so those allocations fall outside the count.
  s.engine.RunFrame(0.01f);
  const uint64_t before = AllocationCount();
  for (int round = 0; round < 100; ++round) {
    Object& o = s.pool->GetObject();
    // Frees the object for the next round; without this the ninth round would find all eight lent
    // and allocate.
    o.SetActive(false);
  }
  EXPECT_EQ(AllocationCount() - before, 0u);
}

}  // namespace
}  // namespace qm
