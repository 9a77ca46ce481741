/* The flasher. The host writes it into the chip's RAM above the RAM the ROM bootloader
 * uses and starts it with GO (flasher-start.s). It takes frames on the USART the
 * bootloader left enabled, at the bootloader's rate and 8E1, and erases and programs
 * flash through the flash controller while further frames arrive; it answers the
 * CRC-32 of memory ranges as the check program does, and resets the chip into its
 * bootloader when asked or when the host has been silent too long.
 *
 * ARMv6-M Thumb only, so that one image runs on every core from Cortex-M0 up, and
 * position-independent: no data but the parameter block and the RAM after the image,
 * no tables of addresses (the build links it at two addresses and compares).
 *
 * Frames from the host, every field little-endian:
 *   0xA5, kind, sequence (16 bits), address (32), payload length (16), decoded length
 *   (16), extra (32), payload, check (32): the CRC below over every byte before it.
 * Ordered kinds, taken in sequence order and each done once:
 *   'E' erase the unit at address; extra: its number as the controller's field wants it
 *   'D' program the payload at address
 *   'Z' the same, the payload an LZ4 block of decoded length bytes; extra: how many
 *       bytes of flash before address its matches may reach (written earlier)
 * Other kinds, answered at once:
 *   'C' the CRC of extra bytes from address, continuing from the payload's 32-bit value
 *   'Q' how far the ordered frames have got
 *   'R' answer, then reset the chip
 *   'B' switch the line to the rate extra: answered at the old rate (value: the rate the
 *       divider gives), refused where the divider misses by more than 2 %; unless a 'K'
 *       comes at the new rate within half a second, the old rate returns
 *   'K' the new rate holds
 * Answers, 16 bytes: 0x5A, kind, sequence (16), status, free slots, next sequence
 * expected (16; after a flash error the controller's error flags instead), value (32),
 * check (32). Ordered work is answered with kind 'A' and the
 * last sequence done, once each frame's flash is programmed and read back equal; a
 * frame that comes twice is not done again, one that comes early is refused with the
 * sequence expected. A flash error stops all further work: every ordered frame is then
 * answered with that error and the address it struck.
 *
 * CRC-32 as the chip's CRC unit computes it: polynomial 0x04C11DB7, no reflection, no
 * final inversion; over bytes most significant bit first, which over a little-endian
 * word's bytes from the last to the first is the unit's word order. */

#include <stdint.h>

typedef volatile uint32_t reg32;

struct Params {
    uint32_t stackPointer, entry, entryOffset, imageSize;
    uint32_t watchdogKey;
    uint32_t statusOffset, receiveOffset, transmitOffset, controlOffset, enableBit, clearOffset;
    uint32_t usartCount;
    uint32_t usarts[4];
    uint32_t flashStyle;     /* 1: F0/F1/F3, 2: F2/F4/F7, 3: C0/G0/G4/L4 */
    uint32_t flashRegisters; /* the controller's base */
    uint32_t cacheEnables;   /* bits of its access control register that enable caches */
    uint32_t cacheResets;    /* and those that reset them */
    uint32_t slotCount;      /* frames the host may have in flight */
    uint32_t frameBytes;     /* largest payload and decoded length */
    uint32_t lineBaud;       /* the rate the bootloader synchronised at */
    uint32_t brrOffset;      /* the USART's baud rate register */
    uint32_t silenceTicks;   /* idle hundredths of a second after which the chip resets itself */
    uint32_t over8;          /* the USART can oversample by 8 (not F1's) */
};

enum { FRAME_MARK = 0xA5, ANSWER_MARK = 0x5A, HEADER = 16, CHECK = 4, ANSWER = 16 };
enum { STATUS_OK = 0, STATUS_DUPLICATE = 1, STATUS_EARLY = 2, STATUS_FLASH_ERROR = 3, STATUS_BAD_FRAME = 4,
       STATUS_NO_ROOM = 5, STATUS_REFUSED = 6 };
enum { CONFIRM_TICKS = 50, OVER8 = 1u << 15 };
enum { TX_SIZE = 64, QUEUE_SIZE = 32 };

struct Style {
    uint32_t sr, cr, keyr, ar;
    uint32_t unit;
    uint32_t busy, errors, endOfOperation, lock;
    uint32_t program, erase, start, psize;
    uint32_t operation; /* every bit of the control register the above use */
};

