// The game window with its OpenGL context, display modes, mode switches and the event pump.
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/plyx_sdl.h"

// Built once by plyx_display_modes and cached for the process; it ends with an all-zero row.
static display_mode *mode_list = nullptr;
// Makes the option summary appear in the log only once, however many windows are opened.
static int options_logged = 0;

// Logs a failure of the window layer: the message as the last error, then SDL's reason.
static void window_error(const char *message) {
    // SDL's reason is copied into a bounded buffer before anything else is logged. Longer reasons
    // are cut at 1023 characters.
    const char *reason = SDL_GetError();
    char copy[1024];
    snprintf(copy, sizeof copy, "%s", reason ? reason : "");
    plyx_log_error(message);
    plyx_log("SDL: %s\n", copy);
    // Sized to hold "SDL: ", a copied reason of at most 1023 characters and the newline.
    char more[1100];
    snprintf(more, sizeof more, "SDL: %s\n", copy);
    plyx_last_error_append(more);
}

static int video_start() {
    // Returns 1 without initialising again if video is already running, so callers may call it
    // repeatedly.
    if (SDL_WasInit(SDL_INIT_VIDEO)) return 1;
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// Only these colour depths are put in the mode list; any other depth is logged as ignored.
static int depth_listed(int bits) {
    return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// The desktop mode comes first, then each reported mode whose width, height and depth are not yet
// in the list, in their given order. Refresh rates are not compared, so 1024x768x32 at 60 Hz and
// at 75 Hz give one row. The calloc leaves the unused tail zeroed, which supplies the end row.
// Returns null if allocation fails.
display_mode *plyx_build_mode_list(const mode_report *desktop, const mode_report *reported,
                                   int count) {
    // The desktop row, every reported row and the end row.
    display_mode *list = (display_mode *)calloc((size_t)count + 2, sizeof(display_mode));
    if (!list) return nullptr;
    int n = 0;
    if (desktop) {
        const mode_report &d = *desktop;
        if (depth_listed(d.bits)) {
            list[n++] = {d.width, d.height, d.bits};
            plyx_log("Registry mode is %dx%dx%d@%dhz\n", d.width, d.height, d.bits, d.refresh);
        } else {
            plyx_log("Registry mode is %dx%dx%d@%dhz (ignored)\n", d.width, d.height, d.bits,
                     d.refresh);
        }
    }
    for (int r = 0; r < count; r++) {
        const mode_report &m = reported[r];
        if (!depth_listed(m.bits)) {
            plyx_log("Found mode %dx%dx%d@%dhz (ignored)\n", m.width, m.height, m.bits, m.refresh);
            continue;
        }
        // A linear scan of the rows kept so far, including the desktop row, so a reported mode
        // equal to the desktop is skipped.
        int seen = 0;
        for (int i = 0; i < n && !seen; i++)
            seen = list[i].width == m.width && list[i].height == m.height && list[i].bits == m.bits;
        if (seen) continue;
        list[n++] = {m.width, m.height, m.bits};
        plyx_log("Found mode %dx%dx%d@%dhz\n", m.width, m.height, m.bits, m.refresh);
    }
    return list;
}

static mode_report report_of(const SDL_DisplayMode &m) {
    return {m.w, m.h, (int)SDL_BITSPERPIXEL(m.format), m.refresh_rate};
}

// Returns the cached list once built. If video cannot start, the list holds only the end row. If
// allocation fails, mode_list stays null and the next call tries again.
const display_mode *plyx_display_modes() {
    if (mode_list) return mode_list;
    mode_report desktop;
    int have_desktop = 0;
    std::vector<mode_report> reported;
    if (video_start()) {
        SDL_DisplayMode m;
        if (SDL_GetDesktopDisplayMode(0, &m) == 0) {
            desktop = report_of(m);
            have_desktop = 1;
        }
        int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; i++)
            if (SDL_GetDisplayMode(0, i, &m) == 0) reported.push_back(report_of(m));
        // SDL lists the largest first; the list is built smallest first.
        std::stable_sort(reported.begin(), reported.end(),
                         [](const mode_report &a, const mode_report &b) {
                             return a.width != b.width ? a.width < b.width : a.height < b.height;
                         });
    }
    mode_list = plyx_build_mode_list(have_desktop ? &desktop : nullptr, reported.data(),
                                     (int)reported.size());
    return mode_list;
}

// Picks the listed mode that covers width x height with the smallest extra width plus height; the
// first row wins a tie. With modes 640x480, 800x600 and 1024x768 and a request of 700x500, 640x480
// is too narrow, 800x600 has an excess of 200 and 1024x768 an excess of 592, so 800x600 is chosen.
// If no mode fits, or the size or list is missing, the desktop size is returned.
void plyx_choose_mode(const display_mode *modes, int desktop_width, int desktop_height,
                      int width, int height, int *out_width, int *out_height) {
    *out_width = desktop_width;
    *out_height = desktop_height;
    if (width <= 0 || height <= 0 || !modes) return;
    // -1 means no mode fits yet; any real excess is at least 0.
    long best = -1;
    // The loop stops at the all-zero end row.
    for (const display_mode *m = modes; m->width || m->height || m->bits; m++) {
        if (m->width < width || m->height < height) continue;
        long excess = (long)m->width + m->height - width - height;
        if (best < 0 || excess < best) {
            best = excess;
            *out_width = m->width;
            *out_height = m->height;
        }
    }
}

// Falls back to 640x480 when SDL cannot report the desktop mode.
static void desktop_size(int *w, int *h) {
    SDL_DisplayMode d;
    if (SDL_GetDesktopDisplayMode(0, &d) == 0) {
        *w = d.w;
        *h = d.h;
    } else {
        *w = 640;
        *h = 480;
    }
}

// A window is never made larger than the screen: SDL refuses one past its own limit, and the
// screen could not show the rest. The size kept, said in the log when it was bounded.
static void bound_to_screen(int *width, int *height) {
    int dw, dh;
    desktop_size(&dw, &dh);
    if (*width <= dw && *height <= dh) return;
    // Each side is clamped on its own; a 2000x600 request on a 1920x1080 screen becomes 1920x600.
    int w = std::min(*width, dw), h = std::min(*height, dh);
    plyx_log("Window %dx%d bounded to the screen: %dx%d\n", *width, *height, w, h);
    *width = w;
    *height = h;
}

// Goes fullscreen at the best listed mode for width x height; 1 on success.
static int window_go_fullscreen(window_context *w, int width, int height) {
    // The flag is cleared before the switch is tried, so it stays clear if any step fails.
    w->flags &= (unsigned char)~WINDOW_FLAG_FULLSCREEN;
    int dw, dh;
    desktop_size(&dw, &dh);
    int mw, mh;
    plyx_choose_mode(plyx_display_modes(), dw, dh, width, height, &mw, &mh);
    w->mode_width = mw;
    w->mode_height = mh;
    int ok;
    // When the chosen mode matches the desktop, the desktop-sized fullscreen is used and no video
    // mode change takes place.
    if (mw == dw && mh == dh) {
        ok = SDL_SetWindowFullscreen(w->window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    } else {
        // Format 0 and refresh 0 leave both free, so SDL_GetClosestDisplayMode matches on size
        // alone.
        SDL_DisplayMode want = {0, mw, mh, 0, nullptr};
        SDL_DisplayMode got;
        // The && chain stops at the first step that fails, leaving ok 0.
        ok = SDL_GetClosestDisplayMode(0, &want, &got) != nullptr &&
             SDL_SetWindowDisplayMode(w->window, &got) == 0 &&
             SDL_SetWindowFullscreen(w->window, SDL_WINDOW_FULLSCREEN) == 0;
    }
    if (ok) w->flags |= WINDOW_FLAG_FULLSCREEN;
    return ok;
}

static void window_go_windowed(window_context *w, int width, int height) {
    w->flags &= (unsigned char)~WINDOW_FLAG_FULLSCREEN;
    // A window opened without mode switching only loses the fullscreen flag; its size and state
    // are left alone.
    if (!(w->flags & WINDOW_FLAG_SWITCHES_MODES)) return;
    SDL_SetWindowFullscreen(w->window, 0);
    // A size that is not positive means the desktop size, which is then bounded like any other.
    if (width <= 0 || height <= 0) desktop_size(&width, &height);
    bound_to_screen(&width, &height);
    SDL_SetWindowResizable(w->window, SDL_TRUE);
    SDL_SetWindowSize(w->window, width, height);
    SDL_ShowWindow(w->window);
}

// window_mutex is the lock a frame holds from plyx_gl_begin_frame to plyx_gl_end_frame, so
// changing the flag waits for any frame in progress on another thread.
static void window_set_switching(window_context *w, int on) {
    plyx_mutex_lock(w->window_mutex);
    w->mode_switching = on;
    plyx_mutex_unlock(w->window_mutex);
}

// Only records the request and always returns 1; plyx_pump_messages applies it on its next call,
// before it polls events.
int plyx_window_request_mode(window_context *w, int width, int height, int flags) {
    w->request_width = width;
    w->request_height = height;
    w->request_flags = flags;
    w->request_pending = 1;
    return 1;
}

void plyx_window_origin(window_context *w, int *x, int *y) {
    *x = *y = 0;
    if (w && w->window) SDL_GetWindowPosition(w->window, x, y);
}

static void window_apply_request(window_context *w) {
    // Cleared first, so a request made during the switch is kept for the next pump.
    w->request_pending = 0;
    // While this is set, plyx_gl_begin_frame returns null and no frame is drawn during the switch.
    window_set_switching(w, 1);
    if (w->request_flags & OPEN_FULLSCREEN)
        window_go_fullscreen(w, w->request_width, w->request_height);
    else
        window_go_windowed(w, w->request_width, w->request_height);
    window_set_switching(w, 0);
}

static void window_foreground(window_context *w) {
    SDL_RaiseWindow(w->window);
    plyx_log("Foregrounded and locked\n");
}

// Records the thread that created the window. The window is created hidden and is shown only after
// the fullscreen switch, if one is needed, has run.
static int create_window(window_context *w, int width, int height) {
    w->window_thread = std::this_thread::get_id();
    Uint32 style = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (w->flags & WINDOW_FLAG_SWITCHES_MODES) style |= SDL_WINDOW_RESIZABLE;
    if (width <= 0 || height <= 0) desktop_size(&width, &height);
    // A full screen takes the mode asked for; the window it starts as is bounded all the same.
    int window_width = width, window_height = height;
    bound_to_screen(&window_width, &window_height);
    // A fullscreen window keeps the size that was asked for in width and height; only a windowed
    // one stores the bounded size.
    if (!(w->flags & WINDOW_FLAG_FULLSCREEN)) {
        w->width = window_width;
        w->height = window_height;
    }
    plyx_log("Creating window\n");
    w->window = SDL_CreateWindow(w->title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                 window_width, window_height, style);
    if (!w->window) {
        window_error("Can't create window!\n");
        return 0;
    }
    w->window_mutex = plyx_mutex_create();
    w->queue_mutex = plyx_mutex_create();
    // Returning 0 leaves cleanup to the caller, which calls destroy_window; that function handles
    // each of these parts being null.
    if (!w->window_mutex || !w->queue_mutex) {
        plyx_log_error("Can't create mutex\n");
        return 0;
    }
    // The flag is cleared so window_go_fullscreen begins from the windowed state. It is then set
    // again whatever that function returned.
    if (w->flags & WINDOW_FLAG_FULLSCREEN) {
        w->flags &= (unsigned char)~WINDOW_FLAG_FULLSCREEN;
        SDL_ShowWindow(w->window);
        window_go_fullscreen(w, width, height);
        w->flags |= WINDOW_FLAG_FULLSCREEN;
    } else {
        SDL_ShowWindow(w->window);
    }
    SDL_SetWindowData(w->window, "plyx", w);
    // Reading the pointer back confirms the window data was stored.
    if (SDL_GetWindowData(w->window, "plyx") != w) {
        plyx_log_error("Can't set window user data\n");
        return 0;
    }
    window_foreground(w);
    return 1;
}

// Each part is checked or made null, so this can follow a create_window that failed at any step.
static void destroy_window(window_context *w) {
    if (w->window_mutex) plyx_mutex_destroy(w->window_mutex);
    if (w->queue_mutex) plyx_mutex_destroy(w->queue_mutex);
    w->window_mutex = w->queue_mutex = nullptr;
    free(w->axis_names);
    w->axis_names = nullptr;
    if (w->devices) {
        plyx_log("Closing input devices\n");
        plyx_input_close_devices(w);
    }
    if (w->window) {
        plyx_log("Destroying window\n");
        SDL_DestroyWindow(w->window);  // leaves fullscreen and restores the desktop mode
        w->window = nullptr;
    }
    plyx_log("Window shutdown complete\n");
}

// Sanitizer builds keep Mesa's software driver loaded, so its memory stays reachable at the
// leak check instead of being reported from an unloaded module.
static void keep_gl_driver_loaded() {
#ifdef ZR_SWRAST_PATH
    // The library is opened once per process; RTLD_NODELETE keeps it mapped even after it is
    // closed.
    static int done = 0;
    if (!done) {
        done = 1;
        dlopen(ZR_SWRAST_PATH, RTLD_NOW | RTLD_NODELETE);
    }
#endif
}

window_context *plyx_window_open(const char *title, int width, int height, int flags) {
    keep_gl_driver_loaded();
    // calloc zeroes every field, so the pointers destroy_window checks start out null.
    window_context *w = (window_context *)calloc(1, sizeof(window_context));
    // Builds and caches the mode list before any window exists.
    plyx_display_modes();
    // This runs before the null check, so the options are logged even when allocation has failed.
    if (!options_logged) {
        options_logged = 1;
        // The window always runs on the calling thread; the option is read and shown only.
        int threaded = plyx_option_bool("threaded", 0);
        plyx_log("Options:\n");
        plyx_log("%10s [%s]\n", "threaded:", threaded ? "on" : "off");
    }
    if (!w) return nullptr;
    w->width = width;
    w->height = height;
    // The low byte of flags holds the colour depth, for example 16 or 32.
    w->colour_bits = flags & 0xFF;
    // The title is truncated to the size of the buffer; a null title becomes empty.
    snprintf(w->title, sizeof w->title, "%s", title ? title : "");
    w->flags = WINDOW_FLAG_ALWAYS;
    if (!(flags & OPEN_NO_MODE_SWITCH)) w->flags |= WINDOW_FLAG_SWITCHES_MODES;
    if (flags & OPEN_FULLSCREEN) w->flags |= WINDOW_FLAG_FULLSCREEN;
    w->opener_thread = std::this_thread::get_id();

    if (!create_window(w, width, height)) {
        destroy_window(w);
        free(w);
        return nullptr;
    }
    // When no size was given, the size the window actually got is stored instead.
    if (width <= 0 || height <= 0) SDL_GetWindowSize(w->window, &w->width, &w->height);

    // The input devices add their axis names to this list. A null end marker is appended,
    // ownership of the items moves to axis_names (which destroy_window frees), and the list is
    // emptied so it no longer holds them.
    plyx_array_init(&w->axis_name_list, sizeof(const char *), 16);
    plyx_input_open_devices(w);
    plyx_array_append(&w->axis_name_list, nullptr);
    w->axis_names = (const char **)w->axis_name_list.items;
    w->axis_name_list.items = nullptr;
    w->axis_name_list.capacity = w->axis_name_list.count = 0;

    plyx_alias_add("cursor-left", "Mouse Left");
    plyx_alias_add("cursor-middle", "Mouse Middle");
    plyx_alias_add("cursor-right", "Mouse Right");
    return w;
}

void plyx_window_close(window_context *w) {
    if (!w) return;
    // Set before teardown, so plyx_pump_messages ignores this window from now on.
    w->close_flag = 1;
    destroy_window(w);
    free(w);
}

// A colour depth of 16 asks for 5-6-5 bits and 15 for 5-5-5; every other value asks for 8 bits per
// channel. The accumulation bits are split evenly across the four channels, so 32 gives 8 each,
// and the division truncates.
static void set_gl_attributes(int colour_bits, int alpha, int depth, int stencil, int accum) {
    int r = 8, g = 8, b = 8;
    if (colour_bits == 16) r = 5, g = 6, b = 5;
    if (colour_bits == 15) r = 5, g = 5, b = 5;
    // A compatibility context of any version (the driver gives its highest): the game draws
    // with the fixed-function pipeline, and older drivers offer only 1.x.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, r);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, g);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, b);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, stencil);
    int per_channel = accum / 4;
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, per_channel);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, per_channel);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, per_channel);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, per_channel);
}

