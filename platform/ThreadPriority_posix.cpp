#include "ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

void raiseThisThreadPriority() { ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), -5); }
