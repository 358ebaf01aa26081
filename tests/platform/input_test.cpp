// Input events: the queue, key names and codes, aliases, axes, device ids and the translation of
// SDL events.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/plyx_sdl.h"
#include "tests/support/test_support.h"

// The queue holds 256 events. The 257th push is dropped, so pops return codes 0 through 255 in
// order and then report empty.
TEST(platform_events, QueueDropsTheNewestWhenFull) {
    event_queue q = {};
    for (int i = 0; i < 257; i++) plyx_event_push(&q, (uint32_t)i, 1, 0, i);
    EXPECT_EQ(q.count, 256);
    for (int i = 0; i < 256; i++) {
        uint32_t code;
        int pressed;
        ASSERT_EQ(plyx_event_pop(&q, &code, &pressed), 1);
        EXPECT_EQ(code, (uint32_t)i);
    }
    uint32_t code;
    int pressed;
    EXPECT_EQ(plyx_event_pop(&q, &code, &pressed), 0);
}

// A release is stored as the code with EVENT_RELEASE_BIT set; pop returns the plain code with
// pressed 0. pop_before returns an event only when its stamp is at or before the deadline. The 5 s
// 500000 µs press stays queued at 5 s 499999 µs and at 4 s 999999 µs, pops at exactly 5 s 500000
// µs, and the 5 s 600000 µs release pops by 6 s 0 µs.
TEST(platform_events, ReleaseBitAndDeadlines) {
    event_queue q = {};
    plyx_event_push(&q, 0x1010, 1, 5, 500000);
    plyx_event_push(&q, 0x1010, 0, 5, 600000);
    EXPECT_EQ(q.codes[1], 0x1010u | EVENT_RELEASE_BIT);
    uint32_t code;
    int pressed;
    EXPECT_EQ(plyx_event_pop_before(&q, &code, &pressed, 5, 499999), 0);
    EXPECT_EQ(plyx_event_pop_before(&q, &code, &pressed, 4, 999999), 0);
    ASSERT_EQ(plyx_event_pop_before(&q, &code, &pressed, 5, 500000), 1);  // exactly at the deadline
    EXPECT_EQ(code, 0x1010u);
    EXPECT_EQ(pressed, 1);
    ASSERT_EQ(plyx_event_pop_before(&q, &code, &pressed, 6, 0), 1);
    EXPECT_EQ(code, 0x1010u);
    EXPECT_EQ(pressed, 0);
}

// A device whose operations count their calls.
static int fake_acquire_keys_calls, fake_acquire_axes_calls, fake_release_calls;
// Each fake operation counts its calls in a file-wide static.
static int fake_acquire_keys(input_device *) { return ++fake_acquire_keys_calls, 1; }
static int fake_acquire_axes(input_device *) { return ++fake_acquire_axes_calls, 1; }
static void fake_release(input_device *) { fake_release_calls++; }
// Returns 1000 plus the axis index, so a read shows which axis it came from.
static int fake_read_axis(input_device *, int index) { return 1000 + index; }
static void fake_poll(input_device *) {}
static void fake_destroy(input_device *) {}

// Returns the device by value, with 8 keys and 3 axes. Once the caller adds it to a window, the
// caller's local must outlive the window's device list. The tests clear w.devices before
// returning.
static input_device fake_device(window_context *w, const char *name) {
    input_device d = {};
    d.window = w;
    snprintf(d.name, sizeof d.name, "%s", name);
    d.id = plyx_input_new_device_id(w, name);
    d.key_count = 8;
    d.axis_count = 3;
    d.acquire_keys = fake_acquire_keys;
    d.acquire_axes = fake_acquire_axes;
    d.release = fake_release;
    d.read_axis = fake_read_axis;
    d.poll = fake_poll;
    d.destroy = fake_destroy;
    return d;
}

