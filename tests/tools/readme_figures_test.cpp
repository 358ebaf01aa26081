// The README's example commands whose printed figures it quotes, run as the README gives them
// by bash, as a reader runs them (from a folder where "build" is this build and "tests" the
// source's tests, with no display of their own): every command must end with status 0 (but one
// whose line prints its status), and their figures are compared with the README's: a change of
// the data or of a program that moves a figure fails here until the README says what the
// program gives. A number matches
// when the printed one, rounded to the README's digits, is the README's; a number word ("ten")
// counts as its digits.
// g++ 12 warns of std::function members of std::regex's states as maybe uninitialized when the
// sanitizers are on; they are set before use.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using figures = std::vector<std::string>;

// One quoted figure set: the README's command line (a unique part of it, searched from the first
// line holding `after` when given), the first line of its code block to run besides the block's
// exports and definitions (null: the command alone; `whole_block`: every line of the block up to
// the command, for a command that reads what those left), the README's quote of the
// figures (a regex whose groups are the figures, searched from the comment lines just above the
// command on, prose and comment lines joined as one line) and what the command printed: a regex
// over its output, every match's groups in turn, or a function of the output.
// A block that goes on from an earlier one takes that one's exports and definitions: `setup`
// names a line of it.
struct readme_figure {
    const char *name;
    const char *after;
    const char *command;
    const char *from;
    const char *quote;
    const char *printed = nullptr;
    std::function<figures(const std::string &)> figures_of = nullptr;
    bool list = false;   // the quote's one group is a list: "a, b and c", "x001.png .. x003.png"
    const char *setup = nullptr;
    // A later command, of this block or of a later one that goes on from it, whose figures this
    // run checks too (its `after` searched from this command on, its `from` unused; it may have a
    // `then` of its own), so that no block's runs are made twice.
    const readme_figure *then = nullptr;
    // A line of the test's own run after the command, which prints what the command left in files
    // the README names but none of its commands shows.
    const char *look = nullptr;
};

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A row's `from` that runs its block from the first line: the empty text every line holds.
const char *const whole_block = "";

figures line_count(const std::string &out) {
    size_t n = 0;
    for (const std::string &l : lines_of(out)) n += !l.empty();
    return {std::to_string(n)};
}

figures each_line(const std::string &out) {
    figures f;
    for (const std::string &l : lines_of(out))
        if (!l.empty()) f.push_back(l);
    return f;
}

// A standings file: its lines and the places on its first line.
figures standings_lines(const std::string &out) {
    std::vector<std::string> lines = each_line(out);
    size_t places = 0;
    if (!lines.empty()) {
        std::istringstream words(lines[0]);
        for (std::string w; words >> w;) places++;
    }
    return {std::to_string(lines.size()), std::to_string(places)};
}

// A results file: its first line up to the date, and its rows (the lines after the column heads
// up to the first empty one).
figures results_file_head_and_rows(const std::string &out) {
    std::vector<std::string> lines = lines_of(out);
    for (std::string &l : lines)
        if (!l.empty() && l.back() == '\r') l.pop_back();
    if (lines.empty() || lines[0].find("Date=") == std::string::npos) return {};
    size_t rows = 0;
    while (2 + rows < lines.size() && !lines[2 + rows].empty()) rows++;
    return {lines[0].substr(0, lines[0].find("Date=") + 5), std::to_string(rows)};
}

// The stock archive's header: the shape of its member lines ("<size> <name>", or the first line
// of another shape) and its last line.
figures archive_header(const std::string &out) {
    std::vector<std::string> lines = each_line(out);
    if (lines.size() < 2) return {out};
    static const std::regex member(R"~(\d+ \S.*)~");
    std::string shape = "<size> <name>";
    for (size_t i = 0; i + 1 < lines.size(); i++)
        if (!std::regex_match(lines[i], member)) shape = lines[i];
    return {shape, lines.back()};
}

// A loaded track's objects line and the number of hex digits of its hash.
figures objects_and_hash(const std::string &out) {
    std::smatch objects, hash;
    if (!std::regex_search(out, objects,
                           std::regex(R"~((particles=\d+ flaggers=\d+ cameras=\d+ flares=\d+ fog=\S+ near=\S+ far=\d+ sky=\d+))~")) ||
        !std::regex_search(out, hash, std::regex(R"~(hash=([0-9a-f]+)\b)~")))
        return {out};
    return {objects[1], std::to_string(hash[1].length())};
}

// A cut demo's play: "complete at tick", whether the riders behind the winner are all
// "unfinished" (and the winner not), and how often the results file was written.
figures cut_demo_play(const std::string &out) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex(R"~((complete at tick) \d+\n((?:result [^\n]*\n)+)(results file written \d+ times?))~")))
        return {out};
    std::vector<std::string> rows = lines_of(m[2]);
    std::string behind = rows.size() < 2 ? "no rider behind" : "unfinished";
    static const std::regex unfinished(R"~(.* unfinished)~");
    for (size_t i = 0; i < rows.size(); i++)
        if (std::regex_match(rows[i], unfinished) != (i > 0)) behind = rows[i];
    return {m[1], behind, m[3]};
}

