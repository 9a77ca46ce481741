#pragma once
class BootSession;

// After a program in the chip's RAM had the chip reset (BOOT0 still high): synchronises
// with its bootloader again, or where that fails and the link drives the board's reset,
// resets it into its bootloader first. True: back, the run's failure as it was before
// (a link that dropped meanwhile stays noted); false: the failure's reason says why not.
bool backInBootloader(BootSession& session);
