// The waveout driver: our own audio thread mixes fragments of 1/64 s and queues them to an SDL
// audio device, keeping "sound-mixahead" of them ahead of the speakers.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "platform/plyx_sound_internal.h"

// The one driver instance in the program; open fills it, close empties it, and plyx_waveout_open
// returns its address as the driver pointer.
static waveout_driver waveout_state;
// While nonzero, the audio thread leaves the device paused at the moment its lead of mixahead
// fragments is first complete, and it does not try to unpause it again later.
int plyx_waveout_hold_paused = 0;

// Hands the driver's mutex to the mixer_slots instantiation below, so slot calls lock the same
// mutex the audio thread holds while it mixes.
static mutex_handle waveout_lock() {
    return waveout_state.mutex;
}
using waveout_slots = mixer_slots<waveout_lock>;

// Converts milliseconds to whole 1/64 s fragments, truncating, then clamps to 1..32. For example,
// 125 ms gives 8000 / 1000 = 8 fragments, 10 ms gives 0 and is raised to 1, and any negative value
// also gives 1. The 64-bit product cannot overflow for any int input.
int plyx_waveout_mixahead(int milliseconds) {
    int64_t fragments = (int64_t)milliseconds * 64 / 1000;
    return fragments < 1 ? 1 : fragments > 32 ? 32 : (int)fragments;
}

// Waits until the device has played the fragment queued mixahead fragments ago. Polls every
// 15 ms; after about a second it clears the device's queue and says so. A stop request ends
// the wait at the next poll.
static void waveout_wait(waveout_driver *d) {
    // The queue size at which only mixahead - 1 fragments remain. At 22050 Hz a fragment is 344
    // frames * 2 = 688 bytes, so a mixahead of 8 waits until at most 4816 bytes are queued.
    Uint32 ready = (Uint32)((d->mixahead - 1) * d->fragment_bytes);
    // After 66 polls of 15 ms the budget drops to -5 and the timeout fires. Adding 1000 afterwards
    // allows roughly another second before it can fire again.
    int budget = 985;
    while (SDL_GetQueuedAudioSize(d->device) > ready) {
        // Checked before each sleep, so a stop request is seen within one 15 ms poll.
        if (d->thread_flags.load() & WAVEOUT_STOP) return;
        SDL_Delay(15);
        budget -= 15;
        if (budget < 0) {
            // Emptying the queue brings its size to 0, which is at most ready, so the loop ends
            // after this timeout.
            SDL_ClearQueuedAudio(d->device);
            plyx_log("Audio thread: Timeout on fragment %d\n", d->fragments_written);
            budget += 1000;
        }
    }
}

static void waveout_thread(waveout_driver *d) {
    plyx_log("Audio thread begin\n");
    // Index of the next slot in the ring of WAVEOUT_FRAGMENTS buffers; it wraps modulo the ring
    // size.
    int b = 0;
    while (!(d->thread_flags.load() & WAVEOUT_STOP)) {
        // The count saturates instead of overflowing, because it is compared with mixahead below;
        // at 64 fragments a second, INT_MAX lasts more than a year.
        if (d->fragments_written < INT_MAX) d->fragments_written++;  // a year and more of sound
        unsigned char *fragment = d->memory + (size_t)b * (size_t)d->fragment_bytes;
        d->block.output = fragment;
        // The mix runs under the driver mutex, so sound creation and slot calls from other threads
        // cannot change the mixer's sounds partway through a fragment.
        plyx_mutex_lock(d->mutex);
        plyx_mixer_mix(&d->block);
        plyx_mutex_unlock(d->mutex);
        if (SDL_QueueAudio(d->device, fragment, (Uint32)d->fragment_bytes) != 0) {
            plyx_log("Audio thread: Write error\n");
            // A failed queue only sets the error bit; the thread keeps mixing and queueing.
            d->thread_flags.fetch_or(WAVEOUT_ERROR);
        }
        b = (b + 1) % WAVEOUT_FRAGMENTS;
        // The device stays paused until exactly mixahead fragments are queued, so playback starts
        // with the full lead. The count only rises and saturates, so equality holds at most once.
        if (d->fragments_written == d->mixahead && !plyx_waveout_hold_paused)
            SDL_PauseAudioDevice(d->device, 0);
        // No waiting happens until the lead is built; after that, each new fragment waits for one
        // queued fragment to be played.
        if (d->fragments_written >= d->mixahead) waveout_wait(d);
    }
    plyx_log("Audio thread end\n");
    // Clearing only the stop bit leaves any error bit set for the driver to read.
    d->thread_flags.fetch_and(~WAVEOUT_STOP);
}

// Undoes a failed open, logging the step that failed.
static void *waveout_fail(const char *message) {
    plyx_log("%s", message);
    // Every caller reaches this after the device has opened, so close passes its open check and
    // frees whatever parts exist.
    plyx_waveout_close(&waveout_state);
    return nullptr;
}

