// The road events through the real frame loop: scheduling, each kind's effect on the ride, the
// rain's drops and lightning, the police chase with its drain, arrest and escapes, the switches.
#include <algorithm>
#include <gtest/gtest.h>
#include <set>

#include "game/art/rain_layer.hpp"
#include "game/ride/prop.hpp"
#include "game/ride/road_events.hpp"
#include "support/game_harness.hpp"

using zelmor::Game;
using zelmor::Prop;
using zelmor::RainLayer;
using zelmor::RoadEvents;
using zelmor::testing::GameHarness;
using zelmor::testing::HarnessOptions;
using Kind = RoadEvents::Kind;

namespace {

// Options the test does not name keep their HarnessOptions defaults.
HarnessOptions with_switches(std::vector<std::string> switches) {
    HarnessOptions o;
    o.switches = std::move(switches);
    return o;
}

// Looks at direct children only and skips those already queued for deletion, so a node waiting to
// be freed does not count as present.
int children_named(const RoadEvents& ev, const std::string& name) {
    int n = 0;
    for (auto& c : ev.children())
        if (c->name == name && !c->is_queued_for_deletion()) ++n;
    return n;
}

// An arrest shows one of several titles, so a match with any of them will do. With no game-over
// title up yet the answer is false, not a crash.
bool arrested_title(Game& g) {
    static const std::set<std::string> ARRESTED = {"ARRESTATO", "T'HANNO PRESO", "IN CAMIONETTA"};
    return g.over_title && ARRESTED.count(g.over_title->text()) > 0;
}

// A run well into the route with points to lose, outside the relief, with no event yet.
struct EventRun {
    // The harness must stay declared before the reference: members are built in this order, and ev
    // is bound to an object reached through h.
    GameHarness h;
    RoadEvents& ev;
    // The comma runs start_run() first and only then dereferences h->events, so the reference is
    // taken from a game whose run has begun.
    explicit EventRun(HarnessOptions o = {}) : h(std::move(o)), ev(*(h.start_run(), h->events)) {
        // Past the 200 m below which no random event starts. A test that wants no random event
        // must therefore hold the clock back itself.
        h->distance = 600;
        // At the chase's drain of 200 points a second this lasts over eight minutes, so no chase
        // built on this run ends in an arrest unless the test lowers the score.
        h->run().contact.graze_score = 100000;
        h->phase_clock = 1;
        // An empty road with no waves: only the event under test acts on the ride.
        h->_clear_props();
        h->run().waves.spawn_accumulator = -1e12;
    }
    // Null if the car is already gone, so callers assert on the result. The 100 frames are 1.67 s
    // of chase, and the drain has been running meanwhile: tests compare scores and penalties with
    // values read after this call.
    Prop* chase() {
        ev.start(Kind::POLICE);
        // Let the car roll up into view.
        h.step(100);
        return ev.police();
    }
};

} // namespace

TEST(RoadEventsSchedule, WaitsOutTheReliefAndStartsOnTheFirstFrameAfterIt) {
    EventRun r;
    // Less than one frame of 1/60 s, so the event is due on the very first step and only the
    // relief can hold it back.
    r.ev.clock = 0.01;
    r.h->phase_clock = 37.5; // in the relief
    bool started = false;
    for (int i = 0; i < 60 && !started; ++i) {
        r.h.step();
        if (r.h->in_relief()) {
            ASSERT_EQ(r.ev.kind, Kind::NONE) << "started inside the relief";
        } else {
            started = true;
        }
    }
    // The relief has to end within the 60 frames of the loop; otherwise the checks below would say
    // nothing about the frame after it.
    ASSERT_TRUE(started);
    EXPECT_NE(r.ev.kind, Kind::NONE) << "the first frame after the relief starts the event";
    // Starting the event has put the clock back to a full gap, ready for the next one.
    EXPECT_DOUBLE_EQ(r.ev.clock, RoadEvents::GAP);
}

// The clock is already due, so distance alone decides. Starting at 150 m leaves 50 m of room for
// the half second of riding, and 201 m is past the limit before the frame begins.
TEST(RoadEventsSchedule, NoRandomEventUpTo200Metres) {
    EventRun r;
    r.ev.clock = 0;
    r.h->distance = 150;
    r.h.step(30);
    EXPECT_EQ(r.ev.kind, Kind::NONE);
    r.h->distance = 201;
    r.h.step();
    EXPECT_NE(r.ev.kind, Kind::NONE);
}