struct Job {
    uint8_t *frame;  /* 0: none */
    uint32_t kind, address, length, done;
    uint32_t started; /* an operation was started on the controller */
};

struct State {
    struct Params *p;
    struct Style style;
    uint32_t *table;
    uint8_t *decoded;
    uint8_t *buffers;
    uint32_t bufferSize, bufferCount;
    uint32_t usart;          /* 0 until the first byte */
    uint32_t receiving;      /* the buffer bytes go into */
    uint32_t received;       /* bytes of the frame there so far, 0: none */
    uint32_t crc;            /* of the frame so far */
    uint32_t frameLength;    /* its whole length once its header is in */
    uint8_t queue[QUEUE_SIZE]; /* buffers of ordered frames, in order */
    uint32_t queueHead, queueCount;
    struct Job job;
    uint16_t expected, lastDone;
    uint32_t failed, failedAt, failedFlags;
    uint32_t unlocked;
    uint8_t tx[TX_SIZE];
    uint32_t txHead, txCount;
    uint32_t silent;
    uint32_t serving; /* a CRC is being computed: requests that come meanwhile are not served */
    uint32_t clock;   /* the USART's clock, from the bootloader's divider at its rate */
    uint32_t confirmLeft, oldDivider, oldControl; /* a new rate awaiting its 'K' */
    uint32_t confirmed;                           /* and once it came */
};

#define REG(address) (*(reg32 *)(address))
#define SYST_CSR REG(0xE000E010u)
#define SYST_RVR REG(0xE000E014u)
#define SYST_CVR REG(0xE000E018u)
#define AIRCR REG(0xE000ED0Cu)

static uint32_t readLe(const uint8_t *b, uint32_t n)
{
    uint32_t v = 0;
    while (n--)
        v = v << 8 | b[n];
    return v;
}

static uint32_t crcByte(const uint32_t *table, uint32_t crc, uint32_t byte)
{
    return crc << 8 ^ table[(crc >> 24 ^ byte) & 0xFF];
}

static void refreshWatchdog(const struct Params *p)
{
    if (p->watchdogKey)
        REG(p->watchdogKey) = 0xAAAA;
}

static struct Style styleOf(uint32_t kind)
{
    struct Style s;
    if (kind == 1) { /* FPEC of F0, F1, F3: halfwords; the page by address */
        s.sr = 0x0C; s.cr = 0x10; s.keyr = 0x04; s.ar = 0x14; s.unit = 2;
        s.busy = 1u << 0; s.errors = 1u << 2 | 1u << 4; s.endOfOperation = 1u << 5; s.lock = 1u << 7;
        s.program = 1u << 0; s.erase = 1u << 1; s.start = 1u << 6; s.psize = 0; s.operation = 0x47;
    } else if (kind == 2) { /* F2, F4, F7: sectors by number; x16, which any supply voltage allows */
        s.sr = 0x0C; s.cr = 0x10; s.keyr = 0x04; s.ar = 0; s.unit = 2;
        s.busy = 1u << 16; s.errors = 0x1F2; s.endOfOperation = 1u << 0; s.lock = 1u << 31;
        s.program = 1u << 0; s.erase = 1u << 1; s.start = 1u << 16; s.psize = 1u << 8; s.operation = 0x103FF;
    } else { /* C0, G0, G4, L4: pages by number, double words; CFGBSY where it exists */
        s.sr = 0x10; s.cr = 0x14; s.keyr = 0x08; s.ar = 0; s.unit = 8;
        s.busy = 1u << 16 | 1u << 18; s.errors = 0xC3FA; s.endOfOperation = 1u << 0; s.lock = 1u << 31;
        s.program = 1u << 0; s.erase = 1u << 1; s.start = 1u << 16; s.psize = 0; s.operation = 0x1FFFF;
    }
    return s;
}

/* ---- the line ---- */

