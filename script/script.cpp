// The track-script host: contexts with their own allocator, work budgets and fatal recovery;
// eval, calls by dotted name, loading with the prelude, the hooks and the stopping of a script
// that went over its budgets.
#include "script/script.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/console.h"
#include "core/mem.h"
#include "core/stream.h"
#include "core/tick.h"
#include "present/game_sound.h"
#include "race/race.h"
#include "race/start_gate.h"

extern "C" {
extern int (*zr_duk_charge_hook)(void *udata, int kind, long amount);
extern void (*zr_duk_fatal_hook)(void *udata, const char *msg);
void zr_duk_request_interrupt(duk_context *ctx);
long zr_duk_take_instructions(duk_context *ctx);
int zr_duk_collecting(duk_context *ctx);
}

script_limit_record script_limits = SCRIPT_LIMITS;
script_context *script_current = nullptr;
script_context *script_active = nullptr;

// What a call may spend: the load's budget, a call's, or a tick hook's, which its second of race
// clock shares.
enum call_kind { CALL_LOAD, CALL_PLAIN, CALL_TICK };

// Work between two readings of the clock for the backstop.
static const long CLOCK_EVERY = 65536;

// Each block the engine gets is preceded by its link on the context's list.
struct alignas(16) script_block {
    script_block *prev, *next;
    size_t size;
};

// The backstop's clock: the processor time of this thread, so that a busy machine, which
// takes the processor away for a while, never counts against a script.
static double thread_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Leaves the engine through the fatal path: back to the entry's recovery point, the context
// dead, its blocks released with it. A call past its hard limit ends here whatever it is doing,
// however many catch clauses wait on its stack.
static void abandon(script_context *c) {
    c->over_budget = 1;
    if (c->recover) {
        c->dead = 1;
        longjmp(*c->recover, 1);
    }
}

// Adds work to the running call: 1 when it is over its budget (the engine then throws the
// time-out error, at every instruction from then on). Past its budget the call gets as much
// again to unwind, each charge counting at least one; past that, or past the backstop, it is
// abandoned.
static int add_work(script_context *c, long amount) {
    if (!c->counting) return 0;
    if (c->over_budget && amount < 1) amount = 1;
    c->work += amount;
    if (!c->over_budget && c->work > c->work_limit) {
        c->over_budget = 1;
        c->work_hard = c->work + c->work_limit;
        if (c->duk) zr_duk_request_interrupt(c->duk);
    }
    if (c->over_budget && c->work > c->work_hard) abandon(c);
    if (c->work >= c->clock_at) {
        c->clock_at = c->work + CLOCK_EVERY;
        if (thread_seconds() - c->started > c->backstop) abandon(c);
    }
    return c->over_budget;
}

static int charge(void *udata, int kind, long amount) {
    script_context *c = (script_context *)udata;
    if (!c) return 0;
    switch (kind) {
    case ZR_DUK_NATIVE:
        return add_work(c, SCRIPT_NATIVE_COST);
    case ZR_DUK_ALLOC_FAILED:
        if (c->counting) c->alloc_failed = 1;
        return 0;
    default:   // instructions, matcher steps
        return add_work(c, amount);
    }
}

// An allocation growing the heap by `growth` bytes: refused past the heap limit, where the
// collection the engine runs next is charged; else charged itself. The collector's own
// allocations are not the script's work.
static bool refuse(script_context *c, size_t growth) {
    bool collecting = c->duk && zr_duk_collecting(c->duk);
    if (growth > c->heap_limit - c->bytes) {
        if (!collecting) {
            add_work(c, (long)(c->bytes / SCRIPT_COLLECT_BYTES));
            if (c->counting && thread_seconds() - c->started > c->backstop) abandon(c);
        }
        return true;
    }
    if (!collecting) add_work(c, SCRIPT_ALLOC_COST + (long)(growth / SCRIPT_ALLOC_BYTES));
    return false;
}

static void link_block(script_context *c, script_block *b) {
    b->prev = nullptr;
    b->next = c->blocks;
    if (c->blocks) c->blocks->prev = b;
    c->blocks = b;
}

static void unlink_block(script_context *c, script_block *b) {
    if (b->prev) b->prev->next = b->next;
    else c->blocks = b->next;
    if (b->next) b->next->prev = b->prev;
}

