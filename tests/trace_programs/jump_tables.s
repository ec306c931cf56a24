; Jump tables: rst 00 jumps to the entry of the table of words after it
; that a indexes (the dispatch pops the table's address); a call of a
; dispatch routine the same way; and an inline jp (hl) after hl is read from
; a table indexed by a, the index a variable in RAM.
	CART_TYPE = 0x00
	CART_SIZE = 0x00
	.text
	.org	0x0000
	; rst 00: jump to the a-th word after the rst
	pop	hl
	add	a, a
	add	a, l
	ld	l, a
	jr	nc, 1f
	inc	h
1:	jp	read_entry
	.include "cartridge.inc"
start:
	ld	sp, 0xDFF0
	xor	a
	ld	(0xC000), a
state_loop:
	ld	a, (0xC000)
	rst	0x00
	.dw	state_0, state_1, state_2
after_state:
	ld	a, (0xC000)
	inc	a
	ld	(0xC000), a
	cp	3
	jr	nz, state_loop
	; a call of a dispatch routine with a table of words after it
	ld	a, 1
	call	dispatch
	.dw	mode_0, mode_1
after_mode:
	; jp (hl) through a table indexed by a
	ld	b, 0
index_loop:
	ld	a, b
	ld	(0xC003), a
	ld	a, (0xC003)
	and	3
	ld	e, a
	ld	d, 0
	ld	hl, action_table
	add	hl, de
	add	hl, de
	ld	a, (hl+)
	ld	h, (hl)
	ld	l, a
	jp	(hl)
action_table:
	.dw	action_0, action_1, action_2, action_3
action_done:
	inc	b
	ld	a, b
	cp	8
	jr	nz, index_loop
idle:
	jr	idle

read_entry:
	ld	a, (hl+)
	ld	h, (hl)
	ld	l, a
	jp	(hl)

; dispatch: the same as rst 00, through de
dispatch:
	pop	hl
	ld	e, a
	ld	d, 0
	add	hl, de
	add	hl, de
	ld	e, (hl)
	inc	hl
	ld	d, (hl)
	push	de
	ret

state_0:
	ld	a, 0x10
	ld	(0xC001), a
	jp	after_state
state_1:
	ld	a, 0x11
	ld	(0xC001), a
	jp	after_state
state_2:
	ld	a, 0x12
	ld	(0xC001), a
	jp	after_state
mode_0:
	ld	a, 0x20
	jp	after_mode
mode_1:
	ld	a, 0x21
	ld	(0xC002), a
	jp	after_mode
action_0:
	ld	c, 0
	jr	action_done
action_1:
	ld	c, 1
	jr	action_done
action_2:
	ld	c, 2
	jr	action_done
action_3:
	ld	c, 3
	jr	action_done
