/* The flasher as one block of code from its load address: the parameter block and
 * entry first, no data sections (the code must run wherever it is loaded). */
ENTRY(entry)
SECTIONS
{
    . = LOAD_ADDRESS;
    .text : {
        KEEP(*(.start))
        *(.text .text.*)
        *(.rodata .rodata.*)
        KEEP(*(.end))
    }
    .data : { *(.data .data.*) *(.bss .bss.* COMMON) }
    /DISCARD/ : { *(.ARM.exidx* .ARM.attributes .comment) }
}
ASSERT(SIZEOF(.data) == 0, "the flasher may keep no data of its own")