// Names resolve through event names, mouse names, aliases, key table names, hex codes and device
// key names. Table names match loosely, ignoring case and treating spaces and underscores alike.
// Hex values are accepted only up to 0x1ff and map into the 0x1000 range. A device key resolves by
// ".key[n]" or " button n" only below its key count.
TEST(platform_names, KeyCodeLookupOrder) {
    window_context w = {};
    input_device joy = fake_device(&w, "Joystick1");
    plyx_input_add_device(&w, &joy);
    plyx_alias_add("cursor-left", "Mouse Left");
    struct {
        const char *name;
        uint32_t code;  // 0: no match
    } cases[] = {
        {"Close", EVENT_CLOSE},
        {"Mouse Right", 0x2002},
        {"cursor-left", 0x2000},
        {"Left Ctrl", 0x101D},
        {"left ctrl", 0x101D},
        {"LEFT_CTRL", 0x101D},
        {"Space", 0x1039},
        {" ", 0x1039},
        {"Keypad Enter", 0x111C},
        {"Print Screen", 0x1137},
        {"0x1ff", 0x11FF},
        {"0x200", 0},
        {"0x100000000", 0},          // wraps to 0 in 32 bits
        {"0x100000038", 0},
        {"0x0000000000000038", 0x1038},
        {"0x1F", 0x101F},
        {"0x38 ", 0},
        {"Joystick1.key[0]", joy.id},
        {"Joystick1 button 3", joy.id + 3},
        {"Joystick1 button 8", 0},   // beyond its key count
        {"Joystick2 button 0", 0},   // no such device
        {"Nothing At All", 0},
    };
    for (auto &c : cases) {
        uint32_t code = 0;
        int ok = plyx_input_key_code(&w, &code, c.name);
        // ok must be 1 exactly when a nonzero code is expected.
        EXPECT_EQ(ok, c.code != 0) << c.name;
        if (ok) {
            EXPECT_EQ(code, c.code) << c.name;
        }
    }
    // Two successful lookups on the joystick still leave keys_watched at 1.
    EXPECT_EQ(joy.keys_watched, 1);
    const char *a = plyx_input_key_name(&w, joy.id + 0);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a, "Joystick1 button 0");
    // 'a' is a plain character code, not a key or device code, so it has no name.
    EXPECT_EQ(plyx_input_key_name(&w, 'a'), nullptr);
    EXPECT_STREQ(plyx_input_key_name(&w, 0x1038), "0x38");  // Left Alt has no name
    // Empties the list before joy goes out of scope.
    w.devices = nullptr;
}

// Every table name maps to EVENT_KEY plus its scan code and back. The " " row comes back as
// "Space", and the returned pointer equals the interned text.
TEST(platform_names, EveryTableRowRoundTrips) {
    for (int i = 0; i < PLYX_KEY_TABLE_SIZE; i++) {
        uint32_t code;
        ASSERT_EQ(plyx_input_key_code(nullptr, &code, PLYX_KEY_TABLE[i].name), 1)
            << PLYX_KEY_TABLE[i].name;
        EXPECT_EQ(code, EVENT_KEY + (uint32_t)PLYX_KEY_TABLE[i].scan_code);
        const char *name = plyx_input_key_name(nullptr, code);
        std::string expected = strcmp(PLYX_KEY_TABLE[i].name, " ") == 0 ? "Space"
                                                                         : PLYX_KEY_TABLE[i].name;
        EXPECT_EQ(name, expected);
        // Names are interned: the same text gives the same pointer.
        EXPECT_EQ(name, plyx_intern_name(expected.c_str()));
    }
}

// A second alias for the same name is refused and logged, and the first alias is kept. Looking up
// an unaliased name returns the very pointer that was passed in.
TEST(platform_names, SecondAliasIsRefused) {
    temp_dir dir;
    std::string log = dir.file("log.txt");
    setenv("PLYX_LOGFILE", log.c_str(), 1);
    EXPECT_EQ(plyx_alias_add("mouse-left", "Mouse.key[0]"), 1);
    EXPECT_EQ(plyx_alias_add("mouse-left", "Mouse.key[1]"), 0);
    EXPECT_STREQ(plyx_alias_lookup("mouse-left"), "Mouse.key[0]");
    const char *other = "unaliased";
    EXPECT_EQ(plyx_alias_lookup(other), other);
    EXPECT_NE(test_read_file(log).find("Second alias for 'mouse-left' ('Mouse.key[1]') ignored\n"),
              std::string::npos);
}

// Case is ignored, and space, tab and underscore match each other. A trailing space still makes
// names differ.
TEST(platform_names, LooseCompare) {
    EXPECT_EQ(plyx_name_compare("Left Ctrl", "left_ctrl"), 0);
    EXPECT_EQ(plyx_name_compare("Left\tCtrl", "LEFT CTRL"), 0);
    EXPECT_NE(plyx_name_compare("Left Ctrl", "Left Ctrl "), 0);
    EXPECT_NE(plyx_name_compare("A", "B"), 0);
}