static void queueAnswer(struct State *s, uint32_t kind, uint32_t sequence, uint32_t status, uint32_t value)
{
    uint8_t a[ANSWER];
    uint32_t held = s->queueCount + (s->job.frame ? 1 : 0);
    uint32_t free = s->p->slotCount > held ? s->p->slotCount - held : 0;
    uint32_t crc = 0xFFFFFFFFu, i;
    a[0] = ANSWER_MARK;
    a[1] = (uint8_t)kind;
    a[2] = (uint8_t)sequence;
    a[3] = (uint8_t)(sequence >> 8);
    a[4] = (uint8_t)status;
    a[5] = (uint8_t)free;
    uint32_t field = status == STATUS_FLASH_ERROR ? s->failedFlags : s->expected;
    a[6] = (uint8_t)field;
    a[7] = (uint8_t)(field >> 8);
    for (i = 0; i < 4; ++i)
        a[8 + i] = (uint8_t)(value >> (8 * i));
    for (i = 0; i < 12; ++i)
        crc = crcByte(s->table, crc, a[i]);
    for (i = 0; i < 4; ++i)
        a[12 + i] = (uint8_t)(crc >> (8 * i));
    /* The host reads answers as they come, so the queue drains; were it full, the
     * oldest answers would be lost and the host asks again ('Q'). */
    for (i = 0; i < ANSWER && s->txCount < TX_SIZE; ++i)
        s->tx[(s->txHead + s->txCount++) % TX_SIZE] = a[i];
}

static void frameByte(struct State *s, uint32_t byte);
static void setDivider(const struct State *s, uint32_t divider, uint32_t control);

/* SysTick counts hundredths of a second of the peripheral clock, which the bootloader's
 * divider at its rate gives (the core's clock is that or faster: silence is cut short,
 * never drawn out). */
static void startTicks(struct State *s)
{
    uint32_t clock = (REG(s->usart + s->p->brrOffset) & 0xFFFF) * s->p->lineBaud;
    uint32_t reload = clock / 100;
    s->clock = clock;
    SYST_RVR = reload > 0xFFFFFF ? 0xFFFFFF : reload ? reload - 1 : 0xFFFFFF;
    SYST_CVR = 0;
    SYST_CSR = 5; /* on, core clock, no interrupt */
}

/* Takes a byte the line holds and sends one that waits: called often enough from every
 * loop that the USART's one-byte receive register is never overrun. */
static void pump(struct State *s)
{
    const struct Params *p = s->p;
    refreshWatchdog(p);
    if (!s->usart) {
        uint32_t i;
        for (i = 0; i < p->usartCount && i < 4; ++i) {
            uint32_t u = p->usarts[i];
            if ((REG(u + p->controlOffset) & p->enableBit) && (REG(u + p->statusOffset) & (1u << 5))) {
                s->usart = u;
                break;
            }
        }
        if (!s->usart)
            return;
        startTicks(s);
    }
    uint32_t status = REG(s->usart + p->statusOffset);
    if (status & (1u << 5)) {
        uint32_t byte = REG(s->usart + p->receiveOffset) & 0xFF;
        if (p->clearOffset)
            REG(s->usart + p->clearOffset) = 0x0F; /* parity, framing, noise, overrun */
        frameByte(s, byte);
    }
    if (s->txCount && (status & (1u << 7))) {
        REG(s->usart + p->transmitOffset) = s->tx[s->txHead];
        s->txHead = (s->txHead + 1) % TX_SIZE;
        --s->txCount;
    }
}

/* Counts the ticks the chip has nothing to do and has had no frame: a host that
 * vanished leaves a chip that resets itself into its bootloader. Only the main loop looks
 * at SysTick. */
static void countSilence(struct State *s)
{
    if (!s->usart || !(SYST_CSR & (1u << 16))) /* a tick has passed */
        return;
    if (s->confirmLeft && --s->confirmLeft == 0) /* no 'K': back to the old rate */
        setDivider(s, s->oldDivider, s->oldControl);
    if (s->job.frame || s->queueCount || s->txCount)
        s->silent = 0;
    else if (++s->silent > s->p->silenceTicks)
        AIRCR = 0x05FA0004u;
}

/* Sends every answer queued and waits until the last has left the wire. */
static void drainAnswers(struct State *s)
{
    while (s->txCount) {
        refreshWatchdog(s->p);
        if (REG(s->usart + s->p->statusOffset) & (1u << 7)) {
            REG(s->usart + s->p->transmitOffset) = s->tx[s->txHead];
            s->txHead = (s->txHead + 1) % TX_SIZE;
            --s->txCount;
        }
    }
    while (!(REG(s->usart + s->p->statusOffset) & (1u << 6))) /* TC */
        refreshWatchdog(s->p);
}

