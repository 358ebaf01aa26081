// The particle pool: 2000 particles tied to their billboards, a free and an active list.
#include "race/particles.h"

#include <cmath>

#include "core/tick.h"
#include "race/objects.h"
#include "race/track.h"
#include "terrain/terrain.h"

// The pool's particles move between the two lists: the free list holds those that can be spawned
// and the active list those in flight. After particle_clear both lists are empty until
// particle_reset threads the free list again.
particle particle_pool[PARTICLE_COUNT];
particle *particle_free_list = nullptr;
particle *particle_active_list = nullptr;

// Null for a row outside the billboard table, such as the -1 of a failed add or a row gone after
// the table was emptied, so callers only ever touch existing rows.
static billboard *particle_billboard(const particle &p) {
    if (p.billboard < 0 || p.billboard >= track_billboards.count) return nullptr;
    return (billboard *)track_billboards.items + p.billboard;
}

// Forgets each particle's billboard row and unlinks it. With no billboards, particle_reset puts
// nothing on the free list, so no spawn succeeds until particle_create_billboards has run again.
void particle_clear() {
    for (particle &p : particle_pool) {
        p.billboard = -1;
        p.type = nullptr;
        p.next = nullptr;
    }
    particle_free_list = particle_active_list = nullptr;
}

// Returns 0 if any add failed; the particles whose add succeeded still go on the free list through
// particle_reset.
int particle_create_billboards() {
    if (track_objects_missing("particle billboard")) return 0;   // one line, not one a particle
    int good = 1;
    for (particle &p : particle_pool) {
        p.billboard = track_add_billboard(0, 0, 0, 1, 1, nullptr);
        if (p.billboard < 0) good = 0;
        // The pose is the particle's own, not the ground's.
        if (billboard *b = particle_billboard(p)) b->y = 0;
    }
    particle_reset();
    return good;
}

// Threads the free list in pool order through a tail pointer, so the first pool entry is handed
// out first. Every billboard is hidden, including those of particles that were active.
void particle_reset() {
    particle *tail = nullptr;
    particle_free_list = nullptr;
    particle_active_list = nullptr;
    for (particle &p : particle_pool) {
        if (billboard *b = particle_billboard(p)) b->texture = 0;
        p.next = nullptr;
        p.type = nullptr;
        // A particle without a billboard is never handed out.
        if (!particle_billboard(p)) continue;
        (tail ? tail->next : particle_free_list) = &p;
        tail = &p;
    }
}

// Takes the head of the free list and pushes it on the active list. Returns 0 with nothing changed
// when the pool is spent or type is null. A negative type size becomes 0.
int particle_spawn(const float position[3], const float velocity[3], const roost_type *type) {
    particle *p = particle_free_list;
    if (!p || !type) return 0;
    particle_free_list = p->next;
    p->type = type;
    for (int i = 0; i < 3; i++) {
        p->position[i] = position[i];
        p->velocity[i] = velocity[i];
    }
    p->next = particle_active_list;
    particle_active_list = p;
    if (billboard *b = particle_billboard(*p)) {
        b->size = type->size > 0 ? type->size : 0;
        b->texture = (int32_t)type->texture;
        b->x = position[0];
        b->y = position[1];
        b->z = position[2];
        b->r = type->r;
        b->g = type->g;
        b->b = type->b;
        b->a = type->a;
    }
    return 1;
}

// The change is read as a signed byte and the sum is clamped: fade(200, 0xF6) adds -10 and gives
// 190, and fade(250, 10) gives 255.
static uint8_t fade(uint8_t value, uint8_t change) {
    int v = value + (int8_t)change;
    return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Walks the active list through a pointer to the current link, so a finished particle is unlinked
// in place. Position moves first, then drag scales the velocity down: a dt·drag of 0.25 turns 8
// into 6. Gravity is then subtracted unslowed.
void particle_update() {
    const float dt = TICK_SECONDS_F;
    particle **link = &particle_active_list;
    while (particle *p = *link) {
        const roost_type &t = *p->type;
        // Drag slows at most to a stop in one tick; more would reverse and grow the speed.
        float slow = std::isfinite(t.drag) ? dt * t.drag : 1.0f;
        slow = slow < 0 ? 0 : slow > 1 ? 1 : slow;
        for (int i = 0; i < 3; i++) {
            p->position[i] += p->velocity[i] * dt;
            p->velocity[i] -= p->velocity[i] * slow;
        }
        p->velocity[1] -= 32.0f * dt;
        billboard *b = particle_billboard(*p);
        bool finite = std::isfinite(p->position[0]) && std::isfinite(p->position[1]) &&
                      std::isfinite(p->position[2]) && std::isfinite(p->velocity[1]);
        // A non-finite particle leaves its billboard as it was this tick and is freed below.
        if (b && finite) {
            b->x = p->position[0];
            b->y = p->position[1];
            b->z = p->position[2];
            float size = b->size + dt * t.grow;
            b->size = std::isfinite(size) && size > 0 ? size : 0;
            b->r = fade(b->r, t.fade_r);
            b->g = fade(b->g, t.fade_g);
            b->b = fade(b->b, t.fade_b);
            b->a = fade(b->a, t.fade_a);
        }
        // Only a falling particle that is below the ground counts as landed; a rising one below
        // ground carries on.
        bool landed = finite && p->velocity[1] < 0 &&
                      track_ground_height(p->position[0], p->position[2]) > p->position[1];
        // The link is not advanced here, because *link already holds the next particle.
        if (!finite || landed) {
            if (b) b->texture = 0;
            *link = p->next;
            p->next = particle_free_list;
            particle_free_list = p;
            continue;
        }
        link = &p->next;
    }
}

// Walks the whole list, so it costs one step per active particle.
int particle_active_count() {
    int n = 0;
    for (const particle *p = particle_active_list; p; p = p->next) n++;
    return n;
}

