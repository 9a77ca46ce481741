@ The check program. The host writes it into the chip's RAM with WRITE MEMORY, above
@ the RAM the ROM bootloader uses, and starts it with GO. It answers requests for the
@ CRC-32 of memory ranges on the USART the bootloader left enabled, at the rate the
@ bootloader set (8E1; the baud is left alone), and on the last request resets the
@ chip, which starts again in its bootloader as BOOT0 is still high.
@
@ ARMv6-M Thumb only, so that one image runs on every core from Cortex-M0 to M7 (and
@ M33), and position-independent, so that it runs at any load address. It uses no
@ peripheral but the USART, the watchdog's key register and the system reset: the CRC
@ unit's clock may be off, so the CRC is computed here, from a table built in RAM.
@
@ The image starts with a parameter block; the host fills the words marked "host"
@ before writing it (chipcode/CheckProgram.cpp):
@   0x00  initial stack pointer, taken by GO           host: load address + footprint
@   0x04  entry address with the Thumb bit, for GO     host: load address + [0x08] + 1
@   0x08  entry offset                                  this image
@   0x0C  footprint: RAM used from the load address     this image
@   0x10  watchdog key register, 0: none                host
@   0x14  offset of the USART's status register         host: SR 0x00, ISR 0x1C
@   0x18  offset of its receive data register           host: DR 0x04, RDR 0x24
@   0x1C  offset of its transmit data register          host: DR 0x04, TDR 0x28
@   0x20  offset of its control register 1              host: 0x0C, 0x00
@   0x24  the enable bit (UE) of control register 1     host: bit 13, bit 0
@   0x28  offset of its error flag clear register, 0: none   host: ICR 0x20
@   0x2C  how many USARTs to listen on, 1 to 4          host
@   0x30  their base addresses, four words              host
@ Both USART layouts keep RXNE at bit 5, TC at bit 6 and TXE at bit 7 of the status
@ register.
@
@ Frames, every field little-endian; "check" is the CRC-32 below over the frame's
@ words before it, from 0xFFFFFFFF:
@   request, host to chip, 20 bytes:
@     0xA5, 20 (its length), kind ('C' a range's CRC, 'R' reset), sequence number,
@     address, length in bytes (a multiple of 4), initial CRC value, check
@   answer, chip to host, 16 bytes:
@     0x5A, 16 (its length), kind and sequence number as asked,
@     address as asked, the CRC (0 for 'R'), check
@ The program slides a 20-byte window over what it receives and serves only a window
@ that is a whole request with a good check, so a damaged or partial request is
@ passed over (the host asks again) and never read out of step. A range's CRC may be
@ asked in pieces, each piece's initial value being the previous piece's CRC.
@
@ CRC-32 as the chip's CRC unit computes it: polynomial 0x04C11DB7, no reflection, no
@ final inversion, over 32-bit words as the core reads them (little-endian memory,
@ most significant byte first into the CRC).

    .syntax unified
    .cpu cortex-m0
    .thumb
    .text

    .equ WATCHDOG_KEY, 0x10
    .equ STATUS_OFFSET, 0x14
    .equ RECEIVE_OFFSET, 0x18
    .equ TRANSMIT_OFFSET, 0x1C
    .equ CONTROL_OFFSET, 0x20
    .equ ENABLE_BIT, 0x24
    .equ CLEAR_OFFSET, 0x28
    .equ USART_COUNT, 0x2C
    .equ USARTS, 0x30

    @ RAM after the image: the request window, the answer, the table, the stack.
    .equ WINDOW, 0
    .equ ANSWER, 20
    .equ TABLE, 36
    .equ STACK_END, TABLE + 1024 + 128

    .equ REQUEST_MARK, 0xA5
    .equ REQUEST_LENGTH, 20
    .equ ANSWER_MARK_AND_LENGTH, 0x105A

start:
    .word 0
    .word 0
    .word entry - start
    .word image_end - start + STACK_END
    .word 0
    .word 0, 0, 0, 0, 0, 0
    .word 0
    .word 0, 0, 0, 0

@ Registers kept throughout: r7 the parameter block, r6 the RAM after the image,
@ r5 the table, r4 the USART answered on (0 until the first byte arrives).
    .thumb_func
entry:
    mov r7, pc                      @ the address of this instruction + 4
    subs r7, #(entry - start + 4)
    cpsid i                         @ the bootloader's interrupt handlers are not ours
    adr r6, image_end
    movs r0, #0
    str r0, [r6, #WINDOW]           @ leftover RAM must not pose as a request
    str r0, [r6, #WINDOW + 4]
    str r0, [r6, #WINDOW + 8]
    str r0, [r6, #WINDOW + 12]
    str r0, [r6, #WINDOW + 16]
    movs r5, #TABLE
    adds r5, r6
    ldr r3, =0x04C11DB7
    movs r0, #0
table_entry:
    lsls r1, r0, #24
    movs r2, #8
table_bit:
    lsls r1, r1, #1                 @ the bit shifted out decides the XOR
    bcc 1f
    eors r1, r3
1:  subs r2, #1
    bne table_bit
    lsls r2, r0, #2
    str r1, [r5, r2]
    adds r0, #1
    cmp r0, #255
    bls table_entry
    movs r4, #0

next_byte:
    bl receive_byte
    movs r1, #0
slide:
    adds r2, r1, #1
    ldrb r3, [r6, r2]
    strb r3, [r6, r1]
    movs r1, r2
    cmp r1, #REQUEST_LENGTH - 1
    bne slide
    strb r0, [r6, #REQUEST_LENGTH - 1]
    ldrb r0, [r6, #0]
    cmp r0, #REQUEST_MARK
    bne next_byte
    ldrb r0, [r6, #1]
    cmp r0, #REQUEST_LENGTH
    bne next_byte
    movs r0, #0
    mvns r0, r0
    mov r1, r6
    movs r2, #4
    bl crc_words
    ldr r1, [r6, #16]
    cmp r0, r1
    bne next_byte
    ldrb r0, [r6, #2]
    cmp r0, #'C'
    beq range_crc
    cmp r0, #'R'
    beq reset_chip
    b next_byte

range_crc:
    ldr r0, [r6, #12]
    ldr r1, [r6, #4]
    ldr r2, [r6, #8]
    lsrs r2, r2, #2
    bl crc_words
    bl send_answer
    b next_byte

reset_chip:
    movs r0, #0
    bl send_answer
wait_sent:                          @ the answer leaves the wire before the reset stops the USART
    ldr r1, [r7, #STATUS_OFFSET]
    ldr r0, [r4, r1]
    lsls r0, r0, #25                @ TC
    bpl wait_sent
    dsb
    ldr r0, =0xE000ED0C             @ AIRCR
    ldr r1, =0x05FA0004             @ its key and SYSRESETREQ
    str r1, [r0]
    dsb
hang:
    b hang

@ Sends the answer with value r0 to the request in the window.
send_answer:
    push {lr}
    str r0, [r6, #ANSWER + 8]
    ldr r0, [r6, #4]
    str r0, [r6, #ANSWER + 4]
    ldrh r0, [r6, #2]
    lsls r0, r0, #16
    ldr r1, =ANSWER_MARK_AND_LENGTH
    orrs r0, r1
    str r0, [r6, #ANSWER]
    movs r0, #0
    mvns r0, r0
    mov r1, r6
    adds r1, #ANSWER
    movs r2, #3
    bl crc_words
    str r0, [r6, #ANSWER + 12]
    movs r1, #ANSWER
send_next:
    ldrb r0, [r6, r1]
    bl send_byte
    adds r1, #1
    cmp r1, #ANSWER + 16
    bne send_next
    pop {pc}

@ Sends the byte r0 once the USART can take it. Keeps r1 and r2.
send_byte:
    push {r1, lr}
1:  ldr r1, [r7, #STATUS_OFFSET]
    ldr r3, [r4, r1]
    lsls r3, r3, #24                @ TXE
    bpl 1b
    ldr r1, [r7, #TRANSMIT_OFFSET]
    str r0, [r4, r1]
    pop {r1, pc}

@ Returns the next received byte in r0. Until the first byte, every enabled candidate
@ is polled, and the first to receive one is the USART answered on from then on.
receive_byte:
    push {r1, r2, r3, lr}
poll:
    bl refresh_watchdog
    cmp r4, #0
    beq scan
    mov r0, r4
    bl take_byte
    cmp r0, #0
    bmi poll
    pop {r1, r2, r3, pc}
scan:
    ldr r1, [r7, #USART_COUNT]
    lsls r1, r1, #2
    adds r1, #USARTS
    movs r2, #USARTS
scan_next:
    cmp r2, r1
    beq poll
    push {r1, r2}
    ldr r0, [r7, r2]
    ldr r1, [r7, #CONTROL_OFFSET]
    ldr r1, [r0, r1]
    ldr r2, [r7, #ENABLE_BIT]
    tst r1, r2
    beq scan_skip
    mov r12, r0
    bl take_byte
    cmp r0, #0
    bmi scan_skip
    mov r4, r12
    pop {r1, r2}
    pop {r1, r2, r3, pc}
scan_skip:
    pop {r1, r2}
    adds r2, #4
    b scan_next

@ The byte the USART at r0 holds, in r0; -1 when it holds none. Uses r1 to r3.
take_byte:
    ldr r1, [r7, #STATUS_OFFSET]
    ldr r2, [r0, r1]
    lsls r2, r2, #26                @ RXNE
    bmi 1f
    movs r0, #0
    mvns r0, r0
    bx lr
1:  ldr r1, [r7, #RECEIVE_OFFSET]
    ldr r2, [r0, r1]
    ldr r1, [r7, #CLEAR_OFFSET]
    cmp r1, #0
    beq 2f
    movs r3, #0x0F                  @ parity, framing, noise and overrun flags
    str r3, [r0, r1]
2:  uxtb r0, r2
    bx lr

@ Keeps the independent watchdog from resetting the chip, where the host named it.
refresh_watchdog:
    push {r0, r1}
    ldr r0, [r7, #WATCHDOG_KEY]
    cmp r0, #0
    beq 1f
    ldr r1, =0xAAAA
    str r1, [r0]
1:  pop {r0, r1}
    bx lr

@ r0: the CRC of r2 words from address r1, continuing from r0. Uses r1 to r3.
crc_words:
    push {lr}
crc_next:
    cmp r2, #0
    beq crc_done
    ldr r3, [r1]
    adds r1, #4
    eors r0, r3
    .rept 4
    lsrs r3, r0, #24
    lsls r3, r3, #2
    ldr r3, [r5, r3]
    lsls r0, r0, #8
    eors r0, r3
    .endr
    subs r2, #1
    lsls r3, r2, #24                @ every 256 words
    bne crc_next
    bl refresh_watchdog
    b crc_next
crc_done:
    pop {pc}

    .ltorg
    .balign 4
image_end:
