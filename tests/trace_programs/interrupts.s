; Interrupt handlers enabled and not: the program writes 01 to IE (VBlank
; only) and enables interrupts; the LCD status and timer vectors hold jumps
; to handlers that never run. The restart vectors are padding.
	CART_TYPE = 0x00
	CART_SIZE = 0x00
	.text
	.org	0x0000
	.org	0x0040
	jp	vblank
	.org	0x0048
	jp	lcd_status
	.org	0x0050
	jp	timer
	.include "cartridge.inc"
start:
	ld	sp, 0xDFF0
	xor	a
	ld	(0xC000), a
	ld	a, 0x01
	ldh	(0xFF), a
	ei
wait:
	halt
	nop
	ld	a, (0xC000)
	cp	4
	jr	c, wait
	di
idle:
	jr	idle

vblank:
	push	af
	ld	a, (0xC000)
	inc	a
	ld	(0xC000), a
	pop	af
	reti

lcd_status:
	push	af
	ld	a, 0x11
	ld	(0xC001), a
	pop	af
	reti

timer:
	reti
