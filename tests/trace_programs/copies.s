; Code copied from ROM into RAM and run there: the sprite-DMA routine
; copied to HRAM by an inline loop through ldh (c),a, a routine copied to
; WRAM by a memcpy routine (with absolute jumps inside it and a call back
; into ROM), one copied by an inline loop with a 16-bit count, and initial
; values copied to WRAM that never run. No interrupt is enabled: the
; vectors are padding.
; copy_N_rom .. copy_N_rom_end run at copy_N_ram.
	CART_TYPE = 0x00
	CART_SIZE = 0x00
	.text
	.org	0x0000
	.include "cartridge.inc"
start:
	ld	sp, 0xDFF0
	; the DMA routine to FF80: count in b, destination in c
	ld	c, 0x80
	ld	b, copy_0_rom_end - copy_0_rom
	ld	hl, copy_0_rom
hram_loop:
	ld	a, (hl+)
	ldh	(c), a
	inc	c
	dec	b
	jr	nz, hram_loop
	; a routine to C100 through memcpy
	ld	hl, copy_1_rom
	ld	de, 0xC100
	ld	bc, copy_1_rom_end - copy_1_rom
	call	memcpy
	; initial values to C000 through the same memcpy: data
	ld	hl, initial_values
	ld	de, 0xC000
	ld	bc, initial_values_end - initial_values
	call	memcpy
	; a routine to D000 by an inline loop with a 16-bit count
	ld	de, copy_2_rom
	ld	hl, 0xD000
	ld	bc, copy_2_rom_end - copy_2_rom
wram_loop:
	ld	a, (de)
	ld	(hl+), a
	inc	de
	dec	bc
	ld	a, b
	or	c
	jr	nz, wram_loop
	ld	b, 3
main_loop:
	call	0xFF80
	call	0xC100
	call	0xD000
	dec	b
	jr	nz, main_loop
idle:
	jr	idle

memcpy:
	ld	a, (hl+)
	ld	(de), a
	inc	de
	dec	bc
	ld	a, b
	or	c
	jr	nz, memcpy
	ret

; Reached only from the routine at C100.
rom_helper:
	ld	a, (0xC000)
	add	a, 1
	ld	(0xC000), a
	ret

initial_values:
	.db	0x3E, 0x01, 0xC3, 0x00, 0x02, 0xCD, 0x10, 0x00
initial_values_end:

	.globl	copy_0_ram
copy_0_ram = 0xFF80
copy_0_rom:
	ld	a, 0xC0
	ldh	(0x46), a
	ld	a, 0x28
dma_wait:
	dec	a
	jr	nz, dma_wait
	ret
copy_0_rom_end:

	.globl	copy_1_ram
copy_1_ram = 0xC100
copy_1_rom:
	push	bc
	ld	b, 4
c100_loop:
	call	rom_helper
	dec	b
	jp	nz, 0xC100 + (c100_loop - copy_1_rom)
	jp	0xC100 + (c100_tail - copy_1_rom)
	.db	0xFF, 0xFF
c100_tail:
	pop	bc
	ret
copy_1_rom_end:

	.globl	copy_2_ram
copy_2_ram = 0xD000
copy_2_rom:
	ld	a, (0xC001)
	cp	0x10
	jr	c, d000_small
	xor	a
d000_small:
	inc	a
	ld	(0xC001), a
	ret
copy_2_rom_end:
