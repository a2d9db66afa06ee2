// World values are kept between reads; these tests check every kept value against a fresh walk
// up the hierarchy after each kind of change, bit for bit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/core.h"

namespace qm::test {
namespace {

// The world values as the hierarchy defines them, walked from the local values on every call.
Vec3 WalkPoint(const Transform& t, Vec3 local) {
  // Scales first, then turns, then shifts, and hands the result to the parent as a point in its
  // space. With the chain's first values, (1, 0, 0) in the leaf becomes (2.3, 0.1, 0) in the
  // middle.
  const Vec3 inParent = t.localPosition() + t.localRotation() * Vec3::Scale(t.localScale(), local);
  return t.parent() ? WalkPoint(*t.parent(), inParent) : inParent;
}
Quat WalkRotation(const Transform& t) {
  // The parent's rotation stands on the left, so the child's own turn is applied first; swapping
  // them changes the result once the axes differ.
  return t.parent() ? WalkRotation(*t.parent()) * t.localRotation() : t.localRotation();
}
Vec3 WalkScale(const Transform& t) {
  // Multiplies axis by axis and ignores rotation, so it is no full description of a turned child
  // under an uneven scale. With the root at {2, 0.5, 1} and the leaf at {2, 3, 1}, the leaf and
  // tip get {4, 1.5, 1}.
  return t.parent() ? Vec3::Scale(WalkScale(*t.parent()), t.localScale()) : t.localScale();
}

// Compares with EXPECT_EQ and no tolerance, so the kept values have to be formed by the same
// operations in the same order as here. A rewrite that is equal on paper but rounds differently
// fails.
void ExpectFresh(const Transform& t, const std::string& step) {
  SCOPED_TRACE(step + ": " + t.object().name());
  const Vec3 p = WalkPoint(t, {0, 0, 0});
  EXPECT_EQ(t.position(),
            t.parent() ? WalkPoint(*t.parent(), t.localPosition()) : t.localPosition());
  EXPECT_EQ(t.rotation(), WalkRotation(t));
  EXPECT_EQ(t.lossyScale(), WalkScale(t));
  const Transform::Basis& b = t.worldBasis();
  if (t.parent()) {
    EXPECT_EQ(b.origin, p);
    // The image of a unit axis is the difference of two walked points, which takes in the turns
    // and scales of all levels above.
    EXPECT_EQ(b.x, WalkPoint(t, {1, 0, 0}) - p);
    EXPECT_EQ(b.y, WalkPoint(t, {0, 1, 0}) - p);
  } else {
    EXPECT_EQ(b.origin, t.localPosition());
    // With no parent the axis is the turned scaled unit vector itself, with no subtraction that
    // would add rounding.
    EXPECT_EQ(b.x, (t.localRotation() * Vec3{t.localScale().x, 0, 0}));
    EXPECT_EQ(b.y, (t.localRotation() * Vec3{0, t.localScale().y, 0}));
  }
}

struct Chain {
  // Must come first: the references below are initialised in order of declaration and call it.
  Engine engine;
  Object& root = engine.CreateObject("root");
  Object& mid = engine.CreateObject("mid", &root);
  Object& leaf = engine.CreateObject("leaf", &mid);
  Object& tip = engine.CreateObject("tip", &leaf);
  Object& other = engine.CreateObject("other");
  std::vector<Object*> all{&root, &mid, &leaf, &tip, &other};

