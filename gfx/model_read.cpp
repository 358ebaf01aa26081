// Reading JM files: meshes with their weights, tangents, cleaned triangles, display lists and
// texture-density figures.
#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/mem.h"
#include "core/settings.h"
#include "core/vfs.h"
#include "gfx/model.h"
#include "gfx/shader.h"

int model_degenerate_total = 0;

// Formats one warning with the name as its only argument; the callers' "%.900s" keeps the line
// within the 960-byte buffer however long the name is.
static void model_warn(const char *format, const char *name) {
    char line[960];
    snprintf(line, sizeof line, format, name);
    console_print(line);
}

// The header of a mesh as the file gives it.
struct mesh_header {
    float mode, factor, colour[3];
    int vertex_count, triangle_count;
};

// One block for the record, its arrays and the name; null when memory runs out.
static model_mesh *model_allocate(const mesh_header &h, int bone_count, const char *name) {
    // The block is sized in floats and 32-bit ints. For example, 10 vertices, 4 triangles and
    // bones give floats = 10*2*9 + 10*2 + 10*4 = 240 and ints = 10*4 + 4*3 = 52, plus the name and
    // its terminator.
    size_t nv = (size_t)h.vertex_count, nt = (size_t)h.triangle_count;
    size_t halves = bone_count > 0 ? 2 : 1;
    size_t floats = nv * halves * 9 + nv * 2 + (bone_count > 0 ? nv * 4 : 0);
    size_t ints = (bone_count > 0 ? nv * 4 : 0) + nt * 3;
    size_t name_bytes = strlen(name) + 1;
    // The record's size is rounded up to a multiple of 8, so the float arrays that follow start on
    // an 8-byte boundary.
    size_t head = (sizeof(model_mesh) + 7) / 8 * 8;
    char *block = (char *)mem_alloc(head + floats * sizeof(float) + ints * sizeof(int32_t) +
                                    name_bytes);
    if (!block) return nullptr;
    model_mesh *m = (model_mesh *)block;
    // Zeroing the record leaves next, next_lod, display_list, list_wanted, generation and the
    // density fields at 0/null, and leaves weights and bone_numbers null without bones.
    memset(m, 0, sizeof *m);
    float *f = (float *)(block + head);
    m->positions = f;
    f += nv * halves * 3;
    m->normals = f;
    f += nv * halves * 3;
    m->tangents = f;
    f += nv * halves * 3;
    m->uvs = f;
    f += nv * 2;
    if (bone_count > 0) {
        m->weights = f;
        f += nv * 4;
    }
    // The int arrays come after every float array, so float alignment also serves them; the name's
    // bytes come last because they need no alignment.
    int32_t *n = (int32_t *)f;
    if (bone_count > 0) {
        m->bone_numbers = n;
        n += nv * 4;
    }
    m->triangles = n;
    n += nt * 3;
    char *text = (char *)n;
    memcpy(text, name, name_bytes);
    m->name = text;
    m->vertex_count = h.vertex_count;
    m->triangle_count = h.triangle_count;
    m->bone_count = bone_count;
    m->mode = h.mode;
    m->reflective = h.mode == MESH_MODE_REFLECTIVE;
    // A lit mesh (mode >= 0) gets factor 1 whatever the file says; reflective and self-lit meshes
    // keep the header's second number.
    m->factor = h.mode >= 0 ? 1.0f : h.factor;
    memcpy(m->colour, h.colour, sizeof m->colour);
    return m;
}

