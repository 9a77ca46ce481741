#pragma once
#include "LineFormat.h"

#include <windows.h>

// Puts the line's framing, rate and flow control into state, leaving its other fields
// as the port had them; the modem lines keep theirs when they drive a board.
void fillCommState(DCB& state, const LineFormat& format, bool linesDriveBoard);