TEST(RoadEventsSchedule, GapClockCountsOnlyWhileNoEventRuns) {
    EventRun r;
    r.ev.start(Kind::RAIN);
    r.h.step(120);
    // Two seconds into a 20 s rain the gap is still whole; the 60 frames after finish() then take
    // exactly one second off it.
    EXPECT_DOUBLE_EQ(r.ev.clock, RoadEvents::GAP);
    r.ev.finish();
    r.h.step(60);
    EXPECT_NEAR(r.ev.clock, RoadEvents::GAP - 1.0, 1e-6);
}

TEST(RoadEventsSchedule, RandomKindsAreRainAndPoliceWithEqualOdds) {
    EventRun r;
    int rain = 0, police = 0;
    // Calls update() directly instead of stepping frames. The reset and the zero clock make every
    // try start from no event with one due.
    for (int i = 0; i < 2000; ++i) {
        r.ev.reset();
        r.ev.clock = 0;
        r.ev.update(1.0 / 60, 10);
        if (r.ev.kind == Kind::RAIN) ++rain;
        else if (r.ev.kind == Kind::POLICE) ++police;
    }
    r.ev.reset();
    // The full sum also shows that each try started something and that cobbles and tunnel are
    // never drawn at random.
    EXPECT_EQ(rain + police, 2000);
    EXPECT_NEAR(rain, 1000, 120); // about 5 standard deviations
}

// No frame is stepped between start() and the checks, so the timer still holds the whole duration.
// The reset keeps one kind's factor and slip from carrying into the next case.
TEST(RoadEventsKinds, DurationSpeedFactorAndSlip) {
    struct Case {
        Kind kind;
        double duration, factor, slip;
    };
    const Case cases[] = {{Kind::RAIN, 20, 0.94, 62.4},
                          {Kind::COBBLES, 14, 0.86, 28.8},
                          {Kind::TUNNEL, 16, 1.0, 0},
                          {Kind::POLICE, 18, 1.06, 0}};
    EventRun r;
    EXPECT_DOUBLE_EQ(r.h->events->speed_factor(), 1.0);
    EXPECT_DOUBLE_EQ(r.h->events->slip(), 0.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(RoadEvents::title(c.kind));
        r.ev.reset();
        r.ev.start(c.kind);
        EXPECT_EQ(r.ev.kind, c.kind);
        EXPECT_DOUBLE_EQ(r.ev.timer, c.duration);
        EXPECT_NEAR(r.h->events->speed_factor(), c.factor, 1e-12);
        EXPECT_NEAR(r.h->events->slip(), c.slip, 1e-9);
    }
}

TEST(RoadEventsKinds, RainEndsAfterItsTwentySecondsAndItsOverlaysFade) {
    EventRun r;
    r.ev.start(Kind::RAIN);
    // 1198 frames are 19.97 s, just short of the end; three more make 20.02 s, just past it. The
    // margin keeps rounding in the summed frame times from deciding the result.
    r.h.step(20 * 60 - 2);
    EXPECT_EQ(r.ev.kind, Kind::RAIN);
    r.h.step(3);
    EXPECT_EQ(r.ev.kind, Kind::NONE);
    EXPECT_GT(r.ev.child_count(), 0u) << "the overlays fade rather than vanish";
    // 40 frames, or 0.67 s, is the longest the fade may take before the overlays must be gone from
    // the tree.
    r.h.step(40);
    EXPECT_EQ(r.ev.child_count(), 0u);
}

TEST(RoadEventsRain, FirstLightningThreeSecondsInThenEveryFourAndAHalfToNine) {
    EventRun r;
    r.ev.start(Kind::RAIN);
    // 178 frames are 2.97 s and 181 are 3.02 s, so the first flash falls between the two checks.
    r.h.step(178);
    EXPECT_EQ(children_named(r.ev, "lightning"), 0);
    r.h.step(3);
    EXPECT_EQ(children_named(r.ev, "lightning"), 1);
    // The clock was set anew at the flash, up to three frames ago. Those frames may have taken
    // 0.05 s off the shortest wait of 4.5 s.
    EXPECT_GE(r.ev._storm_clock, 4.5 - 0.05);
    EXPECT_LE(r.ev._storm_clock, 9.0);
}