static void *engine_alloc(void *udata, duk_size_t size) {
    script_context *c = (script_context *)udata;
    if (size > SIZE_MAX - sizeof(script_block) || refuse(c, size)) return nullptr;
    script_block *b = (script_block *)malloc(sizeof(script_block) + size);
    if (!b) return nullptr;
    b->size = size;
    link_block(c, b);
    c->bytes += size;
    return b + 1;
}

static void engine_free(void *udata, void *ptr) {
    if (!ptr) return;
    script_context *c = (script_context *)udata;
    script_block *b = (script_block *)ptr - 1;
    unlink_block(c, b);
    c->bytes -= b->size;
    free(b);
}

static void *engine_realloc(void *udata, void *ptr, duk_size_t size) {
    script_context *c = (script_context *)udata;
    if (!ptr) return engine_alloc(udata, size);
    if (size == 0) {
        engine_free(udata, ptr);
        return nullptr;
    }
    script_block *b = (script_block *)ptr - 1;
    if (size > SIZE_MAX - sizeof(script_block) || refuse(c, size > b->size ? size - b->size : 0))
        return nullptr;
    unlink_block(c, b);
    script_block *n = (script_block *)realloc(b, sizeof(script_block) + size);
    if (!n) {
        link_block(c, b);
        return nullptr;
    }
    c->bytes = c->bytes - n->size + size;
    n->size = size;
    link_block(c, n);
    return n + 1;
}

// Never returns: goes back to the entry's recovery point; the engine is abandoned.
static void fatal_handler(void *udata, const char *msg) {
    script_context *c = (script_context *)udata;
    console_printf("javascript error: %.400s: fatal: %.400s", c ? c->file : "?", msg ? msg : "");
    if (c && c->recover) {
        c->dead = 1;
        longjmp(*c->recover, 1);
    }
    abort();
}

static void release_blocks(script_context *c) {
    while (c->blocks) {
        script_block *b = c->blocks;
        c->blocks = b->next;
        free(b);
    }
    c->bytes = 0;
}

// The engine's heap for the context, or null (a fatal error while it was made comes back here).
static duk_context *create_heap(script_context *c) {
    jmp_buf jb;
    c->recover = &jb;
    if (setjmp(jb)) {
        c->recover = nullptr;
        return nullptr;
    }
    duk_context *d = duk_create_heap(engine_alloc, engine_realloc, engine_free, c, fatal_handler);
    c->recover = nullptr;
    return d;
}

script_context *script_new() {
    zr_duk_charge_hook = charge;
    zr_duk_fatal_hook = fatal_handler;
    script_context *c = (script_context *)calloc(1, sizeof(script_context));
    if (!c) return nullptr;
    c->heap_limit = script_limits.heap_bytes;
    snprintf(c->file, sizeof c->file, "%s", "prelude");
    c->duk = create_heap(c);
    if (!c->duk) {
        release_blocks(c);
        free(c);
        return nullptr;
    }
    return c;
}

// Starts counting a call of the kind. A tick hook may spend its own budget or what its second of
// race clock has left, whichever is less.
static void begin_call(script_context *c, call_kind kind) {
    c->over_budget = 0;
    c->alloc_failed = 0;
    c->work = 0;
    c->clock_at = CLOCK_EVERY;
    c->work_limit = kind == CALL_LOAD ? script_limits.load_work : script_limits.call_work;
    c->backstop = kind == CALL_LOAD ? script_limits.load_seconds : script_limits.call_seconds;
    if (kind == CALL_TICK) {
        int second = race_state.current_tick / TICKS_PER_SECOND;
        if (second != c->second) {
            c->second = second;
            c->second_work = 0;
        }
        long left = script_limits.second_work - c->second_work;
        if (left < c->work_limit) c->work_limit = left < 0 ? 0 : left;
    }
    c->work_hard = c->work_limit;
    c->started = thread_seconds();
    c->counting = 1;
}

// Stops counting: the instructions since the last interrupt are the call's too.
static void end_call(script_context *c, call_kind kind) {
    if (!c->dead && c->duk) add_work(c, zr_duk_take_instructions(c->duk));
    c->counting = 0;
    c->last_work = c->work;
    if (kind == CALL_TICK) c->second_work += c->work;
}

