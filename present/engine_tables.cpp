// Engine sound tables: the built-in wave tables and descriptions, the SOUNDTABLE reader and the
// cache of sample files it reads, one entry per file and bounded in all.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/mem.h"
#include "core/stream.h"
#include "core/vfs.h"
#include "present/engine_sound.h"

namespace {

// A sample file once, by the file it resolved to; samples null when it did not fit the bound.
struct cached_sample {
    stream_source source;
    int known;   // 0: the file could not be told (never matched)
    float *samples;
    int32_t count;
};

struct builtin_set {
    bool made;
    float four_full[1024], four_quarter[1024], two_full[1024], two_quarter[1024];
    sound_cell four_cells[2], two_cells[2];
    sound_table four_table, two_table;
    engine_sound_params four_stroke, two_stroke, class_50;
};

}  // namespace

static std::vector<cached_sample> sample_cache;
static size_t sample_cache_bytes = 0;
static int samples_silenced = 0;   // files of the table being read that did not fit
static sound_table *table_list = nullptr;
// The loaded tables by the file each was read from (a table is read once whatever its name).
static std::vector<std::pair<stream_source, sound_table *>> table_sources;
size_t engine_sample_budget = SOUND_SAMPLE_BUDGET;
static builtin_set builtin;

// Zeroes the whole description first, so only the fields set here differ from zero: one bias entry
// of 0 and one scale entry of 1, a minimum of 1000 rpm, and the pipe from the three given values
// through engine_sound_set_pipe.
static void make_description(engine_sound_params *p, const sound_table *t, float fire_factor,
                             float low, float high, float length, float spread, float gain) {
    *p = {};
    p->table = t;
    p->fire_factor = fire_factor;
    p->low_torque = low;
    p->high_torque = high;
    p->min_rpm = 1000;
    p->bias[0] = 0;
    p->bias_count = 1;
    p->scale[0] = 1;
    p->scale_count = 1;
    engine_sound_set_pipe(p, length, spread, gain, 0, 15);
}

// The two cells share length 1024 and one pulse and differ only in their wave (quarter, then full)
// and in their last value (0, then 1); the table points at the caller's cells, so these must
// outlive it.
static void make_table(sound_table *t, sound_cell *cells, const char *name, const float *quarter,
                       const float *full) {
    cells[0] = {quarter, 1024, 1, nullptr, 0, 0.0f, 0.0f};
    cells[1] = {full, 1024, 1, nullptr, 0, 0.0f, 1.0f};
    *t = {nullptr, name, cells, 1, 2};
}

static void make_builtins() {
    // Set before building, so later calls return at once; every built-in pointer handed out points
    // into this static set.
    if (builtin.made) return;
    builtin.made = true;
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < 1024; k++) {
        // Rounding k/1023 through float makes x run from 0 at k=0 to 1 at k=1023; x < 0.25 holds
        // for k up to 255 (255/1023 ≈ 0.249) and fails from 256 on.
        double x = (double)(float)(k / 1023.0);
        // The four-stroke base stays within -0.25..0.25 over the whole table.
        double four = 0.5 * (std::fabs(std::sin(3 * pi * x + 0.5246)) - 0.5);
        double two = 0;
        // Over the first quarter an envelope 1-4x, falling from 1 to 0, shapes a burst of two sine
        // cycles (four-stroke, added to the base) or one cycle (two-stroke); the two-stroke wave
        // is 0 from then on.
        if (x < 0.25) {
            four += (1 - 4 * x) * std::sin(16 * pi * x);
            two = (1 - 4 * x) * std::sin(8 * pi * x);
        }
        builtin.four_full[k] = (float)four;
        // Each quarter table is its full table scaled by 0.25.
        builtin.four_quarter[k] = (float)four * 0.25f;
        builtin.two_full[k] = (float)two;
        builtin.two_quarter[k] = (float)two * 0.25f;
    }
    make_table(&builtin.four_table, builtin.four_cells, "default_four_stroke",
               builtin.four_quarter, builtin.four_full);
    make_table(&builtin.two_table, builtin.two_cells, "default_two_stroke", builtin.two_quarter,
               builtin.two_full);
    make_description(&builtin.four_stroke, &builtin.four_table, 0.5f, -2.5f, 2.5f, 5.0f, 0.918f,
                     -0.85f);
    make_description(&builtin.two_stroke, &builtin.two_table, 1.0f, -3.5f, 3.5f, 1.75f, 0.3f,
                     -0.75f);
    // The class "50" description shares the two-stroke table and differs from it only in high
    // torque, 1.5 instead of 3.5.
    make_description(&builtin.class_50, &builtin.two_table, 1.0f, -3.5f, 1.5f, 1.75f, 0.3f,
                     -0.75f);
}

