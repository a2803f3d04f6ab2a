// The engine library of the parent project: one function on the marker library.
#include <pathwick/marker.h>

const char* EngineMarkerVersion() { return pw_marker_version(); }