void script_free(script_context *c) {
    if (!c) return;
    if (!c->dead && c->duk) {
        // Finalizers may run script code while the heap goes: they get one call's budget.
        jmp_buf jb;
        c->recover = &jb;
        if (setjmp(jb) == 0) {
            begin_call(c, CALL_PLAIN);
            duk_destroy_heap(c->duk);
        }
        c->counting = 0;
        c->recover = nullptr;
    }
    release_blocks(c);
    free(c);
}

// The error at the stack top as "FILE:LINE: text", run in a protected call of its own.
struct describe_args {
    script_context *c;
    char *out;
    size_t size;
};

static duk_ret_t describe_error(duk_context *d, void *udata) {
    describe_args *a = (describe_args *)udata;
    int line = 0;
    char file[256];
    snprintf(file, sizeof file, "%s", a->c->file);
    if (duk_is_error(d, -1)) {
        duk_get_prop_string(d, -1, "lineNumber");
        if (duk_is_number(d, -1)) {
            double v = duk_get_number(d, -1);
            if (std::isfinite(v) && v > 0 && v < 1e9) line = (int)v;
        }
        duk_pop(d);
        duk_get_prop_string(d, -1, "fileName");
        if (duk_is_string(d, -1)) {
            duk_size_t n = 0;
            const char *s = duk_get_lstring(d, -1, &n);
            if (s && n > 0 && n < sizeof file && strlen(s) == n) snprintf(file, sizeof file, "%s", s);
        }
        duk_pop(d);
    }
    const char *text = duk_safe_to_string(d, -1);
    if (line > 0) snprintf(a->out, a->size, "%s:%d: %s", file, line, text ? text : "");
    else snprintf(a->out, a->size, "%s: %s", file, text ? text : "");
    return 0;
}

// Runs fn in one protected call within the kind's budget, with the recovery point set: the
// engine's result code (0 success). The error text is set on failure and emptied on success; fn's
// one result is left on the stack when keep is set and the call succeeded.
static int enter(script_context *c, duk_safe_call_function fn, void *udata, int keep,
                 call_kind kind) {
    if (c->dead) {
        snprintf(c->error_text, sizeof c->error_text, "%s: the script was stopped", c->file);
        return DUK_EXEC_ERROR;
    }
    jmp_buf jb;
    script_context *outer = script_active;
    c->recover = &jb;
    script_active = c;
    if (setjmp(jb)) {
        script_active = outer;
        c->recover = nullptr;
        end_call(c, kind);
        snprintf(c->error_text, sizeof c->error_text, "%s: fatal error", c->file);
        return DUK_EXEC_ERROR;
    }
    begin_call(c, kind);
    int rc = duk_safe_call(c->duk, fn, udata, 0, 1);
    if (rc != DUK_EXEC_SUCCESS) {
        // The error value is the one result; describing it consumes it.
        describe_args a = {c, c->error_text, sizeof c->error_text};
        if (duk_safe_call(c->duk, describe_error, &a, 1, 1) != DUK_EXEC_SUCCESS)
            snprintf(c->error_text, sizeof c->error_text, "%s: error", c->file);
        duk_pop(c->duk);
        // Past its budget a call may end in an error of a refused allocation instead.
        if (c->over_budget && !strstr(c->error_text, "execution timeout"))
            snprintf(c->error_text, sizeof c->error_text, "%s: RangeError: execution timeout",
                     c->file);
    } else {
        c->error_text[0] = 0;
        if (!keep) duk_pop(c->duk);
    }
    end_call(c, kind);
    c->recover = nullptr;
    script_active = outer;
    return rc;
}

struct eval_args {
    const char *source;
    size_t length;
    const char *file;
};

static duk_ret_t eval_body(duk_context *d, void *udata) {
    eval_args *a = (eval_args *)udata;
    duk_push_string(d, a->file);
    duk_compile_lstring_filename(d, 0, a->source, a->length);
    duk_call(d, 0);
    return 0;
}

int script_eval(script_context *c, const char *source, size_t length, const char *file) {
    snprintf(c->file, sizeof c->file, "%s", file ? file : "");
    eval_args a = {source, length, c->file};
    return enter(c, eval_body, &a, 0, CALL_LOAD) == DUK_EXEC_SUCCESS;
}