window_context *plyx_gl_open(const char *title, int width, int height, int flags, int alpha_bits,
                             int depth_bits, int stencil_bits, int accum_bits) {
    // SDL picks the visual when the window is made, so the format is asked for first.
    if (video_start())
        set_gl_attributes(flags & 0xFF, alpha_bits, depth_bits, stencil_bits, accum_bits);
    // This open uses the attributes set above; if video could not start, the window open itself
    // then fails.
    window_context *w = plyx_window_open(title, width, height, flags);
    if (!w) return nullptr;
    plyx_log("Choosing pixel format\n");
    plyx_log("Setting pixel format %d\n", 0);
    plyx_log("Creating OpenGL context\n");
    SDL_GLContext ctx = SDL_GL_CreateContext(w->window);
    if (!ctx) {
        window_error("Couldn't create OpenGL context\n");
        plyx_window_close(w);
        return nullptr;
    }
    // A context that cannot be made current is deleted and the window is closed, so a failed open
    // leaves nothing behind.
    if (SDL_GL_MakeCurrent(w->window, ctx) != 0) {
        window_error("Couldn't create OpenGL context\n");
        SDL_GL_DeleteContext(ctx);
        plyx_window_close(w);
        return nullptr;
    }
    w->gl = (gl_context *)calloc(1, sizeof(gl_context));
    if (!w->gl) {
        SDL_GL_DeleteContext(ctx);
        plyx_window_close(w);
        return nullptr;
    }
    w->gl->context = ctx;
    w->gl->format = 0;
    // Stores the drawable size in pixels, which can differ from the window size in screen units.
    SDL_GL_GetDrawableSize(w->window, &w->width, &w->height);
    return w;
}

