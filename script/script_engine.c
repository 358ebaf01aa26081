/* The engine's two calls into the script host, the work accounting and the fatal handler, made
   through pointers the host sets (the engine library sits below the host's). */
#include <stdlib.h>

int (*zr_duk_charge_hook)(void *udata, int kind, long amount) = NULL;
void (*zr_duk_fatal_hook)(void *udata, const char *msg) = NULL;

int zr_duk_charge(void *udata, int kind, long amount) {
    return zr_duk_charge_hook ? zr_duk_charge_hook(udata, kind, amount) : 0;
}

void zr_duk_fatal(void *udata, const char *msg) {
    if (zr_duk_fatal_hook) zr_duk_fatal_hook(udata, msg);
    /* The host's handler never returns; without one there is nowhere to go back to. */
    abort();
}