static void resetChip(struct State *s)
{
    drainAnswers(s);
    __asm volatile("dsb");
    AIRCR = 0x05FA0004u;
    __asm volatile("dsb");
    for (;;)
        ;
}

/* ---- the line's rate ---- */

/* The divider (and oversampling) for rate, or 0 where none comes within 2 % of it. */
static uint32_t dividerFor(const struct State *s, uint32_t rate, uint32_t *control)
{
    uint32_t divider, actual;
    if (rate == 0 || s->clock == 0)
        return 0;
    divider = (s->clock + rate / 2) / rate;
    *control &= ~OVER8;
    if (divider >= 16) {
        actual = s->clock / divider;
    } else {
        if (!s->p->over8)
            return 0;
        divider = (2 * s->clock + rate / 2) / rate;
        if (divider < 16)
            return 0;
        actual = 2 * s->clock / divider;
        divider = (divider & 0xFFF0) | (divider & 0xF) >> 1;
        *control |= OVER8;
    }
    if ((actual > rate ? actual - rate : rate - actual) * 50 > rate)
        return 0;
    return divider;
}

/* The divider may change only while the USART is off. */
static void setDivider(const struct State *s, uint32_t divider, uint32_t control)
{
    reg32 *cr = &REG(s->usart + s->p->controlOffset);
    *cr = control & ~s->p->enableBit;
    REG(s->usart + s->p->brrOffset) = divider;
    *cr = control | s->p->enableBit;
}

static void switchRate(struct State *s, uint32_t sequence, uint32_t rate)
{
    uint32_t control = REG(s->usart + s->p->controlOffset);
    uint32_t divider = dividerFor(s, rate, &control);
    if (!divider || s->confirmLeft) {
        queueAnswer(s, 'B', sequence, STATUS_REFUSED, 0);
        return;
    }
    queueAnswer(s, 'B', sequence, STATUS_OK, rate);
    drainAnswers(s);
    s->confirmed = 0;
    s->oldDivider = REG(s->usart + s->p->brrOffset);
    s->oldControl = REG(s->usart + s->p->controlOffset);
    setDivider(s, divider, control);
    s->confirmLeft = CONFIRM_TICKS;
    s->received = 0;
}

/* ---- CRC of memory ---- */

static uint32_t crcOfWords(struct State *s, uint32_t address, uint32_t length, uint32_t crc)
{
    uint32_t n;
    for (n = 0; n + 4 <= length; n += 4) {
        uint32_t w = REG(address + n);
        crc = crcByte(s->table, crc, w >> 24);
        crc = crcByte(s->table, crc, (w >> 16) & 0xFF);
        crc = crcByte(s->table, crc, (w >> 8) & 0xFF);
        crc = crcByte(s->table, crc, w & 0xFF);
        if ((n & 63) == 0)
            pump(s);
    }
    return crc;
}

/* ---- frames ---- */

static uint8_t *bufferAt(struct State *s, uint32_t index) { return s->buffers + index * s->bufferSize; }

static int bufferQueued(const struct State *s, uint32_t index)
{
    uint32_t i;
    for (i = 0; i < s->queueCount; ++i)
        if (s->queue[(s->queueHead + i) % QUEUE_SIZE] == index)
            return 1;
    return 0;
}

static int bufferInUse(const struct State *s, uint32_t index)
{
    return bufferQueued(s, index) || s->job.frame == s->buffers + index * s->bufferSize;
}

/* A buffer that holds no ordered frame for the next frame to arrive into. */
static void nextReceiving(struct State *s)
{
    uint32_t i;
    for (i = 0; i < s->bufferCount; ++i)
        if (!bufferInUse(s, i)) {
            s->receiving = i;
            return;
        }
}

