// The program runtime (halt, exit handlers, pending I/O error) and the heap budget.

#include <gtest/gtest.h>

#include <string>

#include "platform/heap.hpp"
#include "platform/runtime.hpp"

namespace qz::platform {
namespace {

// Handlers run last-installed first. runExitHandlers empties the list as it goes, so a second call
// finds nothing to run.
TEST(Runtime, ExitHandlersRunNewestFirstAndOnlyOnce) {
  Runtime rt;
  std::string order;
  rt.installExitHandler([&] { order += '1'; });
  rt.installExitHandler([&] { order += '2'; });
  rt.installExitHandler([&] { order += '3'; });
  EXPECT_EQ(rt.exitHandlerCount(), 3u);
  rt.runExitHandlers();
  EXPECT_EQ(order, "321");
  rt.runExitHandlers();
  EXPECT_EQ(order, "321");
  EXPECT_EQ(rt.exitHandlerCount(), 0u);
}

// halt records the code and throws Halt carrying it, so nothing after the call runs. The code
// stays readable after the unwind.
TEST(Runtime, HaltSetsTheCodeAndUnwinds) {
  Runtime rt;
  try {
    rt.halt(2);
    FAIL() << "halt returned";
  } catch (const Halt& h) {
    EXPECT_EQ(h.code, 2);
  }
  EXPECT_EQ(rt.exitCode(), 2);
}

// Order of events: handler 3 sets the code to 1, handler 2 halts with 5, and handler 1 leaves it
// alone. runExitHandlers catches the Halt from handler 2, so handler 1 still runs and nothing
// escapes. The final code is 5.
TEST(Runtime, HaltInsideAHandlerEndsOnlyThatHandler) {
  Runtime rt;
  std::string order;
  rt.installExitHandler([&] { order += '1'; });
  rt.installExitHandler([&] {
    order += '2';
    rt.halt(5);
  });
  rt.installExitHandler([&] {
    order += '3';
    rt.setExitCode(rt.exitCode() == 0 ? 1 : rt.exitCode());
  });
  rt.setExitCode(0);
  EXPECT_NO_THROW(rt.runExitHandlers());
  EXPECT_EQ(order, "321");
  EXPECT_EQ(rt.exitCode(), 5);
}

// A handler installed while the end is running goes on top of the list. It runs before the older
// handlers still waiting, giving "2n1".
TEST(Runtime, HandlerInstalledDuringTheEndRunsNext) {
  Runtime rt;
  std::string order;
  rt.installExitHandler([&] { order += '1'; });
  rt.installExitHandler([&] {
    order += '2';
    rt.installExitHandler([&] { order += 'n'; });
  });
  rt.runExitHandlers();
  EXPECT_EQ(order, "2n1");
}

// A pending error sticks. Storing 0 does not clear it, and peekIoError only looks. ioResult
// returns the error and clears it, so the next call gives 0.
TEST(Runtime, IoResultReadsAndClearsThePendingError) {
  Runtime rt;
  EXPECT_EQ(rt.ioResult(), 0);
  rt.setIoError(2);
  rt.setIoError(0);  // success does not clear a pending error
  EXPECT_EQ(rt.peekIoError(), 2);
  EXPECT_EQ(rt.ioResult(), 2);
  EXPECT_EQ(rt.ioResult(), 0);
}

// args[0] is the program and is not counted. An index past the end yields an empty string.
TEST(Runtime, ParametersCountFromOne) {
  Runtime rt;
  EXPECT_EQ(rt.paramCount(), 0u);
  rt.args = {"C:\\QZ\\QZ.EXE", "/COMP", "D:"};
  EXPECT_EQ(rt.paramCount(), 2u);
  EXPECT_EQ(rt.paramStr(0), "C:\\QZ\\QZ.EXE");
  EXPECT_EQ(rt.paramStr(2), "D:");
  EXPECT_EQ(rt.paramStr(3), "");
}

// A refused allocate takes nothing. HeapBlock returns its bytes when it leaves scope, and a block
// that failed holds none. A release larger than inUse stops at zero. The default capacity is
// 100000.
TEST(HeapBudget, LargestFreeBlockFollowsAllocations) {
  HeapBudget heap(1000);
  EXPECT_TRUE(heap.allocate(600));
  EXPECT_FALSE(heap.allocate(401));  // nothing taken
  EXPECT_EQ(heap.largestFreeBlock(), 400u);
  {
    HeapBlock block(heap, 400);
    EXPECT_TRUE(block.ok());
    EXPECT_EQ(heap.largestFreeBlock(), 0u);
    HeapBlock none(heap, 1);
    EXPECT_FALSE(none.ok());
  }
  EXPECT_EQ(heap.largestFreeBlock(), 400u);
  heap.release(5000);  // more than in use: the budget stays sane
  EXPECT_EQ(heap.inUse(), 0u);
  EXPECT_EQ(heap.largestFreeBlock(), 1000u);
  EXPECT_EQ(HeapBudget().capacity(), 100000u);
}

}  // namespace
}  // namespace qz::platform
