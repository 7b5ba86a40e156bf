#include "pc/machine/event_queue.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>
#include <memory>
#include <string>

namespace pc {
namespace {

// Runs every event due at or before t, recording when each ran.
void run_until(event_queue& q, nanoseconds t, std::vector<nanoseconds>* times = nullptr) {
    while (q.run_due(t, [&](nanoseconds at) { if (times) times->push_back(at); }, [] {})) {
    }
}

TEST(event_queue, events_run_by_time_and_ties_by_the_order_they_were_scheduled) {
    event_queue q;
    std::string order;
    struct { nanoseconds at; char name; } cases[] = {{30, 'a'}, {10, 'b'}, {30, 'c'}, {20, 'd'}, {10, 'e'}, {30, 'f'}};
    for (auto& c : cases) q.schedule(c.at, [&order, n = c.name] { order += n; });
    std::vector<nanoseconds> times;
    run_until(q, 19, &times);
    EXPECT_EQ(order, "be");
    run_until(q, 100, &times);
    EXPECT_EQ(order, "bedacf");
    EXPECT_EQ(times, (std::vector<nanoseconds>{10, 10, 20, 30, 30, 30}));
    EXPECT_TRUE(q.empty());
}

TEST(event_queue, cancel_removes_only_its_event_and_an_event_that_ran_is_ignored) {
    event_queue q;
    std::string order;
    event_id a = q.schedule(10, [&] { order += 'a'; });
    event_id b = q.schedule(20, [&] { order += 'b'; }, true);
    q.schedule(20, [&] { order += 'c'; });
    EXPECT_TRUE(q.has_work());
    run_until(q, 10);
    q.cancel(a);  // ran already
    q.cancel(b);
    EXPECT_TRUE(q.has_work());
    run_until(q, 100);
    EXPECT_EQ(order, "ac");
    EXPECT_FALSE(q.has_work());
}

TEST(event_queue, an_event_may_schedule_and_cancel_others_while_it_runs) {
    event_queue q;
    std::string order;
    event_id later = 0;
    later = q.schedule(50, [&] { order += 'x'; });
    q.schedule(10, [&] {
        order += 'a';
        q.cancel(later);
        // Many new events, so the slots grow while this callback runs from one of them.
        for (int i = 0; i < 64; ++i) q.schedule(20 + nanoseconds(i), [&order, i] { if (i % 16 == 0) order += 'n'; });
        q.schedule(10, [&] { order += 'b'; });  // due now: runs in this same pass
    });
    run_until(q, 100);
    EXPECT_EQ(order, "abnnnn");
}

TEST(event_queue, large_and_owning_callbacks_run_and_are_destroyed_once) {
    auto owned = std::make_shared<int>(0);
    {
        event_queue q;
        std::array<char, 200> big{};
        big[199] = 'z';
        std::string order;
        q.schedule(10, [&order, big, owned] { order += big[199]; ++*owned; });
        q.schedule(20, [owned] { ++*owned; });
        event_id gone = q.schedule(30, [owned] { ++*owned; });
        q.schedule(40, [owned] { ++*owned; });  // still pending when the queue goes
        EXPECT_EQ(owned.use_count(), 5);
        q.cancel(gone);
        run_until(q, 25);
        EXPECT_EQ(order, "z");
        EXPECT_EQ(*owned, 2);
        EXPECT_EQ(owned.use_count(), 2);  // the ones that ran or were cancelled let go
    }
    EXPECT_EQ(owned.use_count(), 1);
}

TEST(event_queue, a_callback_that_throws_frees_its_slot) {
    event_queue q;
    auto owned = std::make_shared<int>(0);
    q.schedule(10, [owned] { throw 1; });
    EXPECT_THROW(run_until(q, 10), int);
    EXPECT_EQ(owned.use_count(), 1);
    bool ran = false;
    q.schedule(20, [&] { ran = true; });
    run_until(q, 20);
    EXPECT_TRUE(ran);
}

// The timer's tick lies beside the other events, but it must run where it would
// run among them: by time, ties by the order of scheduling (it arms itself again
// from its own callback, as the timer does).
TEST(event_queue, the_tick_runs_among_the_others_by_time_and_ties_by_scheduling_order) {
    event_queue q;
    std::string order;
    std::vector<nanoseconds> ticks = {10, 20, 20, 40};  // when each tick is armed for, in turn
    size_t next_tick = 0;
    q.set_ticker([&] {
        order += 'T';
        if (++next_tick < ticks.size()) q.arm_ticker(ticks[next_tick]);
    });
    q.schedule(10, [&] { order += 'a'; });  // scheduled before the first tick was armed
    q.arm_ticker(ticks[0]);
    q.schedule(10, [&] { order += 'b'; });  // after it
    q.schedule(20, [&] { order += 'c'; });  // before the first tick arms the second
    q.schedule(30, [&] { order += 'd'; });
    std::vector<nanoseconds> times;
    run_until(q, 100, &times);
    // The third tick, armed at 20 by the second, comes after c, which was scheduled before.
    EXPECT_EQ(order, "aTbcTTdT");
    EXPECT_EQ(times, (std::vector<nanoseconds>{10, 10, 10, 20, 20, 20, 30, 40}));
    EXPECT_TRUE(q.empty());
}

TEST(event_queue, the_tick_is_idle_and_arming_it_again_or_cancelling_it_replaces_it) {
    event_queue q;
    int ticks = 0;
    q.set_ticker([&] { ++ticks; });
    event_id first = q.arm_ticker(50);
    EXPECT_FALSE(q.empty());
    EXPECT_FALSE(q.has_work()) << "a CPU waiting with interrupts off is not woken by the tick";
    EXPECT_EQ(q.next_time(), 50u);
    event_id second = q.arm_ticker(30);  // a new count reloads the timer
    EXPECT_NE(first, second);
    EXPECT_EQ(q.next_time(), 30u);
    q.cancel(first);  // no longer armed: nothing happens
    EXPECT_EQ(q.next_time(), 30u);
    run_until(q, 100);
    EXPECT_EQ(ticks, 1);
    q.arm_ticker(200);
    q.cancel(q.arm_ticker(150));
    EXPECT_TRUE(q.empty());
    run_until(q, 300);
    EXPECT_EQ(ticks, 1);
}

}  // namespace
}  // namespace pc
