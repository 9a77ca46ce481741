@ The flasher's first bytes: the parameter block the host fills (chipcode/Flasher.cpp
@ names each word, flasher.c's struct Params reads them) and the entry GO jumps to,
@ which hands the block's address to the C code. The block starts with the stack
@ pointer and the entry, so that GO at the load address starts the program.

    .syntax unified
    .cpu cortex-m0
    .thumb
    .section .start, "ax"

start:
    .word 0                         @ stack pointer                  host
    .word 0                         @ entry with its Thumb bit       host
    .word entry_here - start             @ entry offset
    .word image_end - start         @ image size: the workspace follows
    .rept 28
    .word 0                         @ the rest of the block          host
    .endr

    .global entry
    .thumb_func
entry:
entry_here:
    cpsid i                         @ the bootloader's interrupt handlers are not ours
    mov r0, pc                      @ this instruction's address + 4
    subs r0, #(entry_here - start + 6)
    bl flasher_main
hang:
    b hang

    .section .end, "a"
    .balign 4
image_end:
