/*
 * Assembles the leaderboard window as a hierarchy under the given parent and connects its pieces
 * to a LeaderboardManager. The arrows and the Back button call that manager, which also receives
 * the title sprites, the table object, the notices and the built-in lines. No rows are made here:
 * the manager gets a template that equips a row object when it is run. The window and both notices
 * are left inactive, so something else has to open it.
 */
#include "content/leaderboard_window.h"

#include <string>

#include "colours/custom_color_swap.h"
#include "content/game_over.h"
#include "platform/core/core.h"
#include "platform/render/render.h"
#include "profile/leaderboard_manager.h"
#include "profile/leaderboard_row.h"
#include "ui/menu_ui.h"

namespace qm::content {
namespace {

// Layout, units from the view's centre (100 game pixels a unit; the view is 1.8 units high and
// at 4:3 2.4 wide). A row: figure, rank, a name of up to 25 of the widest glyphs (1.5 units),
// the five-digit score; 2.31 units in all, so it fits the narrowest view.
constexpr Vec2 kWindowSize{2.4f, 1.78f};
constexpr Vec3 kTitle{0, 0.72f, 0};
constexpr float kArrowX = 0.62f;
// Ten steps of rowHeight below this point reach 0.52 - 1.0 = -0.48, which leaves an eleventh row
// clear of the Back button at -0.74.
constexpr Vec3 kTableTop{0, 0.52f, 0};
constexpr Vec3 kBack{0, -0.74f, 0};
// LeaderboardRow
constexpr float rowHeight = -0.1f;             // units; rows go down
// At 100 pixels a unit the figure is 0.12 wide, so it spans -1.15 to -1.03 and ends just before
// the rank at -1.02. Moving it right would make the two overlap.
constexpr Vec3 kFigurePos{-1.09f, 0.035f, 0};  // the figure's centre (12x9 pixels)
constexpr Vec3 rankPos{-1.02f, 0, 0};
constexpr Vec3 namePos{-0.86f, 0, 0};
// A 1.5 unit name starting at -0.86 ends at 0.64, short of this column.
constexpr Vec3 scorePos{0.86f, 0, 0};
constexpr Color playerHighlightColor{0xF2 / 255.0f, 0xC1 / 255.0f, 0x4E / 255.0f, 1};  // gold
constexpr LeaderboardType curLeaderboardType = LeaderboardType::AllTime;
constexpr const char* kLayer = "UI";
constexpr int kWindowOrder = -20;  // under the font's characters

// The moor's regulars: modest scores, so a good first run climbs among them.
struct BuiltIn {
  const char* name;
  int score;
  const char* colours;  // the avatar colour text
};
constexpr BuiltIn defaultLeaderboardList[] = {
    {"Bramblewick", 1480, "3E8ED0,F2C14E,1"}, {"Moss", 1210, "5FAF5A,2E5E3A,1"},
    {"Quillan", 1005, "C84B31,F5E6C8,1"},     {"Fenna", 880, "8A5FBF,E8D5F2,1"},
    {"Dewdrop", 740, "4EC9D9,1E4E6E,1"},      {"Thistle", 610, "B05A8A,F7B7D2,1"},
    {"Pip", 495, "E6A23C,6B3E1E,1"},          {"Reedling", 380, "7F8C8D,2C3E50,1"},
    {"Ashby", 260, "D9D9D9,555555,1"},        {"Wren", 150, "A0522D,FFE4B5,1"},
};

// Warns only when a renderer exists but lacks the sprite. Without a renderer it returns null
// silently, so a build with no graphics does not fill the log.
const Sprite* Find(const Engine& engine, std::string_view name) {
  const Renderer* renderer = engine.GetService<Renderer>();
  const Sprite* s = renderer ? renderer->FindSprite(name) : nullptr;
  if (renderer && !s) Log::Warning("content", "Sprite " + std::string(name) + " not found");
  return s;
}

SpriteRenderer& AddSprite(Object& o, const Sprite* sprite, int order) {
  return o.AddComponent<SpriteRenderer>(
      SpriteRendererDef{.sprite = sprite, .sortingLayer = kLayer, .sortingOrder = order});
}

Object& Child(Engine& engine, Object& parent, const std::string& name, Vec3 at) {
  Object& o = engine.CreateObject(name, &parent);
  o.transform().SetLocalPosition(at);
  return o;
}

// The lambda keeps a copy of the sprite pointer and runs after this function has returned, so the
// sprite must outlive the template. The three text objects start at the row's origin; their
// intended places are passed to LeaderboardRow as fields, whereas the figure is placed directly.
Template RowTemplate(const Sprite* figure) {
  return Template{"LeaderboardRow", [figure](Object& root) {
                    Engine& engine = root.engine();
                    auto& row = root.AddComponent<LeaderboardRow>();
                    row.rankText = &Child(engine, root, "Rank", {});
                    row.nameText = &Child(engine, root, "Name", {});
                    row.scoreText = &Child(engine, root, "Score", {});
                    Object& glimmet = Child(engine, root, "Glimmet", kFigurePos);
                    AddSprite(glimmet, figure, kWindowOrder + 1);
                    row.glimmetColorSwap = &glimmet.AddComponent<CustomColorSwap>();
                    row.rowHeight = rowHeight;
                    row.playerHighlightColor = playerHighlightColor;
                    row.rankPos = rankPos;
                    row.namePos = namePos;
                    row.scorePos = scorePos;
                  }};
}

}  // namespace

LeaderboardManager& BuildLeaderboardWindow(Engine& engine, Object& mainCamera) {
  Engine::Batch batch(engine);
  Object& o = Child(engine, mainCamera, "Leaderboards", {0, 0, 10});
  o.AddComponent<SpriteRenderer>(SpriteRendererDef{.sprite = Find(engine, "Window_Background"),
                                                   .sortingLayer = kLayer,
                                                   .sortingOrder = kWindowOrder,
                                                   .drawMode = SpriteDrawMode::Sliced,
                                                   .size = kWindowSize});
  o.AddComponent<MenuUI>();
  LeaderboardManager& board = o.AddComponent<LeaderboardManager>();
  board.curLeaderboardType = curLeaderboardType;
  // The order must match the values of LeaderboardType, because the current type is cast to an
  // index into leaderboardTypes. Swapping two names would show the wrong title for a board.
  const char* titles[] = {"LeaderboardTitle_Daily", "LeaderboardTitle_Weekly",
                          "LeaderboardTitle_Monthly", "LeaderboardTitle_AllTime"};
  for (size_t i = 0; i < 4; ++i) board.leaderboardTypes[i] = Find(engine, titles[i]);
  board.curLeaderboardSprite =
      &AddSprite(Child(engine, o, "Title", kTitle),
                 board.leaderboardTypes[static_cast<size_t>(curLeaderboardType)], kWindowOrder + 1);
  // The callbacks copy this pointer, so they do not depend on this function's locals. They stay
  // valid for as long as the manager component exists.
  LeaderboardManager* b = &board;
  BuildMenuButton(engine, o, "Left", "Arrow_Left", {-kArrowX, kTitle.y, 0},
                  [b] { b->OnLeftArrow(); });
  BuildMenuButton(engine, o, "Right", "Arrow_Right", {kArrowX, kTitle.y, 0},
                  [b] { b->OnRightArrow(); });
  BuildMenuButton(engine, o, "Back", "Label_Back", kBack, [b] { b->OnCloseButton(); });
  board.leaderboardTable = &Child(engine, o, "Table", kTableTop);
  board.leaderboardTable->ReserveChildren(12);
  board.loading = &Child(engine, o, "Loading", {});
  // One order above the window background, like the title and the row figures; at an equal order
  // the background could cover it.
  AddSprite(*board.loading, Find(engine, "Notice_Loading"), kWindowOrder + 1);
  board.offlineText = &Child(engine, o, "Offline", {});
  AddSprite(*board.offlineText, Find(engine, "Notice_Offline"), kWindowOrder + 1);
  board.loading->SetActive(false);
  board.offlineText->SetActive(false);
  for (const BuiltIn& line : defaultLeaderboardList) {
    board.defaultLeaderboardList.emplace_back(0, line.name, line.score, line.colours);
  }
  board.rowTemplate = RowTemplate(Find(engine, "GlimmetMini"));
  // Hidden only after all children and fields are in place, so the first opening finds a complete
  // window.
  o.SetActive(false);
  return board;
}

}  // namespace qm::content
