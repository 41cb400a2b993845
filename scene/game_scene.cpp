// The one game scene, built in code: camera, cylinder and towers, the board with its
// companions, the level loader, countdown, ads, and the screens with their buttons.
#include "scene/game_scene.h"

#include <string>

#include "game/ads/interstitial.h"
#include "game/board/countdown_timer.h"
#include "game/board/swipe_match.h"
#include "game/game_statics.h"
#include "game/levels/level_manager.h"
#include "game/levels/load_json_data.h"
#include "game/presentation/camera_orbit.h"
#include "game/rearrangement/rearrangement.h"
#include "game/records/scoreboard_manager.h"
#include "game/startgrid/color_tools.h"
#include "game/startgrid/grid_match_fixer.h"
#include "scene/assets.h"
#include "scene/scene_values.h"

namespace spindle::scene {

namespace {

/// Enables the level manager while the level-select screen is shown, so that it reloads
/// the progress and rebuilds its buttons every time the screen opens.
class EnableLevelManagerWhileShown : public Component {
 public:
  void OnEnable() override {
    if (LevelManager* m = LevelManager::Instance.Get()) {
      if (m->enabled()) m->SetEnabled(false);
      m->SetEnabled(true);
    }
  }
  void OnDisable() override {
    if (LevelManager* m = LevelManager::Instance.Get()) m->SetEnabled(false);
  }
};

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

GameObject* AddPanel(World& w, GameObject* parent, const std::string& name, const SpriteRef& sprite,
                     bool active) {
  GameObject* o = MakeUi(w, parent, name, {0, 0}, {1, 1});
  o->AddComponent<Image>()->sprite = sprite;
  o->SetActive(active);
  return o;
}

}  // namespace

void BuildGameScene(World& w, const SceneOptions& options) {
  auto assets = MakeSceneAssets();

  // Camera, looking at the cylinder from the front.
  GameObject* cam = w.CreateObject("Main Camera");
  cam->tag = "MainCamera";
  cam->localPosition = kCameraPosition;
  cam->AddComponent<Camera>()->fieldOfView = 55.0f;
  GameObject* target = w.CreateObject("CameraTarget");
  target->localPosition = {0.0f, 0.0f, 0.0f};
  auto* orbit = cam->AddComponent<SwipeCameraController>();
  orbit->target = target;
  orbit->snapAngle = 360.0f / kTowers;  // at rest the camera faces a tower

  // The cylinder core and a spinning decoration on top.
  GameObject* cylinder = w.CreateObject("Cylinder");
  cylinder->localScale = {2.0f * (kRingRadius - 0.1f), 2.3f, 2.0f * (kRingRadius - 0.1f)};
  auto* coreR = cylinder->AddComponent<MeshRenderer>();
  coreR->mesh = Mesh::Cylinder;
  coreR->material = assets->core;
  // The core is solid to the pointer: a touch between front spheres lands on it, never on a
  // sphere hidden behind it.
  cylinder->layer = kSwipeLayer;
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

  // UI root.
  GameObject* canvas = MakeUi(w, nullptr, "Canvas", {0, 0}, {1, 1});

  // In-game HUD.
  GameObject* hud = MakeUi(w, canvas, "Hud", {0, 0}, {1, 1});
  Label* points = AddLabel(w, hud, "PointsText", {0.05f, 0.93f}, {0.5f, 0.99f}, "0", 64.0f);
  Label* status =
      AddLabel(w, hud, "StatusText", {0.05f, 0.89f}, {0.5f, 0.93f}, "", 34.0f, {0.8f, 0.85f, 1, 1});
  Label* moves = AddLabel(w, hud, "MovesText", {0.5f, 0.93f}, {0.95f, 0.99f}, "", 64.0f);
  // The game writes only the number; the caption beside it says what it counts.
  AddLabel(w, hud, "LevelCaption", {0.5f, 0.89f}, {0.72f, 0.93f}, "Level", 34.0f, {0.8f, 0.85f, 1, 1});
  Label* levelnum =
      AddLabel(w, hud, "LevelNumText", {0.72f, 0.89f}, {0.82f, 0.93f}, "", 34.0f, {0.8f, 0.85f, 1, 1});
  Label* timerText =
      AddLabel(w, hud, "TimerText", {0.3f, 0.84f}, {0.7f, 0.89f}, "5:00", 56.0f, {1, 0.9f, 0.5f, 1});
  Label* addedTime =
      AddLabel(w, hud, "AddedTime", {0.55f, 0.80f}, {0.95f, 0.84f}, "", 48.0f, {0.5f, 1, 0.6f, 1});
  addedTime->gameObject()->SetActive(false);
  GameObject* winCondParent = MakeUi(w, hud, "WinCondParent", {0.0f, 0.02f}, {1.0f, 0.12f});
  auto* winGrid = winCondParent->AddComponent<GridLayout>();
  winGrid->columns = 4;
  winGrid->cellSize = {230.0f, 110.0f};
  winGrid->padding = {20.0f, 0.0f};

  GameObject* waitScreen = AddPanel(w, canvas, "WaitScreen", assets->panel, false);
  AddLabel(w, waitScreen, "Text", {0, 0.45f}, {1, 0.55f}, "Please wait...", 64.0f);

  // Board object: the controller and its companions.
  GameObject* board = w.CreateObject("Board");
  auto* sm = board->AddComponent<SwipeMatch>();
  auto* rearr = board->AddComponent<Rearrangement>();
  auto* fixer = board->AddComponent<GridMatchFixer>();
  board->AddComponent<SphereColorAssigner>();

  GameObject* levelDataObj = w.CreateObject("LevelData");
  auto* data = levelDataObj->AddComponent<LoadJsonData>();

  GameObject* timerObj = w.CreateObject("Timer");
  auto* timer = timerObj->AddComponent<CountdownTimer>();
  GameObject* adsObj = w.CreateObject("Ads");
  auto* ad = adsObj->AddComponent<Interstitial>(options.adUnitId);

  // Screens.
  GameObject* home = AddPanel(w, canvas, "HomeScreen", assets->panel, true);
  AddLabel(w, home, "Title", {0, 0.70f}, {1, 0.82f}, "SPINDLE", 140.0f, {1, 0.85f, 0.35f, 1});
  AddLabel(w, home, "Subtitle", {0, 0.64f}, {1, 0.70f}, "Swipe the spheres, make lines of three", 44.0f);
  const Ref<SwipeMatch> smRef = sm;
  auto action = [smRef](void (SwipeMatch::*m)()) {
    return [smRef, m] {
      if (SwipeMatch* s = smRef.Get()) (s->*m)();
    };
  };
  AddButton(w, home, "PlayButton", {0.25f, 0.42f}, {0.75f, 0.50f}, "Play", assets->button,
            action(&SwipeMatch::PlayButton));
  AddButton(w, home, "RecordsButton", {0.25f, 0.30f}, {0.75f, 0.38f}, "Records", assets->button,
            action(&SwipeMatch::RecordsButton));

  GameObject* levels = AddPanel(w, canvas, "LevelsScreen", assets->panel, false);
  AddLabel(w, levels, "Title", {0, 0.85f}, {1, 0.93f}, "Choose a level", 80.0f);
  GameObject* content = MakeUi(w, levels, "LevelGrid", {0.0f, 0.1f}, {1.0f, 0.82f});
  auto* grid = content->AddComponent<GridLayout>();
  grid->columns = 4;
  grid->cellSize = {210.0f, 210.0f};
  grid->spacing = {30.0f, 30.0f};
  levels->AddComponent<EnableLevelManagerWhileShown>();

  GameObject* gameover = AddPanel(w, canvas, "GameoverScreen", assets->panel, false);
  GameObject* wintitle = MakeUi(w, gameover, "wintitle", {0.15f, 0.78f}, {0.85f, 0.88f});
  wintitle->AddComponent<Image>()->sprite = assets->winTitle;
  AddLabel(w, wintitle, "Text", {0, 0}, {1, 1}, "LEVEL CLEARED", 72.0f);
  GameObject* losetitle = MakeUi(w, gameover, "losetitle", {0.15f, 0.78f}, {0.85f, 0.88f});
  losetitle->AddComponent<Image>()->sprite = assets->loseTitle;
  AddLabel(w, losetitle, "Text", {0, 0}, {1, 1}, "LEVEL FAILED", 72.0f);
  Label* levelNo = AddLabel(w, gameover, "LevelNo", {0, 0.70f}, {1, 0.76f}, "", 60.0f);
  GameObject* statsParent = MakeUi(w, gameover, "StatsParent", {0.0f, 0.45f}, {1.0f, 0.68f});
  auto* statsGrid = statsParent->AddComponent<GridLayout>();
  statsGrid->columns = 1;
  statsGrid->cellSize = {90.0f, 90.0f};
  statsGrid->spacing = {10.0f, 10.0f};
  statsGrid->padding = {330.0f, 10.0f};
  GameObject* nextLevelButton = MakeUi(w, gameover, "NextLevelButton", {0.2f, 0.30f}, {0.8f, 0.38f});
  AddButton(w, nextLevelButton, "NextLevel", {0, 0}, {1, 1}, "Next level", assets->button,
            action(&SwipeMatch::NextLevel));
  AddButton(w, gameover, "PlayAgain", {0.2f, 0.20f}, {0.8f, 0.28f}, "Play again", assets->button,
            action(&SwipeMatch::PlayAgain));
  AddButton(w, gameover, "HomeButton", {0.2f, 0.10f}, {0.8f, 0.18f}, "Levels", assets->button,
            action(&SwipeMatch::HomeButton));

  GameObject* records = AddPanel(w, canvas, "RecordScreen", assets->panel, false);
  AddLabel(w, records, "Title", {0, 0.88f}, {1, 0.95f}, "Records", 90.0f);
  AddLabel(w, records, "Header", {0, 0.83f}, {1, 0.87f}, "     score      moves      time", 40.0f,
           {0.7f, 0.75f, 0.9f, 1});
  auto* board10 = records->AddComponent<ScoreboardManager>();
  for (int i = 0; i < 10; ++i) {
    const float top = 0.82f - i * 0.065f;
    GameObject* row = MakeUi(w, records, "Row" + std::to_string(i + 1), {0.05f, top - 0.06f}, {0.95f, top});
    AddLabel(w, row, "Rank", {0.0f, 0}, {0.15f, 1}, "", 48.0f);
    board10->scoreText.push_back(AddLabel(w, row, "Score", {0.15f, 0}, {0.45f, 1}, "", 48.0f));
    board10->movesText.push_back(AddLabel(w, row, "Moves", {0.45f, 0}, {0.7f, 1}, "", 48.0f));
    board10->timeText.push_back(AddLabel(w, row, "Time", {0.7f, 0}, {1.0f, 1}, "", 48.0f));
  }
  AddButton(w, records, "RecordsBack", {0.25f, 0.05f}, {0.75f, 0.12f}, "Back", assets->button,
            action(&SwipeMatch::RecordsBack));

  GameObject* loading = AddPanel(w, canvas, "LoadingScreen", assets->panel, false);
  AddLabel(w, loading, "Text", {0, 0.45f}, {1, 0.55f}, "Loading...", 64.0f);
  GameObject* fade = AddPanel(w, canvas, "Fade", assets->fade, false);
  fade->tag = "Blocker";

  // The level manager lives on its own root object and survives scene loads.
  GameObject* lmObj = w.CreateObject("LevelManager");
  auto* lm = lmObj->AddComponent<LevelManager>();
  lm->SetEnabled(false);
  lm->data = data;
  lm->swipeMatch = sm;
  lm->buttonPrefab = assets->levelButton;
  lm->contentParent = content;
  lm->lockedSprite = assets->lockedSprite;
  lm->unlockedSprite = assets->unlockedSprite;
  lm->completedSprite = assets->completedSprite;

  // Wiring.
  sm->swipeThreshold = kSwipeThreshold;
  sm->swapDuration = kSwapDuration;
  sm->reverseSwapDuration = kReverseSwapDuration;
  sm->totalRows = kRows;
  sm->Cam = cam;
  sm->swipeLayerMask = kSwipeLayerMask;
  sm->tagsList = ColorTagList();
  sm->tagsList.push_back("ColorBomb");  // colour bombs can be picked up and swapped
  sm->SphereParents = towerRefs;
  sm->Materials = assets->materials;
  sm->EnhancedMaterials = assets->enhancedMaterials;
  sm->Sfx = board->AddComponent<AudioSource>();
  sm->audioClips = assets->clips;
  sm->AddedTime = addedTime;
  sm->spherePrefab = assets->sphere;
  sm->Rots = TowerYaws();
  sm->levelData = data;
  sm->StarHitPrefab = assets->starHit;
  sm->ElectroHitPrefab = assets->electroHit;
  sm->wintitle = wintitle;
  sm->losetitle = losetitle;
  sm->LevelNo = levelNo;
  sm->StatsPrefab = assets->statsLine;
  sm->StatsParent = statsParent;
  sm->NextLevelButton = nextLevelButton;
  sm->ColorBallPrefab = assets->colorBomb;
  sm->EnhancedBallPrefab = assets->enhancedBall;
  sm->scoretextPrefab = assets->scoreText;
  sm->HomeScreen = home;
  sm->GameoverScreen = gameover;
  sm->RecordScreen = records;
  sm->LoadingScreen = loading;
  sm->LevelsScreen = levels;
  sm->timer = timer;
  sm->Fade = fade;
  sm->ad = ad;
  sm->PointsText = points;
  sm->StatusText = status;
  sm->movestext = moves;

  rearr->RearrangementTime = kRearrangementTime;
  rearr->spherePrefab = assets->sphere;

  fixer->InnerObjects = assets->innerObjects;
  fixer->LevelData = levelDataObj;
  fixer->WaitScreen = waitScreen;

  data->iceBallPrefab = assets->iceBall;
  data->trapCellPrefab = assets->trapCell;
  data->winCondPrefab = assets->winCondEntry;
  data->WinCondParent = winCondParent;
  data->totalMovesText = moves;  // one moves label: set up as 0/N, then counted by the swaps
  data->levelnum = levelnum;
  data->BallTypesSprites = assets->ballTypeSprites;
  data->swipeMatch = sm;

  timer->timerText = timerText;
  timer->swipeMatch = sm;
}

void LaunchGame(World& world, const SceneOptions& options) {
  ResetGameStatics();
  world.RegisterScene("Game", [options](World& w) { BuildGameScene(w, options); });
  world.LoadSceneNow(0);
}

}  // namespace spindle::scene
