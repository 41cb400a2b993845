#include "game/view/screens.h"

#include "game/view/interstitial.h"
#include "game/view/level_cards.h"
#include "game/view/looks.h"

namespace spindle {

using rules::EventKind;

namespace {

void Show(const Ref<GameObject>& o, bool shown) {
  if (GameObject* g = o.Get()) g->SetActive(shown);
}

bool Shown(const Ref<GameObject>& o) {
  const GameObject* g = o.Get();
  return g && g->activeSelf();
}

}  // namespace

void Screens::Start() { Show(WaitScreen, true); }

void Screens::Apply(const rules::Events& events) {
  for (const rules::Event& e : events.list) switch (e.kind) {
      case EventKind::LevelChangeBegun:
        Show(Fade, true);
        break;
      case EventKind::LevelsHidden:
        Show(LevelsScreen, false);
        break;
      case EventKind::LevelChangeEnded:
        Show(Fade, false);
        if (LevelCards* c = cards.Get()) c->LevelBegins();
        break;
      case EventKind::BoardShown:
        Show(WaitScreen, false);
        break;
      case EventKind::Decided:
        ShowResult(e.flag);
        break;
      case EventKind::GameOver:
        Show(GameoverScreen, true);
        break;
      case EventKind::LevelAbandoned:
        Show(Fade, false);
        Show(WaitScreen, false);
        break;
      default:
        break;
    }
}

void Screens::ShowResult(bool won) {
  Show(wintitle, won);
  Show(losetitle, !won);
  if (Label* l = LevelNo.Get()) l->text = "LEVEL " + std::to_string(play->level() + 1);
  Show(NextLevelButton, won);
  // Lines a lost game left (a game left through the level list keeps them for the next loss)
  // are not this win's: the win panel shows its stars and score without them.
  Show(StatsParent, !won);
  if (won) return;
  GameObject* parent = StatsParent.Get();
  const Level* level = play->match.CurrentLevel();
  if (!level || !parent || !StatsPrefab) return;
  for (const WinCondition& c : level->WinConditions) {
    if (c.Need <= 0) continue;
    GameObject* line = Instantiate(*StatsPrefab, parent);
    const int picture = PictureIndexOf(c.Ball, c.Cell);
    if (picture >= 0 && picture < static_cast<int>(BallTypesSprites.size()))
      if (auto* own = line->GetComponent<Image>())
        own->sprite = BallTypesSprites[static_cast<size_t>(picture)];
    // Both looked up before anything is hidden, so a met line is emptied even when hiding its
    // image hides the whole line. The game-over screen is still hidden, so the lookups include
    // inactive objects.
    Image* image = line->GetComponentInChildren<Image>(true);
    Label* label = line->GetComponentInChildren<Label>(true);
    const bool open = c.Done < c.Need;
    if (image) image->gameObject()->SetActive(open);
    if (label) label->text = open ? std::to_string(c.Done) + "/" + std::to_string(c.Need) : "";
  }
}

void Screens::ClearLossSummary() {
  if (GameObject* stats = StatsParent.Get())
    for (int i = 0; i < stats->childCount(); ++i) Destroy(stats->GetChild(i));
}

bool Screens::Covered() const {
  for (const Ref<GameObject>* screen :
       {&HomeScreen, &LevelsScreen, &GameoverScreen, &RecordScreen, &LoadingScreen})
    if (Shown(*screen)) return true;
  return false;
}

void Screens::PlayButton() {
  Show(GameoverScreen, false);
  Show(LoadingScreen, false);
  Show(HomeScreen, false);
  Show(LevelsScreen, true);
}

void Screens::RecordsButton() {
  Show(RecordScreen, true);
  Show(LoadingScreen, false);
  Show(HomeScreen, false);
}

void Screens::RecordsBack() {
  Show(RecordScreen, false);
  Show(HomeScreen, true);
}

void Screens::LevelsBack() {
  Show(LevelsScreen, false);
  Show(HomeScreen, true);
}

void Screens::LevelsNext() {
  if (play->RefuseLevelChange()) return;
  play->StartLevelChange();
}

void Screens::PlayAgain() {
  if (play->RefuseLevelChange()) return;
  ClearLossSummary();
  play->ClearBusy();
  if (Interstitial* i = ad.Get()) i->ShowInterstitialAd();
  Show(GameoverScreen, false);
  play->StartLevelChange();
}

void Screens::NextLevel() {
  if (play->RefuseLevelChange()) return;
  Show(GameoverScreen, false);
  play->NextLevel();
}

void Screens::OnLevelButtonClicked(int index) {
  if (index < 0 || index >= play->progress.count()) {
    log().Error("Level " + std::to_string(index + 1) + " does not exist.");
    return;
  }
  if (play->progress.At(index) == play::LevelState::Locked) {
    log().Info("Level " + std::to_string(index + 1) + " is locked.");
    return;
  }
  if (play->RefuseLevelChange(index)) return;
  log().Info("Selected Level: " + std::to_string(index));
  play->SetLevel(index);
  play->StartLevelChange();
}

}  // namespace spindle
