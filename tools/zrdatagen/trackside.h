// The stock tracks' trackside world: statue models, shapes and pictures, billboard, sky, flare
// and flag-marshal pictures, the crowd's sound, and each track's object files placed from its
// course.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/zrdatagen/imagegen.h"

struct datagen_track;
struct datagen_timing;
struct datagen_ground;

// Statues (trackside_models.cpp).
std::string datagen_haybale_jm();
std::string datagen_haybale_png();
std::string datagen_haybale_norm_png();
std::string datagen_haybale_shp();
std::string datagen_haybale_stack_jm();
std::string datagen_haybale_stack_shp();
std::string datagen_banner_jm();
std::string datagen_banner_zr_png();
std::string datagen_banner_mx_png();
std::string datagen_banner_shp();
std::string datagen_tent_jm();
std::string datagen_tent_png();
std::string datagen_tent_shp();
std::string datagen_windsock_jm();
std::string datagen_windsock_png();
datagen_image datagen_haybale_image();
datagen_image datagen_haybale_norm_image();
datagen_image datagen_banner_zr_image();
datagen_image datagen_banner_mx_image();
datagen_image datagen_tent_image();
datagen_image datagen_windsock_image();

// Pictures (trackside_images.cpp). Sky faces 0..4: north, east, south, west, up. Flares 0..2:
// glow, ring, hexagon. Flag marshals 0..10: start 1-5, lap green, half-way, white, chequered,
// yellow, yellow waving.
std::string datagen_tree_pine_png();
std::string datagen_tree_broadleaf_png();
std::string datagen_spectators_png();
std::string datagen_flag_png();
std::string datagen_sky_ppm(int face);
std::string datagen_sky_env_ppm();
std::string datagen_flare_png(int kind);
std::string datagen_flagger_png(int which);
datagen_image datagen_tree_pine_image();
datagen_image datagen_tree_broadleaf_image();
datagen_image datagen_spectators_image();
datagen_image datagen_flag_image();

// "sounds/crowd.raw": 4 s of crowd murmur, 16-bit little-endian mono at 11,025 Hz, looping
// without a click (crowd_sound.cpp).
std::string datagen_crowd_raw();

// A point of a track in feet, sixteenths exactly.
struct datagen_place {
    long x16, z16;       // sixteenths of a foot
    double yaw;          // radians
};

// A stretch of course: the course indexes from `from` to `to` (to >= from, taken round the loop).
struct datagen_stretch {
    long from, to;
};

// What a track's object files hold, placed from its course (trackside_files.cpp).
struct datagen_trackside {
    std::vector<datagen_place> bale_stacks, banners, tents, trees, spectators, flags, cameras;
    datagen_place windsock;
    std::vector<int> tree_kinds;                 // 0 pine, 1 broadleaf
    std::vector<std::vector<int>> camera_gates;  // the checkpoints each camera is picked for
    std::vector<long> camera_course;             // the course point each camera stands by
    // What each camera shows: the course either way of it and the stretches it follows riders
    // along under automatic tracking.
    std::vector<std::vector<datagen_stretch>> camera_stretches;
    std::vector<double> camera_reach;            // ft from each camera to the farthest point it shows
    bool flaggers;
    datagen_place start_flagger, start_flagger_end, lap_flagger;
    std::vector<datagen_place> gate_flaggers;
    std::vector<std::vector<int>> gate_flagger_checkpoints;
};
// hillside: the full track's numbers, else the practice track's.
datagen_trackside datagen_trackside_of(const datagen_track &t, bool hillside);

// A tree billboard's width in feet (its size times its aspect).
double datagen_tree_width(const datagen_trackside &s, size_t tree);

// Whether camera c sees the riders along a stretch from where it stands.
using datagen_camera_sees = std::function<bool(size_t c, const datagen_stretch &stretch)>;
// The checkpoints each camera is picked for, each going to the camera nearest the stretch of
// course that leads to it from the one before in the lap of those that `sees` (when set) says see
// the riders along it, or the nearest of all when none does, and the stretches each camera shows:
// the course DATAGEN_CAMERA_WATCH points either way of it, the stretches leading to its
// checkpoints and, for the first lap's first checkpoint, the whole start grid's approach (the
// places of the first `slots` riders that stand on the course), and how far each reaches. The
// riders' tracked camera is the camera of the checkpoint they head for (camera_views.cpp).
void datagen_camera_coverage(const datagen_track &t, const datagen_timing &timing, double half, int slots,
                             datagen_trackside *s, const datagen_camera_sees &sees = nullptr);
// The nearest that anything of radius `radius` feet at (x, z) comes to camera c's sight lines to
// every point it shows, on the centreline and both edges of the course (half its width either
// side), less the radius: below 0 it stands in the view.
double datagen_camera_view_clearance(const datagen_track &t, const datagen_trackside &s, size_t c, double half,
                                     double x, double z, double radius);