static bool finite_all(const float *v, int n) {
    for (int i = 0; i < n; i++)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Up to four influences a vertex: a weight takes the slot of the smallest one held (the first
// such slot), then the four are normalised. Returns 1 when an influence was pushed out, -1 for
// a weight that is not finite; a short read clears *ok.
static int model_read_weights(file_stream *s, float *weights, int32_t *bones, int bone_count,
                              bool *ok) {
    // Every bone's weight is read even after the four slots fill, so the stream stays in step with
    // the file. Example: 0.5, 0.3, 0.1, 0.2, 0.4 fill the slots with 0.5, 0.3, 0.1 and 0.2, then
    // 0.4 replaces 0.1, which sets overflow; the sum 1.4 then scales the four.
    int overflow = 0;
    for (int k = 0; k < 4; k++) {
        weights[k] = 0;
        bones[k] = 0;
    }
    for (int j = 0; j < bone_count; j++) {
        float w;
        if (stream_scanf(s, "%f", &w) != 1) {
            *ok = false;
            return overflow;
        }
        // Returning here leaves the four slots half filled; the caller then discards the whole
        // mesh.
        if (!std::isfinite(w)) return -1;
        if (w <= 0) continue;
        int slot = 0;
        for (int k = 1; k < 4; k++)
            if (weights[k] < weights[slot]) slot = k;
        if (weights[slot] != 0) overflow = 1;
        weights[slot] = w;
        bones[slot] = j;
    }
    float sum = weights[0] + weights[1] + weights[2] + weights[3];
    // A vertex with no positive weight gets 0.25 in each slot, all pointing at bone 0.
    for (int k = 0; k < 4; k++) weights[k] = sum > 0 ? weights[k] / sum : 0.25f;
    return overflow;
}

static bool triangle_in_range(const int32_t *t, int vertex_count) {
    for (int k = 0; k < 3; k++)
        if (t[k] < 0 || t[k] >= vertex_count) return false;
    return true;
}

void model_compute_tangents(model_mesh *m) {
    // Below this determinant the uv mapping is taken as having no area; the same value scales the
    // fallback vector, so it barely moves the sum at a shared vertex.
    const float tiny = 1.0f / 1048576.0f;  // 2^-20
    int nv = m->vertex_count;
    memset(m->tangents, 0, sizeof(float) * 3 * (size_t)nv);
    for (int t = 0; t < m->triangle_count; t++) {
        const int32_t *tri = m->triangles + 3 * t;
        // Triangles are not cleaned yet at this point, so out-of-range indices must be skipped
        // here to keep the accumulation below inside the array.
        if (!triangle_in_range(tri, nv)) continue;
        const float *p0 = m->positions + 3 * tri[0], *p1 = m->positions + 3 * tri[1],
                    *p2 = m->positions + 3 * tri[2];
        const float *t0 = m->uvs + 2 * tri[0], *t1 = m->uvs + 2 * tri[1], *t2 = m->uvs + 2 * tri[2];
        float e1[3], e2[3], tangent[3];
        for (int k = 0; k < 3; k++) {
            e1[k] = p1[k] - p0[k];
            e2[k] = p2[k] - p0[k];
        }
        float ds1 = t1[0] - t0[0], dt1 = t1[1] - t0[1], ds2 = t2[0] - t0[0], dt2 = t2[1] - t0[1];
        float det = ds1 * dt2 - ds2 * dt1;
        if (std::fabs(det) >= tiny) {
            float b[3];
            for (int k = 0; k < 3; k++) {
                tangent[k] = (e1[k] * dt2 - e2[k] * dt1) / det;
                b[k] = (e2[k] * ds1 - e1[k] * ds2) / det;
            }
            float tb[3] = {tangent[1] * b[2] - tangent[2] * b[1], tangent[2] * b[0] - tangent[0] * b[2],
                           tangent[0] * b[1] - tangent[1] * b[0]};
            float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                          e1[0] * e2[1] - e1[1] * e2[0]};
            // The tangent is flipped when tangent × bitangent points against the face normal, so
            // the sum at a vertex keeps one handedness.
            if (tb[0] * n[0] + tb[1] * n[1] + tb[2] * n[2] <= 0)
                for (float &c : tangent) c = -c;
        } else {
            // A mapping without area: a tiny vector along the longer edge.
            float l1 = e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2];
            float l2 = e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2];
            if (l1 > l2) {
                for (int k = 0; k < 3; k++) tangent[k] = tiny * e1[k] / std::sqrt(l1);
            } else if (l2 > 0) {
                for (int k = 0; k < 3; k++) tangent[k] = tiny * e2[k] / std::sqrt(l2);
            } else {
                tangent[0] = tiny;
                tangent[1] = tangent[2] = 0;
            }
        }
        // Each triangle's tangent is added, unweighted, to all three of its vertices; the
        // per-vertex normalisation follows.
        for (int c = 0; c < 3; c++)
            for (int k = 0; k < 3; k++) m->tangents[3 * tri[c] + k] += tangent[k];
    }
    for (int i = 0; i < nv; i++) {
        float *t = m->tangents + 3 * i;
        float len = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        // A vertex that no usable triangle reached, or whose sum cancelled out or overflowed, gets
        // the unit x axis instead.
        if (len == 0 || !std::isfinite(len)) {
            t[0] = 1;
            t[1] = t[2] = 0;
        } else {
            for (int k = 0; k < 3; k++) t[k] /= len;
        }
    }
    // Only the first half is computed; the rest half is a copy of it.
    if (m->bone_count > 0)
        memcpy(m->tangents + 3 * (size_t)nv, m->tangents, sizeof(float) * 3 * (size_t)nv);
}