struct call_args {
    const char *name;
    const char *const *args;
    int argc;
    int status;   // 1 the name did not lead to a function
    char *error;
    size_t error_size;
};

static duk_ret_t call_body(duk_context *d, void *udata) {
    call_args *a = (call_args *)udata;
    duk_push_global_object(d);
    const char *part = a->name;
    const char *last = part;
    for (;;) {
        const char *dot = strchr(part, '.');
        size_t n = dot ? (size_t)(dot - part) : strlen(part);
        if (n >= (size_t)SCRIPT_NAME_PART_MAX || !duk_is_object(d, -1)) {
            snprintf(a->error, a->error_size, "can't find %.800s", part);
            a->status = 1;
            duk_push_int(d, 0);
            return 1;
        }
        duk_push_lstring(d, part, n);
        duk_get_prop(d, -2);
        duk_remove(d, -2);
        last = part;
        if (!dot) break;
        part = dot + 1;
    }
    if (!duk_is_function(d, -1)) {
        snprintf(a->error, a->error_size, "%.800s is not a function", last);
        a->status = 1;
        duk_push_int(d, 0);
        return 1;
    }
    for (int i = 0; i < a->argc; i++) duk_push_string(d, a->args[i]);
    duk_call(d, a->argc);
    double v = duk_is_number(d, -1) ? duk_get_number(d, -1) : 0;
    duk_pop(d);
    int r = 0;
    if (std::isfinite(v)) r = v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? INT32_MIN : (int)v;
    duk_push_int(d, r);
    return 1;
}

// script_call within the kind's budget; *failed is set when the error text was set.
static int call_counted(script_context *c, const char *name, const char *const *args, int argc,
                        call_kind kind, int *failed) {
    char missing[1024];
    missing[0] = 0;
    call_args a = {name ? name : "", args, argc, 0, missing, sizeof missing};
    int rc = enter(c, call_body, &a, 1, kind);
    if (rc != DUK_EXEC_SUCCESS) {
        *failed = 1;
        return rc;
    }
    int r = duk_get_int(c->duk, -1);
    duk_pop(c->duk);
    if (a.status) {
        snprintf(c->error_text, sizeof c->error_text, "%s", missing);
        *failed = 1;
        return 0;
    }
    *failed = 0;
    return r;
}

int script_call(script_context *c, const char *name, ...) {
    const char *args[16];
    int argc = 0;
    va_list ap;
    va_start(ap, name);
    for (const char *s; (s = va_arg(ap, const char *)) != nullptr && argc < 16;) args[argc++] = s;
    va_end(ap);
    int failed = 0;
    return call_counted(c, name, args, argc, CALL_PLAIN, &failed);
}

const char *script_error_text(script_context *c) {
    return c->error_text;
}

static duk_ret_t gc_body(duk_context *d, void *) {
    duk_gc(d, 0);
    duk_gc(d, 0);
    return 0;
}

void script_collect_garbage(script_context *c) {
    enter(c, gc_body, nullptr, 0, CALL_PLAIN);
}

struct register_args {
    const char *object;
    const char *const *names;
    const duk_c_function *functions;
    const int *counts;
};

static duk_ret_t register_body(duk_context *d, void *udata) {
    register_args *a = (register_args *)udata;
    if (a->object && *a->object) duk_push_object(d);
    else duk_push_global_object(d);
    for (int i = 0; a->names[i]; i++) {
        duk_push_c_function(d, a->functions[i], a->counts[i]);
        duk_put_prop_string(d, -2, a->names[i]);
    }
    if (a->object && *a->object) duk_put_global_string(d, a->object);
    else duk_pop(d);
    return 0;
}

int script_register_natives(script_context *c, const char *object, const char *const *names,
                            const duk_c_function *functions, const int *argument_counts) {
    register_args a = {object, names, functions, argument_counts};
    return enter(c, register_body, &a, 0, CALL_LOAD) == DUK_EXEC_SUCCESS;
}

int script_register_natives_as(script_context *c, const char *object) {
    return script_register_natives(c, object, script_native_names, script_native_functions,
                                   script_native_counts);
}