// What can hide a rider from a camera: a box (half its length along its x, half its depth along
// its z, turned by its yaw as a statue is), or a billboard, which turns to face the eye, or a
// thing turning round a pole (a disc of radius half_x); from bottom to top, feet. Poles and legs,
// narrower than a rider, are left out.
struct datagen_sight_screen {
    double x, z, yaw, half_x, half_z, bottom, top;
    bool disc;
    const char *what;
};
// The screens of a track's statues (the banners' cloth, the tent's canopy, each bale of the
// stacks tilted to the ground, the windsock's cone) and billboards other than the trees (flags,
// spectators, flag marshals; not the start line's flags), on the ground.
std::vector<datagen_sight_screen> datagen_sight_screens(const datagen_ground &g, const datagen_trackside &s);
// Whether the sight line from eye to target (feet) passes through the screen.
bool datagen_sight_blocked(const datagen_sight_screen &w, const double eye[3], const double target[3]);
// Whether the sight line from eye to target (feet) passes DATAGEN_SIGHT_GROUND_CLEAR ft or more
// over the ground at every foot along it but the last.
bool datagen_sight_over_ground(const datagen_ground &g, const double eye[3], const double target[3]);
// Whether camera c, DATAGEN_CAMERA_HEIGHT above the ground, sees a rider's upper body whole
// (DATAGEN_RIDER_BODY_LOW and DATAGEN_RIDER_BODY_HIGH above the ground, its middle and
// DATAGEN_RIDER_HALF_WIDTH either side of it, at the centreline and both edges of the course)
// over the ground and clear of every screen at every point it shows; else the first course point
// hidden and the screen that hides it (the screens' count for the ground).
bool datagen_camera_sees_riders(const datagen_track &t, const datagen_ground &g, const datagen_trackside &s,
                                size_t c, double half, const std::vector<datagen_sight_screen> &screens,
                                long *hidden_point, size_t *screen);
// The same along one stretch, from a camera standing at the given place.
bool datagen_camera_sees_stretch(const datagen_track &t, const datagen_ground &g, const datagen_place &camera,
                                 double half, const std::vector<datagen_sight_screen> &screens,
                                 const datagen_stretch &stretch);

// "" or the first trackside statue that stands too near the course, or the first camera that
// stands off the field, inside the course's loop, nearer its edge than DATAGEN_CAMERA_OUT - 1 ft
// or with a tree within DATAGEN_CAMERA_TREE_CLEAR ft or across its view of the course it shows.
std::string datagen_trackside_self_check();

std::string datagen_trackside_statues(const datagen_trackside &s, bool hillside);
std::string datagen_trackside_billboards(const datagen_trackside &s);
std::string datagen_trackside_cameras(const datagen_trackside &s);
std::string datagen_trackside_flaggers(const datagen_trackside &s);
// The lines the full track's "lighting" adds after the landed ones: clip planes, sky faces
// and one flare along the sun; the practice track only the clip planes.
std::string datagen_trackside_lighting(bool hillside);

// Members of both tracks.
std::string datagen_practice_statues();
std::string datagen_practice_cameras();
std::string datagen_hillside_statues();
std::string datagen_hillside_cameras();
std::string datagen_hillside_flaggers();

// A hay bale's height, ft, and how many lie on one another in a stack ("haybale-stack.jm"), the
// stock rows' statue.
constexpr double DATAGEN_BALE_HEIGHT = 1.4;
constexpr int DATAGEN_BALE_STACK = 3;

constexpr int DATAGEN_PRACTICE_CHECKPOINTS = 6;
constexpr int DATAGEN_HILLSIDE_CHECKPOINTS = 12;
constexpr long DATAGEN_BANNER_CLEAR = 12;   // ft from the course's edge to the banners
constexpr long DATAGEN_CAMERA_OUT = 40;     // ft from the course's edge to the cameras
constexpr long DATAGEN_CAMERA_WATCH = 50;   // course points either side of a camera's that it watches
constexpr double DATAGEN_CAMERA_TREE_CLEAR = 30;   // ft from a camera to the nearest tree
constexpr double DATAGEN_CAMERA_HEIGHT = 12;       // ft from the ground to a camera's eye
// The farthest a camera of a fixed field of view shows, ft: one that shows the course farther zooms
// on the rider it follows, or the rider fills too few of the picture's pixels there.
constexpr double DATAGEN_CAMERA_FIXED_REACH = 240;
// A rider on the bike as the cameras must see it: the upper body, from the chest to the helmet, ft
// above the ground (the legs and wheels may pass behind a row of bales), and half its width.
constexpr double DATAGEN_RIDER_BODY_LOW = 4, DATAGEN_RIDER_BODY_HIGH = 5.5;
constexpr double DATAGEN_RIDER_HALF_WIDTH = 1;
// How far over the ground a camera's sight line to a rider passes at the least, ft: the ground
// between two of the foot-apart points the line is checked at rises no higher.
constexpr double DATAGEN_SIGHT_GROUND_CLEAR = 0.5;
constexpr int DATAGEN_START_SLOTS = 40;   // riders a race starts from the New Race page's gates