// Two handles on one device acquire its axes once, and it is released only when the last handle
// closes. Axes 3 and -1 lie outside its 3 axes. Reading a null handle gives 0, and closing one
// returns without error.
TEST(platform_axes, OpenTwiceAcquiresOnce) {
    window_context w = {};
    input_device d = fake_device(&w, "Joystick1");
    plyx_input_add_device(&w, &d);
    axis_handle *a = plyx_input_open_axis(&w, "Joystick1 axis 1");
    axis_handle *b = plyx_input_open_axis(&w, "Joystick1.axis[2]");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(plyx_input_open_axis(&w, "Joystick1 axis 3"), nullptr);
    EXPECT_EQ(plyx_input_open_axis(&w, "Joystick1 axis -1"), nullptr);
    EXPECT_EQ(fake_acquire_axes_calls, 1);
    EXPECT_EQ(plyx_input_read_axis(a), 1001);
    EXPECT_EQ(plyx_input_read_axis(b), 1002);
    EXPECT_EQ(plyx_input_read_axis(nullptr), 0);
    plyx_input_close_axis(a);
    EXPECT_EQ(fake_release_calls, 0);
    plyx_input_close_axis(b);
    EXPECT_EQ(fake_release_calls, 1);
    plyx_input_close_axis(nullptr);
    w.devices = nullptr;
}

// Ids use only the bits in 0x7FFF0000 and are nonzero. A taken id moves to the next 0x10000 step
// within that mask. For "ab": 97 + 256 * 98 = 25185 = 0x6261, which masked and shifted gives
// 0x62610000.
TEST(platform_devices, NewIdMovesOnWhenTaken) {
    window_context w = {};
    uint32_t first = plyx_input_new_device_id(&w, "Joystick1");
    EXPECT_NE(first, 0u);
    EXPECT_EQ(first & ~0x7FFF0000u, 0u);
    input_device d = fake_device(&w, "Joystick1");
    EXPECT_EQ(d.id, first);
    plyx_input_add_device(&w, &d);
    EXPECT_EQ(plyx_input_new_device_id(&w, "Joystick1"), (first + 0x10000) & 0x7FFF0000u);
    // Name "ab": even sum 'a', odd sum 'b'.
    window_context empty = {};
    EXPECT_EQ(plyx_input_new_device_id(&empty, "ab"), (uint32_t)((('a' + 256 * 'b') & 0x7FFF) << 16));
    w.devices = nullptr;
}

// The timestamp of 1234 ms is what the translation tests expect as 1 s and 234000 µs.
static SDL_Event key_event(Uint32 type, SDL_Scancode sc, Uint16 mod = 0) {
    SDL_Event e = {};
    e.type = type;
    e.key.timestamp = 1234;
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    return e;
}

