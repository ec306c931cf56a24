; Routines that take their arguments from the bytes after the call: print
; pops its return address, writes the 00-terminated string that follows to
; a buffer and returns past it with jp (hl); rst 08 does the same through
; print; at_xy reads exactly two bytes and returns with push hl / ret.
; string_N starts a string.
	CART_TYPE = 0x00
	CART_SIZE = 0x00
	.text
	.org	0x0000
	.org	0x0008
	jp	print
	.include "cartridge.inc"
start:
	ld	sp, 0xDFF0
	ld	de, 0xC000
	call	at_xy
	.db	0x03, 0x04
	call	print
string_0:
	.asciz	"Hello, world"
	call	print
string_1:
	.asciz	"Do it now"
	rst	0x08
string_2:
	.asciz	"rst print"
	call	at_xy
	.db	0x20, 0x18
	call	print
string_3:
	.asciz	"Bye"
idle:
	jr	idle

; print: the string after the call into the buffer at de.
print:
	pop	hl
print_loop:
	ld	a, (hl+)
	or	a
	jr	z, print_done
	call	put_char
	jr	print_loop
print_done:
	jp	(hl)

put_char:
	ld	(de), a
	inc	de
	ret

; at_xy: two bytes after the call, x and y, into C100 and C101.
at_xy:
	pop	hl
	ld	a, (hl+)
	ld	(0xC100), a
	ld	a, (hl+)
	ld	(0xC101), a
	push	hl
	ret
