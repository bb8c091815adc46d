#include "service/EngineGate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

namespace standin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Requests beyond the workers wait in line for one that frees, within their deadline.
TEST(EngineGate, WorkersServeSideBySideAndTheNextWaitsForAFreeOne) {
  EngineGate gate(2);
  auto first = std::make_unique<EngineGate::Turn>(gate, Clock::now() + 5s);
  EngineGate::Turn second(gate, Clock::now() + 5s);
  ASSERT_TRUE(first->Held());
  ASSERT_TRUE(second.Held());
  EXPECT_NE(first->Worker(), second.Worker());

  // Both workers busy: a request whose deadline comes first gives up.
  EXPECT_FALSE(EngineGate::Turn(gate, Clock::now() + 50ms).Held());

  // One that can wait gets the worker the first one frees.
  const int freed = first->Worker();
  auto third = std::async(std::launch::async, [&] {
    EngineGate::Turn turn(gate, Clock::now() + 30s);
    return turn.Worker();
  });
  EXPECT_EQ(third.wait_for(100ms), std::future_status::timeout);
  first.reset();
  EXPECT_EQ(third.get(), freed);
}

// One worker, as the engines that have one: the old single turn.
TEST(EngineGate, OneWorkerByDefault) {
  EngineGate gate;
  EXPECT_EQ(gate.Workers(), 1);
  EngineGate::Turn held(gate, Clock::now() + 5s);
  ASSERT_TRUE(held.Held());
  EXPECT_FALSE(EngineGate::Turn(gate, Clock::now() + 20ms).Held());
}

}  // namespace
}  // namespace standin