// Keeps, in order, the triangles in range and with area; counts the others.
static void model_clean_triangles(model_mesh *m) {
    // The limit applies to the squared length of the cross product, which is twice the area, so it
    // drops triangles with an area below about 2^-41. The sums are taken in double.
    const double limit = std::ldexp(1.0, -80);
    int kept = 0;
    for (int t = 0; t < m->triangle_count; t++) {
        const int32_t *tri = m->triangles + 3 * t;
        bool keep = triangle_in_range(tri, m->vertex_count);
        if (keep) {
            const float *p0 = m->positions + 3 * tri[0], *p1 = m->positions + 3 * tri[1],
                        *p2 = m->positions + 3 * tri[2];
            double e1[3], e2[3];
            for (int k = 0; k < 3; k++) {
                e1[k] = (double)p1[k] - p0[k];
                e2[k] = (double)p2[k] - p0[k];
            }
            double c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                           e1[0] * e2[1] - e1[1] * e2[0]};
            keep = c[0] * c[0] + c[1] * c[1] + c[2] * c[2] >= limit;
        }
        if (keep) {
            // Compaction happens in place and keeps order; nothing is copied until the first
            // triangle has been dropped.
            if (kept != t) memmove(m->triangles + 3 * kept, tri, 3 * sizeof(int32_t));
            kept++;
        }
    }
    // The count accumulates across every mesh of the file; model_read_file reports the total once
    // the file is read.
    model_degenerate_total += m->triangle_count - kept;
    m->triangle_count = kept;
}

// Set on the thread reading models ahead: no display lists there.
static thread_local bool reading_ahead = false;

// On failure glGenLists gives 0, which leaves the mesh drawn from its arrays.
static void model_build_list(model_mesh *m) {
    m->display_list = glGenLists(1);
    if (!m->display_list) return;
    glNewList(m->display_list, GL_COMPILE);
    model_submit_arrays(m);
    glEndList();
}