// A fatal error printed its own line, and a script over its budget says so when it stops.
static void print_error(script_context *c) {
    if (!c->error_text[0] || c->dead || c->over_budget) return;
    // The lookup's own texts ("can't find ...") do not name the file yet.
    size_t n = strlen(c->file);
    if (strncmp(c->error_text, c->file, n) == 0)
        console_printf("javascript error: %.900s", c->error_text);
    else
        console_printf("javascript error: %.200s: %.700s", c->file, c->error_text);
}

static bool must_stop(script_context *c) {
    return c->dead || c->over_budget || c->failing_calls >= SCRIPT_FAILING_CALLS_MAX;
}

// A script over its budget, whose allocations keep failing or whose engine failed: its sounds
// stop, its context goes, and the hooks do nothing until the next race reset.
static void stop_current() {
    script_context *c = script_current;
    const char *why = c->over_budget                                  ? ": over its time budget"
                      : c->failing_calls >= SCRIPT_FAILING_CALLS_MAX ? ": out of memory"
                                                                      : "";
    sound_script_free_all();
    script_free(c);
    script_current = nullptr;
    console_printf("Warning: track script stopped%s", why);
}

int script_load_text(const char *source, size_t length, const char *file) {
    script_context *c = script_new();
    if (!c) return 0;
    script_register_natives_as(c, "zr");
    if (!script_eval(c, script_prelude, strlen(script_prelude), "prelude")) print_error(c);
    script_current = c;
    if (must_stop(c)) {
        stop_current();
        return 1;
    }
    if (!script_eval(c, source, length, file)) print_error(c);
    if (must_stop(c)) stop_current();
    return 1;
}

// The whole file with its length, so a NUL byte reaches the compiler (and fails there); null
// when it is missing or FILE_TO_STRING_MAX bytes or more ("file too large").
static char *read_script(const char *path, const char *shown, int *length) {
    file_stream *s = stream_open(path, "rb");
    if (!s) return nullptr;
    int capacity = 65536, n = 0;
    char *text = (char *)mem_alloc((size_t)capacity + 1);
    while (text) {
        if (n == capacity) {
            if (capacity >= FILE_TO_STRING_MAX) {
                console_printf("javascript error: %.200s: file too large", shown);
                mem_free(text);
                text = nullptr;
                break;
            }
            char *grown = (char *)mem_realloc(text, (size_t)capacity * 2 + 1);
            if (!grown) {
                mem_free(text);
                text = nullptr;
                break;
            }
            text = grown;
            capacity *= 2;
        }
        int got = stream_read(s, text + n, capacity - n);
        if (got <= 0) break;
        n += got;
    }
    stream_close(s);
    if (!text) return nullptr;
    text[n] = 0;
    *length = n;
    return text;
}

int script_load(const char *path) {
    const char *shown = path[0] == '@' ? path + 1 : path;
    int n = 0;
    char *text = read_script(path, shown, &n);
    if (!text) return 0;
    int r = script_load_text(text, (size_t)n, shown);
    mem_free(text);
    return r;
}

void script_unload() {
    sound_script_free_all();
    script_free(script_current);
    script_current = nullptr;
}

void script_free_sounds() {
    sound_script_free_all();
}

int script_time() {
    long t = (long)race_state.current_tick - (long)race_state.view_delay;
    return t < 0 ? 0 : t > 2147483647L ? 2147483647 : (int)t;
}

// A hook call: the first error of each handler is printed; a script whose allocations failed in
// SCRIPT_FAILING_CALLS_MAX calls in a row is stopped as one over its budget is.
static void run_hook(const char *handler, int script_context::*shown, call_kind kind) {
    script_context *c = script_current;
    if (!c) return;
    char tics[16];
    snprintf(tics, sizeof tics, "%d", script_time());
    const char *args[1] = {tics};
    int failed = 0;
    call_counted(c, handler, args, 1, kind, &failed);
    c->failing_calls = c->alloc_failed ? c->failing_calls + 1 : 0;
    if (failed && !(c->*shown)) {
        print_error(c);
        c->*shown = 1;
    }
    if (must_stop(c)) stop_current();
}

void script_frame_hook() {
    run_hook("zr.frame_handler_", &script_context::frame_error_shown, CALL_PLAIN);
}

void script_tic_hook() {
    run_hook("zr.tic_handler_", &script_context::tic_error_shown, CALL_TICK);
}