figures nothing_printed(const std::string &out) {
    return {each_line(out).empty() ? "empty" : out};
}

const std::vector<readme_figure> &cases() {
    // Rows: name, after, command, from, quote, printed, figures_of, list, setup, then, look.
    static const char *const gfx = "gfxshot --out text.png", *const editor = "X='xvfb-run",
                             *const terrain = "terrain-info @tracks/practice --reshade-check";
    // Commands checked in the run of an earlier one of their block.
    static const readme_figure scene_exported = {"editor_scene_exported", nullptr,
                                                 "grep -c '^#declare' \"$T/track.pov\"", nullptr,
                                                 R"~("track.pov" has (\w+) declarations)~", R"~((\d+))~"};
    static const readme_figure playback_refused = {"menus_playback_refused", "# B: Playback", "grep -c Resetting",
                                                   nullptr, R"~(# (\d+), the refusal)~",
                                                   R"~((\d+)\n[^\n]*Can't record)~"};
    static const readme_figure series_reset = {"menus_series_reset", "# E: keys",
                                               "cat \"$H/series/sample.series_standings\"", nullptr,
                                               R"~(# (empty))~", nullptr, nothing_printed};
    // The cut Save's block and the next one, which goes on from it, checked in one run.
    static const readme_figure journal_removed = {
        "editor_journal_removed_files_kept", nullptr, "ls \"$T\"/unsaved-*", nullptr,
        R"~(keeps those (\w+) files aside in "([^"]*)-<number>" \(none is deleted\) and refuses the track, )~"
        R"~([^:]*: "([^"]*)", the two ranges, "([^"']*) 'unsaved-<number>' ([^"]*)")~",
        nullptr, [](const std::string &out) {
            std::smatch m;
            static const std::regex kept(R"~(Main menu: (Track [^\n]*)\n[^\n]*\n(Move the files of) '(unsaved)-\d+' )~"
                                         R"~(([^\n]*)\n[^\n]*/unsaved-\d+\n([\s\S]*))~");
            if (!std::regex_search(out, m, kept))
                return figures{out};
            return figures{line_count(m[5])[0], m[3], m[1], m[2], m[4]};
        }};
    static const readme_figure journal_emptied = {
        "editor_journal_emptied_refused", nullptr, "grep -c zr-tmp", nullptr,
        R"~(Both starts show the main menu, [^"]*"([^"]*)", "([^"]*)", "([^"]*)" and the journal's path; )~"
        R"~([^;]*?, and the (\w+) temporaries)~",
        R"~(Main menu: (Track [^\n]*)\n([^\n]*)\n([^\n]*)\n[^\n]*/terrain\.journal\n(\d+))~", nullptr, false, nullptr,
        &journal_removed};
    static const readme_figure save_finished = {
        "editor_save_finished", nullptr, "grep \"Finished the save\"", nullptr,
        R"~((Finished the save of '@tracks/practice' that was cut short \(\d+ of its \d+ files put in place now))~",
        R"~((Finished the save of '@tracks/practice' that was cut short \(\d+ of its \d+ files put in place now))~",
        nullptr, false, nullptr, &journal_emptied};
    // The races' block: the series event's standings and the time trial's laps after the race.
    static const readme_figure time_trial_files = {"ride_log_time_trial_files", nullptr, "ls \"$H/tracks/hillside\"",
                                                   nullptr, R"~(# (\S+)  (\S+))~", nullptr, each_line};
    static const readme_figure series_standings = {
        "ride_log_series_standings", "--series series/sample.series --autoplayer",
        "cat \"$H/series/sample.series_standings\"", nullptr, R"~(# (\w+) line of (\d+) places)~", nullptr,
        standings_lines, false, nullptr, &time_trial_files};
    static const readme_figure runs_files = {"zr_drive_runs_files", nullptr, "ls \"$H\"        #", nullptr,
                                             R"~(ls "\$H" +# after the four runs: (.*?) *\n)~", nullptr, each_line, true};
    // The demo blocks: the second seek and the cut demo's play after the first seek.
    static const readme_figure cut_demo = {
        "ride_log_cut_demo_play", nullptr, "race --play \"$H/demos/cut.zrdemo\"", nullptr,
        R"~(# "([^"]*?) \.\.\.", the winner first, the riders behind it "([^"]*)"; "([^"]*)")~", nullptr, cut_demo_play};
    static const readme_figure seek_on_and_back = {"ride_log_demo_seek_on_and_back", nullptr,
                                                   "--seek 9000:+20 --seek 11800:-25", nullptr,
                                                   R"~(11800:-25\n# +\.\.\. seeks (\d+): revisited (\d+) ticks, (\d+) differ)~",
                                                   R"~(seeks (\d+): revisited (\d+) ticks, (\d+) differ)~", nullptr, false,
                                                   nullptr, &cut_demo};
    static const std::vector<readme_figure> table = {
        // Track editor.
        {"editor_gradient_saved_then_scene_exported", nullptr, "tail -4 \"$T/edinfo\"", whole_block,
         R"~(ends with the new gradient \("(add_gradient [^"]+)" and its points at (\d+), (\d+) \((\d+) ft high\) and (\d+) ft)~",
         R"~((add_gradient [^\n]+)\nadd_point \S+ (\S+) \S+\nadd_point \S+ (\S+) (\S+)\nadd_point \S+ (\S+))~", nullptr,
         false, nullptr, &scene_exported},
        {"editor_save_refused_then_finished", nullptr, "grep \"not loaded\"", whole_block,
         R"~(refuses the track \("([^"]*)")~", R"~((Error: [^\n]*))~", nullptr, false, editor,
         &save_finished},
        {"editor_save_files", nullptr, "ls \"$H/tracks/practice\"", whole_block, R"~("Saved!", with the (\w+) files)~",
         nullptr, line_count},
        {"editor_ridge_heights", nullptr, "for x in 128 140 152", whole_block, R"~(The heights are (\d+), (\d+) and (\d+))~",
         R"~(height=(\S+))~", nullptr, false, editor},
        // The console, the command line and the menus.
        {"zr_drive_console_files_then_runs_files", nullptr, "--type /savetrackinfo@264", whole_block,
         R"~(in a race: (\S+), (\S+) and (\S+) are written, "/fov (\d+)")~",
         R"~(\n(tracks/\S+\.trackinfo)\n(keycam/\S+)\n(setups/\S+)\nfov=([\d.]+))~", nullptr, false, nullptr, &runs_files,
         "(cd \"$H\" && ls -d tracks/*.trackinfo && ls -d keycam/* && ls -d setups/* && grep '^fov=' config)"},
        {"shutdown_on_sigterm", nullptr, "kill -TERM $p", nullptr, R"~(# (exit \d+))~", R"~((exit \d+))~"},
        {"zr_drive_quit_page", nullptr, "--type x@300 --quit 1000", "--type x@300 --quit 1000",
         R"~("(zr-drive: the game ended at tick \d+)")~", R"~((zr-drive: the game ended at tick \d+))~"},
        {"menus_new_race_recorded_then_playback_refused", "# A: keys only", "head -c 4 \"$H/demos/default.zrdemo\"",
         "d --key enter@100", R"~(# (ZR\d\d), (track=\S+), (record=\w+))~", R"~((ZR\d\d)(track=\S+)\n(record=\w+))~",
         nullptr, false, nullptr, &playback_refused},
        {"menus_series_scored_then_reset", "# D: the mouse", "cat \"$H/series/sample.series_standings\"",
         "d --move 512,210@100", R"~(# (\w+) line of (\d+) places)~", nullptr, standings_lines, false, nullptr,
         &series_reset},
        {"settings_bike_setup", nullptr, "grep -E '^(number|stability|roll_damping|rider_texture)='", whole_block,
         R"~(# (number=\d+), (rider_texture=\S+), (stability=[\d.]+), roll_damping about ([\d.]+) \(80 at 100\))~",
         R"~((number=\d+)\n(rider_texture=\S+)\n(stability=[\d.]+)\nroll_damping=([\d.]+))~"},
        {"settings_key_bound", "# Customize Controls", "grep throttle_key", "drive $(keys 8 down down down down down down down enter down enter) --shot 88",
         R"~(# (throttle_key=\S+))~", R"~((throttle_key=\S+))~"},
        {"settings_video_mode", "# Graphics/Sound Setup", "down right down enter) --shot 176", nullptr,
         R"~(Video Mode "([^"]*)", switched: a (\d+) x (\d+) window)~", nullptr,
         [](const std::string &out) {
             figures f;
             for (std::string key : {"video_mode", "xres", "yres"}) {
                 std::smatch m;
                 f.push_back(std::regex_search(out, m, std::regex("(^|\n)" + key + "=(\\S+)")) ? m[2].str() : "no " + key);
             }
             return f;
         },
         false, nullptr, nullptr, "grep -E '^(video_mode|xres|yres)=' \"$H/config\""},
        {"settings_server_name", nullptr, "grep server_name_hist00", "build/tools/fake-race-server --seconds 60 &",
         R"~(# (server_name_hist00=\S+))~", R"~((server_name_hist00=\S+))~"},
        {"settings_axis_bound", "# the same with a joystick", "grep throttle_key", "drive $(keys 8 down down down down down down down enter down enter) --stick",
         R"~(# (throttle_key=.+ axis 1))~", R"~((throttle_key=.+ axis 1))~"},
        // Stock data and graphics.
        {"stock_data_files", nullptr, "ls build/game  ", "ls build/game", R"~(ls build/game +# (.*?) *\n)~", nullptr,
         each_line, true},
        {"stock_data_header", nullptr, "sed -n '1,/^-$/p' build/game/zzzz.saf", nullptr,
         R"~(header: "([^"]*)" lines, then "([^"]*)")~", nullptr, archive_header},
        {"gfxshot_near_wheel", nullptr, "--distance 10  #", nullptr, R"~(--distance 10 +# (lod \d+))~", R"~((lod \d+))~",
         nullptr, false, gfx},
        {"gfxshot_far_wheel", nullptr, "--distance 100   #", nullptr, R"~(--distance 100 +# (lod \d+))~", R"~((lod \d+))~",
         nullptr, false, gfx},
        {"gfxshot_copy_mode", nullptr, "--out copy.png", nullptr, R"~(# (mode=\d+))~", R"~((mode=\d+))~", nullptr, false,
         gfx},
        {"gfxshot_shader_maps", nullptr, "--out lit.png", nullptr, R"~(# (extra_maps=\d+))~", R"~((extra_maps=\d+))~",
         nullptr, false, gfx},
        // Terrain.
        {"terrain_info_numbers", nullptr, "terrain-info @tracks/hillside     #", nullptr,
         R"~(# (k=\d+ n=\d+ spacing=\d+ extent=\d+))~", R"~((k=\d+ n=\d+ spacing=\d+ extent=\d+))~"},
        {"terrain_info_height", nullptr, "--height 512 512", nullptr, R"~(# \.\.\. (kind=\w+))~", R"~((kind=\w+))~"},
        {"terrain_info_shading", nullptr, "--reshade-check", nullptr, R"~(# (shading matches))~", R"~((shading matches))~"},
        {"terrain_info_hillside_objects", nullptr, "terrain-info @tracks/hillside --objects", nullptr,
         R"~((particles=\d+ flaggers=\d+ cameras=\d+ flares=\d+ fog=\S+ near=\S+ far=\d+ sky=\d+)[\s\S]*?hash=<(\d+) hex digits>)~",
         nullptr, objects_and_hash, false, terrain},
        {"terrain_info_practice_objects", nullptr, "terrain-info @tracks/practice --objects", nullptr,
         R"~(--objects +# (flaggers=\d+ cameras=\d+ flares=\d+) \.\.\. (sky=\d+))~",
         R"~((flaggers=\d+ cameras=\d+ flares=\d+) .* (sky=\d+))~", nullptr, false, terrain},
        {"terrain_info_ruts", nullptr, "--ruts 385 860 415 860 10", nullptr, R"~(a rut of about ([\d.]+) in)~",
         R"~(deepest ([\d.]+) in)~"},
        // Bikes and riding.
        {"bike_info_row", nullptr, "bike-info 'yz250f(2017)'", nullptr, R"~(# (row \d+ class \w+ total_mass [\d.]+))~",
         R"~((row \d+ class \w+ total_mass [\d.]+))~"},
        {"bike_info_fallback", nullptr, "bike-info zz450x", nullptr, R"~(then ([\w()]+)'s line)~",
         R"~(using '([^']+)' instead)~"},
        {"bike_info_all", nullptr, "bike-info --all", nullptr, R"~(# (\d+) lines, then "(\d+) rows loaded, (\d+) warnings")~",
         nullptr,
         [](const std::string &out) {
             std::smatch m;
             if (!std::regex_search(out, m, std::regex(R"~((\d+) rows loaded, (\d+) warnings)~"))) return figures{};
             size_t rows = 0;
             for (const std::string &l : lines_of(out)) rows += l.rfind("row ", 0) == 0;
             return figures{std::to_string(rows), m[1], m[2]};
         }},
        {"bike_info_pack", nullptr, "bike-info --pack cr125", nullptr, R"~(# (\d+) bytes in hex, then "(round trip: \w+)")~",
         nullptr,
         [](const std::string &out) {
             std::smatch m;
             if (!std::regex_search(out, m, std::regex(R"~(([0-9a-f]+)\n(round trip: \w+))~"))) return figures{};
             return figures{std::to_string(m[1].length() / 2), m[2]};
         }},
        // "ends": the first words of the line after the last tick line (a sanitizer's report may
        // follow).
        {"ride_log_settle", nullptr, "ride-log settle", nullptr, R"~(# ends "([^"]*?) \.\.\.")~",
         R"~(\n([^\n:=]+:) [^\n]*(?![\s\S]*\nt=))~"},
        {"ride_log_slope", nullptr, "ride-log slope", nullptr, R"~(# "([^"]*?) \.\.\.")~", R"~(\n([^\n:=]+:) )~"},
        {"ride_log_launch", nullptr, "ride-log launch                ", nullptr,
         R"~("(0-60 mph [\d.]+ s, top [\d.]+ mph in gear \d+))~", R"~((0-60 mph [\d.]+ s, top [\d.]+ mph in gear \d+))~"},
        {"ride_log_brake", nullptr, "ride-log brake", nullptr, R"~("stopped from ([\d.]+) ft/s in)~",
         R"~(stopped from ([\d.]+) ft/s in)~"},
        {"ride_log_turn", nullptr, "ride-log turn", nullptr, R"~("(turned \d+ degrees \w+, tilt [\d.]+)")~",
         R"~((turned \d+ degrees \w+, tilt [\d.]+))~"},
        {"ride_log_crash", nullptr, "ride-log crash    #", nullptr,
         R"~("(fell at tick \d+, rejoined at tick \d+, anchors \w+)")~",
         R"~((fell at tick \d+, rejoined at tick \d+, anchors \w+))~"},
        {"ride_log_side", nullptr, "ride-log side", nullptr,
         R"~("(\d+ s on its side \(laid at roll \d+, pitch \d+ degrees\), no reset)")~",
         R"~((\d+ s on its side \(laid at roll \d+, pitch \d+ degrees\), no reset))~"},
        {"ride_log_crash_hillside", nullptr, "ride-log crash --track hillside", nullptr, R"~("(fell at tick \d+), )~",
         R"~((fell at tick \d+),)~"},
        {"ride_log_drop", nullptr, "ride-log drop", nullptr, R"~("(4 ft: rider \w+; 64 ft: rider \w+)")~",
         R"~((4 ft: rider \w+; 64 ft: rider \w+))~"},
        {"engine_sound_ride_screenshots", nullptr, "--key s@384 --key s@1100", nullptr,
         R"~(# (\S+) at [\d.]+ s and (\S+) at [\d.]+ s of a race)~", R"~((screenshot\d+\.png))~", nullptr, false, nullptr,
         nullptr,
         "ls \"$XDG_DATA_HOME/ZR Simulator\" | grep screenshot"},
        // The race, its lines and its script.
        {"ride_log_results_then_series_then_time_trial", nullptr, "cat \"$H/results.txt\"", whole_block,
         R"~(# (Time=[^|]+\|Laps=\d+\|Track=[^|]+\|Date=)\.\.\., (\d+) rows, splits)~", nullptr,
         results_file_head_and_rows, false, nullptr, &series_standings},
        {"ride_log_demo_seeks_then_cut_demo", nullptr, "--seek 8000:-10 --seek 9000:+20", whole_block,
         R"~(9000:\+20\n# +\.\.\. seeks (\d+): revisited (\d+) ticks, (\d+) differ)~",
         R"~(seeks (\d+): revisited (\d+) ticks, (\d+) differ)~",
         nullptr, false, nullptr, &seek_on_and_back},
        {"ride_log_gate", nullptr, "ride-log gate --track practice", nullptr, R"~((\d+) ft past the gate 3 s later)~",
         R"~((\d+) ft past the gate 3 s later)~"},
        {"no_such_track", nullptr, "zr --track nosuch", nullptr, R"~(# (No track named 'nosuch'), exit (\d+))~",
         R"~((No track named 'nosuch')[\s\S]*exit (\d+))~"},
        {"lines_info", nullptr, "lines-info practice", nullptr, R"~((lines_novice: \S+ \d+ matches \d+ \+ \d+ segments))~",
         R"~((lines_novice: \S+ \d+ matches \d+ \+ \d+ segments))~"},
        {"ride_log_script", nullptr, "ride-log script --track practice --seconds 20", nullptr,
         R"~((t=1\.0 windsock yaw=\S+) flag0 y=\.\.\. (crowd vol=\S+))~",
         R"~((t=1\.0 windsock yaw=\S+) flag0 y=\S+ (crowd vol=\S+))~"},
        {"ride_log_script_budget", nullptr, "hang_tick.js", nullptr,
         R"~(# +(Warning: track script stopped: over its time budget))~",
         R"~((Warning: track script stopped: over its time budget))~"},
    };
    return table;
}

// The README as lines, and which of them lie inside code blocks.
struct readme_text {
    std::vector<std::string> lines;
    std::vector<bool> code;
    readme_text() {
        lines = lines_of(test_read_file(test_source_dir() + "/README.md"));
        bool in = false;
        for (const std::string &l : lines) {
            bool fence = l.rfind("```", 0) == 0;
            code.push_back(in && !fence);
            if (fence) in = !in;
        }
    }
};

// A line without its comment: from the first " #" outside quotes.
std::string without_comment(const std::string &line) {
    char quote = 0;
    for (size_t i = 0; i < line.size(); i++) {
        char c = line[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '#' && (i == 0 || line[i - 1] == ' ')) {
            size_t end = i;
            while (end > 0 && line[end - 1] == ' ') end--;
            return line.substr(0, end);
        }
    }
    return line;
}

bool comment_line(const std::string &line) {
    size_t i = line.find_first_not_of(' ');
    return i == std::string::npos || line[i] == '#';
}

// Exports, assignments and definitions: what a block sets up for its commands.
bool setup_line(const std::string &line) {
    static const std::regex setup(R"~(^(export |[A-Za-z_]+=|[a-z_]+\(\) *\{))~");
    return std::regex_search(line, setup);
}

// Whole words zero to twenty as digits; anything else as it is.
std::string number_word(const std::string &w) {
    static const char *const words[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
                                        "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen",
                                        "seventeen", "eighteen", "nineteen", "twenty"};
    for (int i = 0; i <= 20; i++)
        if (w == words[i]) return std::to_string(i);
    return w;
}

// The README's figure and the printed one agree: as text, or as numbers to the README's digits.
bool same_figure(const std::string &readme_figure_text, const std::string &printed) {
    std::string quoted = number_word(readme_figure_text);
    if (quoted == printed) return true;
    char *end_q = nullptr, *end_p = nullptr;
    double q = strtod(quoted.c_str(), &end_q), p = strtod(printed.c_str(), &end_p);
    if (quoted.empty() || printed.empty() || *end_q || *end_p || !std::isfinite(q) || !std::isfinite(p)) return false;
    size_t dot = quoted.find('.');
    int digits = dot == std::string::npos ? 0 : (int)(quoted.size() - dot - 1);
    double scale = std::pow(10.0, digits);
    return std::llround(q * scale) == std::llround(p * scale);
}

// "a, b and c" as its items; "x001.png .. x008.png" as every name between.
figures list_items(const std::string &text) {
    figures items;
    std::string rest = std::regex_replace(text, std::regex(" and "), ", ");
    std::istringstream in(rest);
    for (std::string item; std::getline(in, item, ',');) {
        item = std::regex_replace(item, std::regex(R"~(^\s+|\s+$)~"), "");
        std::smatch m;
        static const std::regex range(R"~(^(\D*)(\d+)(\D*) \.\. \1(\d+)\3$)~");
        if (std::regex_match(item, m, range)) {
            int width = (int)m[2].length();
            for (long k = std::stol(m[2]); k <= std::stol(m[4]); k++) {
                char number[32];
                snprintf(number, sizeof number, "%0*ld", width, k);
                items.push_back(m[1].str() + number + m[3].str());
            }
        } else if (!item.empty()) {
            items.push_back(item);
        }
    }
    return items;
}

// A case's name stands for it in the test's name and messages.
void PrintTo(const readme_figure &f, std::ostream *out) {
    *out << f.name;
}

class readme_figures : public testing::TestWithParam<readme_figure> {};

// Where a row's command stands in the README: its first line, its last (a command going on over
// lines ending in "\\") and the first line of its code block; `begin` where the search starts.
struct command_place {
    size_t at = 0, last = 0, first = 0;
};

void find_command(const readme_text &readme, const readme_figure &f, size_t begin, command_place *place) {
    const size_t count = readme.lines.size();
    if (f.after) {
        while (begin < count && readme.lines[begin].find(f.after) == std::string::npos) begin++;
        ASSERT_LT(begin, count) << "the README has no line holding: " << f.after;
    }
    size_t at = count;
    for (size_t i = begin; i < count; i++) {
        if (!readme.code[i] || readme.lines[i].find(f.command) == std::string::npos) continue;
        if (at == count) {
            at = i;
            if (f.after) break;
        } else {
            FAIL() << "the README has the command more than once: " << f.command;
        }
    }
    ASSERT_LT(at, count) << "the README has no example command holding: " << f.command;
    place->at = place->last = place->first = at;
    while (place->last + 1 < count && !readme.lines[place->last].empty() && readme.lines[place->last].back() == '\\')
        place->last++;
    while (place->first > 0 && readme.code[place->first - 1]) place->first--;
}

// The README's quote of the row's figures against what its command printed.
void expect_figures(const readme_text &readme, const readme_figure &f, const command_place &place,
                    const std::string &printed_text) {
    const size_t count = readme.lines.size();
    // The quote, from the comment lines just above the command on: a comment going on in the next
    // line, and a paragraph, joined into one line.
    size_t quote_from = place.at;
    while (quote_from > place.first && comment_line(readme.lines[quote_from - 1])) quote_from--;
    std::string joined;
    for (size_t i = quote_from; i < count && i < place.at + 60; i++) {
        std::string line = readme.lines[i];
        if (i > quote_from) {
            const std::string &before = readme.lines[i - 1];
            bool prose = !readme.code[i] && !readme.code[i - 1] && !line.empty() && !before.empty() &&
                         line.rfind("```", 0) != 0 && before.rfind("```", 0) != 0;
            bool comment_goes_on = readme.code[i] && readme.code[i - 1] && comment_line(line) &&
                                   (comment_line(before) || without_comment(before) != before);
            if (comment_goes_on) line = std::regex_replace(line, std::regex("^ *# *"), "");
            joined += prose || comment_goes_on ? " " : "\n";
        }
        joined += line;
    }
    std::smatch quoted_match;
    ASSERT_TRUE(std::regex_search(joined, quoted_match, std::regex(f.quote)))
        << "the README no longer quotes /" << f.quote << "/ after " << f.command << ":\n" << joined.substr(0, 600);
    figures quoted;
    for (size_t g = 1; g < quoted_match.size(); g++) quoted.push_back(quoted_match[g]);
    if (f.list) quoted = list_items(quoted.at(0));

    figures printed;
    if (f.figures_of) {
        printed = f.figures_of(printed_text);
    } else {
        ASSERT_NE(f.printed, nullptr) << "a row needs a pattern or a function for what the command printed";
        std::regex pattern(f.printed);
        for (auto it = std::sregex_iterator(printed_text.begin(), printed_text.end(), pattern);
             it != std::sregex_iterator(); ++it)
            for (size_t g = 1; g < it->size(); g++) printed.push_back((*it)[g]);
    }
    ASSERT_EQ(quoted.size(), printed.size()) << f.name << ": the README's figures and what the command printed:\n"
                                             << testing::PrintToString(quoted) << "\n" << printed_text;
    for (size_t i = 0; i < quoted.size(); i++)
        EXPECT_TRUE(same_figure(quoted[i], printed[i])) << f.name << ": the README says \"" << quoted[i]
                                                        << "\", the command printed \"" << printed[i] << "\"\n"
                                                        << printed_text;
}

// A script for bash and, for each of its lines, the README's line it came from (-1: none).
struct readme_script {
    std::string text;
    std::vector<long> from_readme;
    void add(const std::string &line, long readme_line = -1) {
        text += line + "\n";
        from_readme.push_back(readme_line);
    }
};

// The code lines from..to of the README as script lines: comment lines left out, comments cut off.
void add_script_lines(readme_script *script, const readme_text &readme, size_t from, size_t to) {
    for (size_t i = from; i <= to && i < readme.lines.size(); i++)
        if (readme.code[i] && !comment_line(readme.lines[i])) script->add(without_comment(readme.lines[i]), (long)i);
}

// The commands that ended with a status other than 0, as "<script line> <status>" lines: bash's
// ERR trap, which sees each command as a reader's shell runs it (a pipeline by its last command;
// not a command tested by "if", "&&" or "||").
const char *const status_trap = "trap 'echo \"$LINENO $?\" >> \"$ZR_README_STATUS\"' ERR";

// The first line of the command a README line belongs to (a command goes on over lines ending in
// "\\"), and the command's lines joined.
size_t command_start(const readme_text &readme, size_t line) {
    while (line > 0 && !readme.lines[line - 1].empty() && readme.lines[line - 1].back() == '\\') line--;
    return line;
}

std::string command_lines(const readme_text &readme, size_t start) {
    std::string command = readme.lines[start];
    for (size_t i = start; i + 1 < readme.lines.size() && !readme.lines[i].empty() && readme.lines[i].back() == '\\';)
        command += "\n" + readme.lines[++i];
    return command;
}

// The status the README gives a command: -1 for one whose line prints its own ("$?"), the
// number of its comment's "exit N", or 0.
long said_status(const readme_text &readme, size_t start) {
    std::string command = command_lines(readme, start);
    if (command.find("$?") != std::string::npos) return -1;
    std::smatch said;
    if (std::regex_search(command, said, std::regex(R"~( # .*\bexit (\d+))~"))) return std::stol(said[1]);
    return 0;
}

}  // namespace

TEST_P(readme_figures, AreWhatTheCommandPrints) {
    const readme_figure &f = GetParam();
    readme_text readme;
    const size_t count = readme.lines.size();
    command_place place;
    ASSERT_NO_FATAL_FAILURE(find_command(readme, f, 0, &place));
    const size_t first = place.first, at = place.at;
    std::vector<std::pair<const readme_figure *, command_place>> thens;
    for (const readme_figure *t = f.then; t; t = t->then) {
        command_place then;
        ASSERT_NO_FATAL_FAILURE(find_command(readme, *t, thens.empty() ? place.last + 1 : thens.back().second.last + 1, &then));
        thens.push_back({t, then});
    }

    // The script: the block's set-up, its commands from `from` (or the command alone), a mark,
    // the command itself and a mark after it; then the code on to each later command checked and
    // that command between marks; the background jobs it started ended last.
    readme_script script;
    script.add(status_trap);
    if (f.setup) {
        size_t s = 0;
        while (s < count && !(readme.code[s] && readme.lines[s].find(f.setup) != std::string::npos)) s++;
        ASSERT_LT(s, count) << "the README has no code line holding: " << f.setup;
        while (s > 0 && readme.code[s - 1]) s--;
        for (; s < count && readme.code[s] && setup_line(readme.lines[s]); s++) script.add(readme.lines[s], (long)s);
    }
    size_t from = at;
    if (f.from) {
        from = first;
        while (from <= at && readme.lines[from].find(f.from) == std::string::npos) from++;
        ASSERT_LE(from, at) << "no line holding " << f.from << " up to the command";
    }
    for (size_t i = first; i < from && (setup_line(readme.lines[i]) || comment_line(readme.lines[i])); i++)
        if (setup_line(readme.lines[i])) script.add(readme.lines[i], (long)i);
    if (from < at) add_script_lines(&script, readme, from, at - 1);
    script.add("echo '@@figures@@'");
    add_script_lines(&script, readme, at, place.last);
    if (f.look) script.add(f.look);
    script.add("echo '@@end@@'");
    for (size_t t = 0, last = place.last; t < thens.size(); last = thens[t++].second.last) {
        const command_place &then = thens[t].second;
        if (last + 1 < then.at) add_script_lines(&script, readme, last + 1, then.at - 1);
        script.add("echo '@@then@@'");
        add_script_lines(&script, readme, then.at, then.last);
        if (thens[t].first->look) script.add(thens[t].first->look);
        script.add("echo '@@end@@'");
    }
    script.add("trap - ERR; kill $(jobs -p) 2>/dev/null; wait");

    temp_dir work;
    test_make_dirs(work.file("tmp"));
    std::string run = "cd '" + work.path + "' && ln -s '" + test_binary_dir() + "' build && ln -s '" +
                      test_source_dir() + "/tests' tests || exit 99\n" + script.text;
    std::string out;
    test_run({"bash", "-c", run},
             {"TMPDIR=" + work.file("tmp"), "HOME=" + work.file("home"), "ZR_README_STATUS=" + work.file("status"),
              "-DISPLAY", "-WAYLAND_DISPLAY", "-ZR_HOME", "-XDG_DATA_HOME", "-BASH_ENV", "-ENV"},
             &out, 290);
    // Every command ends well, but one whose line prints its status for the reader or whose
    // comment gives it ("exit 137"), which must end so.
    std::map<size_t, long> ended;   // a command's first README line: its status
    std::istringstream statuses(test_file_exists(work.file("status")) ? test_read_file(work.file("status")) : "");
    for (long line, status; statuses >> line >> status;) {
        long index = line - 2;   // the script's first line is the one before it
        long at_readme = index >= 0 && index < (long)script.from_readme.size() ? script.from_readme[(size_t)index] : -1;
        if (at_readme >= 0) {
            size_t start = command_start(readme, (size_t)at_readme);
            ended[start] = status;
            long said = said_status(readme, start);
            if (said == status || (said == -1 && status != 0)) continue;
        }
        ADD_FAILURE() << f.name << ": exit status " << status << " from "
                      << (at_readme >= 0 ? "the README's line " + std::to_string(at_readme + 1) + ": " +
                                                readme.lines[(size_t)at_readme]
                                          : "script line " + std::to_string(line))
                      << "\n" << script.text << "\n" << out;
    }
    for (long r : script.from_readme) {
        if (r < 0 || command_start(readme, (size_t)r) != (size_t)r) continue;
        long said = said_status(readme, (size_t)r);
        if (said > 0 && (!ended.count((size_t)r) || ended[(size_t)r] != said))
            ADD_FAILURE() << f.name << ": the README's line " << r + 1 << " says exit " << said << ", it ended with "
                          << (ended.count((size_t)r) ? ended[(size_t)r] : 0) << ": " << readme.lines[(size_t)r] << "\n"
                          << out;
    }
    size_t mark = out.find("@@figures@@\n"), end = out.find("@@end@@\n");
    ASSERT_TRUE(mark != std::string::npos && end != std::string::npos && mark < end) << script.text << "\n" << out;
    expect_figures(readme, f, place, out.substr(mark + 12, end - mark - 12));
    for (const auto &[then, then_place] : thens) {
        size_t then_mark = out.find("@@then@@\n", end);
        end = then_mark == std::string::npos ? then_mark : out.find("@@end@@\n", then_mark);
        ASSERT_NE(end, std::string::npos) << script.text << "\n" << out;
        expect_figures(readme, *then, then_place, out.substr(then_mark + 9, end - then_mark - 9));
    }
}

INSTANTIATE_TEST_SUITE_P(tools_readme, readme_figures, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<readme_figure> &info) { return std::string(info.param.name); });