static void frameWhole(struct State *s, uint8_t *f)
{
    uint32_t kind = f[1], sequence = readLe(f + 2, 2), address = readLe(f + 4, 4);
    if (kind == 'C') {
        if (s->serving || readLe(f + 8, 2) != 4)
            return;
        s->serving = 1;
        uint32_t crc = crcOfWords(s, address, readLe(f + 12, 4), readLe(f + HEADER, 4));
        s->serving = 0;
        queueAnswer(s, kind, sequence, STATUS_OK, crc);
        return;
    }
    if (kind == 'Q') {
        queueAnswer(s, kind, sequence, s->failed ? STATUS_FLASH_ERROR : STATUS_OK,
                    s->failed ? s->failedAt : s->lastDone);
        return;
    }
    if (kind == 'R') {
        queueAnswer(s, kind, sequence, STATUS_OK, 0);
        resetChip(s);
    }
    if (kind == 'B') {
        switchRate(s, sequence, readLe(f + 12, 4));
        return;
    }
    if (kind == 'K') {
        s->confirmed = s->confirmed || s->confirmLeft;
        s->confirmLeft = 0;
        queueAnswer(s, kind, sequence, s->confirmed ? STATUS_OK : STATUS_REFUSED, 0);
        return;
    }
    if (kind != 'E' && kind != 'D' && kind != 'Z')
        return;
    int16_t ahead = (int16_t)(uint16_t)(sequence - s->expected);
    if (s->failed)
        queueAnswer(s, 'A', sequence, STATUS_FLASH_ERROR, s->failedAt);
    else if (ahead < 0)
        queueAnswer(s, 'A', sequence, STATUS_DUPLICATE, address);
    else if (ahead > 0)
        queueAnswer(s, 'A', sequence, STATUS_EARLY, s->expected);
    else if (s->queueCount + (s->job.frame ? 1 : 0) >= s->p->slotCount || s->queueCount >= QUEUE_SIZE)
        queueAnswer(s, 'A', sequence, STATUS_NO_ROOM, s->expected);
    else {
        s->queue[(s->queueHead + s->queueCount++) % QUEUE_SIZE] = (uint8_t)s->receiving;
        ++s->expected;
        nextReceiving(s);
    }
}

/* A damaged frame is dropped whole and the next mark looked for after it: the host
 * sends again what was not answered. */
static void frameByte(struct State *s, uint32_t byte)
{
    uint8_t *f = bufferAt(s, s->receiving);
    if (s->received == 0) {
        if (byte != FRAME_MARK)
            return;
        s->crc = 0xFFFFFFFFu;
        s->frameLength = HEADER;
    }
    f[s->received++] = (uint8_t)byte;
    if (s->received <= s->frameLength - (s->frameLength > HEADER ? CHECK : 0))
        s->crc = crcByte(s->table, s->crc, byte);
    if (s->received == HEADER) {
        uint32_t payload = readLe(f + 8, 2);
        if (payload > s->p->frameBytes) { /* no frame of ours: look for the next mark */
            s->received = 0;
            return;
        }
        s->frameLength = HEADER + payload + CHECK;
    }
    if (s->received < s->frameLength || s->frameLength == HEADER)
        return;
    s->received = 0;
    if (readLe(f + s->frameLength - CHECK, 4) != s->crc)
        return;
    /* Only whole frames break the silence: a new host's sync bytes do not keep the
     * flasher from handing the chip back to its bootloader. */
    s->silent = 0;
    frameWhole(s, f);
}

/* ---- LZ4 blocks ---- */

/* A length of 15 goes on in the bytes that follow, each added, until one is not 255.
 * 0 where the block ends first. */
static int lengthGoesOn(const uint8_t **in, const uint8_t *end, uint32_t *count)
{
    uint32_t more;
    if (*count != 15)
        return 1;
    do {
        if (*in >= end)
            return 0;
        more = *(*in)++;
        *count += more;
    } while (more == 255);
    return 1;
}

/* Decodes an LZ4 block (lz4's block format) into out, whose first byte belongs at
 * address in flash; matches may reach reach bytes of flash before it. 0 when the block
 * is not one of exactly length bytes. */
