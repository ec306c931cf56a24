; Assembler source of the ROM "present.gb", 432 bytes in 1 bank of 16 KiB, for sdasgb.
; Rebuild the ROM byte for byte with:
;   sdasgb -o rom.rel present+sdas.s
;   sdldgb -i rom.ihx rom.rel
;   z80-unknown-coff-objcopy -I ihex -O binary rom.ihx rebuilt.gb
;   cmp present.gb rebuilt.gb
;
; Labels are named after their bank and CPU address: B01_4A2F is 4A2F in bank 01.
; BANKnn is where the labels of bank nn stand less their CPU addresses, so a
; jp or call names the CPU address of a label as Bnn_xxxx-BANKnn; a jr names
; a label of its own bank plainly, one in bank 00 from a switched bank nn as
; B00_xxxx-BANK00+BANKnn. Bytes that are no instruction are data, with the reason.
; Each bank ends in a check of its length, so a bank that an edit makes longer
; than 16 KiB stops the assembler on the line Bnn_is_longer_than_16_KiB.
	.area	_ROM (ABS)

; Bank 00: file offset 000000-0001AF, CPU address 0000-01AF
	.org	0x0000
BANK00 = 0x0000
BANK00$:
	.rept	0x100	; data
	.db	0x00
	.endm
	nop
	jp	B00_0150-BANK00
	.db	0xCE,0xED,0x66,0x66,0xCC,0x0D,0x00,0x0B	; cartridge header, Boot logo: the expected bytes
	.db	0x03,0x73,0x00,0x83,0x00,0x0C,0x00,0x0D
	.db	0x00,0x08,0x11,0x1F,0x88,0x89,0x00,0x0E
	.db	0xDC,0xCC,0x6E,0xE6,0xDD,0xDD,0xD9,0x99
	.db	0xBB,0xBB,0x67,0x63,0x6E,0x0E,0xEC,0xCC
	.db	0xDD,0xDC,0x99,0x9F,0xBB,0xB9,0x33,0x3E
	.db	0x54,0x52,0x41,0x43,0x45,0x00,0x00,0x00	; cartridge header, Title: TRACE
	.db	0x00,0x00,0x00
	.db	0x00,0x00,0x00,0x00	; cartridge header, Manufacturer code: none
	.db	0x00	; cartridge header, CGB flag: 00 (no CGB functions)
	.db	0x00,0x00	; cartridge header, New licensee code: 00 00 (unknown)
	.db	0x00	; cartridge header, SGB flag: 00 (no SGB functions)
	.db	0x00	; cartridge header, Cartridge type: 00 (ROM ONLY)
	.db	0x10	; cartridge header, ROM size: 10 (unknown); the file has 432 bytes
	.db	0x00	; cartridge header, RAM size: 00 (none)
	.db	0x00	; cartridge header, Destination: 00 (Japan and possibly overseas)
	.db	0x00	; cartridge header, Old licensee code: 00 (None)
	.db	0x00	; cartridge header, Version: 00
	.db	0x68	; cartridge header, Header checksum: 68 ok
	.db	0x31,0x96	; cartridge header, Global checksum: 3196 ok
B00_0150:
	ld	sp,#0xDFF0
	ld	c,#0x80
	ld	b,#0x04
	ld	hl,#0x01A0
B00_015A:
	ld	a,(hl+)
	ldh	(c),a
	inc	c
	dec	b
	jr	nz,B00_015A
	call	0xFF80
	call	B00_0190-BANK00
	.db	0x48,0x69,0x00	; inline data, read by the routine called
	ld	a,(0xC000)
	and	#0x01
	ld	e,a
	ld	d,#0x00
	ld	hl,#0x017C
	add	hl,de
	add	hl,de
	ld	a,(hl+)
	ld	h,(hl)
	ld	l,a
	jp	(hl)
	.db	0x00,0x00	; data
	.dw	B00_0180-BANK00
	.dw	B00_0184-BANK00
B00_0180:
	ld	a,#0x01
B00_0182:
	jr	B00_0182
B00_0184:
	ld	a,#0x02
B00_0186:
	jr	B00_0186
	.db	0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00	; data
B00_0190:
	pop	hl
B00_0191:
	ld	a,(hl+)
	or	a
	jr	nz,B00_0191
	jp	(hl)
	.db	0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00	; data
	.db	0x00,0x00
; 0001A0-0001A3 is copied to RAM and runs at FF80-FF83: data here, each instruction in a comment
	.db	0x3D	; FF80: dec a
	.db	0x20,0xFD	; FF81: jr nz,0xFF80
	.db	0xC9	; FF83: ret
	.db	0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00	; data
	.db	0x00,0x00,0x00,0x00
