// Every text a race server can make the client print (chat, bad commands, redirect targets,
// unknown track names, disconnect texts) reaches the console and the log file with its control
// bytes shown as stand-ins, so a server cannot drive the terminal that shows "lastlog.txt".
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/net/online_support.h"

namespace {

// Clears the screen, rings, resets colours, with a delete, a carriage return, a backspace, a
// tab and a line break inside.
const std::string HOSTILE = "\x1b[2J\x07\x1b[0m\x7f\r\x08\tx\nnext";
const std::string SHOWN = "^[[2J^G^[[0m^?^M^H^Ix^Jnext";

// The bytes a terminal would act on, with their places: below 32 (but newlines where lines may
// end) and 127.
std::string control_bytes(const std::string &text, bool lines_end = false) {
    std::string found;
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char c = (unsigned char)text[i];
        if ((c < 32 && !(lines_end && c == '\n')) || c == 127)
            found += std::to_string(c) + "@" + std::to_string(i) + " ";
    }
    return found;
}

struct net_online_texts : net_online {
    std::string log;
    void SetUp() override {
        // The log opens at its first line, before the fixture's set-up forgets its name.
        log = home.file("lastlog.txt");
        setenv("PLYX_LOGFILE", log.c_str(), 1);
        plyx_log("The server's texts\n");
        net_online::SetUp();
    }
    // A fresh server and client connection with the configuration.
    void restart(const fake_server_config &c) {
        fake_server_stop(&s);
        for (const std::string &e : s.errors) ADD_FAILURE() << "malformed client packet: " << e;
        net_reset_connection();
        s = fake_server();
        start(c);
    }
};

}  // namespace

TEST_F(net_online_texts, EveryServerTextIsPrintedWithItsControlBytesShown) {
    // Racing: a chat line, a bad command (echoed in the warning) and a redirect whose target is
    // printed when it is taken and again when it is due.
    race_online(fake_server_config());
    fake_server_queue_reliable(&s, 19, HOSTILE);
    fake_server_queue_reliable(&s, 24, "off_course_bias 1" + HOSTILE);
    fake_server_queue_reliable(&s, 24, "redirect 127.0.0.1:1" + HOSTILE);
    step(8);
    step(128 * 11);
    // Kicked with a reason.
    restart(fake_server_config());
    ASSERT_TRUE(step_until_state(NET_STATE_RACING, 200));
    fake_server_send(&s, fake_disconnect_text(HOSTILE), 0);
    step();
    // A track the client does not have.
    fake_server_config manual;
    manual.auto_play = 0;
    restart(manual);
    step();
    fake_server_send(&s, fake_accept(2, 7, 6));
    step();
    ASSERT_EQ(net_client.state, NET_STATE_CLIENT_INFO);
    fake_server_send(&s, fake_track(1, 0, 3, 1700, s.track_hash, "tracks/" + HOSTILE));
    step();
    // A redirect answering the contact: its target becomes the next one to contact.
    fake_server_config redirect;
    redirect.accept = FAKE_REDIRECT;
    redirect.redirect_text = "127.0.0.1:1" + HOSTILE;
    restart(redirect);
    step(4);

    std::vector<std::string> lines = all_lines();
    for (const std::string &expected :
         {SHOWN, "Warning: bad server command 'off_course_bias 1" + SHOWN + "'",
          "Redirecting to '127.0.0.1:1" + SHOWN + "' in 10 seconds", "Redirecting to '127.0.0.1:1" + SHOWN + "'",
          "Can't find track 'tracks/" + SHOWN + "'"})
        EXPECT_GE(online_count_lines(lines, expected), 1) << expected << ::testing::PrintToString(lines);
    EXPECT_EQ(online_count_lines(lines, SHOWN), 2);   // the chat line and the disconnect text
    for (const std::string &line : lines) EXPECT_EQ(control_bytes(line), "") << line;
    std::string text = test_read_file(log);
    EXPECT_NE(text.find(SHOWN + "\n"), std::string::npos) << text;
    EXPECT_EQ(control_bytes(text, true), "");
}
