#pragma once

// Runs the calling thread above normal priority where the system allows it (Linux
// does not for ordinary users, which is harmless).
void raiseThisThreadPriority();
