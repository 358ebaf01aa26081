// The console's command table: one row per command with its word, its kind of match and its
// routine, the matching, the number reader the commands share, and the commands that set
// values (display toggles, tuning values, camera and logging tools).
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "bike/rider.h"
#include "bike/wheel_contacts.h"
#include "core/console.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/vfs.h"
#include "present/callouts.h"
#include "present/camera.h"
#include "present/engine_sound.h"
#include "present/hud.h"
#include "present/keycam.h"
#include "race/demo.h"
#include "race/race.h"
#include "race/track.h"
#include "terrain/decal.h"
#include "terrain/terrain.h"
#include "terrain/tile.h"
#include "ui/console_page.h"
#include "ui/menu.h"

int console_is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int console_scan(const char *text, const char *kinds, double *out) {
    int n = 0;
    for (; kinds[n]; n++) {
        int i;
        double v;
        const char *end;
        if (kinds[n] == 'd' ? !util_parse_int(text, &i, &end) : !util_parse_number(text, &v, &end)) break;
        // A number read whole: "90deg" or "5x" is no number.
        if (*end && !console_is_blank(*end)) break;
        out[n] = kinds[n] == 'd' ? i : v;
        text = end;
    }
    return n;
}

// A finite number as a float, within the float range.
static float to_float(double v) {
    return (float)std::clamp(v, -(double)FLT_MAX, (double)FLT_MAX);
}

// Flips a flag and says which way it went.
static int toggle(int *flag, const char *label) {
    *flag = !*flag;
    console_printf("%.60s %s", label, *flag ? "ON" : "OFF");
    return 1;
}

// An integer setting: the number read, kept within lo..hi; a missing one keeps the old value.
static void read_int(const char *argument, int *value, int lo, int hi) {
    double v;
    if (console_scan(argument, "d", &v) == 1) *value = std::clamp((int)v, lo, hi);
}

// 1 when the viewed slot holds a rider; else 0, and the command's word is told it needs one.
static int rider_in_view(const char *word) {
    if (viewed_slot >= 0 && viewed_slot < RIDER_SLOTS && rider_has_bike(viewed_slot)) return 1;
    console_printf("%s needs a rider in view", word);
    return 0;
}

static int cmd_renderstats(const char *) {
    game_settings.draw_render_stats = 1;
    std::fill(std::begin(hud_stat_maxima), std::end(hud_stat_maxima), 0);
    return 1;
}

static int cmd_togglespy(const char *) {
    return toggle(&settings.spy, "Spy mode");
}

static int cmd_togglegraph(const char *) {
    return toggle(&suspension_graph_on, "Suspension graph");
}

static int cmd_bbopt(const char *argument) {
    // A window past the bound would overflow the sort's index arithmetic.
    read_int(argument, &settings.billboard_optimize_lookahead, 0, BILLBOARD_LOOKAHEAD_MAX);
    console_printf("Billboard optimization window is now %d", settings.billboard_optimize_lookahead);
    return 1;
}

// The pipe of the viewed rider's engine sound: length, spread, gain, first and last tap over
// the defaults of its engine class.
static int cmd_pipe(const char *argument) {
    if (!rider_in_view("pipe")) return 0;
    const char *engine = bike_engine_class(rider_slot_at(viewed_slot));
    bool four_stroke = engine && (strcmp(engine, "250f") == 0 || strcmp(engine, "450f") == 0);
    double v[5] = {1.75, 0.3, -0.75, 0, 15};
    if (four_stroke) {
        v[0] = 5.0;
        v[1] = 0.918;
        v[2] = -0.85;
    }
    console_scan(argument, "fffdd", v);
    engine_sound_set_pipe(&engine_sounds[viewed_slot].params, to_float(v[0]), to_float(v[1]),
                          to_float(v[2]), (int)v[3], (int)v[4]);
    console_print("Pipe updated");
    return 1;
}

static int cmd_namedemo(const char *argument) {
    console_cmd_namedemo(argument);
    return 1;
}

static int cmd_camangle(const char *argument) {
    if (!rider_in_view("camangle")) return 0;
    double v[2];
    if (console_scan(argument, "ff", v) != 2) {
        console_print("Usage: camangle <yaw> <pitch>");
        return 1;
    }
    double yaw = std::remainder(v[0], 360.0), pitch = std::clamp(v[1], -90.0, 90.0);
    free_camera.yaw_rate = free_camera.pitch_rate = 0;
    free_camera.yaw = (float)(yaw * M_PI / 180);
    free_camera.pitch = (float)(pitch * M_PI / 180);
    console_print("Camera aimed");
    return 1;
}

