// The licence scene as the game builds it, with its real texts: the windows and the Accept
// button, the links of the texts, and what is stored.
#include "profile/uela_scene_ui.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "content/assets.h"
#include "content/eula_scene.h"
#include "content/font.h"
#include "content/main_menu_scene.h"
#include "platform/device/device.h"
#include "platform/render/rich_text.h"
#include "platform/store/store.h"
#include "profile/link_controller.h"
#include "profile/links.h"
#include "profile/settings_store_extra.h"
#include "profile/store_keys.h"
#include "tests/scenes/ui_flow_world.h"
#include "ui/button.h"
#include "ui/key_navigation.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// The process id and the running test's name make the path, so tests running side by side get
// separate folders. There is no current test outside a test body, so this must be called from
// inside one.
fs::path TestDir() {
  return fs::temp_directory_path() /
         ("qm-eula-" + std::to_string(::getpid()) + "-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

// The "EULA" scene with a store kept in a real file and the device service without a window.
struct EulaWorld {
  // Members initialise in this order: dir has its path before w's initialiser empties that folder
  // and puts the settings file in it. Swapping the two would use dir before it is set.
  fs::path dir = TestDir();
  test::UiFlowWorld w{(CleanDir(dir) / "settings.json").string()};
  Device* device = nullptr;
  UELASceneUI* ui = nullptr;

  // Hands the path back so that it can stand inside w's initialiser. Removing a folder that does
  // not exist is no error, so a first run works too.
  static fs::path CleanDir(const fs::path& d) {
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
  }
  explicit EulaWorld(bool accepted = false, int screenWidth = test::kScreenWidth,
                     int screenHeight = test::kScreenHeight) {
    // Input and renderer get the same size, because TapAt feeds the input with screen points taken
    // from the camera.
    w.input->SetScreenSize(screenWidth, screenHeight);
    w.renderer->SetScreenSize(screenWidth, screenHeight);
    device = &w.engine.AddService<Device>(w.engine, nullptr);
    // Stored before the scene loads, since the scene looks at the licence when it starts.
    if (accepted) SettingsStoreExtra::SetBool(store(), keys::kLicenceAccepted, true);
    w.engine.RegisterScene("EULA", content::BuildEulaScene);
    w.engine.RegisterScene("MainMenu", content::BuildMainMenuScene);
    w.engine.LoadSceneNow("EULA");
    w.RunSeconds(1.0f);  // the panels open, the buttons come alive
    ui = w.engine.FindObjectOfType<UELASceneUI>();
  }
  ~EulaWorld() { fs::remove_all(dir); }
  SettingsStore& store() { return *w.engine.GetService<SettingsStore>(); }
  // A path that is not found records a failure and yields the screen object, so the test goes on
  // without following a null pointer. It needs ui to be set.
  Object& Find(const char* path) {
    Object* screen = &ui->object();
    Object* o = screen->FindChild(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? *o : *screen;
  }
  Button& Accept() { return *Find("AcceptButton/Button").GetComponent<Button>(); }
  // Takes the short name: "Terms" becomes the path "TermsButton/Button".
  void Click(const char* button) {
    w.ClickOn(Find((std::string(button) + "Button/Button").c_str()));
  }
  // A press and release at a world point, through the input feed.
  void TapAt(Vec2 world, Vec2 moveBy = {}) {
    // The point is in world units, but moveBy is in screen pixels and is added after the
    // conversion. Press, move and release each get a frame of their own, so the scene sees them
    // one after another.
    const Vec3 screen = Camera::main(w.engine)->WorldToScreenPoint(Vec3(world));
    w.input->FeedMouseButton(true, screen.xy());
    w.engine.RunFrame(1.0f / 60);
    // Without a move no move event is fed, so a plain tap takes two frames and a drag three.
    if (moveBy.x != 0 || moveBy.y != 0) {
      w.input->FeedMouseMove(screen.xy() + moveBy);
      w.engine.RunFrame(1.0f / 60);
    }
    w.input->FeedMouseButton(false, screen.xy() + moveBy);
    w.engine.RunFrame(1.0f / 60);
  }
};

// The world point of a link's first glyph, in the middle of its line, as the text shows it now.
Vec2 LinkPoint(const RichText& text, int link) {
  const RichTextGlyph& g = text.glyphs()[size_t(text.links()[size_t(link)].firstGlyph)];
  const Vec3 centre = text.transform().position();
  const float x = float(g.x) + 1 - float(text.width()) / 2;
  const float y = float(text.height()) / 2 - float(g.line * 12 + 5) + text.scroll();
  return {centre.x + PixelsToWorld(x), centre.y + PixelsToWorld(y)};
}

TEST(UELASceneUI, AcceptCannotBePressedWhileAWindowIsOpenAndOkayFreesIt) {
  // The button is the short name that Click takes, the window a path below the screen object.
  struct Case {
    const char* button;
    const char* window;
  };
  const Case cases[] = {
      {"Terms", "TermsOfUse"}, {"Privacy", "PrivacyPolicy"}, {"Licence", "LicenceAgreement"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // A new world for each case, so no window or stored value carries over from the one before.
    EulaWorld e;
    ASSERT_NE(e.ui, nullptr);
    e.Click(c.button);
    EXPECT_EQ(e.ui->openWindow(), &e.Find(c.window));
    EXPECT_TRUE(e.Find("Backdrop").activeSelf());
    EXPECT_FALSE(e.Accept().interactable);
    // The keys reach the buttons behind the backdrop, but none of them does anything.
    for (const char* behind : {"TermsButton/Button", "LicenceButton/Button"}) {
      // Selecting the button directly goes round the backdrop, which stops only the pointer.
      KeyNavigation::instance->Select(&e.Find(behind));
      e.w.input->FeedKey(Key::Enter, true);
      e.w.engine.RunFrame(1.0f / 60);
      e.w.input->FeedKey(Key::Enter, false);
      e.w.engine.RunFrame(1.0f / 60);
      // The open window must neither close nor give way to another, even when the key lands on the
      // button that opened it.
      EXPECT_EQ(e.ui->openWindow(), &e.Find(c.window)) << behind;
    }
    e.w.ClickOn(e.Find("AcceptButton/Button"));  // the backdrop takes the tap
    e.ui->OnAcceptButton();                      // and a press that gets through counts for nothing
    // Leaves time for the scene change that a press taken by mistake would start.
    e.w.RunSeconds(2.5f);
    EXPECT_EQ(e.w.engine.sceneName(), "EULA");
    EXPECT_EQ(e.store().GetInt(keys::kLicenceAccepted, 0), 0);

    // Each window has an Okay button of its own, so the path starts with the window's name.
    e.w.ClickOn(e.Find((std::string(c.window) + "/OkayButton/Button").c_str()));
    EXPECT_EQ(e.ui->openWindow(), nullptr);
    EXPECT_FALSE(e.Find("Backdrop").activeSelf());
    EXPECT_TRUE(e.Accept().interactable);
  }
}

// The licence window on the program's default screen, scrolled to its first link: the lines
// cut at the box's edges, the links in their colour and underlined, the scroll bar.
TEST(UELASceneUI, ALicenceWindowScrolledToALink) {
  // The screen is six times as wide as the 320 pixel frame that is compared with the stored
  // picture.
  EulaWorld e(false, 1920, 1080);
  e.Click("Licence");
  RichText& text = *e.Find("LicenceAgreement/Text").GetComponent<RichText>();
  ASSERT_FALSE(text.links().empty());
  text.ScrollToLink(0);
  // The first link lies below the first view, so showing it must move the text. At scroll 0 the
  // picture would not show lines cut at the top.
  EXPECT_GT(text.scroll(), 0);
  e.w.RunSeconds(0.5f);  // the Okay button's dead time is over
  const Frame& frame = e.w.renderer->frame();
  EXPECT_EQ(frame.width, 320);
  EXPECT_TRUE(test::MatchesGolden(frame, "licence_window"));
}

TEST(UELASceneUI, TheKeysScrollAnOpenWindowAndEscapeClosesIt) {
  EulaWorld e;
  e.Click("Privacy");
  ASSERT_NE(e.ui->openWindow(), nullptr);
  const RichText& text = *e.Find("PrivacyPolicy/Text").GetComponent<RichText>();
  // The key is held, not tapped: half a second must scroll more than 30 and less than 60, an
  // average of 60 to 120 a second.
  e.w.input->FeedKey(Key::Down, true);
  e.w.RunSeconds(0.5f);
  e.w.input->FeedKey(Key::Down, false);
  e.w.engine.RunFrame(1.0f / 60);
  EXPECT_GT(text.scroll(), 30);
  EXPECT_LT(text.scroll(), 60);
  e.w.input->FeedKey(Key::Escape, true);
  e.w.engine.RunFrame(1.0f / 60);
  e.w.input->FeedKey(Key::Escape, false);
  e.w.engine.RunFrame(1.0f / 60);
  EXPECT_EQ(e.ui->openWindow(), nullptr);
  EXPECT_TRUE(e.Accept().interactable);
  // Escape ends at the window and does not leave the scene as well.
  EXPECT_EQ(e.w.engine.sceneName(), "EULA");
}

TEST(UELASceneUI, AcceptStoresTheLicenceOnDiskAndGoesToTheMainMenu) {
  EulaWorld e;
  e.Click("Accept");
  // The button goes dead with the first press, so a second one cannot start the change of scene
  // again.
  EXPECT_FALSE(e.Accept().interactable);
  // On disk at once: a game killed before its next save keeps the acceptance.
  SettingsStore onDisk(e.dir / "settings.json");
  // Read through a second store opened on the same file, because the scene's own store would also
  // answer from memory.
  EXPECT_EQ(onDisk.GetInt(keys::kLicenceAccepted, 0), 1);
  ASSERT_TRUE(e.w.RunUntil([&] { return e.w.engine.sceneName() == "MainMenu"; }, 300));
  // That message belongs to a scene that starts with the licence already accepted, not to a press
  // of Accept.
  EXPECT_FALSE(Log::Contains(LogLevel::Info, "EULA Accepted go to Main Menu"));
}

TEST(UELASceneUI, ALicenceAcceptedBeforeIsNotedOnStart) {
  EulaWorld e(/*accepted=*/true);
  EXPECT_TRUE(Log::Contains(LogLevel::Info, "EULA Accepted go to Main Menu"));
  // In spite of the message's wording the scene stays where it is, even after the second that the
  // world has run.
  EXPECT_EQ(e.w.engine.sceneName(), "EULA");
}

TEST(LinkController, EachIdOpensItsAddressAndAnyOtherIdTheWebSite) {
  // The last two rows show that ids match exactly, case included, and that an empty id falls back
  // like an unknown one.
  const std::pair<const char*, const char*> cases[] = {
      {"EmailContact", links::kEmailContact},
      {"EmailPrivacy", links::kEmailPrivacy},
      {"PlayFabTerms", links::kPlayFabTerms},
      {"EnginePrivacy", links::kEnginePrivacy},
      {"Website", links::kDefaultUrl},
      {"emailcontact", links::kDefaultUrl},
      {"", links::kDefaultUrl},
  };
  for (const auto& [id, url] : cases) {
    EXPECT_STREQ(LinkController::UrlFor(id), url) << id;
  }
}

TEST(LinkController, ATapOnALinkOpensItAndATapBesideOrADragDoesNothing) {
  EulaWorld e;
  e.Click("Licence");
  RichText& text = *e.Find("LicenceAgreement/Text").GetComponent<RichText>();
  ASSERT_GE(text.links().size(), 2u);
  for (int i = 0; i < int(text.links().size()); ++i) {
    SCOPED_TRACE(text.links()[size_t(i)].id);
    text.ScrollToLink(i);
    // Counted anew for every link, so each tap has to open exactly one address.
    const size_t opened = e.device->openedUrls().size();
    e.TapAt(LinkPoint(text, i));
    const std::string url = LinkController::UrlFor(text.links()[size_t(i)].id);
    // Stops the test here on a mismatch, since back() on an empty list is undefined.
    ASSERT_EQ(e.device->openedUrls().size(), opened + 1);
    EXPECT_EQ(e.device->openedUrls().back(), url);
    EXPECT_TRUE(Log::Contains(LogLevel::Info, "URL clicked: linkInfo[" + std::to_string(i) +
                                                  "].id=" + text.links()[size_t(i)].id +
                                                  "   ==>   url=" + url));
  }
  // The text links the maker's site under an id of no address of its own.
  bool website = false;
  // Makes sure the real text exercises the fallback address too.
  for (const RichTextLink& link : text.links()) website = website || link.id == "Website";
  EXPECT_TRUE(website);

  // Back to the top, so that the title is the first line in the box.
  text.SetScroll(0);
  const size_t opened = e.device->openedUrls().size();
  const size_t logged = Log::Records().size();
  const Vec3 centre = text.transform().position();
  e.TapAt({centre.x - PixelsToWorld(float(text.width()) / 2 - 2),
           centre.y + PixelsToWorld(float(text.height()) / 2 - 5)});  // the title, no link
  EXPECT_EQ(e.device->openedUrls().size(), opened);
  EXPECT_EQ(Log::Records().size(), logged);

  const int last = int(text.links().size()) - 1;
  text.ScrollToLink(last);
  const float before = text.scroll();
  e.TapAt(LinkPoint(text, last), {0, -60});  // pressed on a link, dragged: a scroll
  // Only a change is asked for, not its direction.
  EXPECT_NE(text.scroll(), before);
  EXPECT_EQ(e.device->openedUrls().size(), opened);
}

TEST(LinkController, WithoutItsTextItWarnsAndOpensNothing) {
  EulaWorld e;
  Object& o = e.w.engine.CreateObject("Stray");
  // The handler is called directly, on an object that has no text component beside it.
  o.AddComponent<LinkController>().onPointerClick(PointerEvent{});
  EXPECT_TRUE(Log::Contains(LogLevel::Warning, "Stray.TextController: Text can not be null"));
  EXPECT_TRUE(e.device->openedUrls().empty());
}

TEST(LegalTexts, EveryTagIsWellFormedAndEveryNamedAddressIsLinked) {
  test::UiFlowWorld w;
  const auto font = content::MakeRichTextFont(*w.renderer);
  RichText& text = w.engine.CreateObject("Text").AddComponent<RichText>(
      RichTextDef{.font = font, .width = 208, .height = 132});
  const std::string folder = (content::AssetDir() / "legal").string();
  const std::set<std::string> known{"EmailContact", "EmailPrivacy", "PlayFabTerms", "EnginePrivacy",
                                    "Website"};
  // Gathered over all three files: a single file need not use every id, but together they must use
  // exactly the known ones.
  std::set<std::string> used;
  for (const char* file :
       {content::kTermsOfUseFile, content::kPrivacyPolicyFile, content::kLicenceAgreementFile}) {
    SCOPED_TRACE(file);
    text.SetText(content::LoadLegalText(folder, file));
    // A tag that is left in the plain text is one the parser did not take as a tag.
    EXPECT_EQ(text.plainText().find("<link"), std::string::npos);
    EXPECT_EQ(text.plainText().find("</link>"), std::string::npos);
    EXPECT_FALSE(text.links().empty());
    for (const RichTextLink& link : text.links()) {
      EXPECT_EQ(known.count(link.id), 1u) << link.id;
      // A link without any glyph could not be seen or tapped.
      EXPECT_LT(link.firstGlyph, link.endGlyph) << link.id;
      used.insert(link.id);
    }
    // Every glyph is one the font has: no character shows as a blank.
    for (const RichTextGlyph& g : text.glyphs()) {
      // The snowman stands for a character the font lacks, so its sprite is what any missing
      // character gets. A space is let through because it is meant to look blank.
      EXPECT_TRUE(g.character == U' ' || g.glyph.sprite != font->Find(U'\u2603').sprite)
          << "no glyph for U+" << std::hex << uint32_t(g.character);
    }
  }
  EXPECT_EQ(used, known);
  // Also catches a file that was not found, as loading one logs a warning.
  EXPECT_EQ(Log::Count(LogLevel::Warning), 0u);
}

TEST(LegalTexts, AMissingTextSaysSoAndNamesTheFile) {
  // The log outlives a single test, so older records go first.
  Log::Clear();
  const std::string text = content::LoadLegalText("/nonexistent-legal", "terms_of_use.txt");
  // The reader gets a text that says so, not an empty window.
  EXPECT_NE(text.find("missing"), std::string::npos);
  bool named = false;
  for (const LogRecord& r : Log::Records()) {
    // The warning must hold the whole path, folder and file name, to be of use.
    named = named || (r.level == LogLevel::Warning &&
                      r.message.find("/nonexistent-legal/terms_of_use.txt") != std::string::npos);
  }
  EXPECT_TRUE(named);
}

}  // namespace
}  // namespace qm
