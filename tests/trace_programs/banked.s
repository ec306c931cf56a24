; Banks selected through routines, in a 64 KiB MBC1 cartridge: ld a,N then
; a call of bankswitch (it writes a to 2000 and keeps a copy at FF90), a
; far call with the bank in b and the address in hl, and one through rst 10
; with the bank in a, which pushes its own return address before jp (hl).
; Each bank holds would-be code where the others have theirs.
	CART_TYPE = 0x01
	CART_SIZE = 0x01
	.text
	.org	0x0000
	.org	0x0010
	jp	farcall_a
	.include "cartridge.inc"
start:
	ld	sp, 0xDFF0
	ld	a, 2
	call	bankswitch
	call	bank2_entry - 0x4000
	ld	a, 3
	call	bankswitch
	call	bank3_entry - 0x8000
	ld	b, 1
	ld	hl, bank1_entry
	call	farcall
	ld	b, 2
	ld	hl, bank2_other - 0x4000
	call	farcall
	ld	a, 3
	ld	hl, bank3_other - 0x8000
	rst	0x10
idle:
	jr	idle

; bankswitch: a is the bank
bankswitch:
	ldh	(0x90), a
	ld	(0x2000), a
	ret

; farcall: b is the bank, hl the address; back in the caller's bank after
farcall:
	ldh	a, (0x90)
	push	af
	ld	a, b
	call	bankswitch
	call	call_hl
	pop	af
	call	bankswitch
	ret

call_hl:
	jp	(hl)

; rst 10: a is the bank, hl the address
farcall_a:
	ld	b, a
	ldh	a, (0x90)
	push	af
	ld	a, b
	ldh	(0x90), a
	ld	(0x2000), a
	ld	de, farcall_a_return
	push	de
	jp	(hl)
farcall_a_return:
	pop	af
	ldh	(0x90), a
	ld	(0x2000), a
	ret

common:
	ld	a, (0xC000)
	inc	a
	ld	(0xC000), a
	ret

	.org	0x4000
bank1_entry:
	call	common
	ret
	.db	0xCD, 0x00, 0x06, 0xC3, 0x80, 0x45, 0x3E, 0x07
	.org	0x4020
	.db	0x21, 0x34, 0x12, 0xCD, 0x40, 0x06, 0x18, 0xFE

	.org	0x8000
bank2_entry:
	call	common
	jr	bank2_tail
	.db	0xCD, 0x70, 0x06, 0xC3
bank2_tail:
	ret
	.org	0x8020
bank2_other:
	ld	a, 0x22
	ld	(0xC001), a
	ret
	.db	0xCD, 0x40, 0x06, 0x18, 0xFE

	.org	0xC000
bank3_entry:
	ld	a, 0x33
	ld	(0xC002), a
	ret
	.db	0xCD, 0x10, 0x06, 0xC3, 0x33, 0x44
	.org	0xC020
bank3_other:
	call	common
	ret
	.org	0xFFFF
	.db	0x00