static int cmd_fov(const char *argument) {
    // The word may run on in letters ("/fovx 90"): the number follows them.
    while (isalpha((unsigned char)*argument)) argument++;
    double v;
    if (!util_parse_number(argument, &v) || !widget_slider_parse(&settings.fov, argument)) {
        console_print("Usage: fov <degrees>");
        return 1;
    }
    const slider_widget &f = settings.fov;
    if ((float)v == (float)f.value)
        console_print("fov set");
    else
        console_printf("fov set to %g: outside %g to %g", f.value, f.minimum, f.maximum);
    return 1;
}

// The frame-time histogram as "bucket=count" pairs, then emptied.
static int cmd_fpshist(const char *) {
    int *counts = menu_hooks.frame_histogram;
    if (!counts) return 1;
    char line[256];
    int n = 0;
    for (int i = 0; i < 8; i++) {
        n += snprintf(line + n, sizeof line - (size_t)n, "%d=%d ", 128 >> i, counts[i]);
        counts[i] = 0;
    }
    console_print(line);
    return 1;
}

static int cmd_forcereload(const char *) {
    track_reload_request = 1;
    console_print("Track will be reloaded on next restart");
    return 1;
}

static int cmd_randdump(const char *) {
    return 1;
}

static int cmd_togglekeycam(const char *) {
    return toggle(&keycam_mode, "Keycam mode");
}

static int cmd_togglefps(const char *) {
    return toggle(&settings.draw_fps, "FPS display");
}

static int cmd_toggletime(const char *) {
    return toggle(&settings.draw_time, "Time display");
}

static int cmd_toggleping(const char *) {
    return toggle(&settings.draw_ping, "Ping display");
}

static int cmd_togglespam(const char *) {
    return toggle(&spam_filter, "Hide spam");
}

static int cmd_togglespeed(const char *) {
    return toggle(&settings.draw_speed, "Speed display");
}

// 1 when the text holds the part, letters compared without case (ASCII, whatever the locale).
static int contains_folded(const char *text, const char *part) {
    size_t n = strlen(part);
    for (; *text; text++) {
        size_t i = 0;
        while (i < n && text[i] &&
               tolower((unsigned char)text[i]) == tolower((unsigned char)part[i]))
            i++;
        if (i == n) return 1;
    }
    return n == 0;
}

static int cmd_listfiles(const char *argument) {
    vfs_build_index();
    char text[CONSOLE_LINE_SIZE];
    for (int i = 0; i < vfs_index.entries.count; i++)
        if (vfs_index_describe(i, text, sizeof text) && contains_folded(text, argument))
            console_print(text);
    return 1;
}

static int cmd_messagelines(const char *argument) {
    read_int(argument, &message_lines, 0, CONSOLE_LINES);
    console_printf("Maximum showing messages is now %d", message_lines);
    return 1;
}

static int cmd_demobackups(const char *argument) {
    read_int(argument, &settings.demo_backups, 0, DEMO_BACKUPS_MAX);
    console_printf("Now keeping %d demo backups", settings.demo_backups);
    return 1;
}

static int cmd_mapscale(const char *argument) {
    double v;
    if (console_scan(argument, "f", &v) == 1) settings.map_scale = (float)std::clamp(v, 0.125, 8.0);
    console_printf("Map scale set to %f", settings.map_scale);
    return 1;
}

// The sum of every terrain height (0 without a terrain).
static int cmd_hfvol(const char *) {
    const terrain_field *f = terrain_current;
    double sum = 0;
    if (f && f->heights)
        for (size_t i = 0; i < (size_t)f->n * (size_t)f->n; i++) sum += f->heights[i];
    console_printf("%f\n", sum);
    return 1;
}

static int cmd_toggledecals(const char *) {
    terrain_field *f = terrain_current;
    if (!f) return 1;
    toggle(&f->hide_decals, "Hide decals");
    if (f->heights && f->n > 0) {
        decal_bins_rebuild(f);
        terrain_mark_textures_stale(f, 0, 0, f->n - 1, f->n - 1);
    }
    return 1;
}

static int cmd_clearlog(const char *) {
    scene_clear_callouts();
    return 1;
}

