; The start-up of c_program.c: the VBlank vector jumps to the C handler,
; the timer vector to one the program never enables; the entry at 0100
; sets the stack, copies the initial values and calls main.
	.module crt0
	.globl	_main, _vblank_handler, _timer_handler
	.globl	l__INITIALIZER, s__INITIALIZER, s__INITIALIZED
	.area	_HEADER (ABS)
	.org	0x40
	jp	_vblank_handler
	.org	0x50
	jp	_timer_handler
	.org	0x100
	nop
	jp	init
	.area	_CODE
init:
	ld	sp, #0xDFF0
	call	gsinit
	call	_main
1$:
	jr	1$
	.area	_INITIALIZER
	.area	_GSINIT
gsinit::
	ld	bc, #l__INITIALIZER
	ld	hl, #s__INITIALIZER
	ld	de, #s__INITIALIZED
	ld	a, b
	or	a, c
	jr	z, 3$
2$:
	ld	a, (hl+)
	ld	(de), a
	inc	de
	dec	bc
	ld	a, b
	or	a, c
	jr	nz, 2$
3$:
	.area	_GSFINAL
	ret
	.area	_DATA
	.area	_INITIALIZED
	.area	_BSS
	.area	_HEAP
