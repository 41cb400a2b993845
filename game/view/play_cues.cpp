#include "game/view/play_cues.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "game/control/board_controller.h"
#include "game/view/board_view.h"
#include "game/view/camera_orbit.h"
#include "game/view/hud.h"
#include "game/view/looks.h"
#include "game/view/sound_settings.h"

namespace spindle {

using rules::EventKind;

namespace {

/// The callouts, their sizes and colours: each word bigger and warmer than the last.
constexpr std::array<const char*, 4> kCallouts = {"Nice", "Great", "Superb", "Spindle!"};
constexpr std::array<float, 4> kCalloutSizes = {96.0f, 112.0f, 128.0f, 150.0f};
constexpr std::array<glm::vec4, 4> kCalloutColors = {
    glm::vec4{0.75f, 0.95f, 1.0f, 1.0f}, glm::vec4{1.0f, 0.92f, 0.45f, 1.0f},
    glm::vec4{1.0f, 0.62f, 0.30f, 1.0f}, glm::vec4{1.0f, 0.45f, 0.75f, 1.0f}};
constexpr float kGoSize = 140.0f;
constexpr glm::vec4 kGoColor{0.55f, 1.0f, 0.6f, 1.0f};
constexpr float kLastMoveSize = 100.0f;
constexpr glm::vec4 kLastMoveColor{1.0f, 0.55f, 0.4f, 1.0f};
/// A sphere this far round the ring from the one facing the camera is on the far half of the
/// cylinder, out of view.
constexpr float kBackDegrees = 100.0f;
constexpr glm::vec2 kMarkSize{56.0f, 150.0f};  ///< reference pixels

/// Alpha of a cue `u` of the way through its showing: full, then fading over its last 30 %.
float FadeOut(float u) { return u < 0.7f ? 1.0f : std::max(0.0f, 1.0f - (u - 0.7f) / 0.3f); }

/// How large a word is drawn `u` of the way through its showing: it pops in a little past its
/// size and settles.
float Pop(float u) {
  constexpr float kIn = 0.12f;
  if (u < kIn) return 0.6f + 0.55f * (u / kIn);
  if (u < 2.0f * kIn) return 1.15f - 0.15f * ((u - kIn) / kIn);
  return 1.0f;
}

}  // namespace

const char* CalloutOf(int check) {
  if (check < 2) return nullptr;
  return kCallouts[static_cast<size_t>(std::min(check - 2, static_cast<int>(kCallouts.size()) - 1))];
}

void PlayCues::Apply(const rules::Events& events) {
  if (!play) return;
  const rules::Match& match = play->match;
  int lineCheck = 0;  // the frame's line check: what it clears may run round the back
  cleared_.clear();
  for (const rules::Event& e : events.list) switch (e.kind) {
      case EventKind::Cleared:
        lineCheck = e.value;
        if (const char* word = CalloutOf(e.value)) {
          lastCallout_ = word;
          lastCalloutCheck_ = e.value;
          const size_t step = static_cast<size_t>(std::min(e.value, 5) - 2);
          ShowBanner(word, kCalloutSizes[step], kCalloutColors[step], calloutSeconds);
        }
        break;
      case EventKind::SphereCleared:
        if (lineCheck > 0) cleared_.push_back(e.a);
        break;
      case EventKind::InputOpened:
        ShowBanner(kGoText, kGoSize, kGoColor, goSeconds);
        lastMoveDue_ = match.MovesLeft() == 1;  // a level of one move
        break;
      case EventKind::MoveCounted:
        if (const Level* level = match.CurrentLevel()) lastMoveDue_ = level->MaxMoves - e.value == 1;
        break;
      case EventKind::Decided:
      case EventKind::LevelChangeBegun:
        lastMoveDue_ = false;
        break;
      case EventKind::LevelAbandoned:
        HideAll();
        break;
      default:
        break;
    }
  if (!cleared_.empty()) MarkHidden(cleared_);
}

void PlayCues::Update() {
  const float dt = deltaTime();
  // The cue waits for the turn of the last move but one to end, and for the word before it.
  if (lastMoveDue_ && bannerAge_ < 0.0f && play && play->TakesMove()) {
    lastMoveDue_ = false;
    ShowBanner(kLastMoveText, kLastMoveSize, kLastMoveColor, lastMoveSeconds);
    if (Hud* h = hud.Get()) h->PulseMoves();
  }
  AnimateBanner(dt);
  AnimateMarks(dt);
}

std::string PlayCues::bannerText() const {
  const Label* l = banner.Get();
  return l && bannerAge_ >= 0.0f && l->gameObject()->activeSelf() ? l->text : std::string();
}

void PlayCues::ShowBanner(const std::string& text, float size, glm::vec4 color, float seconds) {
  Label* l = banner.Get();
  if (!l) return;
  l->text = text;
  bannerSize_ = size;
  bannerColor_ = color;
  bannerSeconds_ = seconds;
  bannerAge_ = 0.0f;
  l->gameObject()->SetActive(true);
  AnimateBanner(0.0f);
}

void PlayCues::HideAll() {
  bannerAge_ = -1.0f;
  lastMoveDue_ = false;
  if (Label* l = banner.Get()) l->gameObject()->SetActive(false);
  for (size_t side = 0; side < marks.size(); ++side) {
    marks_[side].age = -1.0f;
    if (Image* image = marks[side].Get()) image->gameObject()->SetActive(false);
  }
}

void PlayCues::AnimateBanner(float dt) {
  Label* l = banner.Get();
  if (!l || bannerAge_ < 0.0f) return;
  const float u = bannerSeconds_ > 0.0f ? bannerAge_ / bannerSeconds_ : 1.0f;
  if (u >= 1.0f) {
    bannerAge_ = -1.0f;
    l->gameObject()->SetActive(false);
    return;
  }
  l->fontSize = bannerSize_ * (MotionReduced(world().services.settings) ? 1.0f : Pop(u));
  l->color = {bannerColor_.r, bannerColor_.g, bannerColor_.b, bannerColor_.a * FadeOut(u)};
  bannerAge_ += dt;
}

void PlayCues::AnimateMarks(float dt) {
  for (size_t side = 0; side < marks.size(); ++side) {
    Mark& m = marks_[side];
    Image* image = marks[side].Get();
    if (m.age < 0.0f || !image) continue;
    if (m.age >= markSeconds) {
      m.age = -1.0f;
      image->gameObject()->SetActive(false);
      continue;
    }
    // It glows up and away once, without moving (so it is the same in the still form).
    image->color.a = std::sin(glm::pi<float>() * m.age / markSeconds);
    m.age += dt;
  }
}

void PlayCues::MarkHidden(const std::vector<rules::SphereId>& cleared) {
  const BoardController* c = board.Get();
  const BoardView* view = c ? c->view.Get() : nullptr;
  const Camera* cam = Camera::Main(world());
  const auto* orbit = cam ? cam->GetComponent<SwipeCameraController>() : nullptr;
  const GameObject* centre = orbit ? orbit->target.Get() : nullptr;  // on the cylinder's axis
  if (!view || !centre || !play) return;
  const GameObject& eye = *cam->gameObject();
  const glm::vec3 mid = centre->position(), right = eye.rotation() * glm::vec3(1.0f, 0.0f, 0.0f);
  const float k = UiScale(world());
  for (rules::SphereId id : cleared) {
    const rules::Sphere* s = play->match.board.Get(id);
    const GameObject* o = view->ObjectOf(id);
    if (!s || !o) continue;
    const glm::vec3 at = o->position();
    const float turn = TurnToward(eye, at);
    if (std::abs(turn) < kBackDegrees) continue;
    // On the edge of the board on the sphere's side, at its height.
    const float edge = glm::length(glm::vec2(at.x - mid.x, at.z - mid.z)) + o->lossyScale().x * 0.5f;
    const glm::vec3 screen =
        cam->WorldToScreenPoint(glm::vec3(mid.x, at.y, mid.z) + right * (turn > 0.0f ? edge : -edge));
    const MaterialRef m = view->MaterialForTag(play->match.board.tags.Text(s->tag));
    if (screen.z > 0.0f && k > 0.0f)
      ShowMark(turn > 0.0f ? 1 : 0, s->row, glm::vec2(screen) / k, m ? m->color : glm::vec4(1.0f));
  }
}

void PlayCues::ShowMark(size_t side, int row, glm::vec2 at, glm::vec4 color) {
  Image* image = marks[side].Get();
  auto* rt = image ? image->GetComponent<RectTransform>() : nullptr;
  if (!rt) return;
  rt->offsetMin = at - kMarkSize * 0.5f;
  rt->offsetMax = at + kMarkSize * 0.5f;
  image->color = {color.r, color.g, color.b, 0.0f};
  image->gameObject()->SetActive(true);
  marks_[side] = {row, 0.0f};
}

}  // namespace spindle