void *plyx_waveout_open(window_context *w) {
    waveout_driver *d = &waveout_state;
    plyx_log("Opening waveOut audio...\n");
    // A nonzero device marks the driver as open; a second open is refused without touching the
    // open state.
    if (d->device) {
        plyx_log("Audio already open\n");
        return nullptr;
    }
    // Resets the fields left from an earlier session, so close can tell what a failed open managed
    // to create.
    d->fragments_written = 0;
    d->thread_flags.store(0);
    d->memory = nullptr;
    d->thread_running = 0;
    d->thread = nullptr;
    d->mutex = nullptr;
    d->block = mixer_block{};

    if (!plyx_audio_start()) {
        plyx_log("No audio device\n");
        return nullptr;
    }
    const char *name = SDL_GetCurrentAudioDriver();
    plyx_log("Found a %s\n", name ? name : "sound device");

    d->block.voice_limit = plyx_option_int("sound-channels", 16);
    d->block.output_rate = plyx_option_int("sound-rate", 22050);
    // Frames per 1/64 s fragment, truncated: 22050 / 64 gives 344 frames.
    d->block.frames = d->block.output_rate / 64;
    // The default of 125 ms gives 8 fragments.
    d->mixahead = plyx_waveout_mixahead(plyx_option_int("sound-mixahead", 125));
    d->block.stereo = 1;  // SDL converts for a mono device
    // One unsigned byte per channel, to match the AUDIO_U8 format requested below.
    d->block.sixteen_bit = 0;
    plyx_log("Waveout rate: %d\n", d->block.output_rate);
    plyx_log("Waveout channels: %d\n", d->block.voice_limit);
    // Logs the lead converted back to milliseconds. With the default, 8 * 1000 / 64 logs 125; a
    // request of 100 ms becomes 6 fragments and logs 93.
    plyx_log("Waveout mixahead: %d\n", d->mixahead * 1000 / 64);

    int rate = d->block.output_rate;
    SDL_AudioSpec want{}, have{};
    want.freq = rate;
    want.format = AUDIO_U8;
    want.channels = 2;
    // SDL is passed allowed_changes 0, so it converts to the hardware itself and the stream keeps
    // exactly this format.
    want.samples = (Uint16)plyx_sound_device_samples(rate);
    // The rate is checked first and the || short-circuits, so an out-of-range rate never opens a
    // device. The device stays 0, which is why this path returns directly instead of calling
    // waveout_fail.
    if (rate < SOUND_RATE_MIN || rate > SOUND_RATE_MAX ||
        !(d->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0))) {
        plyx_log("Can't open waveOut\n");
        return nullptr;
    }

    // Two bytes per frame: one unsigned byte each for left and right.
    d->fragment_bytes = d->block.frames * 2;
    d->memory = (unsigned char *)calloc(WAVEOUT_FRAGMENTS, (size_t)d->fragment_bytes);
    if (!d->memory) return waveout_fail("GlobalAlloc() failed\n");
    // A single allocation holds both sum arrays; the right half starts frames ints in, and only
    // left_sum is freed.
    d->block.left_sum = (int *)malloc(sizeof(int) * 2 * (size_t)d->block.frames);
    if (!d->block.left_sum) return waveout_fail("malloc() failed\n");
    d->block.right_sum = d->block.left_sum + d->block.frames;
    d->mutex = plyx_mutex_create();
    if (!d->mutex) return waveout_fail("Can't create mutex\n");
    d->thread_running = 1;  // before the thread starts, so close always joins it
    try {
        // Both a failed allocation and a thread that cannot start throw exceptions derived from
        // std::exception, and this catch handles both.
        d->thread = new std::thread(waveout_thread, d);
    } catch (const std::exception &) {
        d->thread_running = 0;
        return waveout_fail("Can't create thread\n");
    }
    plyx_log("Audio opened!\n");
    return d;
}

void plyx_waveout_close(void *driver) {
    waveout_driver *d = (waveout_driver *)driver;
    // A driver that was never opened, or one already closed, has device 0.
    if (!d || !d->device) {
        plyx_log("Can't close audio, not open\n");
        return;
    }
    plyx_log("Closing audio\n");
    if (d->thread_running) {
        // The thread sees the stop bit at the top of its loop or at its next poll inside
        // waveout_wait.
        d->thread_flags.fetch_or(WAVEOUT_STOP);
        d->thread->join();  // within one 15 ms wait and one fragment's mix
        delete d->thread;
        d->thread = nullptr;
        d->thread_running = 0;
    }
    // Runs after the thread has been joined, so nothing is mixing while the sounds are unlinked
    // and the mutex is destroyed.
    plyx_mixer_unlink_all();
    plyx_mutex_destroy(d->mutex);
    d->mutex = nullptr;
    // The queued audio is dropped before the device is closed.
    SDL_ClearQueuedAudio(d->device);
    SDL_CloseAudioDevice(d->device);
    d->device = 0;
    free(d->memory);
    d->memory = nullptr;
    free(d->block.left_sum);
    d->block.left_sum = d->block.right_sum = nullptr;
}

static void *waveout_open_readback(window_context *, int, int) {
    return nullptr;
}

// Always reports success; the audio thread does all the work, so there is nothing to do per frame.
static int waveout_update(void *) {
    return 1;
}

static const unsigned char *waveout_render(void *) {
    return nullptr;
}

// Creates the sound under the driver mutex so it cannot race the audio thread's mix.
static sound_object waveout_create(void *driver, int bytes, const void *samples, int rate) {
    waveout_driver *d = (waveout_driver *)driver;
    plyx_mutex_lock(d->mutex);
    mixer_sound *s = plyx_mixer_create(&d->block, bytes, samples, rate);
    plyx_mutex_unlock(d->mutex);
    return s;
}

// The entries fill sound_driver by position, so their order must follow the struct's field order.
sound_driver plyx_waveout_driver = {
    plyx_waveout_open,
    waveout_open_readback,
    plyx_waveout_close,
    waveout_update,
    waveout_render,
    waveout_create,
    waveout_slots::duplicate,
    waveout_slots::free_sound,
    waveout_slots::play,
    waveout_slots::stop,
    waveout_slots::set_frequency,
    waveout_slots::set_volume,
    waveout_slots::set_pan,
    waveout_slots::set_loop,
    waveout_slots::position,
    waveout_slots::write_stream,
};