  // The turned middle sits above an unevenly scaled leaf, so a wrong order of turning and scaling
  // shows in the tip.
  Chain() {
    root.transform().SetLocalPosition({1, 2, 0});
    mid.transform().SetLocalPosition({0.5f, -0.25f, 1});
    mid.transform().SetLocalEulerAngles({0, 0, 30});
    leaf.transform().SetLocalPosition({0.3f, 0.1f, 0});
    leaf.transform().SetLocalScale({2, 3, 1});
    tip.transform().SetLocalPosition({-0.2f, 0.7f, 0});
    other.transform().SetLocalPosition({-4, 1, 2});
    other.transform().SetLocalScale({0.5f, 0.5f, 1});
  }
};

// The steps share one chain, and each starts from what the step before left. The first read fills
// the kept values; without it a later step could not meet an outdated one.
TEST(Transform, KeptWorldValuesMatchAFreshWalkAfterEveryKindOfChange) {
  struct Step {
    const char* name;
    std::function<void(Chain&)> change;
    bool readAll;  // false: only the tip is read, so the levels between stay out of date
  };
  const std::vector<Step> steps{
      {"first read", [](Chain&) {}, true},
      {"the root moves",
       [](Chain& c) {
         c.root.transform().SetLocalPosition({-3, 0.5f, 0});
       },
       true},
      {"the middle turns",
       [](Chain& c) {
         c.mid.transform().SetLocalEulerAngles({0, 0, 75});
       },
       false},
      {"the root scales",
       [](Chain& c) {
         // The middle is turned by 75 degrees here, so this uneven scale shears the axes below it.
         // The basis can hold that, a rotation with a scale cannot.
         c.root.transform().SetLocalScale({2, 0.5f, 1});
       },
       true},
      {"the root turns in 3D",
       [](Chain& c) {
         // Turns so far were about z alone; this axis lies between x and y and brings z into the
         // products.
         c.root.transform().SetLocalRotation(Quat::AngleAxis(40, {1, 1, 0}));
       },
       true},
      {"the leaf is set in world space",
       [](Chain& c) {
         c.leaf.transform().SetPosition({7, -2, 0});
       },
       true},
      {"the middle is translated",
       [](Chain& c) {
         c.mid.transform().Translate({0.25f, 0.25f, 0});
       },
       false},
      {"the leaf moves under another parent, keeping its place",
       [](Chain& c) { c.leaf.SetParent(&c.other, true); }, true},
      {"the old parent moves: the leaf stays",
       [](Chain& c) {
         c.mid.transform().SetLocalPosition({9, 9, 0});
       },
       true},
      {"the new parent moves: the leaf follows",
       [](Chain& c) {
         c.other.transform().SetLocalPosition({0, -1, 0});
       },
       true},
      {"the leaf moves under the root at its local values",
       [](Chain& c) { c.leaf.SetParent(&c.root, false); }, true},
      {"the leaf becomes top-level", [](Chain& c) { c.leaf.SetParent(nullptr, true); }, true},
      {"the root moves: the old subtree stays",
       [](Chain& c) {
         c.root.transform().SetLocalPosition({5, 5, 0});
       },
       true},
  };
  Chain chain;
  for (const Step& step : steps) {
    step.change(chain);
    if (step.readAll) {
      for (const Object* o : chain.all) ExpectFresh(o->transform(), step.name);
    } else {
      ExpectFresh(chain.tip.transform(), step.name);
    }
  }
}

TEST(Transform, ReparentingKeepsTheWorldPlaceOfTheWholeSubtree) {
  Chain chain;
  const Vec3 leafBefore = chain.leaf.transform().position();
  const Vec3 tipBefore = chain.tip.transform().position();
  // To hold the tip in place too, the leaf needs a new local rotation and scale as well as a
  // position: under a parent scaled by 0.5 its scale {2, 3, 1} has to become {4, 6, 1}.
  chain.leaf.SetParent(&chain.other, true);
  EXPECT_NEAR(chain.leaf.transform().position().x, leafBefore.x, 1e-5f);
  EXPECT_NEAR(chain.leaf.transform().position().y, leafBefore.y, 1e-5f);
  EXPECT_NEAR(chain.tip.transform().position().x, tipBefore.x, 1e-5f);
  EXPECT_NEAR(chain.tip.transform().position().y, tipBefore.y, 1e-5f);
  // Now the subtree follows its new parent, and no longer its old one.
  chain.other.transform().Translate({1, 0, 0});
  chain.mid.transform().Translate({0, 10, 0});
  // The full 1 arrives, because the new parent's scale acts on what is below it and not on its own
  // shift.
  EXPECT_NEAR(chain.tip.transform().position().x, tipBefore.x + 1, 1e-5f);
  EXPECT_NEAR(chain.tip.transform().position().y, tipBefore.y, 1e-5f);
}

}  // namespace
}  // namespace qm::test
