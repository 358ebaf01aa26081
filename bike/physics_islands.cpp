// The world's islands as the engine forms them, their sizes in solver rows, and which of them
// the world step gives to the iterative solver.
#include <algorithm>
#include <numeric>

#include "bike/physics.h"

// The rows a joint adds to its island's system: the fixed rows of its kind (limits and motors
// left out, a contact counted with its two friction rows). An estimate, the same on every machine.
int physics_joint_rows(dJointID j) {
    switch (dJointGetType(j)) {
    case dJointTypeBall: return 3;
    case dJointTypeHinge: return 5;
    case dJointTypeSlider: return 5;
    case dJointTypeContact: return 3;
    case dJointTypeUniversal: return 4;
    case dJointTypeHinge2: return 4;
    case dJointTypeFixed: return 6;
    case dJointTypeAMotor: return dJointGetAMotorNumAxes(j);
    case dJointTypeLMotor: return dJointGetLMotorNumAxes(j);
    case dJointTypePR: return 4;
    case dJointTypePU: return 3;
    case dJointTypePiston: return 4;
    default: return 1;
    }
}

static int find_root(std::vector<int> &parent, int i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

// The index of the body in the sorted list, or -1.
static int body_index(const std::vector<dBodyID> &sorted, dBodyID b) {
    auto at = std::lower_bound(sorted.begin(), sorted.end(), b);
    return at != sorted.end() && *at == b ? (int)(at - sorted.begin()) : -1;
}

int physics_islands(const std::vector<dBodyID> &bodies, std::vector<int> *island, std::vector<int> *rows) {
    static std::vector<int> parent, own_rows, number;
    parent.resize(bodies.size());
    std::iota(parent.begin(), parent.end(), 0);
    own_rows.assign(bodies.size(), 0);
    // A joint is taken at its first body (rows counted, bodies joined, once): a joint of two
    // bodies is seen as many times at its first body as at its second unless one is not listed.
    long seen_first = 0, seen_second = 0;
    for (size_t i = 0; i < bodies.size(); i++) {
        dBodyID b = bodies[i];
        int n = dBodyGetNumJoints(b);
        for (int k = 0; k < n; k++) {
            dJointID j = dBodyGetJoint(b, k);
            if (!dJointIsEnabled(j)) continue;   // the engine leaves it out of the islands
            dBodyID a = dJointGetBody(j, 0), c = dJointGetBody(j, 1);
            if ((a ? a : c) != b) {
                seen_second++;
                continue;
            }
            own_rows[i] += physics_joint_rows(j);
            if (!a || !c) continue;
            seen_first++;
            int ic = body_index(bodies, c);
            if (ic < 0) return 0;
            parent[find_root(parent, (int)i)] = find_root(parent, ic);
        }
    }
    if (seen_first != seen_second) return 0;
    // Islands numbered in the order of their first body; a body's island and each island's rows.
    number.assign(bodies.size(), -1);
    island->resize(bodies.size());
    rows->clear();
    for (size_t i = 0; i < bodies.size(); i++) {
        int r = find_root(parent, (int)i);
        if (number[r] < 0) {
            number[r] = (int)rows->size();
            rows->push_back(0);
        }
        (*island)[i] = number[r];
        (*rows)[number[r]] += own_rows[i];
    }
    return 1;
}

// The direct solver's cost grows with the cube of an island's rows. Islands are given to the
// iterative solver largest first, a whole size at a time, while one is larger than
// PHYSICS_DIRECT_ROWS or the cubes of those left add up to more than PHYSICS_DIRECT_COST:
// islands of equal size always share a solver, so the choice never hangs on their order.
int physics_iterative_rows(const std::vector<int> &live_rows) {
    std::vector<int> sizes = live_rows;
    std::sort(sizes.begin(), sizes.end());
    double cost = 0;
    for (int r : sizes) cost += (double)r * r * r;
    int cut = 0;   // 0: every island direct
    while (!sizes.empty()) {
        int largest = sizes.back();
        if (largest <= PHYSICS_DIRECT_ROWS && cost <= PHYSICS_DIRECT_COST) break;
        while (!sizes.empty() && sizes.back() == largest) {
            cost -= (double)largest * largest * largest;
            sizes.pop_back();
        }
        cut = largest;
    }
    return cut;
}