const sound_table *engine_sound_builtin_table(int two_stroke) {
    make_builtins();
    return two_stroke ? &builtin.two_table : &builtin.four_table;
}

// A class ending in 'f' gets the four-stroke description ("250f"), exactly "50" gets its own, and
// anything else gets the two-stroke one, including an empty string ("125" → two-stroke); null gets
// the four-stroke one.
const engine_sound_params *engine_sound_builtin(const char *engine_class) {
    make_builtins();
    if (!engine_class) return &builtin.four_stroke;
    size_t n = strlen(engine_class);
    if (n > 0 && engine_class[n - 1] == 'f') return &builtin.four_stroke;
    if (strcmp(engine_class, "50") == 0) return &builtin.class_50;
    return &builtin.two_stroke;
}

// Reads up to SOUND_SAMPLE_MAX 16-bit samples as floats (value / 32768), in blocks that grow
// geometrically. Null for an empty or oversized file or without memory.
static float *read_sample_stream(file_stream *s, int32_t *count) {
    // Bytes pair little-endian: carry holds each low byte until its high byte comes, and a
    // trailing odd byte is dropped. For example, 0x00 0x80 gives -32768, which becomes -1.0.
    int32_t capacity = 1024, n = 0;
    float *samples = (float *)mem_alloc(sizeof(float) * (size_t)capacity);
    unsigned char block[4096];
    bool failed = samples == nullptr;
    int carry = -1;
    while (!failed) {
        int got = stream_read(s, block, (int)sizeof block);
        if (got <= 0) break;
        for (int i = 0; i < got && !failed; i++) {
            if (carry < 0) {
                carry = block[i];
                continue;
            }
            // Checked before storing, so exactly SOUND_SAMPLE_MAX samples are accepted and one
            // more fails the whole read.
            if (n == SOUND_SAMPLE_MAX) {
                failed = true;
                break;
            }
            if (n == capacity) {
                // Capacity doubles from 1024 but never past SOUND_SAMPLE_MAX, so the check above
                // is reached before an overflow.
                int32_t bigger = capacity * 2 > SOUND_SAMPLE_MAX ? SOUND_SAMPLE_MAX : capacity * 2;
                float *grown = (float *)mem_realloc(samples, sizeof(float) * (size_t)bigger);
                if (!grown) {
                    failed = true;
                    break;
                }
                samples = grown;
                capacity = bigger;
            }
            samples[n++] = (float)(int16_t)(uint16_t)(carry | (block[i] << 8)) / 32768.0f;
            carry = -1;
        }
    }
    if (failed || n == 0) {
        mem_free(samples);
        return nullptr;
    }
    // If shrinking fails, the larger block is still valid and is returned; count is set only on
    // success.
    float *trimmed = (float *)mem_realloc(samples, sizeof(float) * (size_t)n);
    *count = n;
    return trimmed ? trimmed : samples;
}

static bool fits(int64_t samples) {
    // Testing bytes ≤ budget first keeps the subtraction from wrapping when engine_sample_budget
    // has been lowered below what is already kept. For example, with a 64 MB budget and 60 MB
    // kept, a 5 MB file does not fit.
    uint64_t need = (uint64_t)samples * sizeof(float);
    return sample_cache_bytes <= engine_sample_budget && need <= engine_sample_budget - sample_cache_bytes;
}

