#include "ui/pixel_text.h"

#include <gtest/gtest.h>

#include "tests/ui/ui_test_scene.h"

namespace qm::test {
namespace {

struct TextScene : UiScene {
  PixelText* text = nullptr;
  Object* parent = nullptr;

  explicit TextScene(bool centre = false, int poolStartSize = 0) {
    AddFont(poolStartSize);
    Engine::Batch batch(engine);
    parent = &engine.CreateObject("Menu");
    Object& o = engine.CreateObject("Text", parent);
    o.transform().SetLocalPosition({0.4f, 0.3f, -1});
    text = &o.AddComponent<PixelText>();
    text->centerText = centre;
  }

  // The pool's objects that are given back: inactive children of the loader.
  size_t FreeCharacters() const {
    size_t n = 0;
    for (Object* o : pool->pooledObjs) n += !o->activeSelf() && o->parent() == &loader->object();
    return n;
  }
};

TEST(PixelText, LaysOutCharactersByTheirAdvanceInTheGivenColour) {
  TextScene s;
  s.Frame();
  const Color red{1, 0, 0, 1};
  s.text->SetText("AB", red);
  ASSERT_EQ(s.text->chars.size(), 2u);
  EXPECT_EQ(s.text->text, u"AB");
  const Character& a = *s.text->chars[0];
  const Character& b = *s.text->chars[1];
  EXPECT_FLOAT_EQ(a.transform().localPosition().x, 0.0f);
  EXPECT_FLOAT_EQ(b.transform().localPosition().x, 0.05f);
  EXPECT_FLOAT_EQ(s.text->curCursorPos.x, 0.09f);
  EXPECT_EQ(a.pixelWidth, 5);
  EXPECT_EQ(b.pixelWidth, 4);
  EXPECT_EQ(a.sr->sprite(), s.renderer->FindSprite("Char_A"));
  EXPECT_EQ(b.sr->sprite(), s.renderer->FindSprite("Char_B"));
  EXPECT_EQ(a.sr->color(), red);
  EXPECT_EQ(&a.object().parent()->transform(), &s.text->transform());
  EXPECT_EQ(a.character, 0);  // only the keyboard's SetChar records the character
}

TEST(PixelText, UnknownCharacterShowsTheSpaceSpriteAndAdvancesFivePixels) {
  TextScene s;
  s.Frame();
  s.text->SetText("AzB");  // no glyph for z, no width row; glyph names match case exactly
  ASSERT_EQ(s.text->chars.size(), 3u);
  EXPECT_EQ(s.text->chars[1]->sr->sprite(), s.space);
  EXPECT_FLOAT_EQ(s.text->chars[2]->transform().localPosition().x, 0.10f);
  EXPECT_EQ(s.text->chars[2]->sr->sprite(), s.renderer->FindSprite("Char_B"));
  EXPECT_EQ(s.text->chars[0]->sr->color(), s.loader->defaultColor);
  // A glyph without a width row: its own sprite, the default advance.
  s.text->SetText("C");
  EXPECT_EQ(s.text->chars[0]->sr->sprite(), s.renderer->FindSprite("Char_C"));
  EXPECT_FLOAT_EQ(s.text->curCursorPos.x, 0.05f);
}

TEST(PixelText, CentredTextSitsOnTheNextLowerHundredthOfHalfItsWidth) {
  struct Case {
    const char* text;
    float width;
    float x;
  };
  const Case cases[] = {
      {"", 0.0f, 0.0f},        // no characters: x becomes 0
      {"AB", 0.09f, -0.05f},   // -4.5 pixels goes down to -5
      {"ABB", 0.13f, -0.07f},  // -6.5 pixels goes down to -7
      {"AA", 0.10f, -0.05f},  {"BB", 0.08f, -0.04f},
  };
  TextScene s(/*centre=*/true);
  s.Frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    s.text->SetText(c.text);
    EXPECT_FLOAT_EQ(s.text->curCursorPos.x, c.width);
    const Vec3 p = s.text->transform().localPosition();
    EXPECT_FLOAT_EQ(p.x, c.x);
    EXPECT_FLOAT_EQ(p.y, 0.3f);  // startPos.y and z stay, startPos.x is not used
    EXPECT_FLOAT_EQ(p.z, -1.0f);
  }
  // Characters added alone do not move the text.
  s.text->AddChar(u'A', Color::White());
  EXPECT_FLOAT_EQ(s.text->transform().localPosition().x, -0.04f);
}

// The cursor is a sum of hundredths in floats; a long text must still land on the font-pixel
// grid, half its width away, and not a pixel further left.
TEST(PixelText, LongCentredTextStaysOnTheFontPixelGrid) {
  struct Case {
    const char* text;
    float x;
  };
  const Case cases[] = {
      {"AAAAAA", -0.15f},                // 30 pixels
      {"AAAAAAAA", -0.20f},              // 40 pixels
      {"AAAAAAAAAAAAAAAAAAAA", -0.50f},  // 100 pixels
      {"BBBBBBBBBBBBBBBBBBBB", -0.40f},  // 80 pixels
      {"AAAAAAAAAAAAAAAAAAAB", -0.50f},  // 99 pixels: -49.5 goes down to -50
  };
  TextScene s(/*centre=*/true);
  s.Frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    s.text->SetText(c.text);
    EXPECT_FLOAT_EQ(s.text->transform().localPosition().x, c.x);
  }
}

