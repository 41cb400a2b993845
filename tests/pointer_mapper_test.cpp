// The pointer mapper every windowed host feeds: mouse, touch and key events into the frame's
// input, one frame at a time, in order, with no press or release lost.
#include "hosts/common/pointer_mapper.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/input_summary.h"

namespace spindle::testing {
namespace {

using K = PointerEvent::Kind;

/// One thing a host hands the mapper between frames.
using Feed = std::function<void(PointerMapper&)>;

// The coordinates are captured by value, so the feed can sit in the case table after this call has
// returned and be played into whichever mapper the loop passes it.
Feed Mouse(K kind, float x, float y) {
  return [=](PointerMapper& m) { m.OnPointer(PointerEvent::Mouse(kind, {x, y})); };
}
// The id is the host's own number for a finger. The expected summaries show touch numbers instead:
// finger 77, when it is the first one down, appears as touch 0.
Feed Finger(K kind, int64_t id, float x, float y) {
  return [=](PointerMapper& m) { m.OnPointer(PointerEvent::Finger(kind, id, {x, y})); };
}
// A key has no release to feed, because the mapper ends the press itself. In the last case below,
// Space is gone from the frame after its second press was delivered.
Feed Press(Key key) {
  return [=](PointerMapper& m) { m.OnKey(key); };
}
// Contacts still down at this point end as canceled, where an ordinary lift makes them end as
// ended.
const Feed kLoseFocus = [](PointerMapper& m) { m.ReleaseAll(); };

// An empty feed still builds a frame, which is how the cases draw out events that the mapper has
// held back.
struct Frame {
  std::vector<Feed> feed;  // before the frame is built
  std::string expect;      // the frame's Summary
};
// The frames of one case run on the same mapper, so a frame's expected text depends on the feeds
// of the frames before it.
struct MapperCase {
  const char* name;
  std::vector<Frame> frames;
};

// In a summary, down, held and up are the pointer's state, p is its position and mx its horizontal
// movement in the frame. A bracket holds a touch's number, phase, position and movement. In the
// mouse drag, a press at 100 followed by moves to 110 and 130 gives one frame with mx=30. A press
// places the pointer without counting as movement, so its frame has mx=0.
TEST(PointerMapperTest, EventsReachTheGameInOrderOneFrameAtATime) {
  // An event that would hide an earlier one waits for the next frame. Finger 7 goes down at 10,20
  // and up at 12,20 in one feed: the first frame shows it began at 10,20, the second that it ended
  // at 12,20 with d2,0. Presses of two different fingers can share a frame, but a press that
  // follows touch 0's lift waits, so that it can take number 0.
  const MapperCase cases[] = {
      {"a click is a press, a hold and a release; the mouse is touch 0 while held",
       {{{Mouse(K::Down, 100, 50)}, "down held p=100,50 mx=0 [0 began 100,50 d0,0]"},
        {{}, "held p=100,50 mx=0 [0 still 100,50 d0,0]"},
        {{Mouse(K::Up, 100, 50)}, "up p=100,50 mx=0 [0 ended 100,50 d0,0]"},
        {{}, "p=100,50 mx=0"}}},
      {"a click faster than a frame is a press, then a release",
       {{{Mouse(K::Down, 10, 10), Mouse(K::Up, 10, 10)}, "down held p=10,10 mx=0 [0 began 10,10 d0,0]"},
        {{}, "up p=10,10 mx=0 [0 ended 10,10 d0,0]"},
        {{}, "p=10,10 mx=0"}}},
      {"a tap faster than a frame is a press, then a lift",
       {{{Finger(K::Down, 7, 10, 20), Finger(K::Up, 7, 12, 20)},
         "down held p=10,20 mx=0 [0 began 10,20 d0,0]"},
        {{}, "up p=12,20 mx=2 [0 ended 12,20 d2,0]"},
        {{}, "p=12,20 mx=0"}}},
      {"a mouse drag moves touch 0 by its delta",
       {{{Mouse(K::Down, 100, 500)}, "down held p=100,500 mx=0 [0 began 100,500 d0,0]"},
        {{Mouse(K::Move, 110, 500), Mouse(K::Move, 130, 520)},
         "held p=130,520 mx=30 [0 moved 130,520 d30,20]"}}},
      {"a swipe starts where the finger went down, not where the moves took it",
       {{{Finger(K::Down, 1, 100, 100), Finger(K::Move, 1, 140, 100), Finger(K::Move, 1, 180, 100)},
         "down held p=100,100 mx=0 [0 began 100,100 d0,0]"},
        {{}, "held p=180,100 mx=80 [0 moved 180,100 d80,0]"},
        {{}, "held p=180,100 mx=0 [0 still 180,100 d0,0]"}}},
      {"hovering moves the pointer with no touch; Mouse X is the frame's horizontal movement",
       {{{Mouse(K::Move, 100, 100)}, "p=100,100 mx=100"},
        {{Mouse(K::Move, 140, 300), Mouse(K::Move, 125, 300)}, "p=125,300 mx=25"},
        {{}, "p=125,300 mx=0"}}},
      {"a hover after a release moves the pointer in the next frame",
       {{{Mouse(K::Down, 10, 10)}, "down held p=10,10 mx=0 [0 began 10,10 d0,0]"},
        {{Mouse(K::Up, 20, 10), Mouse(K::Move, 90, 90)}, "up p=20,10 mx=10 [0 ended 20,10 d10,0]"},
        {{}, "p=90,90 mx=70"}}},
      {"a lift is seen before the same finger's next press",
       {{{Finger(K::Down, 3, 5, 5)}, "down held p=5,5 mx=0 [0 began 5,5 d0,0]"},
        {{Finger(K::Up, 3, 5, 5), Finger(K::Down, 3, 50, 50)}, "up p=5,5 mx=0 [0 ended 5,5 d0,0]"},
        {{}, "down held p=50,50 mx=0 [0 began 50,50 d0,0]"}}},
      {"a new finger in the frame touch 0 lifts waits a frame, to be touch 0",
       {{{Finger(K::Down, 1, 5, 5)}, "down held p=5,5 mx=0 [0 began 5,5 d0,0]"},
        {{Finger(K::Up, 1, 5, 5), Finger(K::Down, 2, 50, 50)}, "up p=5,5 mx=0 [0 ended 5,5 d0,0]"},
        {{}, "down held p=50,50 mx=0 [0 began 50,50 d0,0]"}}},
      {"a second finger is touch 1 and leaves the pointer to touch 0",
       {{{Finger(K::Down, 10, 1, 1), Finger(K::Down, 11, 9, 9)},
         "down held p=1,1 mx=0 [0 began 1,1 d0,0] [1 began 9,9 d0,0]"},
        {{Finger(K::Move, 11, 19, 9)}, "held p=1,1 mx=0 [0 still 1,1 d0,0] [1 moved 19,9 d10,0]"}}},
      {"the first finger drives the pointer; once it lifts, the next finger down takes the "
       "lowest free number and, as 0, the pointer",
       {{{Finger(K::Down, 77, 100, 100)}, "down held p=100,100 mx=0 [0 began 100,100 d0,0]"},
        {{Finger(K::Down, 99, 400, 400), Finger(K::Move, 77, 120, 100)},
         "held p=120,100 mx=20 [0 moved 120,100 d20,0] [1 began 400,400 d0,0]"},
        {{Finger(K::Up, 77, 120, 100)}, "up p=120,100 mx=0 [0 ended 120,100 d0,0] [1 still 400,400 d0,0]"},
        {{Finger(K::Move, 99, 420, 400)}, "p=120,100 mx=0 [1 moved 420,400 d20,0]"},
        {{Finger(K::Down, 55, 30, 30)},
         "down held p=30,30 mx=0 [0 began 30,30 d0,0] [1 still 420,400 d0,0]"}}},
      {"a press of a finger already down is a move",
       {{{Finger(K::Down, 4, 10, 10)}, "down held p=10,10 mx=0 [0 began 10,10 d0,0]"},
        {{Finger(K::Down, 4, 30, 10)}, "held p=30,10 mx=20 [0 moved 30,10 d20,0]"}}},
      {"the mouse's echo of a touch, and its hover, leave the touch alone",
       {{{Finger(K::Down, 5, 100, 100), Mouse(K::Down, 100, 100)},
         "down held p=100,100 mx=0 [0 began 100,100 d0,0]"},
        {{Mouse(K::Move, 300, 300), Mouse(K::Up, 300, 300)}, "held p=100,100 mx=0 [0 still 100,100 d0,0]"}}},
      {"moves and lifts of a contact never seen going down are dropped",
       {{{Finger(K::Move, 4, 3, 3), Finger(K::Up, 4, 3, 3), Finger(K::Cancel, 5, 3, 3), Mouse(K::Up, 3, 3)},
         "p=0,0 mx=0"}}},
      {"a canceled touch ends as canceled",
       {{{Finger(K::Down, 8, 40, 40)}, "down held p=40,40 mx=0 [0 began 40,40 d0,0]"},
        {{Finger(K::Cancel, 8, 45, 40)}, "up p=45,40 mx=5 [0 canceled 45,40 d5,0]"}}},
      {"losing focus lets the held mouse go where it was",
       {{{Mouse(K::Down, 50, 50)}, "down held p=50,50 mx=0 [0 began 50,50 d0,0]"},
        {{kLoseFocus}, "up p=50,50 mx=0 [0 canceled 50,50 d0,0]"},
        {{}, "p=50,50 mx=0"}}},
      {"losing focus cancels every contact, after its press frame",
       {{{Finger(K::Down, 1, 2, 2), Finger(K::Down, 2, 4, 4), kLoseFocus},
         "down held p=2,2 mx=0 [0 began 2,2 d0,0] [1 began 4,4 d0,0]"},
        {{}, "up p=2,2 mx=0 [0 canceled 2,2 d0,0] [1 canceled 4,4 d0,0]"},
        {{}, "p=2,2 mx=0"}}},
      {"keys go down for one frame; two keys share a frame, the same key twice is the next frame's",
       {{{Press(Key::Space), Press(Key::T), Press(Key::Space)}, "p=0,0 mx=0 Space T"},
        {{}, "p=0,0 mx=0 Space"},
        {{}, "p=0,0 mx=0"}}},
  };
  for (const MapperCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The mapper is made outside the frame loop because it carries the contacts, the pointer's
    // position and the waiting events from one frame to the next. A new one per case keeps the
    // cases apart.
    PointerMapper m;
    std::vector<std::string> got, want;
    for (const Frame& f : c.frames) {
      // The whole feed goes in, in list order, before the frame is built. The order matters: an up
      // fed before its down would be dropped as a lift of an unknown contact.
      for (const Feed& feed : f.feed) feed(m);
      // The frame starts from an empty InputState, so a touch that is still held can only have
      // come from the mapper.
      InputState in;
      m.BuildFrame(in);
      got.push_back(Summary(in));
      want.push_back(f.expect);
    }
    // Comparing whole lists prints the full run of frames on a failure, so an event that arrives
    // one frame late can be recognised as a shift.
    EXPECT_EQ(got, want);
    // A case needs enough frames to drain the mapper. An event still waiting after the last one
    // fails here even when the texts agree.
    EXPECT_EQ(m.pending(), 0u);
  }
}

}  // namespace
}  // namespace spindle::testing