// Everything after the header: vertices, weights, triangles, then the preparation.
static model_mesh *model_read_body(file_stream *s, const char *name, const mesh_header &h,
                                   int bone_count, bool always_list) {
    model_mesh *m = model_allocate(h, bone_count, name);
    if (!m) {
        model_warn("Warning: bad mesh in '%.900s'", name);
        return nullptr;
    }
    int nv = m->vertex_count;
    bool ok = true, finite = true, warned = false;
    // Each vertex line holds position, normal and uv, with the bone weights directly after it.
    // Reading stops at the first short read or non-finite number.
    for (int i = 0; ok && finite && i < nv; i++) {
        float v[8];
        if (stream_scanf(s, "%f %f %f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                         &v[6], &v[7]) != 8) {
            ok = false;
            break;
        }
        finite = finite_all(v, 8);
        memcpy(m->positions + 3 * i, v, 3 * sizeof(float));
        memcpy(m->normals + 3 * i, v + 3, 3 * sizeof(float));
        if (bone_count > 0) {
            // With bones the drawn half starts equal to the rest half.
            memcpy(m->positions + 3 * ((size_t)nv + i), v, 3 * sizeof(float));
            memcpy(m->normals + 3 * ((size_t)nv + i), v + 3, 3 * sizeof(float));
        }
        m->uvs[2 * i] = v[6];
        m->uvs[2 * i + 1] = 1.0f - v[7];
        // Weights are read only while the vertex is still finite, because the mesh is discarded in
        // the other case.
        if (bone_count > 0 && finite) {
            int r = model_read_weights(s, m->weights + 4 * i, m->bone_numbers + 4 * i, bone_count,
                                       &ok);
            if (r < 0) finite = false;
            // The warning is printed once per mesh, and not when the read that pushed an influence
            // out also ran short.
            if (r > 0 && ok && !warned) {
                model_warn("Warning: vertex with more than 4 bone influences in '%.900s'", name);
                warned = true;
            }
        }
    }
    for (int t = 0; ok && finite && t < m->triangle_count; t++) {
        int32_t *tri = m->triangles + 3 * t;
        if (stream_scanf(s, "%d %d %d", &tri[0], &tri[1], &tri[2]) != 3) ok = false;
    }
    if (!ok || !finite) {
        // A short read ends the model quietly; numbers that are not finite are bad data.
        if (ok) model_warn("Warning: bad mesh in '%.900s'", name);
        mem_free(m);
        return nullptr;
    }
    // Tangents are computed before cleaning, over every triangle that is in range, including ones
    // of no area.
    model_compute_tangents(m);
    model_clean_triangles(m);
    // A list is always wanted for the legacy layout and for unboned lit meshes. Other meshes get
    // one only when shaders are active; otherwise they stay on the arrays, where they can be
    // changed on the processor.
    bool wanted = always_list || (bone_count < 1 && m->mode >= 0);
    // On the read-ahead worker no GL calls are made. The choice is stored instead, and
    // model_read_file makes the lists on the taking thread.
    if (reading_ahead)
        m->list_wanted = wanted ? 2 : 1;   // the programs are not decided yet
    else if (wanted || game_settings.shaders_active)
        model_build_list(m);
    return m;
}

static bool header_ok(const mesh_header &h) {
    // The vertex and triangle maxima bound the sizes that model_allocate sums up.
    return h.vertex_count >= 0 && h.vertex_count <= MODEL_VERTEX_MAX && h.triangle_count >= 0 &&
           h.triangle_count <= MODEL_TRIANGLE_MAX && std::isfinite(h.mode) &&
           std::isfinite(h.factor) && finite_all(h.colour, 3);
}

model_mesh *model_read_mesh(file_stream *s, const char *name, int bone_count) {
    mesh_header h;
    // A header that does not read returns null without a warning; model_read_jm takes this as the
    // end of the file's meshes.
    if (stream_scanf(s, "%f %f %f %f %f %d %d", &h.mode, &h.factor, &h.colour[0], &h.colour[1],
                     &h.colour[2], &h.vertex_count, &h.triangle_count) != 7)
        return nullptr;
    if (!header_ok(h)) {
        model_warn("Warning: bad mesh in '%.900s'", name);
        return nullptr;
    }
    return model_read_body(s, name, h, bone_count, false);
}

// Raises the maxima to the u and v change per unit length of the triangle's three edges
// (edges shorter than 1/16 are skipped).
static void model_measure_triangle(model_mesh *m, const int32_t *tri, float *du, float *dv) {
    // Indices are not checked here; model_read_file measures only after model_clean_triangles has
    // dropped every out-of-range triangle. For example, an edge of length 2 whose u changes by 0.5
    // gives 0.25.
    for (int k = 0; k < 3; k++) {
        int a = tri[k], b = tri[(k + 1) % 3];
        const float *pa = m->positions + 3 * a, *pb = m->positions + 3 * b;
        float dx = pa[0] - pb[0], dy = pa[1] - pb[1], dz = pa[2] - pb[2];
        float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Skipping very short edges keeps a tiny edge from producing a huge ratio.
        if (length < 1.0f / 16) continue;
        float u = std::fabs(m->uvs[2 * a] - m->uvs[2 * b]) / length;
        float v = std::fabs(m->uvs[2 * a + 1] - m->uvs[2 * b + 1]) / length;
        if (u > *du) *du = u;
        if (v > *dv) *dv = v;
    }
}

// Each mesh ends up with the maxima over itself and the meshes after it.
static void model_measure_density(model_mesh *head) {
    std::vector<model_mesh *> chain;
    for (model_mesh *m = head; m; m = m->next) chain.push_back(m);
    // The walk runs from the last mesh back to the head, so m->next already holds the maxima of
    // everything after it. For example, 0.3, 0.5, 0.1 become 0.5, 0.5, 0.1.
    for (size_t i = chain.size(); i-- > 0;) {
        model_mesh *m = chain[i];
        m->du_per_length = m->dv_per_length = 0;
        for (int t = 0; t < m->triangle_count; t++)
            model_measure_triangle(m, m->triangles + 3 * t, &m->du_per_length, &m->dv_per_length);
        if (m->next) {
            m->du_per_length = std::max(m->du_per_length, m->next->du_per_length);
            m->dv_per_length = std::max(m->dv_per_length, m->next->dv_per_length);
        }
    }
}

// The meshes of a JM file after its magic: the first must read, later ones end the model.
static model_mesh *model_read_jm(file_stream *s, const char *name) {
    int version = 0, bone_count = 0;
    // The format matches the letters J and M literally, then the version number.
    if (stream_scanf(s, "JM%d", &version) != 1) return nullptr;
    if (version == 2) {
        char word[MODEL_WORD_MAX + 1];
        // The word after the bone count is read and not used.
        if (stream_scanf(s, "%d %1023s", &bone_count, word) != 2) return nullptr;
        if (bone_count < 0 || bone_count > MAX_BONE) {
            char line[960];
            snprintf(line, sizeof line, "Warning: bad bone count %d in '%.900s'", bone_count,
                     name);
            console_print(line);
            return nullptr;
        }
    } else if (version != 1) {
        return nullptr;
    }
    model_mesh *head = model_read_mesh(s, name, bone_count);
    model_mesh *last = head;
    // Once the first mesh has read, any mesh that fails to read ends the model and the meshes so
    // far are kept. A first mesh that fails makes the whole file fail.
    while (last) {
        model_mesh *next = model_read_mesh(s, name, bone_count);
        if (!next) break;
        last->next = next;
        // The head's flag gathers the flags of all the meshes, as model_has_reflection needs.
        head->reflective |= next->reflective;
        last = next;
    }
    return head;
}

// The legacy layout: "%d %d", then one mesh with mode 32, white, no bones, always a list.
static model_mesh *model_read_legacy(file_stream *s, const char *name) {
    // Mode 32 is a lit specular exponent, so model_allocate forces factor to 1.
    mesh_header h = {MESH_MODE_LEGACY, 1.0f, {1, 1, 1}, 0, 0};
    if (stream_scanf(s, "%d %d", &h.vertex_count, &h.triangle_count) != 2) return nullptr;
    if (!header_ok(h)) {
        model_warn("Warning: bad mesh in '%.900s'", name);
        return nullptr;
    }
    return model_read_body(s, name, h, 0, true);
}

// Models read ahead by model_prepare, by name, until model_read_file takes them.
static std::vector<std::pair<std::string, model_mesh *>> prepared;
// prepared_find is called only while this lock is held.
static std::mutex prepared_lock;   // the start-up worker adds while the main thread may read

static std::vector<std::pair<std::string, model_mesh *>>::iterator prepared_find(const char *name) {
    return std::find_if(prepared.begin(), prepared.end(), [name](const auto &p) { return p.first == name; });
}

int model_prepare(const char *name) {
    {
        std::lock_guard<std::mutex> hold(prepared_lock);
        // A name that is already prepared counts as read.
        if (prepared_find(name) != prepared.end()) return 1;
    }
    // reading_ahead is per thread, so only this worker's reads skip the prepared list and defer
    // their lists. The file is read with the lock released.
    reading_ahead = true;
    model_mesh *m = model_read_file(name);
    reading_ahead = false;
    if (!m) return 0;
    std::lock_guard<std::mutex> hold(prepared_lock);
    prepared.push_back({name, m});
    return 1;
}

void model_forget_prepared(const char *name) {
    std::lock_guard<std::mutex> hold(prepared_lock);
    for (auto it = prepared.begin(); it != prepared.end();) {
        // A null name matches every entry. Only the mesh chain is freed, because entries never
        // carry level-of-detail versions.
        if (name && it->first != name) {
            ++it;
            continue;
        }
        model_free_meshes(it->second);
        it = prepared.erase(it);
    }
}

model_mesh *model_read_file(const char *name) {
    std::unique_lock<std::mutex> hold(prepared_lock);
    // While reading ahead, the prepared list is bypassed, so a worker never takes its own or
    // another worker's entry.
    auto ahead = reading_ahead ? prepared.end() : prepared_find(name);
    if (ahead != prepared.end()) {
        model_mesh *head = ahead->second;
        prepared.erase(ahead);
        // The lock is released before any GL calls are made.
        hold.unlock();
        for (model_mesh *m = head; m; m = m->next) {
            // A list wanted only with programs is made when shaders are active at the time of
            // taking.
            if (m->list_wanted == 2 || (m->list_wanted == 1 && game_settings.shaders_active)) model_build_list(m);
            m->list_wanted = 0;
        }
        return head;
    }
    hold.unlock();
    file_stream *s = stream_open(name, "rb");
    if (!s) return nullptr;
    // A model taken from the prepared list leaves the count as it was.
    model_degenerate_total = 0;
    while (isspace(stream_peekc(s))) stream_getc(s);
    model_mesh *head = stream_peekc(s) == 'J' ? model_read_jm(s, name) : model_read_legacy(s, name);
    // model_measure_density accepts a null head, in which case it does nothing.
    model_measure_density(head);
    stream_close(s);
    if (model_degenerate_total > 0) {
        char line[960];
        snprintf(line, sizeof line, "%d degenerate triangles deleted in %.100s",
                 model_degenerate_total, name);
        console_print(line);
    }
    return head;
}
