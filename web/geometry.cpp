// A page has no command line, so there is no -geometry to complete.
#include "app/geometry.h"

void CompleteGeometryArgument(int, char**, const WindowPlacement&) { }
