// The Ogg Vorbis decoder's implementation for the browser build (the desktop links Debian's
// stb library, which holds it).
#include <stb/stb_vorbis.h>
