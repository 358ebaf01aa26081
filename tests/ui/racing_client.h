// A client racing on the fake race server as the handshake leaves it (slot 2), over the stock
// game folder in a fresh home: for the pages that talk to a server.
#pragma once

#include <cstdlib>
#include <string>

#include "core/folders.h"
#include "core/net_state.h"
#include "core/vfs.h"
#include "net/client.h"
#include "net/socket.h"
#include "tests/support/fake_race_server.h"
#include "tests/support/test_support.h"

struct racing_client {
    temp_dir home;
    fake_server s;
    fake_server_config config;
    std::string target;
    bool started = false;

    racing_client() {
        test_isolate_home(home);
        setenv("ZR_HOME", (test_binary_dir() + "/game").c_str(), 1);
        if (vfs_locate_game_data() != 1) return;
        vfs_build_index();
        config.auto_play = 0;
        started = fake_server_start(&s, config) == 1;
        s.accepted = 1;   // as if its accept had given the client slot 2 and its word
        s.session_slot = 2;
        s.session_word = config.connection_word;
    }
    ~racing_client() {
        net_reset_connection();
        connect_address = nullptr;
        if (started) fake_server_stop(&s);
        vfs_shutdown();
    }
    // The client's side, once the page under test is set up: 1 when its socket is open.
    int join() {
        target = "127.0.0.1:" + std::to_string(s.port);
        if (!started || net_resolve(&net_client.server_address, target.c_str(), NET_DEFAULT_PORT) != 1) return 0;
        net_client.socket = net_open_socket();
        net_client.state = NET_STATE_RACING;
        net_client.slot = net_client.local_slot = 2;
        net_client.connection_word = config.connection_word;
        net_client.last_heard = net_now();
        connect_address = target.c_str();
        return net_client.socket >= 0;
    }
};
