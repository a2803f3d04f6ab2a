// The page's on-screen controls press the viewer's keys through here, so a
// tap does exactly what the key does on the desktop.
#include "scene/keys.h"

// Kept and exported by emcc (what EMSCRIPTEN_KEEPALIVE stands for), so the
// page can call it as Module._PressKey.
extern "C" __attribute__((used)) void PressKey(int Key) { HandleKey(static_cast<unsigned char>(Key), 0, 0); }