// A sample file's samples, read once per file whatever name reaches it. A file the samples
// already kept leave no room for is not kept: its count with null samples (silence). 0 for a
// missing, empty or oversized file.
static int read_samples(const char *name, const float **wave, int32_t *count) {
    // Opened even when cached, since the file's identity comes from the open stream.
    file_stream *s = stream_open(name, "rb");
    if (!s) return 0;
    stream_source source{};
    int known = stream_source_of(s, &source);
    // Reuse needs both identities known; a file that cannot be told is read again and cached again
    // on each reference.
    for (const cached_sample &c : sample_cache)
        if (known && c.known && c.source == source) {
            stream_close(s);
            // A hit on a silenced entry still counts toward the warning for the table being read.
            if (!c.samples) samples_silenced++;
            *wave = c.samples;
            *count = c.count;
            return 1;
        }
    // The size tells most files that cannot fit before they are read.
    int64_t expected = stream_remaining(s) / 2;
    int32_t n = 0;
    float *samples = nullptr;
    // When the size says the samples are within the maximum but over the budget, the file is not
    // read at all; its expected count is kept with null samples. Otherwise the file is read (an
    // oversized file then fails) and is dropped afterwards if it does not fit.
    if (expected > 0 && expected <= SOUND_SAMPLE_MAX && !fits(expected)) {
        n = (int32_t)expected;
    } else {
        samples = read_sample_stream(s, &n);
        if (!samples) {
            // A failed read leaves no cache entry, so a later reference tries the file again.
            stream_close(s);
            return 0;
        }
        if (!fits(n)) {
            mem_free(samples);
            samples = nullptr;
        }
    }
    stream_close(s);
    if (samples)
        sample_cache_bytes += sizeof(float) * (size_t)n;
    else
        samples_silenced++;
    sample_cache.push_back({source, known, samples, n});
    *wave = samples;
    *count = n;
    return 1;
}

static void free_cells(sound_cell *cells, int count) {
    // Only the remap arrays belong to cells; their waves belong to the sample cache.
    for (int i = 0; i < count; i++) mem_free(cells[i].remap);
}

// Reads one axis of count finite, strictly ascending values into the cells.
static bool read_axis(file_stream *s, sound_table *t, bool rows) {
    // Row values become the rpm of every cell in their row and column values the load of every
    // cell in their column, with cells in row-major order r*cols+c; "1000 2000 2000" fails at its
    // third value.
    int count = rows ? t->rows : t->cols;
    float previous = 0;
    for (int i = 0; i < count; i++) {
        float v;
        if (stream_scanf(s, "%f", &v) != 1 || !std::isfinite(v)) return false;
        if (i > 0 && !(v > previous)) return false;
        previous = v;
        if (rows)
            for (int c = 0; c < t->cols; c++) t->cells[i * t->cols + c].rpm = v;
        else
            for (int r = 0; r < t->rows; r++) t->cells[r * t->cols + i].load = v;
    }
    return true;
}

// One cell: its remap entries up to -1, its pulse count and its sample file.
static bool read_cell(file_stream *s, sound_cell *cell, int row, int col) {
    std::vector<int32_t> remap;
    char text[128];
    for (;;) {
        int v;
        // The list, together with its -1 terminator, must fit within SOUND_REMAP_MAX values.
        if (stream_scanf(s, "%d", &v) != 1 || (int)remap.size() >= SOUND_REMAP_MAX) {
            snprintf(text, sizeof text, "(%d, %d) Bad remap entry", row, col);
            console_print(text);
            return false;
        }
        if (v == -1) break;
        remap.push_back(v);
    }
    float pulses;
    char name[1024];
    char message[1100];
    name[0] = 0;
    bool ok = stream_scanf(s, "%f %1023s", &pulses, name) == 2 && std::isfinite(pulses);
    int32_t count = 0;
    const float *wave = nullptr;
    // Samples are not read when the scan failed; pulses must lie between 1 and the file's sample
    // count, which a silenced file still has.
    ok = ok && read_samples(name, &wave, &count) && pulses >= 1 && pulses <= (float)count;
    if (!ok) {
        snprintf(message, sizeof message, "(%d, %d) Error reading '%.512s'", row, col, name);
        console_print(message);
        return false;
    }
    cell->wave = wave;
    cell->length = count;
    // Truncates toward zero, so 3.7 gives 3.
    cell->pulses = (int32_t)pulses;
    if (!remap.empty()) {
        cell->remap = (int32_t *)mem_alloc(sizeof(int32_t) * remap.size());
        if (!cell->remap) return false;
        for (size_t i = 0; i < remap.size(); i++)
            cell->remap[i] = (int32_t)((uint32_t)remap[i] % (uint32_t)cell->pulses);
        cell->remap_count = (int32_t)remap.size();
    }
    return true;
}

