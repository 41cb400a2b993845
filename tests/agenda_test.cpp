// The rules' waits: the outlook that answers for the quiet frames to come, as the agenda itself
// would, while nothing changes it.
#include "game/rules/agenda.h"

#include <gtest/gtest.h>

#include <functional>

namespace spindle::rules {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

TEST(AgendaOutlook, AnswersAsTheAgendaFrameByFrameWhileNothingChanges) {
  struct Case {
    const char* what;
    std::function<void(Agenda&)> set;
    bool falls;  ///< something falls due within the second watched
  };
  const Case cases[] = {
      {"nothing waits", [](Agenda&) {}, false},
      {"a step waits a frame", [](Agenda& a) { a.WaitFrame(a.Add(JobKind::Drop)); }, true},
      {"a step waits a quarter second", [](Agenda& a) { a.WaitSeconds(a.Add(JobKind::Settle), 0.25); }, true},
      {"a call half a second on", [](Agenda& a) { a.CallLater(CallKind::CheckLines, 0.5); }, true},
      {"a step that waits for nothing", [](Agenda& a) { a.Add(JobKind::Swap); }, false},
      {"a step done",
       [](Agenda& a) {
         a.WaitFrame(a.Add(JobKind::Drop));
         a.Clear();
       },
       false},
      {"a call and a longer wait",
       [](Agenda& a) {
         a.CallLater(CallKind::FixStartGrid, 1.0);
         a.WaitSeconds(a.Add(JobKind::Refill), 0.75);
       },
       true},
  };
  for (const Case& c : cases) {
    Agenda agenda;
    agenda.clock.Advance(kFrame);
    c.set(agenda);
    const Agenda::Outlook outlook = agenda.LookAhead();
    bool fell = false;
    for (int f = 0; f < 60; ++f) {
      agenda.clock.Advance(kFrame);
      const bool due = agenda.AnythingDue();
      ASSERT_EQ(outlook.AnythingDue(agenda), due) << c.what << ", frame " << f;
      fell = fell || due;
    }
    EXPECT_EQ(fell, c.falls) << c.what;
  }
}

TEST(AgendaOutlook, AskedAfterTheAgendaChangedItAsksTheAgenda) {
  Agenda agenda;
  agenda.clock.Advance(kFrame);
  const Agenda::Outlook outlook = agenda.LookAhead();  // nothing waits yet
  agenda.clock.Advance(kFrame);
  EXPECT_FALSE(outlook.AnythingDue(agenda));
  agenda.WaitFrame(agenda.Add(JobKind::Drop));
  agenda.clock.Advance(kFrame);
  EXPECT_TRUE(outlook.AnythingDue(agenda)) << "a step added since";
  Agenda calls;
  calls.clock.Advance(kFrame);
  const Agenda::Outlook early = calls.LookAhead();
  calls.CallLater(CallKind::CheckLines, 0.0);
  calls.clock.Advance(kFrame);
  EXPECT_TRUE(early.AnythingDue(calls)) << "a call made since";
}

}  // namespace
}  // namespace spindle::rules