void plyx_gl_close(window_context *w) {
    if (!w) return;
    if (w->gl) {
        if (w->gl->context) {
            plyx_log("Deleting OpenGL context\n");
            // The context is released before it is deleted, and both happen before the window is
            // destroyed.
            SDL_GL_MakeCurrent(w->window, nullptr);
            SDL_GL_DeleteContext((SDL_GLContext)w->gl->context);
        }
        free(w->gl);
        w->gl = nullptr;
    }
    plyx_window_close(w);
}

// Returns null when there is no context, when the window is minimized or hidden, or while a mode
// switch runs. Otherwise it returns with window_mutex still held, and plyx_gl_end_frame releases
// it; every non-null result must be paired with that call.
plyx_surface *plyx_gl_begin_frame(window_context *w) {
    if (!w || !w->gl) return nullptr;
    Uint32 state = SDL_GetWindowFlags(w->window);
    if (state & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return nullptr;
    plyx_mutex_lock(w->window_mutex);
    if (w->mode_switching) {
        plyx_mutex_unlock(w->window_mutex);
        return nullptr;
    }
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(w->window, &width, &height);
    // If the drawable reports a size of zero, the size stored at the last resize is used instead.
    if (width <= 0 || height <= 0) {
        width = w->width;
        height = w->height;
    }
    w->surface = {nullptr, width, height, 0};
    return &w->surface;
}

// Swaps the buffers and then releases the lock taken in plyx_gl_begin_frame; without a window or
// context it returns 0 and releases nothing.
int plyx_gl_end_frame(window_context *w) {
    if (!w || !w->gl) return 0;
    SDL_GL_SwapWindow(w->window);
    plyx_mutex_unlock(w->window_mutex);
    return 1;
}

void *plyx_gl_proc_address(const char *name) {
    return SDL_GL_GetProcAddress(name);
}

static void window_event(window_context *w, const SDL_WindowEvent &e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The size is updated under window_mutex, so it cannot change while a frame holds the
        // lock.
        if (w->gl) {
            int width, height;
            SDL_GL_GetDrawableSize(w->window, &width, &height);
            plyx_mutex_lock(w->window_mutex);
            w->width = width;
            w->height = height;
            plyx_mutex_unlock(w->window_mutex);
            plyx_log("WM_SIZE message %dx%d\n", width, height);
        }
        break;
    case SDL_WINDOWEVENT_CLOSE:
        plyx_window_post_event_now(w, EVENT_CLOSE, 1);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // On regaining focus, only a fullscreen window raises itself.
        if (w->flags & WINDOW_FLAG_FULLSCREEN) window_foreground(w);
        break;
    default:
        break;
    }
}

// Applies any pending mode request before it drains the SDL event queue. Window events for other
// windows are dropped.
void plyx_pump_messages(window_context *w) {
    if (!w || w->close_flag) return;
    if (w->request_pending) window_apply_request(w);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            plyx_window_post_event_now(w, EVENT_CLOSE, 1);
            break;
        case SDL_WINDOWEVENT:
            if (SDL_GetWindowFromID(e.window.windowID) == w->window) window_event(w, e.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // A single SDL event becomes at most 32 input events, each stamped with SDL's
            // millisecond tick count. The event is also passed to the device handler.
            input_event out[32];
            int n = plyx_translate_event(&e, out, 32, SDL_GetTicks64());
            for (int i = 0; i < n; i++)
                plyx_window_post_event(w, out[i].code, out[i].pressed, out[i].seconds,
                                       out[i].microseconds);
            plyx_input_device_event(w, &e);
            break;
        }
        default:
            plyx_input_device_event(w, &e);
            break;
        }
    }
}

void plyx_shutdown() {
    // Shuts down every SDL subsystem, including audio.
    SDL_Quit();
}