// A key down gives a key code, and for Tab, Enter, Delete, Backspace and Escape also a character
// code. Ctrl+Backspace gives 127 instead of 8. Alt combinations, Left Alt itself and F13 give
// nothing, and Ctrl+A gives only the key code.
TEST(platform_keys, Translation) {
    struct {
        SDL_Event event;
        int count;
        uint32_t codes[2];
        int pressed[2];
    } cases[] = {
        {key_event(SDL_KEYDOWN, SDL_SCANCODE_TAB), 2, {0x100F, 9}, {1, 1}},
        {key_event(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER), 2, {0x111C, 13}, {1, 1}},
        {key_event(SDL_KEYDOWN, SDL_SCANCODE_RCTRL), 1, {0x111D}, {1}},
        {key_event(SDL_KEYDOWN, SDL_SCANCODE_DELETE), 2, {0x1153, 127}, {1, 1}},
        {key_event(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE), 2, {0x100E, 8}, {1, 1}},
        {key_event(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, KMOD_LCTRL), 2, {0x100E, 127}, {1, 1}},
        {key_event(SDL_KEYDOWN, SDL_SCANCODE_RETURN), 2, {0x101C, 13}, {1, 1}},
        {key_event(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE), 2, {0x1001, 27}, {1, 1}},
        {key_event(SDL_KEYDOWN, SDL_SCANCODE_X, KMOD_LALT), 0, {}, {}},
        {key_event(SDL_KEYDOWN, SDL_SCANCODE_LALT), 0, {}, {}},
        {key_event(SDL_KEYDOWN, SDL_SCANCODE_F10), 1, {0x1044}, {1}},
        {key_event(SDL_KEYDOWN, SDL_SCANCODE_PAUSE), 1, {0x1045}, {1}},
        {key_event(SDL_KEYDOWN, SDL_SCANCODE_NUMLOCKCLEAR), 1, {0x1145}, {1}},
        {key_event(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_LCTRL), 1, {0x101E}, {1}},
        {key_event(SDL_KEYUP, SDL_SCANCODE_TAB), 1, {0x100F}, {0}},
        {key_event(SDL_KEYDOWN, SDL_SCANCODE_F13), 0, {}, {}},
    };
    for (auto &c : cases) {
        input_event out[4];
        // At most 4 events per call; now is 5000 ms.
        int n = plyx_translate_event(&c.event, out, 4, 5000);
        ASSERT_EQ(n, c.count) << c.event.key.keysym.scancode;
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(out[i].code, c.codes[i]) << c.event.key.keysym.scancode;
            EXPECT_EQ(out[i].pressed, c.pressed[i]);
            EXPECT_EQ(out[i].seconds, 1);
            EXPECT_EQ(out[i].microseconds, 234000);
        }
    }
}

// Text input is UTF-8 decoded into one code of at most 255 per character. Overlong and cut
// sequences give nothing, and a broken byte between letters is skipped. Right and left mouse
// buttons map to 0x2002 and 0x2000, while X1 gives nothing.
TEST(platform_keys, TextAndButtons) {
    SDL_Event e = {};
    e.type = SDL_TEXTINPUT;
    strcpy(e.text.text, "\xC3\xA9");  // é
    input_event out[4];
    ASSERT_EQ(plyx_translate_event(&e, out, 4, 0), 1);
    EXPECT_EQ(out[0].code, 0xE9u);
    EXPECT_EQ(out[0].pressed, 1);
    strcpy(e.text.text, "\xE2\x82\xAC");  // € is beyond 255
    EXPECT_EQ(plyx_translate_event(&e, out, 4, 0), 0);
    // Overlong forms type nothing (not 'A', not a NUL), nor do the bytes of a broken character.
    for (const char *text : {"\xC1\x81", "\xC0\x80", "\xE0\x81\x81", "\xC3"}) {
        strcpy(e.text.text, text);
        EXPECT_EQ(plyx_translate_event(&e, out, 4, 0), 0) << testing::PrintToString(text);
    }
    strcpy(e.text.text, "a\xC3" "b");
    ASSERT_EQ(plyx_translate_event(&e, out, 4, 0), 2);
    EXPECT_EQ(out[0].code, (uint32_t)'a');
    EXPECT_EQ(out[1].code, (uint32_t)'b');

    SDL_Event b = {};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.button = SDL_BUTTON_RIGHT;
    ASSERT_EQ(plyx_translate_event(&b, out, 4, 0), 1);
    EXPECT_EQ(out[0].code, 0x2002u);
    b.type = SDL_MOUSEBUTTONUP;
    b.button.button = SDL_BUTTON_LEFT;
    ASSERT_EQ(plyx_translate_event(&b, out, 4, 0), 1);
    EXPECT_EQ(out[0].code, 0x2000u);
    EXPECT_EQ(out[0].pressed, 0);
    b.button.button = SDL_BUTTON_X1;
    EXPECT_EQ(plyx_translate_event(&b, out, 4, 0), 0);
}

// A 32-bit millisecond stamp is widened against a 64-bit now. With now at 2^32 + 100, stamp 50
// becomes 2^32 + 50, while 0xFFFFFFF0 stays before the wrap instead of landing far ahead of now.
TEST(platform_keys, StampsWidenAgainstTheClock) {
    EXPECT_EQ(plyx_widen_stamp(1234, 5000), 1234u);
    uint64_t now = ((uint64_t)1 << 32) + 100;
    EXPECT_EQ(plyx_widen_stamp(50, now), ((uint64_t)1 << 32) + 50);
    EXPECT_EQ(plyx_widen_stamp(0xFFFFFFF0u, now), 0xFFFFFFF0u);  // just before the wrap
}
