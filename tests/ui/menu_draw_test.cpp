// The menu pages as drawn on a 1024 x 768 window: the main menu's buttons where scripts click
// them, the sub-pages' back button, pages outside the table, the console's ring of lines, and
// drawing over whatever OpenGL state the scene left.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "core/console.h"
#include "core/frame_io.h"
#include "core/settings.h"
#include "terrain/terrain.h"
#include "tests/ui/ui_screen.h"
#include "ui/console_page.h"
#include "ui/menu_chooser.h"
#include "ui/menu_layout.h"
#include "ui/menu_pages.h"

namespace {

const int W = 1024, H = 768;

struct menu_screen : ui_screen {
    menu_screen() : ui_screen(W, H) {}
};

bool bright(const unsigned char *c) {
    return c[0] > 150 && c[1] > 150 && c[2] > 150;
}

bool lit(const unsigned char *c) {
    return c[0] > 40 || c[1] > 40 || c[2] > 40;
}

double share(const picture &p, const widget_rect &r, bool (*test)(const unsigned char *)) {
    return p.share((r.x0 + 3.0) / p.width, (r.y0 + 3.0) / p.height, (r.x1 - 3.0) / p.width,
                   (r.y1 - 3.0) / p.height, test);
}

}  // namespace

TEST(ui_menu_draw, MainMenuButtonsWhereScriptsClickThem) {
    menu_screen s;
    ASSERT_TRUE(s.ready());
    menu_open(MENU_MAIN);
    menu_selected = 2;
    menu_draw_page();
    picture p = read_picture(W, H);
    for (int i = 0; i < 9; i++) {
        const widget_rect &r = menu_main_buttons[i].rect;
        EXPECT_EQ(r.x0, 332) << i;
        EXPECT_EQ(r.x1, 692) << i;
        EXPECT_EQ(r.y0, 84 + 57 * i) << i;
        EXPECT_EQ(r.y1, 108 + 57 * i) << i;
        if (i == 2)
            EXPECT_GT(share(p, r, bright), 0.6) << i;
        else
            EXPECT_LT(share(p, r, bright), 0.3) << i;
    }
}

// The scene leaves depth testing, culling and a texture on: the menus draw all the same, and
// leave that state as they found it.
TEST(ui_menu_draw, DrawsOverTheScenesStateAndRestoresIt) {
    menu_screen s;
    ASSERT_TRUE(s.ready());
    glClearDepth(0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    menu_open(MENU_MAIN);
    menu_draw_page();
    picture p = read_picture(W, H);
    EXPECT_GT(share(p, menu_main_buttons[0].rect, bright), 0.6);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glClearDepth(1);
}

TEST(ui_menu_draw, SubPagesAndPagesOutsideTheTable) {
    menu_screen s;
    ASSERT_TRUE(s.ready());
    for (int page : {14, 15, 20, -1}) {
        s.clear();
        menu_page = page;
        menu_draw_page();
        picture p = read_picture(W, H);
        EXPECT_EQ(p.share(0, 0, 1, 1, lit), 0) << page;
    }
    // Every sub-page: its title box and its back button (the chooser's "Cancel"), the selected
    // item 0, where drawing put its rectangle.
    chooser_title = "Choose Track";
    for (int page = 1; page <= 13; page++) {
        s.clear();
        menu_open(page);
        menu_draw_page();
        picture p = read_picture(W, H);
        const widget_rect &back = *menu_page_row_of(page)->items[0];
        EXPECT_LT(back.y0, 70) << page;
        EXPECT_GT(share(p, back, bright), 0.6) << page;
        // The title box, 15 cells centred at rows 1..2, holds its title's text.
        EXPECT_GT(p.share(340.0 / W, 27.0 / H, 684.0 / W, 40.0 / H, bright), 0.02) << page;
    }
    // The pages of the common layout put the back button where the layout says.
    for (int page : {MENU_NEW_RACE, MENU_CHOOSER, MENU_CONTROLS, MENU_MULTIPLAYER}) {
        menu_open(page);
        menu_draw_page();
        const widget_rect &back = *menu_page_row_of(page)->items[0];
        widget_rect want = menu_layout_item_rect(0, -1, 0, MENU_ROW_WIDTH);
        EXPECT_EQ(want.y0, 60);
        EXPECT_EQ(back.x0, want.x0) << page;
        EXPECT_EQ(back.y0, want.y0) << page;
        EXPECT_EQ(back.x1, want.x1) << page;
        EXPECT_EQ(back.y1, want.y1) << page;
    }
}

TEST(ui_menu_draw, ConsoleRingIndexWrapsBelowZero) {
    console_clear();
    console_log.head = 10;
    console_scroll_back = 0;
    EXPECT_EQ(menu_console_ring_index(0), 960);
    EXPECT_EQ(menu_console_ring_index(49), 9);
    console_scroll_back = 950;
    console_log.head = 0;
    EXPECT_EQ(menu_console_ring_index(0), 0);
    EXPECT_EQ(menu_console_ring_index(49), 49);
    console_scroll_back = 5000;   // kept within its range
    EXPECT_EQ(menu_console_ring_index(0), 0);
}

// In the editor, a track changed since its last save (the terrain's unsaved bit) adds a blinking
// red warning to the quit page: shown while the fraction of twice the clock's seconds is above
// one half.
TEST(ui_menu_draw, QuitPageWarnsOfAnUnsavedTrack) {
    menu_screen s;
    ASSERT_TRUE(s.ready());
    terrain_use_main_field();
    game_settings.editor_mode = 1;
    static double clock = 0;
    frame_io.now = [] { return clock; };
    auto red_share = [&](double seconds, int modified) {
        s.clear();
        clock = seconds;
        terrain_current->modified_flags = modified;
        menu_open(MENU_QUIT);
        menu_draw_page();
        return read_picture(W, H).share(0, 0, 1, 1, [](const unsigned char *c) {
            return c[0] > 150 && c[1] < 60 && c[2] < 60;
        });
    };
    EXPECT_GT(red_share(20.3, 7), 0.002);   // 2t = 40.6: shown
    EXPECT_EQ(red_share(20.1, 7), 0);       // 2t = 40.2: the blink's dark half
    EXPECT_EQ(red_share(20.3, 0), 0);       // saved
    EXPECT_EQ(red_share(20.3, 5), 0);       // saved since the last change: only the unsaved bit counts
    game_settings.editor_mode = 0;
    EXPECT_EQ(red_share(20.3, 7), 0);       // not the editor
    terrain_current->modified_flags = 0;
}
