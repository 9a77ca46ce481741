// The help of the commands that run against a target (runMain prints it for --help).
#include "CliOptions.h"

const char* const cliUsage =
    R"(Usage: RoZevuvivuzuVEZ32-cli (--port DEV [--baud N] [--boot-lines SPEC] | --wifi IP:PORT [--local-ip ADDR]) COMMAND
       RoZevuvivuzuVEZ32-cli ... upload FILE [--hex | --bin | --elf | --srec] [--auto-start]
                                 [--verify | --verify=readback | --no-verify] [--changed-only]
                                 [--no-flasher | --max-baud N]
       RoZevuvivuzuVEZ32-cli ... upload FILE [--record FILE] [--serial-at ADDR --serial-from FILE] [--retries N]
       RoZevuvivuzuVEZ32-cli ... upload FILE --station URI [--serial-at ADDR --serial-counter NAME]
       RoZevuvivuzuVEZ32-cli station init|flush|report ...  (station --help)
       RoZevuvivuzuVEZ32-cli ... read FILE [--address A] [--length N]
       RoZevuvivuzuVEZ32-cli (--port DEV | --wifi IP:PORT)... [--targets FILE] get|version|id|erase|upload|go
       RoZevuvivuzuVEZ32-cli --help | --version

Runs one command against an STM32 ROM bootloader and prints the log lines.

Links:
  --port DEV        serial port (8 data bits, even parity, 1 stop bit), e.g. /dev/ttyUSB0
                    (COM5 on Windows);
                    or a network serial server's port: rfc2217://HOST:PORT (the link sets
                    the line and drives the boot lines), tcp://HOST:PORT (raw; the server
                    sets the line)
  --baud N          bit rate of the serial port (default 115200)
  --boot-lines SPEC which modem lines drive the board's BOOT0 and reset: none (default),
                    rts-boot0-dtr-reset, dtr-boot0-rts-reset, or pairs such as
                    rts=boot0,dtr=!reset ('!': active while the line is not asserted);
                    with lines every command enters the bootloader by them and leaves
                    the target running its program
  --wifi IP:PORT    bridge module address and its data port, e.g. 192.168.4.1:8899
  --local-ip ADDR   local address for the data socket, port 8888 (default: any)
  --targets FILE    more targets: one link a line (a module as IP:PORT, anything else a
                    port); '#' starts a comment
  --retries N       get, version, id, erase, upload and go: try a target that does
                    not answer the synchronisation, or whose link drops, up to N
                    more times, resetting it into its bootloader again (default 0)
  Several --port and --wifi (or --targets) make a batch: every target runs the same
  command at once, each log line starts with the target's name, a table ends it, and
  the exit code is the worst of the targets'. The file is read once, before any target.