TEST(RoadEventsRain, DropsComeAt167ASecondFromAPoolThatStopsGrowing) {
    EventRun r;
    r.ev.start(Kind::RAIN);
    RainLayer* rain = r.ev.rain();
    ASSERT_NE(rain, nullptr);
    r.h.step(60);
    // At 167 drops a second, 70 in the air at once means each falls for about 0.42 s. The wide
    // tolerance allows for chance.
    EXPECT_NEAR(double(rain->drops_alive()), 70, 25);
    size_t made = rain->sprites_made();
    r.h.step(10 * 60);
    // Ten more seconds of about 1670 drops reuse the same sprites (a few more at most, for the
    // odd moment when more drops or rings are alive at once).
    EXPECT_LE(rain->sprites_made(), made + 20);
    EXPECT_LE(rain->sprites_made(), 140u);
    EXPECT_GT(rain->rings_alive() + rain->drops_alive(), 40u);
}

TEST(RoadEventsPolice, ADrainWithNothingElseEndsInAnArrestAndHoldsTheTimer) {
    EventRun r;
    r.h->run().contact.graze_score = 1000;
    r.ev.start(Kind::POLICE);
    r.h.step(60);
    EXPECT_NEAR(r.h->penalty, 200, 1) << "200 points a second";
    int frames = 0;
    // The 30 s limit is longer than the chase's own 18 s and only keeps a chase that never ends
    // from hanging the test.
    while (r.h->state == Game::State::PLAYING && frames < 60 * 30) {
        r.h.step();
        ++frames;
        // Checked again after the step because the frame that makes the arrest leaves the state
        // OVER, and the timer's floor of 2 s is a rule for the chase still running.
        if (r.h->state == Game::State::PLAYING) { ASSERT_GE(r.ev.timer, 2.0); }
    }
    EXPECT_EQ(r.h->state, Game::State::OVER);
    EXPECT_TRUE(arrested_title(r.h.game()));
    EXPECT_EQ(r.h->current_score(), 0);
    // The car stays where it stopped until the next run resets the runner.
    ASSERT_NE(r.ev.police(), nullptr);
    double y = r.ev.police()->position.y;
    r.h.step(30);
    ASSERT_NE(r.ev.police(), nullptr);
    EXPECT_DOUBLE_EQ(r.ev.police()->position.y, y);
    r.h->_start_run();
    r.h.step();
    EXPECT_EQ(r.ev.police(), nullptr);
    EXPECT_EQ(r.ev.child_count(), 0u);
    EXPECT_EQ(r.ev.kind, Kind::NONE);
}

TEST(RoadEventsPolice, CarHangsAtTheBottomOfTheViewAndFollowsTheLane) {
    EventRun r;
    Prop* car = r.chase();
    ASSERT_NE(car, nullptr);
    r.h.step(120);
    // Heights grow downwards, so this is the largest y allowed. For a box 300 px high it lies 66
    // px above the bottom edge.
    const double lowest = r.h->geometry().screen.y - 0.22 * car->box.y;
    EXPECT_LE(car->position.y, lowest + 1e-9);
    EXPECT_NEAR(car->position.x, r.h->lane_x(r.h->lane), 1.0);
    EXPECT_EQ(car->z_index, 18);
    // The chasing car is kept out of the list of ordinary props; code that walks that list must
    // not expect to find it there.
    EXPECT_TRUE(std::none_of(r.h->props.begin(), r.h->props.end(), [car](auto& h) { return h.refers_to(car); }));
}

TEST(RoadEventsPolice, NitroForOneAndAQuarterSecondsShakesTheCarOff) {
    EventRun r;
    ASSERT_NE(r.chase(), nullptr);
    const int bonus = r.h->run().contact.graze_score;
    // 1.25 s is 75 frames. Spread evenly, a progress of 3.0 is 0.04 a frame: 2.96 after 74 frames,
    // so the car is still there, and 3.0 after the 75th.
    r.h->run().power.boost_timer = 1.25;
    r.h.step(74);
    EXPECT_NE(r.ev.police(), nullptr);
    r.h.step(1);
    EXPECT_EQ(r.ev.police(), nullptr) << "progress reaches 3.0 with the last nitro frame";
    EXPECT_EQ(r.h->run().contact.graze_score, bonus + 400);
    // Under 3 s of the 18 have passed, so about 15 would be left. Shaking the car off cuts that to
    // a second at most, which the 61 frames below run out.
    EXPECT_LE(r.ev.timer, 1.0);
    EXPECT_EQ(r.ev.kind, Kind::POLICE);
    int penalty = r.h->penalty;
    r.h.step(61);
    EXPECT_EQ(r.ev.kind, Kind::NONE);
    EXPECT_EQ(r.h->penalty, penalty) << "no drain once the car is gone";
}