static int decodeLz4(struct State *s, const uint8_t *in, uint32_t inLength, uint8_t *out, uint32_t length,
                     uint32_t address, uint32_t reach)
{
    const uint8_t *end = in + inLength;
    uint32_t o = 0;
    while (in < end) {
        uint32_t token = *in++, count = token >> 4;
        if (!lengthGoesOn(&in, end, &count))
            return 0;
        if (count > (uint32_t)(end - in) || count > length - o)
            return 0;
        while (count--) {
            out[o++] = *in++;
            if ((o & 31) == 0)
                pump(s);
        }
        if (in == end)
            break;
        if (end - in < 2)
            return 0;
        uint32_t offset = readLe(in, 2);
        in += 2;
        if (offset == 0 || offset > o + reach)
            return 0;
        count = token & 15;
        if (!lengthGoesOn(&in, end, &count))
            return 0;
        count += 4;
        if (count > length - o)
            return 0;
        while (count--) {
            out[o] = offset > o ? *(const volatile uint8_t *)(address - (offset - o)) : out[o - offset];
            ++o;
            if ((o & 31) == 0)
                pump(s);
        }
    }
    return o == length;
}

/* ---- flash ---- */

static uint32_t flashReg(const struct State *s, uint32_t offset) { return s->p->flashRegisters + offset; }

static int flashBusy(const struct State *s) { return (REG(flashReg(s, s->style.sr)) & s->style.busy) != 0; }

static int unlockFlash(struct State *s)
{
    if (s->unlocked)
        return 1;
    if (REG(flashReg(s, s->style.cr)) & s->style.lock) {
        REG(flashReg(s, s->style.keyr)) = 0x45670123u;
        REG(flashReg(s, s->style.keyr)) = 0xCDEF89ABu;
    }
    s->unlocked = !(REG(flashReg(s, s->style.cr)) & s->style.lock);
    return s->unlocked;
}

static void fail(struct State *s, uint32_t address, uint32_t flags)
{
    s->failed = 1;
    s->failedAt = address;
    s->failedFlags = flags;
    REG(flashReg(s, s->style.cr)) &= ~s->style.operation;
}

static void finishJob(struct State *s)
{
    s->lastDone = (uint16_t)readLe(s->job.frame + 2, 2);
    queueAnswer(s, 'A', s->lastDone, s->failed ? STATUS_FLASH_ERROR : STATUS_OK,
                s->failed ? s->failedAt : s->job.address);
    s->job.frame = 0;
    if (s->failed) { /* what was queued after it is not done either */
        while (s->queueCount) {
            uint8_t *f = bufferAt(s, s->queue[s->queueHead]);
            queueAnswer(s, 'A', readLe(f + 2, 2), STATUS_FLASH_ERROR, s->failedAt);
            s->queueHead = (s->queueHead + 1) % QUEUE_SIZE;
            --s->queueCount;
        }
    }
}

static void startJob(struct State *s)
{
    uint8_t *f = bufferAt(s, s->queue[s->queueHead]);
    s->queueHead = (s->queueHead + 1) % QUEUE_SIZE;
    --s->queueCount;
    s->job.frame = f;
    s->job.kind = f[1];
    s->job.address = readLe(f + 4, 4);
    s->job.done = 0;
    s->job.started = 0;
    uint32_t payload = readLe(f + 8, 2), decoded = readLe(f + 10, 2), extra = readLe(f + 12, 4);
    if (!unlockFlash(s)) {
        fail(s, s->job.address, 0);
        return;
    }
    if (s->job.kind == 'E') {
        s->job.length = extra; /* the unit's number */
        return;
    }
    if (s->job.kind == 'Z') {
        if (decoded > s->p->frameBytes ||
            !decodeLz4(s, f + HEADER, payload, s->decoded, decoded, s->job.address, extra)) {
            fail(s, s->job.address, 0);
            return;
        }
        s->job.length = decoded;
    } else {
        uint32_t i;
        for (i = 0; i < payload; ++i)
            s->decoded[i] = f[HEADER + i];
        s->job.length = payload;
    }
    if (s->job.address % s->style.unit || s->job.length % s->style.unit)
        fail(s, s->job.address, 0);
}

/* One step of the job on the controller; returns at once while it is busy. */
/* Checks the controller's error flags after an operation; 0 where it failed (and the
 * job is finished with the error). */
static int operationGood(struct State *s)
{
    const struct Style *st = &s->style;
    reg32 *sr = &REG(flashReg(s, st->sr));
    uint32_t status = *sr;
    *sr = st->errors | st->endOfOperation;
    if (!(status & st->errors))
        return 1;
    fail(s, s->job.address + (s->job.kind == 'E' ? 0 : s->job.done - st->unit), status & st->errors);
    finishJob(s);
    return 0;
}