TEST(PixelText, SettingTwiceKeepsOnlyTheSecondStringAndGivesTheRestBack) {
  TextScene s(false, /*poolStartSize=*/4);
  s.Frame();
  s.text->SetText("ABCA");
  std::vector<Character*> first = s.text->chars;
  s.text->SetText("B");
  ASSERT_EQ(s.text->chars.size(), 1u);
  EXPECT_EQ(s.text->text, u"B");
  EXPECT_EQ(s.pool->pooledObjs.size(), 4u);  // reused, none made
  EXPECT_EQ(s.FreeCharacters(), 3u);
  size_t shown = 0;
  for (Object* child : s.text->object().children()) shown += child->activeSelf();
  EXPECT_EQ(shown, 1u);
  EXPECT_EQ(s.text->chars[0], first[0]);  // the first free object is handed out again
}

TEST(PixelText, HiddenTextKeepsItsCharactersWhenAnotherTextIsSet) {
  TextScene s;
  Object& other = s.engine.CreateObject("Other");
  PixelText& second = other.AddComponent<PixelText>();
  s.Frame();
  s.text->SetText("AB");
  s.parent->SetActive(false);  // the menu holding the first text closes
  second.SetText("CC");
  for (Character* c : second.chars) {
    EXPECT_NE(c, s.text->chars[0]);
    EXPECT_NE(c, s.text->chars[1]);
  }
  s.parent->SetActive(true);
  for (Character* c : s.text->chars) EXPECT_TRUE(c->object().IsChildOf(s.text->object()));
  EXPECT_EQ(s.pool->pooledObjs.size(), 4u);
}

TEST(PixelText, RemoveLastCharStepsBackAndIsHarmlessWhenEmpty) {
  TextScene s;
  s.Frame();
  s.text->RemoveLastChar();
  EXPECT_TRUE(s.text->chars.empty());
  s.text->SetText("AB");
  Character* b = s.text->chars[1];
  s.text->RemoveLastChar();
  EXPECT_EQ(s.text->text, u"A");
  EXPECT_FLOAT_EQ(s.text->curCursorPos.x, 0.05f);
  EXPECT_FALSE(b->object().activeSelf());
  EXPECT_EQ(b->object().parent(), &s.loader->object());
}

TEST(PixelText, InputFieldRefusesPastItsLimitWithTheErrorSound) {
  TextScene s;
  s.AddAudio();
  Object& end = s.engine.CreateObject("End", &s.text->object());
  end.transform().SetLocalPosition({0.20f, 0, 0});
  s.text->inputField = true;
  s.text->endTextlocation = &end;
  s.Frame();
  for (int i = 0; i < 5; ++i) s.text->AddChar(u'A', Color::White());  // cursor 0 .. 0.20
  EXPECT_EQ(s.text->chars.size(), 5u);
  EXPECT_FALSE(s.Playing("Error"));
  s.text->AddChar(u'A', Color::White());  // cursor 0.25
  EXPECT_EQ(s.text->chars.size(), 5u);
  EXPECT_EQ(s.text->text, u"AAAAA");
  EXPECT_TRUE(s.Playing("Error"));
  // SetText keeps the field's own limit.
  s.text->SetText("AAAAAAA");
  EXPECT_EQ(s.text->chars.size(), 5u);
  EXPECT_EQ(s.text->endTextlocation, &end);
}

TEST(PixelText, InputFieldWithoutEndLocationWarnsBeforeItsFirstFrame) {
  UiScene s;
  s.AddFont();
  {
    Engine::Batch batch(s.engine);
    PixelText& t = s.engine.CreateObject("Field").AddComponent<PixelText>();
    t.inputField = true;
  }
  s.Frame();
  EXPECT_TRUE(
      Log::Contains(LogLevel::Warning, "End Text Location can not be null for input field"));
}

