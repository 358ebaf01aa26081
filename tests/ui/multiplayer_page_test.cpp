// The Multiplayer page: the recent servers behind Page Up and Page Down, the connect button in
// each client state, "Request Restart" offline and against the fake race server, and hostile
// Server texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/folders.h"
#include "core/net_state.h"
#include "core/settings.h"
#include "core/vfs.h"
#include "game/config.h"
#include "game/entry.h"
#include "game/settings_table.h"
#include "net/client.h"
#include "net/socket.h"
#include "tests/support/fake_race_server.h"
#include "tests/support/test_support.h"
#include "tests/ui/menu_test_keys.h"
#include "tests/ui/racing_client.h"
#include "ui/menu.h"
#include "ui/menu_pages.h"

using namespace menu_test;

namespace {

setting_records &S = settings;

// The page at an item, offline, with no recent servers.
void on_page(int item) {
    net_reset_connection();
    settings_reset();
    startup_install_hooks();
    bind_menu_keys();
    memset(net_recent_servers, 0, sizeof net_recent_servers);
    menu_server_selected = -1;
    console_clear();
    menu_page_changed = 0;
    menu_open(MENU_MULTIPLAYER);
    menu_selected = item;
}

void set_server(const char *text) {
    widget_text_set(&S.server_name, text);
    S.server_name.caret = (int)strlen(S.server_name.text);
}

// Connect with a text in the Server field; back on the page, offline again.
void connect_to(const char *text) {
    set_server(text);
    menu_open(MENU_MULTIPLAYER);
    menu_selected = 1;
    keys({ENTER});
    connect_address = nullptr;
}

bool console_has(const std::string &line) {
    for (int i = 0; i < console_log.head; i++)
        if (line == console_log.lines[i]) return true;
    return false;
}

}  // namespace

TEST(ui_multiplayer_page, RecentServers) {
    // The same server twice is one entry.
    on_page(1);
    connect_to("a");
    connect_to("a");
    EXPECT_STREQ(net_recent_servers[0], "a");
    EXPECT_STREQ(net_recent_servers[1], "");

    // a newest, then b: with the text a, Page Up shows b at once; Page Down goes back to a, and
    // from entry 0 leaves the history with the text kept.
    on_page(3);
    strcpy(net_recent_servers[0], "a");
    strcpy(net_recent_servers[1], "b");
    set_server("a");
    keys({PAGE_UP});
    EXPECT_STREQ(S.server_name.text, "b");
    EXPECT_EQ(menu_server_selected, 1);
    EXPECT_EQ(S.server_name.caret, 1);
    keys({PAGE_UP});   // nothing older: it stays
    EXPECT_STREQ(S.server_name.text, "b");
    EXPECT_EQ(menu_server_selected, 1);
    keys({PAGE_DOWN});
    EXPECT_STREQ(S.server_name.text, "a");
    EXPECT_EQ(menu_server_selected, 0);
    set_server("typed");
    keys({PAGE_DOWN});
    EXPECT_STREQ(S.server_name.text, "typed");
    EXPECT_EQ(menu_server_selected, -1);
    keys({PAGE_UP});   // a text other than entry 0 shows entry 0 first
    EXPECT_STREQ(S.server_name.text, "a");

    // Seventeen servers: the oldest is dropped, the cursor back to none.
    on_page(1);
    for (int i = 0; i < 17; i++) connect_to(("server" + std::to_string(i)).c_str());
    EXPECT_STREQ(net_recent_servers[0], "server16");
    EXPECT_STREQ(net_recent_servers[15], "server1");
    EXPECT_EQ(menu_server_selected, -1);
}

// Connect hands the client a copy of the text and closes the menus; open, the button leaves the
// server: at once before the server answered (state 0), else through the disconnecting state.
TEST(ui_multiplayer_page, ConnectButtonInEachState) {
    on_page(1);
    set_server("racing.example:19801");
    keys({ENTER});
    ASSERT_NE(connect_address, nullptr);
    EXPECT_STREQ(connect_address, "racing.example:19801");
    EXPECT_NE(connect_address, S.server_name.text);
    EXPECT_EQ(menu_page, MENU_NONE);
    set_server("edited while connecting");
    EXPECT_STREQ(connect_address, "racing.example:19801");
    connect_address = nullptr;

    on_page(1);
    net_client.socket = net_open_socket();
    ASSERT_GE(net_client.socket, 0);
    net_client.state = NET_STATE_CONTACTING;
    keys({ENTER});
    EXPECT_TRUE(console_has("Disconnected\n"));
    EXPECT_EQ(net_client.socket, -1);
    EXPECT_EQ(menu_page, MENU_MULTIPLAYER);

    on_page(1);
    net_client.socket = net_open_socket();
    net_client.state = NET_STATE_RACING;
    keys({ENTER});
    EXPECT_EQ(net_client.state, NET_STATE_DISCONNECTING);
    EXPECT_GE(net_client.socket, 0);
    EXPECT_EQ(menu_page, MENU_MULTIPLAYER);
    net_reset_connection();
}

// Offline "Request Restart" only closes the menus; racing, the server gets one 13-byte request.
TEST(ui_multiplayer_page, RequestRestart) {
    on_page(2);
    keys({ENTER});
    EXPECT_EQ(menu_page, MENU_NONE);
    EXPECT_FALSE(console_has("Requesting restart\n"));

    racing_client c;
    on_page(2);
    ASSERT_EQ(c.join(), 1);
    keys({ENTER});
    EXPECT_EQ(menu_page, MENU_NONE);
    EXPECT_TRUE(console_has("Requesting restart\n"));
    for (int i = 0; i < 100 && fake_server_packets(&c.s, NET_RESTART_REQUEST).empty(); i++)
        fake_server_poll(&c.s, 1.0);
    std::vector<const fake_packet *> got = fake_server_packets(&c.s, NET_RESTART_REQUEST);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->error, "");
    ASSERT_EQ(got[0]->bytes.size(), 13u);
    EXPECT_EQ(got[0]->bytes[9], 1);
    EXPECT_EQ(got[0]->bytes[10] | got[0]->bytes[11] | got[0]->bytes[12], 0);
}

// A Server text longer than the field keeps 127 characters; an empty one is still the target,
// fails to resolve and is no recent server.
TEST(ui_multiplayer_page, HostileServerTexts) {
    on_page(3);
    set_server("");
    for (int i = 0; i < 300; i++) menu_handle_key('h');
    EXPECT_EQ(strlen(S.server_name.text), 127u);

    on_page(1);
    set_server("");
    keys({ENTER});
    ASSERT_NE(connect_address, nullptr);
    EXPECT_STREQ(connect_address, "");
    stock_models_match = 1;   // the stock shapes are the build's: the client may connect
    net_client_update();
    EXPECT_TRUE(console_has("Can't resolve address\n"));
    EXPECT_EQ(connect_address, nullptr);
    EXPECT_EQ(net_client.socket, -1);
    EXPECT_STREQ(net_recent_servers[0], "");
}
