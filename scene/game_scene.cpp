// The one game scene, built in code: camera, cylinder and towers, the board with its
// companions, the level loader, countdown, ads, and the screens with their buttons.
#include "scene/game_scene.h"

#include <functional>
#include <string>

#include "game/control/board_controller.h"
#include "game/control/debug_keys.h"
#include "game/play/play_state.h"
#include "game/view/board_view.h"
#include "game/view/camera_orbit.h"
#include "game/view/first_level_guide.h"
#include "game/view/hud.h"
#include "game/view/interstitial.h"
#include "game/view/level_cards.h"
#include "game/view/level_select.h"
#include "game/view/move_hint.h"
#include "game/view/pause_menu.h"
#include "game/view/play_cues.h"
#include "game/view/records_screen.h"
#include "game/view/screens.h"
#include "game/view/touch_feedback.h"
#include "scene/assets.h"
#include "scene/scene_values.h"
#include "scene/window_layout.h"

namespace spindle::scene {

namespace {

Label* AddLabel(World& w, GameObject* parent, const std::string& name, glm::vec2 amin, glm::vec2 amax,
                const std::string& text, float size, glm::vec4 color = {1, 1, 1, 1}) {
  GameObject* o = MakeUi(w, parent, name, amin, amax);
  auto* l = o->AddComponent<Label>();
  l->text = text;
  l->fontSize = size;
  l->color = color;
  return l;
}

GameObject* AddButton(World& w, GameObject* parent, const std::string& name, glm::vec2 amin, glm::vec2 amax,
                      const std::string& text, const SpriteRef& sprite, std::function<void()> onClick) {
  GameObject* o = MakeUi(w, parent, name, amin, amax);
  o->AddComponent<Image>()->sprite = sprite;
  o->AddComponent<Button>()->AddListener(std::move(onClick));
  AddLabel(w, o, "Text", {0, 0}, {1, 1}, text, 56.0f);
  return o;
}

/// A button's caption kept off its edges, for captions that change length ("Reduced motion: off").
Label* InsetCaption(GameObject* button) {
  Label* caption = button->GetComponentInChildren<Label>(true);
  SetRect(*caption->gameObject(), {0.06f, 0.0f}, {0.94f, 1.0f});
  return caption;
}

GameObject* AddPanel(World& w, GameObject* parent, const std::string& name, const SpriteRef& sprite,
                     bool active) {
  GameObject* o = MakeUi(w, parent, name, {0, 0}, {1, 1});
  o->AddComponent<Image>()->sprite = sprite;
  o->SetActive(active);
  return o;
}

/// A button action: the member of the component, while the component lives.
template <class C>
std::function<void()> Bound(const Ref<C>& component, void (C::*method)()) {
  return [component, method] {
    if (C* c = component.Get()) (c->*method)();
  };
}

/// A screen's contents: the whole window when tall, a centred column of `wideWidth`
/// reference pixels when wide.
GameObject* AddColumn(World& w, GameObject* panel, WindowLayout& layout, float wideWidth = 1080.0f) {
  GameObject* o = MakeUi(w, panel, "Column", {0, 0}, {1, 1});
  layout.columns.push_back({o, wideWidth});
  return o;
}

/// Places an element for a tall window, and for a wide one: the HUD beside the board, a
/// screen's contents in its wide column, which is 1080 reference pixels high.
GameObject* Place(WindowLayout& layout, GameObject* o, glm::vec2 wideMin, glm::vec2 wideMax) {
  const auto* rt = o->GetComponent<RectTransform>();
  layout.placements.push_back({o, rt->anchorMin, rt->anchorMax, wideMin, wideMax});
  return o;
}

}  // namespace

void BuildGameScene(World& w, const SceneOptions& options) {
  auto assets = MakeSceneAssets();

  // Camera, looking at the cylinder from the front.
  GameObject* cam = w.CreateObject("Main Camera");
  cam->tag = "MainCamera";
  cam->localPosition = kCameraPosition;
  auto* camera = cam->AddComponent<Camera>();
  camera->fieldOfView = kTallFieldOfView;
  GameObject* target = w.CreateObject("CameraTarget");
  target->localPosition = {0.0f, 0.0f, 0.0f};
  auto* orbit = cam->AddComponent<SwipeCameraController>();
  orbit->target = target;
  orbit->snapAngle = 360.0f / kTowers;  // at rest the camera faces a tower
  orbit->surfaceRadius = kRingRadius;   // the spheres' centres follow the finger

  // The cylinder core and a spinning decoration on top.
  GameObject* cylinder = w.CreateObject("Cylinder");
  cylinder->localScale = {2.0f * (kRingRadius - 0.1f), 2.3f, 2.0f * (kRingRadius - 0.1f)};
  auto* coreR = cylinder->AddComponent<MeshRenderer>();
  coreR->mesh = Mesh::Cylinder;
  coreR->material = assets->core;
  // The core is solid to the pointer: a touch between front spheres lands on it, never on a
  // sphere hidden behind it.
  cylinder->layer = kCoreLayer;
  cylinder->AddComponent<CylinderCollider>();
  GameObject* spinner = w.CreateObject("Spinner");
  spinner->localPosition = {0.0f, 1.35f, 0.0f};
  spinner->SetLocalEulerAngles({90.0f, 0.0f, 0.0f});
  spinner->localScale = glm::vec3(0.22f);
  auto* spinR = spinner->AddComponent<MeshRenderer>();
  spinR->mesh = Mesh::Star;
  spinR->material = assets->decoration;
  spinner->AddComponent<Rotate>()->dir = 1;

  // Towers: children of one object, in column order.
  GameObject* towers = w.CreateObject("Towers");
  std::vector<Ref<GameObject>> towerRefs;
  for (int c = 0; c < kTowers; ++c) {
    GameObject* t = w.CreateObject("Tower" + std::to_string(c), towers);
    t->localPosition = TowerPosition(c);
    towerRefs.push_back(t);
  }

  // UI root; its layout follows the window's shape.
  GameObject* canvas = MakeUi(w, nullptr, "Canvas", {0, 0}, {1, 1});
  auto* layout = canvas->AddComponent<WindowLayout>();
  layout->camera = camera;
  layout->updateWhilePaused = true;  // a window resized during a pause is laid out again
  layout->cameraTarget = target;
  const float sphereRadius = 0.5f * kSphereScale;
  layout->board = {SlotPosition(0).y, SlotPosition(kRows - 1).y, kRingRadius, sphereRadius};

  // In-game HUD: above and below the board in a tall window, in two columns beside it in a
  // wide one (the outer 30 % of the width on each side, which the board, framed to the
  // height, leaves clear from the wide layout's aspect of 1.2 on).
  GameObject* hud = MakeUi(w, canvas, "Hud", {0, 0}, {1, 1});
  const glm::vec4 captionInk{0.8f, 0.85f, 1, 1};
  Label* points = AddLabel(w, hud, "PointsText", {0.05f, 0.93f}, {0.5f, 0.99f}, "0", 64.0f);
  Place(*layout, points->gameObject(), {0.03f, 0.80f}, {0.30f, 0.92f});
  Label* status = AddLabel(w, hud, "StatusText", {0.05f, 0.89f}, {0.5f, 0.93f}, "", 34.0f, captionInk);
  Place(*layout, status->gameObject(), {0.03f, 0.74f}, {0.30f, 0.80f});
  Label* moves = AddLabel(w, hud, "MovesText", {0.5f, 0.93f}, {0.95f, 0.99f}, "", 64.0f);
  Place(*layout, moves->gameObject(), {0.70f, 0.80f}, {0.97f, 0.92f});
  // The game writes only the number; the caption beside it says what it counts.
  Place(*layout,
        AddLabel(w, hud, "LevelCaption", {0.5f, 0.89f}, {0.72f, 0.93f}, "Level", 34.0f, captionInk)
            ->gameObject(),
        {0.70f, 0.74f}, {0.88f, 0.80f});
  Label* levelnum = AddLabel(w, hud, "LevelNumText", {0.72f, 0.89f}, {0.82f, 0.93f}, "", 34.0f, captionInk);
  Place(*layout, levelnum->gameObject(), {0.88f, 0.74f}, {0.97f, 0.80f});
  // The countdown on a plain badge of its own, so it never reads against a yellow piece or
  // the gold decoration behind it.
  GameObject* timerBadge = Place(*layout, MakeUi(w, hud, "TimerBadge", {0.36f, 0.843f}, {0.64f, 0.887f}),
                                 {0.05f, 0.56f}, {0.28f, 0.66f});
  timerBadge->AddComponent<Image>()->sprite = assets->badge;
  Label* timerText =
      AddLabel(w, timerBadge, "TimerText", {0.0f, 0.0f}, {1.0f, 1.0f}, "5:00", 56.0f, {1, 0.9f, 0.5f, 1});
  // The hint's arrows: which way to turn the view when the swap it shows is round the back.
  const glm::vec4 arrowInk{1, 0.85f, 0.35f, 1};
  GameObject* orbitLeft = Place(
      *layout,
      AddLabel(w, hud, "HintOrbitLeft", {0.0f, 0.42f}, {0.16f, 0.56f}, "<", 200.0f, arrowInk)->gameObject(),
      {0.22f, 0.42f}, {0.33f, 0.56f});
  GameObject* orbitRight = Place(
      *layout,
      AddLabel(w, hud, "HintOrbitRight", {0.84f, 0.42f}, {1.0f, 0.56f}, ">", 200.0f, arrowInk)->gameObject(),
      {0.67f, 0.42f}, {0.78f, 0.56f});
  orbitLeft->SetActive(false);
  orbitRight->SetActive(false);
  Label* addedTime =
      AddLabel(w, hud, "AddedTime", {0.55f, 0.80f}, {0.95f, 0.84f}, "", 48.0f, {0.5f, 1, 0.6f, 1});
  Place(*layout, addedTime->gameObject(), {0.03f, 0.48f}, {0.30f, 0.55f});
  addedTime->gameObject()->SetActive(false);
  // The pause control, square in the top left corner; its action is bound with the pause panel's.
  GameObject* pauseButton =
      MakeUi(w, hud, "PauseButton", {0.02f, 0.96f}, {0.02f, 0.96f}, {0, -65}, {130, 65});
  pauseButton->AddComponent<Image>()->sprite = assets->button;
  AddLabel(w, pauseButton, "Text", {0, 0}, {1, 1}, "II", 56.0f);
  Place(*layout, pauseButton, {0.03f, 0.92f}, {0.03f, 0.92f});
  // Below the left column's texts, clear of the board.
  Label* upright = AddLabel(w, hud, "UprightHint", {0.03f, 0.04f}, {0.30f, 0.22f},
                            "Turn your phone upright for a bigger board", 34.0f, captionInk);
  upright->wrap = true;
  layout->uprightHint = Place(*layout, upright->gameObject(), {0.03f, 0.04f}, {0.30f, 0.22f});
  upright->gameObject()->SetActive(false);
  // What the play's cues say: the callouts, "Go!" and "Last move!" over the upper board, and
  // the marks of lines round the back at the board's edges.
  std::array<Ref<Image>, 2> marks;
  for (size_t side = 0; side < marks.size(); ++side) {
    GameObject* mark = MakeUi(w, hud, side ? "BackLineMarkRight" : "BackLineMarkLeft", {0, 0}, {0, 0});
    marks[side] = mark->AddComponent<Image>();
    marks[side]->sprite = assets->dot;
    mark->SetActive(false);
  }
  Label* banner = AddLabel(w, hud, "Banner", {0.05f, 0.62f}, {0.95f, 0.74f}, "", 120.0f);
  Place(*layout, banner->gameObject(), {0.3f, 0.62f}, {0.7f, 0.74f});
  banner->gameObject()->SetActive(false);
  // Tall: in the strip under the board, clear of its bottom row, the guide's caption below them.
  GameObject* winCondParent = MakeUi(w, hud, "WinCondParent", {0.0f, 0.041f}, {1.0f, 0.097f});
  auto* winGrid = winCondParent->AddComponent<GridLayout>();
  winGrid->columns = 4;
  winGrid->cellSize = {230.0f, 110.0f};
  winGrid->padding = {20.0f, 0.0f};
  layout->placements.push_back(
      {winCondParent, {0.0f, 0.041f}, {1.0f, 0.097f}, {0.70f, 0.10f}, {0.97f, 0.66f}, 4, 2});

  // The first-level guide draws over the board and the HUD, under every screen.
  GameObject* guide = nullptr;
  GameObject* guideHand = nullptr;
  Label* guideCaption = nullptr;
  std::vector<Ref<GameObject>> guideTrail;
  if (options.firstLevelGuide) {
    guide = MakeUi(w, canvas, "Guide", {0, 0}, {1, 1});
    GameObject* captionBadge =
        Place(*layout, MakeUi(w, guide, "GuideCaption", {0.06f, 0.003f}, {0.94f, 0.035f}), {0.03f, 0.28f},
              {0.30f, 0.44f});
    captionBadge->AddComponent<Image>()->sprite = assets->badge;
    guideCaption =
        AddLabel(w, captionBadge, "Text", {0.04f, 0.0f}, {0.96f, 1.0f}, "", 40.0f, {1, 0.95f, 0.75f, 1});
    // Two lines where it is narrow: beside the board of a wide window.
    guideCaption->wrap = true;
    // The trail is drawn over the hand: a swipe up leaves it under the finger.
    guideHand = MakeUi(w, guide, "GuideHand", {0, 0}, {0, 0});
    guideHand->AddComponent<Image>()->sprite = assets->hand;
    guideHand->SetActive(false);
    for (int i = 0; i < 4; ++i) {
      GameObject* dot = MakeUi(w, guide, "GuideTrail" + std::to_string(i), {0, 0}, {0, 0});
      dot->AddComponent<Image>()->sprite = assets->dot;
      dot->SetActive(false);
      guideTrail.push_back(dot);
    }
    guide->SetActive(false);
  }

  GameObject* waitScreen = AddPanel(w, canvas, "WaitScreen", assets->panel, false);
  AddLabel(w, waitScreen, "Text", {0, 0.45f}, {1, 0.55f}, "Please wait...", 64.0f);

  // Board object: the controller, then what shows the board and the level's course.
  play::PlayState& play = *options.play;
  play.reshuffle.on = options.reshuffle;
  GameObject* board = w.CreateObject("Board");
  auto* controller = board->AddComponent<BoardController>();
  controller->play = &play;
  auto* view = board->AddComponent<BoardView>();
  auto* hudView = board->AddComponent<Hud>();
  auto* screens = board->AddComponent<Screens>();
  screens->play = &play;
  // After the controller, so that it hints on the board the frame's reshuffle has left.
  auto* hint = board->AddComponent<MoveHint>();
  hint->board = controller;
  hint->orbitLeft = orbitLeft;
  hint->orbitRight = orbitRight;

  GameObject* adsObj = w.CreateObject("Ads");
  auto* ad = adsObj->AddComponent<Interstitial>(options.adUnitId);

  // Screens.
  GameObject* home = AddPanel(w, canvas, "HomeScreen", assets->panel, true);
  GameObject* homeCol = AddColumn(w, home, *layout);
  // A wide window's column is 1080 reference pixels high where a tall one's is 1920: the
  // texts and buttons keep their size and stand closer.
  Place(*layout,
        AddLabel(w, homeCol, "Title", {0, 0.70f}, {1, 0.82f}, "SPINDLE", 140.0f, {1, 0.85f, 0.35f, 1})
            ->gameObject(),
        {0, 0.78f}, {1, 0.96f});
  Place(*layout,
        AddLabel(w, homeCol, "Subtitle", {0, 0.64f}, {1, 0.70f}, "Swipe the spheres, make lines of three",
                 44.0f)
            ->gameObject(),
        {0, 0.68f}, {1, 0.76f});
  const Ref<Screens> screensRef = screens;
  auto action = [screensRef](void (Screens::*m)()) { return Bound(screensRef, m); };
  Place(*layout,
        AddButton(w, homeCol, "PlayButton", {0.25f, 0.42f}, {0.75f, 0.50f}, "Play", assets->button,
                  action(&Screens::PlayButton)),
        {0.25f, 0.49f}, {0.75f, 0.66f});
  Place(*layout,
        AddButton(w, homeCol, "RecordsButton", {0.25f, 0.30f}, {0.75f, 0.38f}, "Records", assets->button,
                  action(&Screens::RecordsButton)),
        {0.25f, 0.31f}, {0.75f, 0.48f});

  GameObject* levels = AddPanel(w, canvas, "LevelsScreen", assets->panel, false);
  // Wide: six tiles a row, so that three rows hold what four hold in a tall window; the page
  // controls and the way home in one row below them.
  GameObject* levelsCol = AddColumn(w, levels, *layout, 1620.0f);
  Label* levelsTitle = AddLabel(w, levelsCol, "Title", {0, 0.85f}, {1, 0.93f}, "Choose a level", 80.0f);
  Place(*layout, levelsTitle->gameObject(), {0, 0.875f}, {1, 0.985f});
  GameObject* content = MakeUi(w, levelsCol, "LevelGrid", {0.0f, 0.22f}, {1.0f, 0.83f});
  layout->placements.push_back({content, {0.0f, 0.22f}, {1.0f, 0.83f}, {0.0f, 0.15f}, {1.0f, 0.87f}, 4, 6});
  auto* grid = content->AddComponent<GridLayout>();
  grid->columns = 4;
  grid->cellSize = {210.0f, 225.0f};
  grid->spacing = {30.0f, 30.0f};
  grid->skipInactive = true;  // a page of the list fills the grid from its top
  // Four rows of four a page; the controls below the grid, the way home below them.
  auto* pager = levels->AddComponent<LevelSelect>();
  pager->play = &play;
  pager->screens = screens;
  pager->buttonPrefab = assets->levelButton;
  pager->contentParent = content;
  pager->lockedSprite = assets->lockedSprite;
  pager->unlockedSprite = assets->unlockedSprite;
  pager->completedSprite = assets->completedSprite;
  pager->levelsPerPage = 16;
  pager->earnedSprite = assets->starEarned;
  pager->missingSprite = assets->starMissing;
  pager->title = levelsTitle;
  const Ref<LevelSelect> pagerRef = pager;
  auto turn = [pagerRef](int by) {
    return [pagerRef, by] {
      if (LevelSelect* p = pagerRef.Get()) p->ShowPage(p->page + by);
    };
  };
  pager->previousButton = Place(*layout,
                                AddButton(w, levelsCol, "PrevPageButton", {0.06f, 0.148f}, {0.34f, 0.21f},
                                          "< Prev", assets->button, turn(-1)),
                                {0.02f, 0.005f}, {0.21f, 0.142f})
                              ->GetComponent<Button>();
  pager->pageText = AddLabel(w, levelsCol, "PageText", {0.34f, 0.148f}, {0.66f, 0.21f}, "", 52.0f);
  Place(*layout, pager->pageText->gameObject(), {0.21f, 0.005f}, {0.31f, 0.142f});
  pager->nextButton = Place(*layout,
                            AddButton(w, levelsCol, "NextPageButton", {0.66f, 0.148f}, {0.94f, 0.21f},
                                      "Next >", assets->button, turn(1)),
                            {0.31f, 0.005f}, {0.50f, 0.142f})
                          ->GetComponent<Button>();
  Place(*layout,
        AddButton(w, levelsCol, "LevelsBackButton", {0.30f, 0.03f}, {0.70f, 0.092f}, "Back", assets->button,
                  action(&Screens::LevelsBack)),
        {0.56f, 0.005f}, {0.96f, 0.142f});

  GameObject* gameover = AddPanel(w, canvas, "GameoverScreen", assets->panel, false);
  // Wide: the banner across the top, the level and its goals on the left, the buttons on the
  // right.
  GameObject* gameoverCol = AddColumn(w, gameover, *layout, 1620.0f);
  // The banner keeps its height in step with the text's scale, so its text keeps clear of the
  // stars at its ends on any screen.
  GameObject* wintitle = MakeUi(w, gameoverCol, "wintitle", {0.1f, 0.83f}, {0.9f, 0.83f}, {0, -96}, {0, 96});
  Place(*layout, wintitle, {0.2f, 0.86f}, {0.8f, 0.86f});
  wintitle->AddComponent<Image>()->sprite = assets->winTitle;
  AddLabel(w, wintitle, "Text", {0.23f, 0}, {0.77f, 1}, "LEVEL CLEARED", 72.0f);
  GameObject* losetitle =
      MakeUi(w, gameoverCol, "losetitle", {0.1f, 0.83f}, {0.9f, 0.83f}, {0, -96}, {0, 96});
  Place(*layout, losetitle, {0.2f, 0.86f}, {0.8f, 0.86f});
  losetitle->AddComponent<Image>()->sprite = assets->loseTitle;
  AddLabel(w, losetitle, "Text", {0.23f, 0}, {0.77f, 1}, "LEVEL FAILED", 72.0f);
  Label* levelNo = AddLabel(w, gameoverCol, "LevelNo", {0, 0.70f}, {1, 0.76f}, "", 60.0f);
  Place(*layout, levelNo->gameObject(), {0.05f, 0.62f}, {0.5f, 0.72f});
  GameObject* statsParent = MakeUi(w, gameoverCol, "StatsParent", {0.0f, 0.45f}, {1.0f, 0.68f});
  Place(*layout, statsParent, {0.05f, 0.08f}, {0.5f, 0.60f});
  auto* statsGrid = statsParent->AddComponent<GridLayout>();
  statsGrid->columns = 1;
  statsGrid->cellSize = {90.0f, 90.0f};
  statsGrid->spacing = {10.0f, 10.0f};
  statsGrid->padding = {330.0f, 10.0f};
  GameObject* nextLevelButton = MakeUi(w, gameoverCol, "NextLevelButton", {0.2f, 0.30f}, {0.8f, 0.38f});
  Place(*layout, nextLevelButton, {0.55f, 0.52f}, {0.95f, 0.69f});
  AddButton(w, nextLevelButton, "NextLevel", {0, 0}, {1, 1}, "Next level", assets->button,
            action(&Screens::NextLevel));
  Place(*layout,
        AddButton(w, gameoverCol, "PlayAgain", {0.2f, 0.20f}, {0.8f, 0.28f}, "Play again", assets->button,
                  action(&Screens::PlayAgain)),
        {0.55f, 0.32f}, {0.95f, 0.49f});
  Place(*layout,
        AddButton(w, gameoverCol, "HomeButton", {0.2f, 0.10f}, {0.8f, 0.18f}, "Levels", assets->button,
                  action(&Screens::HomeButton)),
        {0.55f, 0.12f}, {0.95f, 0.29f});

  // A won level's score and stars, in the place the loss summary takes on a lost one.
  auto* winStars = gameover->AddComponent<WinStars>();
  winStars->play = &play;
  winStars->wintitle = wintitle;
  // Wide: on the left under the level's number.
  winStars->starRow = Place(*layout, MakeStarRow(w, gameoverCol, {0.22f, 0.54f}, {0.78f, 0.66f}),
                            {0.1f, 0.36f}, {0.45f, 0.56f});
  winStars->starRow->SetActive(false);
  winStars->scoreText = AddLabel(w, gameoverCol, "WinScore", {0.1f, 0.45f}, {0.9f, 0.52f}, "", 64.0f);
  // The score line carries the moves left too: it takes the left half's whole width.
  Place(*layout, winStars->scoreText->gameObject(), {0.02f, 0.22f}, {0.53f, 0.32f});
  winStars->scoreText->gameObject()->SetActive(false);
  winStars->earnedSprite = assets->starEarned;
  winStars->missingSprite = assets->starMissing;

  GameObject* records = AddPanel(w, canvas, "RecordScreen", assets->panel, false);
  GameObject* recordsCol = AddColumn(w, records, *layout);
  Place(*layout, AddLabel(w, recordsCol, "Title", {0, 0.88f}, {1, 0.95f}, "Records", 90.0f)->gameObject(),
        {0, 0.88f}, {1, 0.98f});
  // The headers stand in the columns of the rows below them.
  struct Column {
    const char* name;
    const char* header;
    float from, to;
  };
  const Column cols[] = {{"Rank", "", 0.0f, 0.15f},
                         {"Score", "score", 0.15f, 0.45f},
                         {"Moves", "moves", 0.45f, 0.7f},
                         {"Time", "time", 0.7f, 1.0f}};
  GameObject* header = Place(*layout, MakeUi(w, recordsCol, "Header", {0.05f, 0.83f}, {0.95f, 0.87f}),
                             {0.05f, 0.81f}, {0.95f, 0.87f});
  for (const Column& c : cols)
    if (*c.header)
      AddLabel(w, header, c.name, {c.from, 0}, {c.to, 1}, c.header, 40.0f, {0.7f, 0.75f, 0.9f, 1});
  auto* board10 = records->AddComponent<ScoreboardManager>();
  board10->records = &play.records;
  for (int i = 0; i < 10; ++i) {
    const float top = 0.82f - i * 0.065f, wideTop = 0.80f - i * 0.063f;
    GameObject* row = Place(
        *layout, MakeUi(w, recordsCol, "Row" + std::to_string(i + 1), {0.05f, top - 0.06f}, {0.95f, top}),
        {0.05f, wideTop - 0.058f}, {0.95f, wideTop});
    Label* cells[4];
    for (int k = 0; k < 4; ++k)
      cells[k] = AddLabel(w, row, cols[k].name, {cols[k].from, 0}, {cols[k].to, 1}, "", 48.0f);
    board10->scoreText.push_back(cells[1]);
    board10->movesText.push_back(cells[2]);
    board10->timeText.push_back(cells[3]);
  }
  Place(*layout,
        AddButton(w, recordsCol, "RecordsBack", {0.25f, 0.05f}, {0.75f, 0.12f}, "Back", assets->button,
                  action(&Screens::RecordsBack)),
        {0.25f, 0.01f}, {0.75f, 0.165f});

  GameObject* loading = AddPanel(w, canvas, "LoadingScreen", assets->panel, false);
  AddLabel(w, loading, "Text", {0, 0.45f}, {1, 0.55f}, "Loading...", 64.0f);
  GameObject* fade = AddPanel(w, canvas, "Fade", assets->fade, false);
  fade->tag = "Blocker";

  // A card over the board the first time a level brings something new; a tap puts it away.
  LevelCards* cards = nullptr;
  if (options.firstLevelGuide) {
    GameObject* card = AddPanel(w, canvas, "LevelCard", assets->panel, false);
    cards = board->AddComponent<LevelCards>();
    cards->updateWhilePaused = true;  // the level waits under it, paused
    cards->play = &play;
    cards->card = card;
    cards->pictures = assets->ballTypeSprites;
    const Ref<LevelCards> cardsRef = cards;
    card->AddComponent<Button>()->AddListener(Bound(cardsRef, &LevelCards::Dismiss));
    GameObject* cardCol = AddColumn(w, card, *layout);
    GameObject* picture = MakeUi(w, cardCol, "Picture", {0.3f, 0.56f}, {0.7f, 0.70f});
    cards->picture = picture->AddComponent<Image>();
    cards->text =
        AddLabel(w, cardCol, "Text", {0.08f, 0.40f}, {0.92f, 0.54f}, "", 72.0f, {1, 0.95f, 0.75f, 1});
    cards->text->wrap = true;
    AddLabel(w, cardCol, "Tap", {0, 0.30f}, {1, 0.36f}, "Tap to play", 44.0f, captionInk);
    screens->cards = cards;
  }

  // The pause panel: a root of its own, so that it can stand over an advertisement too. The
  // frozen board shows through it.
  GameObject* pausePanel = MakeUi(w, nullptr, "PausePanel", {0, 0}, {1, 1});
  pausePanel->tag = "Blocker";  // the HUD and the board underneath take no touch
  auto* pauseBackdrop = pausePanel->AddComponent<Image>();
  pauseBackdrop->sprite = assets->panel;
  pauseBackdrop->color = {1.0f, 1.0f, 1.0f, 0.82f};
  // Wide: the buttons in two columns, the game's own beside the sound choices.
  GameObject* pauseCol = AddColumn(w, pausePanel, *layout, 1620.0f);
  Place(*layout,
        AddLabel(w, pauseCol, "Title", {0, 0.74f}, {1, 0.84f}, "Paused", 110.0f, {1, 0.85f, 0.35f, 1})
            ->gameObject(),
        {0.0f, 0.83f}, {0.34f, 0.97f});  // wide: over the game's own buttons, off the board
  GameObject* pauseObj = w.CreateObject("Pause");
  auto* pause = pauseObj->AddComponent<PauseMenu>();
  pause->updateWhilePaused = true;
  auto* music = pauseObj->AddComponent<MusicLoop>();
  music->clip = assets->music;
  const Ref<PauseMenu> pauseRef = pause;
  auto pauseAction = [pauseRef](void (PauseMenu::*m)()) { return Bound(pauseRef, m); };
  pauseButton->AddComponent<Button>()->AddListener([pauseRef] {
    if (PauseMenu* p = pauseRef.Get()) p->Pause();
  });
  struct PanelButton {
    const char* name;
    const char* text;
    void (PauseMenu::*action)();
    float tallLeft, tallRight, tallTop, wideLeft, wideTop;
  };
  // Tall: the game's own buttons across, the player's toggles two a row below them. Wide: the
  // toggles in a column of their own.
  const PanelButton panelButtons[] = {
      {"ResumeButton", "Resume", &PauseMenu::ResumeButton, 0.25f, 0.75f, 0.66f, 0.06f, 0.795f},
      {"RestartButton", "Restart", &PauseMenu::RestartButton, 0.25f, 0.75f, 0.56f, 0.06f, 0.595f},
      {"LevelsButton", "Levels", &PauseMenu::LevelsButton, 0.25f, 0.75f, 0.46f, 0.06f, 0.395f},
      {"SoundToggle", "", &PauseMenu::SoundToggle, 0.10f, 0.49f, 0.32f, 0.60f, 0.895f},
      {"MusicToggle", "", &PauseMenu::MusicToggle, 0.51f, 0.90f, 0.32f, 0.60f, 0.695f},
      {"VibrateToggle", "", &PauseMenu::VibrateToggle, 0.10f, 0.49f, 0.22f, 0.60f, 0.495f},
      {"MotionToggle", "", &PauseMenu::MotionToggle, 0.51f, 0.90f, 0.22f, 0.60f, 0.295f},
  };
  std::vector<GameObject*> onPanel;  // in the table's order
  for (const PanelButton& b : panelButtons) {
    GameObject* o = AddButton(w, pauseCol, b.name, {b.tallLeft, b.tallTop - 0.08f}, {b.tallRight, b.tallTop},
                              b.text, assets->button, pauseAction(b.action));
    Place(*layout, o, {b.wideLeft, b.wideTop - 0.175f}, {b.wideLeft + 0.34f, b.wideTop});
    onPanel.push_back(o);
  }
  pause->play = &play;
  pause->screens = screens;
  pause->board = view;
  pause->PauseButton = pauseButton;
  pause->PausePanel = pausePanel;
  // The same toggles under the home screen's buttons, two a row.
  struct HomeToggle {
    size_t row;  ///< its row of the panel's table
    std::vector<Ref<Label>>& texts;
    float left, tallTop, wideTop;
  };
  const HomeToggle homeToggles[] = {
      {3, pause->soundTexts, 0.05f, 0.22f, 0.29f},
      {4, pause->musicTexts, 0.51f, 0.22f, 0.29f},
      {5, pause->vibrateTexts, 0.05f, 0.15f, 0.145f},
      {6, pause->motionTexts, 0.51f, 0.15f, 0.145f},
  };
  for (const HomeToggle& t : homeToggles) {
    const PanelButton& b = panelButtons[t.row];
    GameObject* onHome =
        Place(*layout,
              AddButton(w, homeCol, b.name, {t.left, t.tallTop - 0.062f}, {t.left + 0.44f, t.tallTop}, "",
                        assets->button, pauseAction(b.action)),
              {t.left, t.wideTop - 0.135f}, {t.left + 0.44f, t.wideTop});
    for (GameObject* o : {onPanel[t.row], onHome}) t.texts.push_back(InsetCaption(o));
  }
  pause->music = music;
  pausePanel->SetActive(false);

  // Wiring.
  controller->view = view;
  controller->hud = hudView;
  controller->screens = screens;
  controller->Cam = cam;
  controller->swipeLayerMask = kSwipeLayerMask | kCoreLayerMask;
  controller->coreLayerMask = kCoreLayerMask;
  controller->shownShare = kInnerScale;
  controller->swipeThreshold = kSwipeThreshold;
  controller->tapSlop = kTapSlop;
  controller->tagsList = rules::ColorTagList();
  controller->tagsList.emplace_back(rules::kColorBombTag);  // colour bombs can be picked up and swapped

  view->towers = towerRefs;
  view->yaws = TowerYaws();
  view->prefabs = assets->spheres;
  view->materials = assets->materials;
  view->enhancedMaterials = assets->enhancedMaterials;
  view->innerObjects = assets->innerObjects;
  view->overlayPrefabs = assets->overlays;
  view->starHitPrefab = assets->starHit;
  view->electroHitPrefab = assets->electroHit;
  view->scoreTextPrefab = assets->scoreText;
  view->cam = cam;
  view->pointsCounter = points->gameObject();
  view->sfx = board->AddComponent<AudioSource>();
  view->clips = assets->clips;
  view->blastPrefabs = assets->blasts;
  view->blastClips = assets->blastClips;

  hudView->PointsText = points;
  hudView->StatusText = status;
  hudView->movestext = moves;  // one moves label: set up as 0/N, then counted by the swaps
  hudView->levelnum = levelnum;
  hudView->timerText = timerText;
  hudView->AddedTime = addedTime;
  hudView->winCondPrefab = assets->winCondEntry;
  hudView->WinCondParent = winCondParent;
  hudView->BallTypesSprites = assets->ballTypeSprites;

  screens->HomeScreen = home;
  screens->LevelsScreen = levels;
  screens->GameoverScreen = gameover;
  screens->RecordScreen = records;
  screens->LoadingScreen = loading;
  screens->Fade = fade;
  screens->WaitScreen = waitScreen;
  screens->wintitle = wintitle;
  screens->losetitle = losetitle;
  screens->NextLevelButton = nextLevelButton;
  screens->LevelNo = levelNo;
  screens->StatsPrefab = assets->statsLine;
  screens->StatsParent = statsParent;
  screens->BallTypesSprites = assets->ballTypeSprites;
  screens->ad = ad;

  auto* cues = board->AddComponent<PlayCues>();
  cues->play = &play;
  cues->board = controller;
  cues->hud = hudView;
  cues->banner = banner;
  cues->marks = marks;
  controller->cues = cues;

  auto* feedback = board->AddComponent<TouchFeedback>();
  feedback->board = controller;
  controller->feedback = feedback;
  if (guide) {
    auto* g = board->AddComponent<FirstLevelGuide>();
    g->updateWhilePaused = true;  // it steps aside for the pause panel
    g->board = controller;
    g->guide = guide;
    g->hand = guideHand;
    g->trail = guideTrail;
    g->caption = guideCaption;
    hint->guide = g;
  }
  if (options.debugKeys) {
    auto* keys = board->AddComponent<DebugKeys>();
    keys->controller = controller;
    keys->ad = ad;
  }
}

void LaunchGame(World& world, const SceneOptions& options) {
  world.RegisterScene("Game", [options](World& w) { BuildGameScene(w, options); });
  world.LoadSceneNow(0);
}

}  // namespace spindle::scene
