// libnvrlink is made of the SDK's subsystem libraries, linked in whole; a
// shared library target still needs one source of its own.
#include "halvoran/sdk/Export.h"