static sound_table *read_table(file_stream *s, const char *name) {
    int rows = 0, cols = 0;
    // The header is "SOUNDTABLE rows cols", each between 1 and SOUND_TABLE_AXIS_MAX.
    if (stream_scanf(s, "SOUNDTABLE %d %d", &rows, &cols) != 2) return nullptr;
    if (rows < 1 || rows > SOUND_TABLE_AXIS_MAX || cols < 1 || cols > SOUND_TABLE_AXIS_MAX)
        return nullptr;
    size_t cells = (size_t)rows * (size_t)cols;
    size_t name_size = strlen(name) + 1;
    // One block holds the table, its cells and its own copy of the name, so a single mem_free
    // releases all three.
    char *block = (char *)mem_alloc_or_die(sizeof(sound_table) + sizeof(sound_cell) * cells +
                                           name_size);
    sound_table *t = (sound_table *)block;
    t->next = nullptr;
    t->cells = (sound_cell *)(block + sizeof(sound_table));
    char *own_name = block + sizeof(sound_table) + sizeof(sound_cell) * cells;
    memcpy(own_name, name, name_size);
    t->name = own_name;
    t->rows = rows;
    t->cols = cols;
    // Every cell starts with a null remap, so free_cells is correct after a failure at any cell.
    for (size_t i = 0; i < cells; i++) t->cells[i] = {nullptr, 0, 1, nullptr, 0, 0, 0};
    bool ok = read_axis(s, t, true) && read_axis(s, t, false);
    // Cells follow the axes in row-major order; reading stops at the first bad cell.
    for (int r = 0; ok && r < rows; r++)
        for (int c = 0; ok && c < cols; c++) ok = read_cell(s, &t->cells[r * cols + c], r, c);
    if (!ok) {
        free_cells(t->cells, (int)cells);
        mem_free(block);
        return nullptr;
    }
    return t;
}

const sound_table *sound_table_load(const char *name) {
    // Looked up first by name, then by file identity, so two names of one file share a table; a
    // failed load is not remembered and is tried again next time.
    for (sound_table *t = table_list; t; t = t->next)
        if (strcmp(t->name, name) == 0) return t;
    file_stream *s = stream_open(name, "rb");
    stream_source source{};
    int known = s && stream_source_of(s, &source);
    for (auto &[from, table] : table_sources)
        if (known && from == source) {
            stream_close(s);
            return table;
        }
    // Reset so the warning counts only this table's silent files.
    samples_silenced = 0;
    sound_table *t = s ? read_table(s, name) : nullptr;
    if (s) stream_close(s);
    if (!t) {
        char text[600];
        snprintf(text, sizeof text, "Error reading '%.512s'", name);
        console_print(text);
        return nullptr;
    }
    if (samples_silenced > 0)
        console_printf("Warning: '%.512s': %d of its sample files stay silent (engine sounds keep at most "
                       "%d MB of samples)\n",
                       name, samples_silenced, (int)(engine_sample_budget >> 20));
    t->next = table_list;
    table_list = t;
    // Only tables whose file identity is known can be matched again under another name.
    if (known) table_sources.push_back({source, t});
    return t;
}

// Frees every loaded table and every cached sample, so any table or wave pointer handed out
// earlier must not be used afterwards; the built-in tables live in static storage and are not
// touched.
void engine_sound_free_tables() {
    while (table_list) {
        sound_table *t = table_list;
        table_list = t->next;
        free_cells(t->cells, t->rows * t->cols);
        mem_free(t);
    }
    table_sources.clear();
    for (cached_sample &c : sample_cache) mem_free(c.samples);
    sample_cache.clear();
    sample_cache.shrink_to_fit();
    sample_cache_bytes = 0;
}