Commands:
  get         GET 0x00: bootloader version and command list
  version     GET VERSION 0x01
  id          GET ID 0x02: product id
  erase       erase the flash (0x43 or 0x44, as the target offers)
              --pages L / --sectors L  only these, e.g. 0-7,12 (a chip the device
                             table knows; default: the whole flash)
  go          GO 0x21: start the program at 0x08000000
              --address A    at A instead (where a vector table is)
  reset       reset the target (Wi-Fi module, or serial with --boot-lines)
  boot0-high  drive the target's BOOT0 line high (likewise)
  boot0-low   drive the target's BOOT0 line low (likewise)
  upload FILE erase what FILE needs (the whole fixed page list on a chip the device
              table does not know), write FILE (a raw image from 0x08000000; Intel
              HEX, ELF and S-record at their own addresses) and verify it: by the
              chip's CRC where its bootloader offers GET CHECKSUM (0xA1), else by
              reading it back and comparing
              --address A    where a raw image goes (default 0x08000000)
              --hex / --bin / --elf / --srec  the file's kind (default: by extension:
                             .hex; .bin; .elf .axf .out; .srec .s19 .s28 .s37 .mot;
                             else by its first bytes; else Intel HEX)
              --auto-start   start the program with GO at the image's first address
                             (its vector table) after a complete upload
              --go-address A start it at A instead
              --unprotect-read --yes  lift read-out protection first, ERASING THE
                             WHOLE FLASH; the upload follows in the same run where
                             boot lines (or a module) reset the chip into its
                             bootloader, else after the user has
              --verify       verify by the fastest honest way (the default)
              --verify=readback  verify by reading every written block back, also
                             where the chip offers its CRC
              --no-verify    do not verify
              --changed-only ask the chip's CRC of each sector (page) the image
                             touches first, and leave those that hold the image
                             already: neither erased nor written ("N of M
                             sectors unchanged, skipped"); a full upload where
                             the chip offers no CRC or the device table does not
                             know it
              --no-flasher   write through the ROM bootloader's commands only;
                             by default a flasher loaded into the chip's RAM
                             writes where the device table knows the chip's
                             flash controller and its RAM leaves room (F0, F1,
                             F2, F3, F4, F7, G0, G4 and L4 parts with one bank),
                             on a serial port or an RFC 2217 server at the
                             highest rate up to 3000000 bit/s the line holds,
                             its frames LZ4-compressed; the log says which
              --max-baud N   the flasher moves the line to N bit/s at most (an
                             adapter known to fail above it)
              --record FILE  append one line of JSON for each target to FILE:
                             time, target, link, chip, unique id, bootloader,
                             image (name, size, SHA-256, ranges), erase, write
                             and verify times, serial number, result and each
                             try; a FILE that cannot be written stops the
                             command before any target is touched
              --serial-at ADDR  once the image is verified, write the next serial
                             number at ADDR (erased flash the image does not
                             use) and read it back
              --serial-from FILE  the counter: a text file holding the next
                             number, taken under a lock other stations honour,
                             moved on only once the board holds the number
              --serial-format FMT  u32le (default) or ascii:N (N decimal digits)
              --reserialise  number again a board the record file (or the
                             station database) shows with a serial number
                             (refused without it)
              --station URI  record every board in the station database a line
                             of stations shares (a libpq connection string or
                             URI; the password from ~/.pgpass or PGPASSWORD,
                             never in URI) instead of a record file; a board is
                             touched only while the database answers
              --station-name NAME  this station's name in the records (default:
                             the computer's name)
              --spool FILE   where records wait while the database is away
                             (default ~/.local/state/RoZevuvivuzuVEZ32/
                             station-spool.jsonl); delivered at the next connect
              --serial-counter NAME  the counter: the station database's counter
                             NAME (its format is the counter's), taken in a
                             transaction kept until the board holds the number
  read FILE   READ MEMORY 0x11 into FILE: Intel HEX when it ends in .hex, S-record
              when it ends in .srec, .s19, .s28, .s37 or .mot, else raw
              --address A    first address (default: the start of the flash)
              --length N     bytes to read (default: to the end of the chip's flash)
  option-bytes       read the chip's option bytes (a chip the device table knows) and
                     say what they set: read-out protection level, write-protected
                     sectors, watchdog and reset bits (F0/F1/F3, F2/F4/F7, L0/L1,
                     L4/G0/G4/WB; other families raw)
  protect-read       READOUT PROTECT 0x82: the chip refuses reading, writing and
                     erasing from then on (it resets itself)
  unprotect-read --yes
                     READOUT UNPROTECT 0x92: lifts read-out protection BY ERASING THE
                     WHOLE FLASH (refused without --yes)
  protect-write --sectors L
                     WRITE PROTECT 0x63: these sectors (or pages) refuse writing and
                     erasing (it resets itself)
  unprotect-write    WRITE UNPROTECT 0x73: lifts write protection from every sector
  After each of the four the chip resets itself; with boot lines (or a module) the
  run resets it into its bootloader again, else the board must be reset by hand
  before the next command.

Exit codes:
  0  success
  1  the target failed or timed out
  2  usage error
  3  the link could not be opened
  4  the firmware file is missing or was refused (nothing was written), or the
     file to read into cannot be written
)";