// "log [flags] [spacing]": 'e' in the first word logs the wheel contacts as callouts; a number
// after it is the spacing (0 or more; 10 otherwise).
static int cmd_log(const char *argument) {
    const char *p = argument;
    while (console_is_blank(*p)) p++;
    int flags = 0;
    for (; *p && !console_is_blank(*p); p++)
        if (*p == 'e') flags |= 1;
    double spacing = 10;
    if (console_scan(p, "f", &spacing) == 1 && spacing < 0) spacing = 10;
    bike_wheel_log = flags;
    bike_wheel_log_spacing = to_float(spacing);
    console_printf("Logging 0x%x, spacing %f", flags, (double)bike_wheel_log_spacing);
    return 1;
}

static int cmd_reportstutter(const char *argument) {
    double *threshold = menu_hooks.stutter_threshold;
    if (!threshold) return 1;
    // A negative threshold would report every stage of every frame.
    double v;
    if (console_scan(argument, "f", &v) == 1 && v >= 0) *threshold = v;
    console_printf("Stutter threshold set to %f", *threshold);
    return 1;
}

// In the order they are tried: the first row that matches runs.
const console_command console_commands[] = {
    {"savetrackinfo", CONSOLE_EXACT, console_cmd_savetrackinfo},
    {"renderstats", CONSOLE_EXACT, cmd_renderstats},
    {"togglespy", CONSOLE_EXACT, cmd_togglespy},
    {"togglegraph", CONSOLE_EXACT, cmd_togglegraph},
    {"bbopt", CONSOLE_PREFIX, cmd_bbopt},
    {"pipe", CONSOLE_PREFIX, cmd_pipe},
    {"namedemo", CONSOLE_PREFIX, cmd_namedemo},
    {"camangle", CONSOLE_PREFIX, cmd_camangle},
    {"fov", CONSOLE_PREFIX, cmd_fov},
    {"fpshist", CONSOLE_PREFIX, cmd_fpshist},
    {"forcereload", CONSOLE_EXACT, cmd_forcereload},
    {"readsetup", CONSOLE_PREFIX, console_cmd_readsetup},
    {"writesetup", CONSOLE_PREFIX, console_cmd_writesetup},
    {"randdump", CONSOLE_EXACT, cmd_randdump},
    {"addkey", CONSOLE_EXACT, console_cmd_addkey},
    {"deletekey", CONSOLE_EXACT, console_cmd_deletekey},
    {"rmkey", CONSOLE_EXACT, console_cmd_deletekey},
    {"clearkeys", CONSOLE_EXACT, console_cmd_clearkeys},
    {"listkeys", CONSOLE_EXACT, console_cmd_listkeys},
    {"readkeys", CONSOLE_PREFIX, console_cmd_readkeys},
    {"writekeys", CONSOLE_PREFIX, console_cmd_writekeys},
    {"togglekeycam", CONSOLE_EXACT, cmd_togglekeycam},
    {"togglefps", CONSOLE_EXACT, cmd_togglefps},
    {"toggletime", CONSOLE_EXACT, cmd_toggletime},
    {"toggleping", CONSOLE_EXACT, cmd_toggleping},
    {"togglespam", CONSOLE_EXACT, cmd_togglespam},
    {"togglespeed", CONSOLE_EXACT, cmd_togglespeed},
    {"sendfile", CONSOLE_WORD, console_cmd_sendfile},
    {"listfiles", CONSOLE_WORD, cmd_listfiles},
    {"messagelines", CONSOLE_WORD, cmd_messagelines},
    {"demobackups", CONSOLE_WORD, cmd_demobackups},
    {"mapscale", CONSOLE_WORD, cmd_mapscale},
    {"hfvol", CONSOLE_EXACT, cmd_hfvol},
    {"toggledecals", CONSOLE_EXACT, cmd_toggledecals},
    {"clearlog", CONSOLE_WORD, cmd_clearlog},
    {"log", CONSOLE_WORD, cmd_log},
    {"reportstutter", CONSOLE_WORD, cmd_reportstutter},
};
const int console_command_count = (int)(sizeof console_commands / sizeof console_commands[0]);

const char *console_match(const console_command &c, const char *text) {
    size_t n = strlen(c.word);
    if (c.match == CONSOLE_EXACT) return strcmp(text, c.word) == 0 ? text + n : nullptr;
    if (c.match == CONSOLE_PREFIX) return strncmp(text, c.word, n) == 0 ? text + n : nullptr;
    while (console_is_blank(*text)) text++;
    if (strncmp(text, c.word, n) != 0 || (text[n] && !console_is_blank(text[n]))) return nullptr;
    text += n;
    while (console_is_blank(*text)) text++;
    return text;
}

int console_run_command(const char *text) {
    for (const console_command &c : console_commands) {
        const char *argument = console_match(c, text);
        if (argument) return c.run(argument);
    }
    return 0;
}