TEST(PixelText, SortingLayerByNameFallsBackToTheGlyphsOwnLayer) {
  TextScene s;
  s.Frame();
  s.text->SetText("AB");
  const int ui = s.renderer->SortingLayerId("UI");
  const int popup = s.renderer->SortingLayerId("Popup");
  s.text->SetSoringLayer("Popup");
  EXPECT_EQ(s.text->chars[0]->sr->sortingLayerID(), popup);
  s.text->SetSoringLayer("NoSuchLayer");
  EXPECT_EQ(s.text->chars[1]->sr->sortingLayerID(), ui);
  s.text->SetSoringLayer("Popup");
  Character* a = s.text->chars[0];
  s.text->ReturnCharactersToPool();  // back on their own layer when given back
  EXPECT_EQ(a->sr->sortingLayerID(), ui);
  EXPECT_TRUE(s.text->chars.empty());
  EXPECT_EQ(s.text->text, u"AB");  // the text itself is only reset by SetText
}

TEST(PixelText, Utf8IsReadAsSixteenBitCharacters) {
  TextScene s;
  s.Frame();
  s.text->SetText(
      "A\xC3\xA9\xF0\x9F\x98\x80\xFF"
      "B");  // A, e-acute, an emoji, a stray byte, B
  EXPECT_EQ(s.text->text, (std::u16string{u'A', u'\u00E9', 0xFFFD, 0xFFFD, u'B'}));
  EXPECT_EQ(s.text->Utf8Text(),
            "A\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD"
            "B");
}

TEST(CharLoader, SecondLoaderDestroysItselfAndTheFirstKeepsItsPool) {
  UiScene s;
  CharLoader& first = s.AddFont(2);
  s.Frame();
  Object& copy = s.engine.CreateObject("CharLoader (2)");
  const std::weak_ptr<const char> copyLife = copy.lifeToken();
  copy.AddComponent<CharLoader>();
  EXPECT_TRUE(copy.destroyed());  // asked for at once, gone at the end of the frame
  s.Frame();
  EXPECT_TRUE(copyLife.expired());
  EXPECT_EQ(CharLoader::instance.get(), &first);
  EXPECT_EQ(first.characters.size(), 4u);  // every sprite of the folder "Char"
  EXPECT_EQ(s.pool->pooledObjs.size(), 2u);
  EXPECT_TRUE(first.object().survivesSceneLoad());
}

TEST(CharLoader, OutlivesSceneLoadsAndCarriesOnAfterTextsDiedWithTheirScene) {
  UiScene s;
  CharLoader& first = s.AddFont(2);
  PixelText* text = nullptr;
  s.engine.RegisterScene(
      "Menu", [&text](Engine& e) { text = &e.CreateObject("Title").AddComponent<PixelText>(); });
  s.engine.RegisterScene("Game", [&text](Engine& e) {
    e.CreateObject("CharLoader").AddComponent<CharLoader>();  // the scene's own copy
    text = &e.CreateObject("Score").AddComponent<PixelText>();
  });
  ASSERT_TRUE(s.engine.LoadSceneNow("Menu"));
  s.Frame();
  text->SetText("ABAB");  // two from the pool, two made: all four die with the menu
  ASSERT_TRUE(s.engine.LoadSceneNow("Game"));
  s.Frame();
  EXPECT_EQ(CharLoader::instance.get(), &first);
  EXPECT_EQ(s.engine.FindByName("CharLoader"), &first.object());
  text->SetText("BA");
  ASSERT_EQ(text->chars.size(), 2u);
  EXPECT_TRUE(text->chars[0]->object().activeInHierarchy());
  EXPECT_EQ(text->chars[1]->sr->sprite(), s.renderer->FindSprite("Char_A"));
  EXPECT_EQ(Log::Count(LogLevel::Error), 0u);
}

TEST(CharLoader, WarmTextsAllocateNothing) {
  TextScene s(true, /*poolStartSize=*/16);
  s.Frame();
  s.text->SetText("ABCAB");
  s.text->SetText("A");
  const uint64_t before = AllocationCount();
  for (int i = 0; i < 100; ++i) {
    s.text->SetText(i % 2 ? "ABCAB" : "BA");
    s.text->RemoveLastChar();
  }
  EXPECT_EQ(AllocationCount() - before, 0u);
}

}  // namespace
}  // namespace qm::test
