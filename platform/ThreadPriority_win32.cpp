#include "ThreadPriority.h"

#include <windows.h>

void raiseThisThreadPriority() { ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL); }
