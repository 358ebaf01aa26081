/* The engine alone, built by clang with its undefined-behaviour sanitizer and the options the
   engine's source gets in a clang build (the fuzz build's), for the checks gcc's sanitizer lacks:
   runs the empty script and every file named (with an empty `zr` object), each in a fresh heap of at most 64 MB, counting
   work much as the host does (allocations too) so that a script that never ends is stopped. A check that fires ends the
   program with an error; 0 when none did. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "duktape.h"

extern int (*zr_duk_charge_hook)(void *udata, int kind, long amount);

static long work;
static size_t heap_bytes;

static int charge(void *udata, int kind, long amount) {
    (void) udata;
    work += kind == ZR_DUK_NATIVE ? 16 : amount;
    return work > 1000000L;
}

/* Each block is preceded by its size, counted against the heap's 64 MB. */
static void *block_alloc(void *udata, duk_size_t size) {
    (void) udata;
    if (size > (64u << 20) - heap_bytes) return NULL;
    work += 16 + (long) (size / 16);
    size_t *b = malloc(sizeof(size_t) * 2 + size);
    if (!b) return NULL;
    b[0] = size;
    heap_bytes += size;
    return b + 2;
}

static void block_free(void *udata, void *ptr) {
    (void) udata;
    if (!ptr) return;
    size_t *b = (size_t *) ptr - 2;
    heap_bytes -= b[0];
    free(b);
}

static void *block_realloc(void *udata, void *ptr, duk_size_t size) {
    if (!ptr) return block_alloc(udata, size);
    if (size == 0) {
        block_free(udata, ptr);
        return NULL;
    }
    size_t old = ((size_t *) ptr - 2)[0];
    void *n = block_alloc(udata, size);
    if (!n) return NULL;
    memcpy(n, ptr, old < size ? old : size);
    block_free(udata, ptr);
    return n;
}

static void run(const char *name, const char *source, size_t length) {
    duk_context *d = duk_create_heap(block_alloc, block_realloc, block_free, NULL, NULL);
    if (!d) {
        fprintf(stderr, "%s: no heap\n", name);
        exit(1);
    }
    work = 0;
    /* The scripts may assign to the host's object and its handlers, not call its natives. */
    duk_push_object(d);
    duk_put_global_string(d, "zr");
    duk_push_string(d, name);
    if (duk_pcompile_lstring_filename(d, 0, source, length) == 0) duk_pcall(d, 0);
    printf("%s: %s\n", name, duk_safe_to_string(d, -1));
    duk_pop(d);
    work = 0;
    duk_destroy_heap(d);
}

int main(int argc, char **argv) {
    zr_duk_charge_hook = charge;
    run("empty script", "", 0);
    for (int i = 1; i < argc; i++) {
        static char text[1 << 20];
        FILE *f = fopen(argv[i], "rb");
        if (!f) {
            fprintf(stderr, "%s: can't open\n", argv[i]);
            return 1;
        }
        size_t n = fread(text, 1, sizeof text, f);
        fclose(f);
        run(argv[i], text, n);
    }
    return 0;
}