static void stepErase(struct State *s)
{
    const struct Style *st = &s->style;
    reg32 *cr = &REG(flashReg(s, st->cr));
    if (s->job.started) {
        if (operationGood(s)) {
            *cr &= ~st->operation;
            finishJob(s);
        }
        return;
    }
    REG(flashReg(s, st->sr)) = st->errors | st->endOfOperation;
    uint32_t kept = *cr & ~st->operation;
    if (st->ar) {
        *cr = kept | st->erase;
        REG(flashReg(s, st->ar)) = s->job.address;
        *cr = kept | st->erase | st->start;
    } else {
        *cr = kept | st->erase | s->job.length << 3 | st->psize;
        *cr = kept | st->erase | s->job.length << 3 | st->psize | st->start;
    }
    s->job.started = 1;
}

/* Programs unit after unit while the controller keeps up, taking in the line between
 * them; returns while it is busy. */
static void stepProgram(struct State *s)
{
    const struct Style *st = &s->style;
    reg32 *cr = &REG(flashReg(s, st->cr));
    for (;;) {
        if (s->job.started && !operationGood(s))
            return;
        if (s->job.done == s->job.length) {
            uint32_t i;
            *cr &= ~st->operation;
            for (i = 0; i < s->job.length; ++i)
                if (*(const volatile uint8_t *)(s->job.address + i) != s->decoded[i]) {
                    fail(s, s->job.address + i, 0);
                    break;
                }
            finishJob(s);
            return;
        }
        uint32_t at = s->job.address + s->job.done;
        const uint8_t *d = s->decoded + s->job.done;
        if (!s->job.started) {
            REG(flashReg(s, st->sr)) = st->errors | st->endOfOperation;
            *cr = (*cr & ~st->operation) | st->program | st->psize;
        }
        /* The decoded block is word-aligned and the unit divides its offset. */
        if (st->unit == 2) {
            *(volatile uint16_t *)at = *(const uint16_t *)d;
        } else {
            REG(at) = *(const uint32_t *)d;
            REG(at + 4) = *(const uint32_t *)(d + 4);
        }
        s->job.done += st->unit;
        s->job.started = 1;
        pump(s);
        if (flashBusy(s))
            return;
    }
}

static void stepJob(struct State *s)
{
    if (s->failed)
        finishJob(s);
    else if (flashBusy(s))
        return;
    else if (s->job.kind == 'E')
        stepErase(s);
    else
        stepProgram(s);
}

static void work(struct State *s)
{
    if (!s->job.frame) {
        if (!s->queueCount)
            return;
        startJob(s);
        if (!s->job.frame)
            return;
    }
    stepJob(s);
}

/* ---- start ---- */

static void flushCaches(const struct State *s)
{
    const struct Params *p = s->p;
    if (!p->cacheEnables)
        return;
    /* Off, so that reads of flash (matches, read-back, CRC) see what was programmed. */
    REG(p->flashRegisters) &= ~p->cacheEnables;
    REG(p->flashRegisters) |= p->cacheResets;
    REG(p->flashRegisters) &= ~p->cacheResets;
}

void flasher_main(struct Params *p)
{
    struct State state;
    struct State *s = &state;
    uint8_t *ram = (uint8_t *)p + p->imageSize;
    uint32_t i, j;

    for (i = 0; i < sizeof state; ++i)
        ((volatile uint8_t *)s)[i] = 0;
    s->p = p;
    s->style = styleOf(p->flashStyle);
    s->table = (uint32_t *)ram;
    s->decoded = ram + 1024;
    s->buffers = s->decoded + ((p->frameBytes + 8 + 3) & ~3u);
    s->bufferSize = (HEADER + p->frameBytes + CHECK + 3) & ~3u;
    s->bufferCount = p->slotCount + 1;
    for (i = 0; i < 256; ++i) {
        uint32_t c = i << 24;
        for (j = 0; j < 8; ++j)
            c = c & 0x80000000u ? c << 1 ^ 0x04C11DB7u : c << 1;
        s->table[i] = c;
    }
    s->lastDone = 0xFFFF;
    flushCaches(s);
    for (;;) {
        pump(s);
        work(s);
        countSilence(s);
    }
}
