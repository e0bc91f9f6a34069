#pragma once
#include "platform/Node.h"

namespace kestrova {

// The no-internet dialog and the reconnecting window, made by the menu the
// first time it opens and kept across scenes from then on. An offline match
// started from the login screen makes neither: it needs no internet.
void buildConnectionWindows(Node& root);

}  // namespace kestrova