TEST(RoadEventsPolice, SbroShortOfTwoSecondsResetsTheBurn) {
    EventRun r;
    ASSERT_NE(r.chase(), nullptr);
    // Each round's 1.9 s of SBRO is over after 114 of the 130 frames. Two rounds are needed: if
    // the burn added up instead of resetting, 3.8 s in all would pass the two seconds and lose the
    // car.
    for (int round = 0; round < 2; ++round) {
        r.h->run().power.sbro_timer = 1.9;
        r.h.step(130);
        ASSERT_NE(r.ev.police(), nullptr) << "round " << round;
        EXPECT_EQ(r.ev._sbro_burn, 0.0);
    }
    const int bonus = r.h->run().contact.graze_score;
    r.h->run().power.sbro_timer = 2.5;
    // 115 frames are 1.92 s of burn, just short of two seconds; the ten below bring it to 2.08 s.
    r.h.step(115);
    EXPECT_NE(r.ev.police(), nullptr);
    r.h.step(10);
    EXPECT_EQ(r.ev.police(), nullptr);
    EXPECT_EQ(r.h->run().contact.graze_score, bonus + 400);
    EXPECT_LE(r.ev.timer, 0.8);
    r.h.step(50);
    EXPECT_EQ(r.ev.kind, Kind::NONE);
}

