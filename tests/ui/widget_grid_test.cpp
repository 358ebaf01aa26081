// The cell grid on windows of three shapes, the pixel rectangles widgets store, the main menu's
// and the sub-pages' geometry, and the hit tests over rectangles.
#include <gtest/gtest.h>

#include <string>

#include "ui/menu_layout.h"
#include "ui/widget.h"

namespace {

// The view's size and half-extents as the projection sets them (unit distance, 4:3 at least
// as high as wide).
void set_view(int width, int height) {
    double aspect = (double)width / height, hx, hy;
    if (aspect > 4.0 / 3.0) {
        hy = 0.75;
        hx = hy * aspect;
    } else {
        hx = 1;
        hy = 1 / aspect;
    }
    view_state = {width, height, 0, 0, (float)hx, (float)hy};
}

bool same(const widget_rect &a, const widget_rect &b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

std::string text(const widget_rect &r) {
    return std::to_string(r.x0) + "," + std::to_string(r.y0) + ".." + std::to_string(r.x1) + "," +
           std::to_string(r.y1);
}

}  // namespace

TEST(ui_widget_grid, CellsMarginsAndAFifteenCellButton) {
    struct {
        int width, height;
        float cell, margin_x, margin_y;   // pixels
        widget_rect first_button;          // the main menu's "New Race"
    } cases[] = {
        // 16:9: square cells of height / 32, equal side margins.
        {1280, 720, 22.5f, 160, 0, {471, 78, 808, 101}},
        // 4:3: no margins.
        {1024, 768, 24, 0, 0, {332, 84, 692, 108}},
        // 5:4: the area touches the sides and is centred vertically.
        {1280, 1024, 30, 0, 32, {415, 137, 865, 167}},
    };
    for (auto &c : cases) {
        set_view(c.width, c.height);
        layout_pen pen;
        layout_cell cell;
        widget_grid_measure(32, 0, -4.5f, &pen, &cell);
        EXPECT_NEAR(cell.x, c.cell, 1e-4) << c.width;
        EXPECT_NEAR(cell.y, -c.cell, 1e-4) << c.width;
        EXPECT_NEAR(pen.x * cell.x, c.margin_x, 1e-3) << c.width;
        EXPECT_NEAR((pen.y + 4.5f) * cell.y, c.margin_y, 1e-3) << c.width;
        pen.x += (32 * 4.0f / 3.0f - 15) / 2;
        widget_rect r = widget_rect_at(pen, cell, 15);
        EXPECT_TRUE(same(r, c.first_button)) << c.width << ": " << text(r);
    }
}

// The main menu's nine buttons and the sub-pages' rows at 1024 x 768, which scripts click.
TEST(ui_widget_grid, MenuGeometryAt1024x768) {
    set_view(1024, 768);
    for (int k = 0; k < 8; k++) {
        widget_rect r = menu_layout_item_rect(k, -1, 0, MENU_ROW_WIDTH);
        EXPECT_TRUE(same(r, {152, 60 + 33 * k, 872, 84 + 33 * k})) << k << ": " << text(r);
    }
    // A list of 20 rows from item 2, 42 cells wide, then the item after it 1.375 cells lower.
    for (int row = 0; row < 20; row++) {
        widget_rect r = menu_layout_item_rect(2 + row, 2, 20, MENU_LIST_WIDTH);
        EXPECT_TRUE(same(r, {8, 126 + 24 * row, 1016, 150 + 24 * row})) << row << ": " << text(r);
    }
    widget_rect next = menu_layout_item_rect(22, 2, 20, MENU_ROW_WIDTH);
    EXPECT_TRUE(same(next, {152, 615, 872, 639})) << text(next);
    EXPECT_LE(next.y1, 768);
}

TEST(ui_widget_grid, HitsAreStrictlyInside) {
    widget_rect r = {10, 20, 30, 40};
    struct {
        int x, y, hit;
    } points[] = {{11, 21, 1}, {29, 39, 1}, {10, 30, 0}, {30, 30, 0}, {20, 20, 0}, {20, 40, 0}, {5, 30, 0}};
    for (auto &p : points) {
        view_state.mouse_x = p.x;
        view_state.mouse_y = p.y;
        EXPECT_EQ(widget_rect_hit(&r), p.hit) << p.x << "," << p.y;
    }
    widget_rect hidden = {1, 1, 1, 1};
    widget_hide(&hidden);
    EXPECT_TRUE(widget_is_hidden(&hidden));
    for (int x = -2; x <= 2; x++)
        for (int y = -2; y <= 2; y++) {
            view_state.mouse_x = x;
            view_state.mouse_y = y;
            EXPECT_EQ(widget_rect_hit(&hidden), 0) << x << "," << y;
        }
    // Lists: the first rectangle hit, or -1 (an empty list, no list, nothing under the pointer).
    widget_rect a = {0, 0, 100, 100}, b = {50, 50, 200, 200};
    const widget_rect *const both[] = {&hidden, &a, &b, nullptr};
    const widget_rect *const empty[] = {nullptr};
    view_state.mouse_x = view_state.mouse_y = 75;
    EXPECT_EQ(widget_list_hit(both), 1);
    view_state.mouse_x = view_state.mouse_y = 150;
    EXPECT_EQ(widget_list_hit(both), 2);
    view_state.mouse_x = view_state.mouse_y = 500;
    EXPECT_EQ(widget_list_hit(both), -1);
    view_state.mouse_x = view_state.mouse_y = 75;
    EXPECT_EQ(widget_list_hit(empty), -1);
    EXPECT_EQ(widget_list_hit(nullptr), -1);
}
