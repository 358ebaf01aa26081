// The console's input line: the history walked with Up and Down, the 100-entry bound, the
// scroll-back, a refused line left as it was, and the chat rule on a fake clock, offline and
// against a socket standing for the race server.
#include <gtest/gtest.h>

#include <string>

#include "core/console.h"
#include "core/globals.h"
#include "net/reliable.h"
#include "tests/net/net_fixture.h"
#include "tests/ui/console_fixture.h"

namespace {

void press(int code, int times = 1) {
    for (int i = 0; i < times; i++) console_edit_key(code);
}

std::string shown() {
    return console_input.text;
}

// Online on the loopback, a socket of the test standing for the race server.
class ui_console_online : public net_loopback {};

}  // namespace

TEST(ui_console_line, HistoryWalksBetweenTheOldestAndTheEditedLine) {
    console_test_reset();
    for (const char *line : {"/fov 80", "/fov 81", "/fov 82"}) console_test_enter(line);
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(console_history.count, 4);
    console_edit_key('x');
    press(CONSOLE_UP);
    EXPECT_EQ(shown(), "/fov 82");
    EXPECT_EQ(console_input.caret, 7);
    press(CONSOLE_UP, 3);
    EXPECT_EQ(shown(), "/fov 80");   // stays on the oldest
    press(CONSOLE_DOWN);
    EXPECT_EQ(shown(), "/fov 81");
    press(CONSOLE_DOWN, 5);
    EXPECT_EQ(shown(), "x");          // past the newest: the line being edited
    EXPECT_EQ(console_input.caret, 1);
    // An earlier line edited and run again becomes the newest.
    press(CONSOLE_UP, 2);
    press(CONSOLE_LEFT, 2);
    console_edit_key('9');
    EXPECT_EQ(shown(), "/fov 981");
    console_edit_key(CONSOLE_ENTER);
    EXPECT_EQ(shown(), "");
    press(CONSOLE_UP);
    EXPECT_EQ(shown(), "/fov 981");
}

TEST(ui_console_line, TheHistoryKeepsTheNewestLines) {
    console_test_reset();
    auto oldest = [] {
        press(CONSOLE_UP, 200);
        std::string s = shown();
        press(CONSOLE_DOWN, 200);
        return s;
    };
    for (int i = 1; i <= 100; i++) console_test_enter("/fov " + std::to_string(i));
    EXPECT_EQ(console_history.count, CONSOLE_HISTORY_MAX);
    EXPECT_EQ(oldest(), "/fov 2");
    console_test_enter("/fov 101");
    EXPECT_EQ(oldest(), "/fov 3");
    press(CONSOLE_UP);
    EXPECT_EQ(shown(), "/fov 101");
}

TEST(ui_console_line, ScrollBackStaysInItsRange) {
    console_test_reset();
    press(CONSOLE_PAGE_UP, 1000);
    EXPECT_EQ(console_scroll_back, CONSOLE_SCROLL_BACK_MAX);
    press(CONSOLE_PAGE_DOWN);
    EXPECT_EQ(console_scroll_back, CONSOLE_SCROLL_BACK_MAX - 1);
    press(CONSOLE_PAGE_DOWN, 1000);
    EXPECT_EQ(console_scroll_back, 0);
}

TEST(ui_console_line, ARefusedLineKeepsItsTextAndCaret) {
    console_test_reset();
    for (char c : std::string("/nosuch")) console_edit_key(c);
    press(CONSOLE_LEFT, 2);
    console_edit_key(CONSOLE_ENTER);
    EXPECT_EQ(shown(), "/nosuch");
    EXPECT_EQ(console_input.caret, 5);
    EXPECT_EQ(console_history.count, 1);
    EXPECT_TRUE(console_test_lines().empty());
}

TEST(ui_console_line, ChatOfflineWaitsTwoSecondsThenSaysNotConnected) {
    console_test_reset();
    frame_clock = 1.5;   // the clock starts at 0: the first 2 s are refused too
    console_test_enter("hello");
    EXPECT_EQ(console_test_last(), "No one likes a spammer");
    EXPECT_EQ(shown(), "hello");
    frame_clock = 10;
    console_edit_key(CONSOLE_ENTER);
    EXPECT_EQ(console_test_last(), "Not connected to server");
    EXPECT_EQ(shown(), "");
    frame_clock = 11.5;
    console_test_enter("again");
    EXPECT_EQ(console_test_last(), "No one likes a spammer");
    EXPECT_EQ(shown(), "again");
    frame_clock = 12.5;
    console_edit_key(CONSOLE_ENTER);
    EXPECT_EQ(console_test_last(), "Not connected to server");
    EXPECT_EQ(console_test_lines().size(), 4u);
}

TEST_F(ui_console_online, ChatQueuesOneTextMessage) {
    console_test_reset();
    online(NET_STATE_RACING);
    console_test_enter("hello there");
    EXPECT_EQ(shown(), "");
    ASSERT_EQ(net_reliable.queue_count, 1);
    const net_packet &p = net_reliable.queue[net_reliable.queue_first];
    EXPECT_EQ(std::string((const char *)p.data + NET_RELIABLE_HEAD, (size_t)(p.length - NET_RELIABLE_HEAD)),
              "\x13hello there");
    EXPECT_EQ(net_console_count("Not connected"), 0);
    // A full queue refuses the message: the line stays to be sent again.
    while (net_new_reliable_packet()) {
    }
    frame_clock += 3;
    console_test_enter("later");
    EXPECT_EQ(shown(), "later");
    EXPECT_EQ(net_reliable.queue_count, NET_QUEUE_MAX);
}