TEST(RoadEventsPolice, VehiclesAndRoadworksWreckTheCarOtherPropsDoNothing) {
    struct Case {
        Prop::Kind kind;
        bool wrecks;
    };
    const Case cases[] = {{Prop::Kind::CAR, true},      {Prop::Kind::VAN, true},  {Prop::Kind::ROADWORKS, true},
                          {Prop::Kind::POTHOLE, false}, {Prop::Kind::OIL, false}, {Prop::Kind::SUPPLI, false},
                          {Prop::Kind::COFFEE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        EventRun r;
        Prop* car = r.chase();
        ASSERT_NE(car, nullptr);
        auto other = std::make_unique<Prop>(c.kind);
        other->box = {200, 200};
        other->lane = r.h->lane;
        // Four tenths of the car's height above its position, in the same lane, so the boxes
        // overlap and one frame is enough for contact.
        other->position = car->position + eng::Vec2{0, -car->box.y * 0.4};
        // The world owns the prop and the props list only refers to it. It has to be in both to be
        // a live obstacle.
        Prop* p = r.h->world->add_child(std::move(other));
        r.h->props.emplace_back(p);
        const int bonus = r.h->run().contact.graze_score;
        r.h.step();
        if (!c.wrecks) {
            EXPECT_EQ(r.ev.police(), car);
            // No wreck bonus; a SUPPLÌ laid over the rider is simply collected.
            EXPECT_EQ(r.h->run().contact.graze_score,
                      bonus + (c.kind == Prop::Kind::SUPPLI ? 25 * r.h->run().contact.multiplier : 0));
            continue;
        }
        EXPECT_EQ(r.ev.police(), nullptr);
        EXPECT_EQ(r.h->run().contact.graze_score, bonus + 250);
        EXPECT_TRUE(r.h->props.empty()) << "the wreck no longer drives or collides";
        EXPECT_LE(r.ev.timer, 0.8);
        // Two explosions 0.24 s apart: the second lifts the decayed shake back to its full strength.
        EXPECT_DOUBLE_EQ(r.h->_shake, 46);
        // The shake decays after the first blast, so the first frame back at 46 marks the second.
        // 0.24 s is 14.4 frames, hence the 15th, give or take one.
        int second = 0;
        for (int f = 1; f <= 20 && !second; ++f) {
            r.h.step();
            if (r.h->_shake >= 46) second = f;
        }
        EXPECT_NEAR(second, 15, 1);
        // Taken while both props still exist, since the raw pointers dangle once they are freed.
        // Asking even for marked objects proves they are really gone and not just waiting for
        // deletion.
        eng::Handle<Prop> car_h(car), other_h(p);
        r.h.step(35); // thrown, tinted and faded in 0.7 s; the event ends 0.8 s after the crash
        EXPECT_EQ(car_h.get_even_if_marked(), nullptr);
        EXPECT_EQ(other_h.get_even_if_marked(), nullptr);
        EXPECT_EQ(r.ev.kind, Kind::NONE);
    }
}

TEST(RoadEventsPolice, ALaneCountChangeSnapsTheCarToTheRidersNewLane) {
    EventRun r;
    Prop* car = r.chase();
    ASSERT_NE(car, nullptr);
    // Goes both up and down in lane count. The position is compared before any frame runs, so the
    // car must be moved by the lane change itself and not glide over afterwards.
    for (int count : {3, 2, 3}) {
        r.h->_apply_lanes(count, false);
        ASSERT_EQ(r.h->geometry().lane_count, count);
        EXPECT_DOUBLE_EQ(car->position.x, r.h->lane_x(r.h->lane)) << count << " lanes";
        EXPECT_EQ(car->lane, r.h->lane);
        r.h.step(30);
    }
}

TEST(RoadEventsCobbles, LastExactlyAsLongAsTheSquareBothWays) {
    EventRun r;
    r.ev.clock = 1e9; // no random event meanwhile
    struct Step {
        double distance; // set before a frame; the frame itself adds a fraction of a metre
        Kind expected;
    };
    // The square spans 3050 to 3450 m, and 20550 to 20950 m on the way back. The order matters:
    // each entry starts from the event the one before left, so the entries just past an end check
    // that leaving stops the cobbles.
    const Step route[] = {
        {3049.0, Kind::NONE},     {3050.0, Kind::COBBLES},  {3300.0, Kind::COBBLES},
        {3449.0, Kind::COBBLES},  {3450.0, Kind::NONE},     // out, into VIALE TIRRENO
        {20549.0, Kind::NONE},    {20550.5, Kind::COBBLES}, // back the other way
        {20949.0, Kind::COBBLES}, {20951.0, Kind::NONE},    // into VIA NOMENTANA
    };
    for (const Step& s : route) {
        r.h->distance = s.distance;
        r.h.step();
        EXPECT_EQ(r.ev.kind, s.expected) << "at " << s.distance << " m";
        if (s.expected == Kind::COBBLES) {
            // Far above the 14 s of cobbles started on their own: on the square the distance ends
            // the event, not the timer.
            EXPECT_GT(r.ev.timer, 990) << "cannot run out on the square";
            EXPECT_DOUBLE_EQ(r.h->events->speed_factor(), 0.86);
        }
    }
}

TEST(RoadEventsCobbles, TakingOverEndsARainOrAChaseProperly) {
    for (Kind earlier : {Kind::RAIN, Kind::POLICE}) {
        SCOPED_TRACE(RoadEvents::title(earlier));
        EventRun r;
        r.ev.start(earlier);
        r.h.step(90);
        r.ev.start(Kind::COBBLES);
        EXPECT_EQ(r.ev.kind, Kind::COBBLES);
        // Both are null at once, with no frame in between, although their nodes may still be
        // fading out in the tree. That is why the child count is checked only after the 90 frames.
        EXPECT_EQ(r.ev.police(), nullptr);
        EXPECT_EQ(r.ev.rain(), nullptr);
        const int penalty = r.h->penalty;
        r.h.step(90); // the car drops back, the sheen and the drops in flight fade
        EXPECT_EQ(r.ev.child_count(), 0u);
        EXPECT_EQ(r.h->penalty, penalty);
        EXPECT_EQ(r.ev.kind, Kind::COBBLES);
    }
}

TEST(RoadEventsTunnel, MaskFollowsTheRiderAndLightsComeEvery620Pixels) {
    EventRun r;
    r.ev.start(Kind::TUNNEL);
    r.h.step();
    EXPECT_EQ(children_named(r.ev, "EventArt"), 3) << "the mask and the first pair of lights";
    // This timer is measured in pixels of road, not seconds. After the first pair of lights it
    // holds what is left of the 620 to the next.
    EXPECT_LE(r.ev.tunnel_light_timer, 620.0);
    EXPECT_GT(r.ev.tunnel_light_timer, 0.0);
}

TEST(RoadEventsSwitches, PoliceWithArresttestEndsAsAnArrestAtOnce) {
    GameHarness h(with_switches({"police", "arresttest"}));
    h.finish_startup();
    // Allows a few frames for the arrest but stops at the first one that ends the run.
    for (int i = 0; i < 5 && h->state == Game::State::PLAYING; ++i) h.step();
    EXPECT_EQ(h->state, Game::State::OVER);
    EXPECT_TRUE(arrested_title(h.game()));
}

TEST(RoadEventsSwitches, PoliceAloneGivesAChaseToWatch) {
    GameHarness h(with_switches({"police"}));
    h.finish_startup();
    h.step(300);
    EXPECT_EQ(h->state, Game::State::PLAYING);
    EXPECT_EQ(h->events->kind, Kind::POLICE);
    EXPECT_NE(h->events->police(), nullptr);
    // 300 frames drain about 1000 points at 200 a second; the bound leaves half a second of slack.
    EXPECT_GT(h->penalty, 900);
}

TEST(RoadEventsSwitches, CobblesLastUntilTheFirstLegEnds) {
    GameHarness h(with_switches({"cobbles"}));
    h.finish_startup();
    h.step(30);
    EXPECT_EQ(h->events->kind, Kind::COBBLES);
    EXPECT_TRUE(h->_riding_on_setts()) << "the road is the square's, not asphalt";
    h->distance = 400;
    h.step();
    EXPECT_EQ(h->events->kind, Kind::NONE);
}

TEST(RoadEventsSwitches, SmashSendsAFastCarIntoRoadworks) {
    GameHarness h(with_switches({"smash"}));
    h.finish_startup();
    ASSERT_EQ(h->state, Game::State::PLAYING);
    // Handles rather than pointers, because the props may be freed while the loop below steps the
    // game.
    eng::Handle<Prop> barrier, car;
    for (auto& p : h->props) {
        if (!p) continue;
        if (p->kind == Prop::Kind::ROADWORKS && p->lane == 0) barrier = p;
        if (p->kind == Prop::Kind::CAR && p->lane == 0 && p->speed_scale == 3.0) car = p;
    }
    ASSERT_TRUE(barrier && car);
    EXPECT_EQ(car->variant, 3);
    auto listed = [&h](const eng::Handle<Prop>& x) {
        return std::any_of(h->props.begin(), h->props.end(), [&x](auto& p) { return p == x; });
    };
    // Gives the car five seconds to reach the barrier. The barrier could also leave the list by
    // being passed, so the car's lowered speed below is what tells a smash from that.
    for (int frames = 0; listed(barrier) && frames < 300; ++frames) h.step();
    EXPECT_FALSE(listed(barrier));
    ASSERT_TRUE(car);
    EXPECT_LT(car->speed_scale, 3.0) << "smashed by the car, not just left behind";
}

TEST(RoadEventsSwitches, FxTurnsEverythingOn) {
    GameHarness h(with_switches({"fx"}));
    h.finish_startup();
    h.step();
    EXPECT_EQ(h->state, Game::State::PLAYING);
    EXPECT_EQ(h->run().contact.shields, 2);
    EXPECT_EQ(h->run().contact.multiplier, 5);
    // So long a nitro stays on for as long as anyone watches, rather than running out during the
    // display.
    EXPECT_GT(h->run().power.boost_timer, 990);
    EXPECT_TRUE(h->nitro);
}

TEST(RoadEventsSwitches, SeveralSwitchesLeaveTheLastOneRunning) {
    // Police stands first here yet is the one left running, so the list is not simply applied
    // front to back with the last entry winning.
    GameHarness h(with_switches({"police", "rain", "tunnel"}));
    h.finish_startup();
    h.step(2);
    EXPECT_EQ(h->state, Game::State::PLAYING);
    EXPECT_EQ(h->events->kind, Kind::POLICE);
    EXPECT_GE(h->events->timer, 998.0);
    // Counts the tunnel's mask and lights and the rain layer together, so one zero rules out
    // leftovers of both.
    EXPECT_EQ(children_named(*h->events, "EventArt") + (h->events->rain() ? 1 : 0), 0)
        << "the earlier events went with the run they started in";
}

TEST(RoadEventsPause, EverythingFreezesButWhatIsAlreadyFalling) {
    EventRun r;
    r.ev.start(Kind::RAIN);
    r.h.step(60);
    RainLayer* rain = r.ev.rain();
    ASSERT_NE(rain, nullptr);
    const double timer = r.ev.timer;
    r.h->_toggle_pause();
    r.h.step(40); // longer than the slowest drop's fall
    EXPECT_DOUBLE_EQ(r.ev.timer, timer);
    // With the spawning stopped, the count can reach zero only if the falling drops go on moving
    // through the pause.
    EXPECT_EQ(rain->drops_alive(), 0u) << "the drops in flight land, no new ones come";

    EventRun p;
    ASSERT_NE(p.chase(), nullptr);
    const int penalty = p.h->penalty;
    p.h->_toggle_pause();
    // A second of running chase would add about 200 to the penalty, so an equal value shows that
    // the drain stops too.
    p.h.step(60);
    EXPECT_EQ(p.h->penalty, penalty);
}
