// The mouse driver: the software text cursor in video memory, the mouse window, reset and
// the event handler.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/mouse.hpp"
#include "platform/video.hpp"

namespace qz::platform {
namespace {

struct Event {
  std::uint16_t events, buttons;
  int x, y;
};

class MouseTest : public ::testing::Test {
 protected:
  MouseTest() : video(Adapter::Vga, 25), mouse(video, true) {
    video.put(5, 3, 'A', 0x1F);
    video.put(6, 3, 'B', 0x2E);
    mouse.reset();
  }
  // Cell (column, row) as the driver's word: attribute high, character low.
  std::uint16_t cell(int col, int row) const {
    return static_cast<std::uint16_t>((video.attrAt(col, row) << 8) | video.charAt(col, row));
  }
  VideoMemory video;
  MouseDriver mouse;
};

TEST_F(MouseTest, ShownCursorAppliesTheMasksAndHideRestoresTheCell) {
  mouse.setTextCursor(0xF000, 0x0E12);
  mouse.setPosition(4 * 8, 2 * 8);  // cell (5, 3)
  EXPECT_EQ(cell(5, 3), 0x1F41);    // nothing shown yet
  mouse.show();
  // Background and blink kept, yellow check mark.
  EXPECT_EQ(cell(5, 3), 0x1E12);
  mouse.hide();
  EXPECT_EQ(cell(5, 3), 0x1F41);
  EXPECT_FALSE(mouse.shown());
}

TEST_F(MouseTest, DefaultMasksInvertTheAttribute) {
  mouse.setPosition(4 * 8 + 7, 2 * 8 + 7);  // any pixel of the cell
  mouse.show();
  EXPECT_EQ(cell(5, 3), (0x1F41 & 0x77FF) ^ 0x7700);
}

TEST_F(MouseTest, MovingTheShownCursorPutsTheOldCellBack) {
  mouse.setTextCursor(0xF000, 0x0E12);
  mouse.setPosition(4 * 8, 2 * 8);
  mouse.show();
  mouse.hostMove(5 * 8, 2 * 8);
  EXPECT_EQ(cell(5, 3), 0x1F41);
  EXPECT_EQ(cell(6, 3), 0x2E12);
  mouse.setPosition(0, 0);
  EXPECT_EQ(cell(6, 3), 0x2E42);
  EXPECT_EQ(video.charAt(1, 1), 0x12);
}

TEST_F(MouseTest, ChangingTheMasksWhileShownRedrawsFromTheSavedCell) {
  mouse.setPosition(4 * 8, 2 * 8);
  mouse.show();
  mouse.setTextCursor(0xF000, 0x0E12);
  EXPECT_EQ(cell(5, 3), 0x1E12);
  mouse.hide();
  EXPECT_EQ(cell(5, 3), 0x1F41);
}

TEST_F(MouseTest, RefreshTakesTheNewCellUnderTheCursor) {
  mouse.setTextCursor(0xF000, 0x0E12);
  mouse.setPosition(4 * 8, 2 * 8);
  mouse.show();
  video.put(5, 3, 'Z', 0x4F);  // the screen was replaced under the shown cursor
  mouse.refreshUnderCursor();
  EXPECT_EQ(cell(5, 3), 0x4E12);
  mouse.hide();
  EXPECT_EQ(cell(5, 3), 0x4F5A);
}

TEST_F(MouseTest, ResetHidesCentresAndRestoresDefaults) {
  mouse.setTextCursor(0xF000, 0x0E12);
  mouse.setWindow(0, 0, 80, 80);
  mouse.setPosition(4 * 8, 2 * 8);
  mouse.show();
  int calls = 0;
  mouse.setEventHandler(0x7F, [&](std::uint16_t, std::uint16_t, int, int) { ++calls; });
  EXPECT_EQ(mouse.reset(), 0xFFFF);
  EXPECT_FALSE(mouse.shown());
  EXPECT_EQ(cell(5, 3), 0x1F41);
  EXPECT_EQ(mouse.pixelX(), 320);
  EXPECT_EQ(mouse.pixelY(), 96);
  mouse.hostMove(600, 190);  // the window is the full screen again
  EXPECT_EQ(mouse.pixelX(), 600);
  EXPECT_EQ(mouse.pixelY(), 190);
  EXPECT_EQ(calls, 0);  // the handler went with the reset
  mouse.setPosition(4 * 8, 2 * 8);
  mouse.show();
  EXPECT_EQ(cell(5, 3), (0x1F41 & 0x77FF) ^ 0x7700);
}

TEST_F(MouseTest, WindowClipsPositionsAndMoves) {
  mouse.setWindow(159, 79, 80, 40);  // corners in either order
  EXPECT_EQ(mouse.pixelX(), 159);    // the centre lay outside: pulled in
  EXPECT_EQ(mouse.pixelY(), 79);
  mouse.setPosition(0, 0);
  EXPECT_EQ(mouse.pixelX(), 80);
  EXPECT_EQ(mouse.pixelY(), 40);
  mouse.hostMove(1000, 1000);
  EXPECT_EQ(mouse.pixelX(), 159);
  EXPECT_EQ(mouse.pixelY(), 79);
  mouse.setWindow(-50, -50, 5000, 5000);  // held to the screen
  mouse.setPosition(5000, 5000);
  EXPECT_EQ(mouse.pixelX(), 639);
  EXPECT_EQ(mouse.pixelY(), 199);
}

TEST_F(MouseTest, ShownCursorFollowsAClippedMove) {
  mouse.setTextCursor(0xF000, 0x0E12);
  mouse.setWindow(32, 16, 47, 23);  // cells (5..6, 3)
  mouse.show();
  mouse.hostMove(0, 0);
  EXPECT_EQ(cell(5, 3), 0x1E12);
  EXPECT_EQ(video.charAt(1, 1), ' ');
  mouse.hostMove(639, 199);
  EXPECT_EQ(cell(5, 3), 0x1F41);
  EXPECT_EQ(cell(6, 3), 0x2E12);
}

TEST_F(MouseTest, HandlerIsCalledOnlyForEventsInItsMask) {
  std::vector<Event> got;
  mouse.setEventHandler(MouseDriver::kLeftDown | MouseDriver::kRightUp,
                        [&](std::uint16_t e, std::uint16_t b, int x, int y) {
                          got.push_back({e, b, x, y});
                        });
  mouse.hostMove(100, 50);  // not in the mask
  mouse.hostButtons(1);     // left down
  mouse.hostButtons(3);     // right down: not in the mask
  mouse.hostButtons(1);     // right up
  mouse.hostButtons(0);     // left up: not in the mask
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].events, MouseDriver::kLeftDown);
  EXPECT_EQ(got[0].buttons, 1);
  EXPECT_EQ(got[0].x, 100);
  EXPECT_EQ(got[0].y, 50);
  EXPECT_EQ(got[1].events, MouseDriver::kRightUp);
  EXPECT_EQ(got[1].buttons, 1);
  EXPECT_EQ(mouse.buttons(), 0);

