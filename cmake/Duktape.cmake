# Duktape built in the project from the packaged single-file source, as C, with our configuration:
# the interrupt counter with the host's work accounting and fatal handler (the packaged header
# turns the first off and has no fatal handler, so an uncaught error would abort the game), an
# interrupt every 1024 instructions and a regular-expression step limit of one million. The host
# is told what a script does (instructions run, natives called, regular-expression steps and
# allocations that failed for good) and may end the script at each of those points. Made at
# configure time in build*/duktape/; a source whose text moved fails the configuration.
set(ZR_DUK_SOURCE "/usr/share/duktape" CACHE PATH "The packaged Duktape source (duktape-dev)")
set(duk_out "${CMAKE_BINARY_DIR}/duktape")
file(MAKE_DIRECTORY "${duk_out}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${ZR_DUK_SOURCE}/duk_config.h" "${ZR_DUK_SOURCE}/duktape.c" "${ZR_DUK_SOURCE}/duktape.h"
  "${CMAKE_CURRENT_LIST_FILE}")

# zr_duk_replace(var old new): replaces the one exact text, or fails the configuration.
function(zr_duk_replace var old new)
  string(FIND "${${var}}" "${old}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "Duktape source: '${old}' not found; the packaged version changed")
  endif()
  string(REPLACE "${old}" "${new}" text "${${var}}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# Writes the file only when its text changed, so a new configuration rebuilds nothing.
function(zr_duk_write name text)
  file(WRITE "${duk_out}/${name}.new" "${text}")
  configure_file("${duk_out}/${name}.new" "${duk_out}/${name}" COPYONLY)
  file(REMOVE "${duk_out}/${name}.new")
endfunction()

file(READ "${ZR_DUK_SOURCE}/duk_config.h" duk_config)
zr_duk_replace(duk_config "/* __OVERRIDE_DEFINES__ */" "/* __OVERRIDE_DEFINES__ */
/* ZR Simulator: the script host's work accounting and fatal handler (script/script_engine.c).
   zr_duk_charge is told of work of a kind and its amount; non-zero means the script is over its
   budget and the engine throws the time-out error. */
#define ZR_DUK_INSTRUCTIONS 0   /* bytecode instructions run since the last interrupt */
#define ZR_DUK_NATIVE 1         /* a native function is about to run */
#define ZR_DUK_REGEXP_STEPS 2   /* steps of the regular-expression matcher */
#define ZR_DUK_ALLOC_FAILED 3   /* an allocation failed even after the collections */
#if defined(__cplusplus)
extern \"C\" {
#endif
int zr_duk_charge(void *udata, int kind, long amount);
void zr_duk_fatal(void *udata, const char *msg);
#if defined(__cplusplus)
}
#endif
#define DUK_USE_INTERRUPT_COUNTER
#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) zr_duk_charge((udata), ZR_DUK_INSTRUCTIONS, 0L)
#define DUK_USE_FATAL_HANDLER(udata, msg) zr_duk_fatal((udata), (msg))")
zr_duk_write(duk_config.h "${duk_config}")

file(READ "${ZR_DUK_SOURCE}/duktape.c" duk_c)
zr_duk_replace(duk_c "#define DUK_HTHREAD_INTCTR_DEFAULT (256L * 1024L)"
                     "#define DUK_HTHREAD_INTCTR_DEFAULT 1024L")
zr_duk_replace(duk_c "#define DUK_RE_EXECUTE_STEPS_LIMIT 1000000000L"
                     "#define DUK_RE_EXECUTE_STEPS_LIMIT 1000000L")
# Each interrupt charges the instructions run since the one before (1024, fewer when the host
# asked for it early).
zr_duk_replace(duk_c "\tif (DUK_USE_EXEC_TIMEOUT_CHECK(thr->heap->heap_udata)) {"
                     "\tif (zr_duk_charge(thr->heap->heap_udata, ZR_DUK_INSTRUCTIONS, (long) thr->interrupt_init)) {")
# Every native call, built-in or the host's, costs a fixed amount; over the budget it throws the
# time-out error as if the native had thrown it, so a loop of natives ends too.
zr_duk_replace(duk_c "\t\t/* XXX: native funcptr could come out of call setup. */"
                     "\t\tif (zr_duk_charge(thr->heap->heap_udata, ZR_DUK_NATIVE, 1L)) {
\t\t\tDUK_ERROR_RANGE(thr, \"execution timeout\");
\t\t}
\t\t/* XXX: native funcptr could come out of call setup. */")
# The matcher runs no instructions: every 64 of its steps are charged as 64 instructions.
zr_duk_replace(duk_c "\t\tif (re_ctx->steps_count >= re_ctx->steps_limit) {"
                     "\t\tif ((re_ctx->steps_count & 63U) == 63U &&
\t\t    zr_duk_charge(re_ctx->thr->heap->heap_udata, ZR_DUK_REGEXP_STEPS, 64L)) {
\t\t\tDUK_ERROR_RANGE(re_ctx->thr, \"execution timeout\");
\t\t}
\t\tif (re_ctx->steps_count >= re_ctx->steps_limit) {")
foreach(what "alloc() failed even after gc, alloc size %ld\", (long) size));"
             "realloc() failed even after gc, alloc size %ld\", (long) newsize));"
             "realloc_indirect() failed even after gc, alloc size %ld\", (long) newsize));")
  zr_duk_replace(duk_c "${what}" "${what}
\tzr_duk_charge(heap->heap_udata, ZR_DUK_ALLOC_FAILED, 0L);")
endforeach()
# The host's view of the engine: an interrupt at the next instruction (once a script is over its
# budget, a loop around a native ends after the native instead of a thousand instructions
# later), the instructions run since the last interrupt (taken at the end of each call, so a
# short call is charged too) and whether the collector is running (its own allocations are not
# the script's work).
string(APPEND duk_c "
DUK_EXTERNAL void zr_duk_request_interrupt(duk_context *ctx) {
\tduk_hthread *thr = (duk_hthread *) ctx;
\tif (thr != NULL && thr->heap != NULL && thr->heap->curr_thread != NULL) {
\t\tthr->heap->curr_thread->interrupt_counter = 0;
\t}
}

DUK_EXTERNAL long zr_duk_take_instructions(duk_context *ctx) {
\tduk_hthread *thr = (duk_hthread *) ctx;
\tlong n;
\tif (thr == NULL || thr->heap == NULL) {
\t\treturn 0;
\t}
\tif (thr->heap->curr_thread != NULL) {
\t\tthr = thr->heap->curr_thread;
\t}
\tn = (long) thr->interrupt_init - (long) thr->interrupt_counter;
\tthr->interrupt_init = thr->interrupt_counter;
\treturn n > 0 ? n : 0;
}

DUK_EXTERNAL int zr_duk_collecting(duk_context *ctx) {
\tduk_hthread *thr = (duk_hthread *) ctx;
\treturn thr != NULL && thr->heap != NULL && thr->heap->ms_running != 0;
}
")
zr_duk_write(duktape.c "${duk_c}")

file(READ "${ZR_DUK_SOURCE}/duktape.h" duk_h)
zr_duk_write(duktape.h "${duk_h}")

add_library(zr_duktape STATIC "${duk_out}/duktape.c" "${PROJECT_SOURCE_DIR}/script/script_engine.c")
# clang's pointer-overflow check (in its undefined-behaviour sanitizer, the fuzz build's) reports
# "applying zero offset to null pointer" all through the engine: it addresses the parts of an
# empty object or buffer as a null base plus a zero offset (an empty script trips it at once).
# That is the engine's own idiom, harmless on every target we build for, and too widespread to
# patch; the check is off for its source alone, every other check stays on.
# (tests/CMakeLists.txt builds the engine with clang's sanitizer in every test build that can, from
# the folder and with the options named here.)
set(ZR_DUK_DIR "${duk_out}" CACHE INTERNAL "The configured Duktape source")
set(ZR_DUK_CLANG_OPTIONS -w -fno-sanitize=pointer-overflow CACHE INTERNAL "Duktape's options under clang")
if(CMAKE_C_COMPILER_ID MATCHES "Clang")
  set(ZR_DUK_OPTIONS ${ZR_DUK_CLANG_OPTIONS})
else()
  set(ZR_DUK_OPTIONS -w)
endif()
set_source_files_properties("${duk_out}/duktape.c" PROPERTIES COMPILE_OPTIONS "${ZR_DUK_OPTIONS}")
# Our headers come before the packaged ones in /usr/include.
target_include_directories(zr_duktape BEFORE PUBLIC "${duk_out}")
target_link_libraries(zr_duktape PUBLIC m)
