#pragma once

// Waits and attempt counts of a command run, in milliseconds (the links have their
// own). Tests may shorten a wait whose length is not what they test.
struct BootTiming {
    int syncAttempts = 20;
    int syncReceiveMs = 100;
    int syncPauseMs = 100;
    int idlePauseMs = 10;           // a command code with no exchange
    // GET, GET VERSION, GET ID replies. USB-UART adapters may hold the first byte
    // back for 16 ms, so the first byte gets as long as a Wi-Fi reply does.
    int replyFirstByteMs = 500;
    int replyReadMs = 100;          // each further read of a serial reply
    int replySilenceMs = 10;        // ends a serial reply whose length is unknown
    int wifiReplyMs = 500;
    // After a datagram link's last reply: how long a repeat of it may still come.
    int datagramTailMs = 100;
    int eraseCommandAckMs = 1000;
    int eraseReceiveMs = 1000;      // each wait for the erase to complete
    int eraseReceives = 30;
    int goAckMs = 1000;
    int writeCommandAckMs = 1000;
    int writeAddressAckMs = 1000;
    int writeDataAckMs = 2000;
    int readCommandAckMs = 1000;    // READ MEMORY (verify, read back, flash size)
    int readAddressAckMs = 1000;
    int readDataMs = 1000;          // besides the time the bytes take on the line
    // GET CHECKSUM's answer, besides its time on the line: the chip reads the whole range
    // first (a megabyte takes it some 100 ms).
    int checksumAnswerMs = 3000;
    int protectionAckMs = 1000;     // the protection commands' first ACK
    // Their second ACK comes once the option bytes are written (READOUT UNPROTECT
    // erases the whole flash first: it gets the erase waits), then the chip resets.
    // A chip the device table does not know gets this long (twice, as erases do): the
    // largest flashes take tens of seconds to mass-erase.
    int protectionDoneMs = 20000;
    int chipRestartMs = 100;        // after that reset, before the board is reset into the bootloader
    // A chip the device table knows may take longer than the fixed wait above:
    // the completion wait grows to this many times its datasheet's longest erase time.
    int eraseMarginFactor = 2;
    // Before another try of a target that did not answer or lost its link: a board being
    // reset or an adapter being plugged in again settles.
    int retryPauseMs = 500;
    // The check program: after GO it builds its CRC table before it listens (a few ms at
    // the slowest clocks), and answers each request (a CRC of at most 64 KiB) within
    // programAnswerMs besides the time its bytes take on the line.
    int programStartMs = 20;
    int programAnswerMs = 2000;
    int programAttempts = 2;        // a request whose answer was lost or damaged is asked again
};
