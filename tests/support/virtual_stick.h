// SDL virtual joysticks for tests under the test X server: attached before a window opens, as
// the platform lists its devices when it opens.
#pragma once

#include <SDL.h>

#include <cstdlib>
#include <string>

// Starts SDL's joysticks with their events let through without focus (Xvfb has no window
// manager to give a window focus): 1 on success.
inline int test_joysticks_begin() {
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    return SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
}

// Attaches a virtual game controller and opens it: null, with SDL's error, when it could not.
inline SDL_Joystick *test_attach_stick(const std::string &name, int axes, int buttons, int hats = 0,
                                       Uint16 vendor = 0, Uint16 product = 0) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = (Uint16)axes;
    desc.nbuttons = (Uint16)buttons;
    desc.nhats = (Uint16)hats;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = name.c_str();
    int index = SDL_JoystickAttachVirtualEx(&desc);
    return index >= 0 ? SDL_JoystickOpen(index) : nullptr;
}