  mouse.setEventHandler(0, [&](std::uint16_t, std::uint16_t, int, int) { got.push_back({}); });
  mouse.hostButtons(1);
  EXPECT_EQ(got.size(), 2u);
}

TEST_F(MouseTest, HandlerSeesEveryChangeWithTheFullMask) {
  std::vector<std::uint16_t> events;
  mouse.setEventHandler(0x7F,
                        [&](std::uint16_t e, std::uint16_t, int, int) { events.push_back(e); });
  mouse.hostMove(8, 8);
  mouse.hostMove(8, 8);  // no change, no event
  mouse.hostButtons(5);  // left and centre at once
  mouse.hostButtons(0);
  EXPECT_EQ(events, (std::vector<std::uint16_t>{MouseDriver::kMoved,
                                                MouseDriver::kLeftDown | MouseDriver::kCentreDown,
                                                MouseDriver::kLeftUp | MouseDriver::kCentreUp}));
}

TEST(MouseDriverAbsent, AnswersNothingAndLeavesTheScreenAlone) {
  VideoMemory video(Adapter::Vga, 25);
  video.put(41, 13, 'A', 0x07);
  MouseDriver mouse(video, false);
  EXPECT_FALSE(mouse.installed());
  EXPECT_EQ(mouse.reset(), 0);
  int calls = 0;
  mouse.setEventHandler(0x7F, [&](std::uint16_t, std::uint16_t, int, int) { ++calls; });
  mouse.show();
  EXPECT_FALSE(mouse.shown());
  EXPECT_EQ(video.charAt(41, 13), 'A');
  mouse.hostMove(10, 10);
  mouse.hostButtons(1);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(mouse.buttons(), 0);
}

}  // namespace
}  // namespace qz::platform
