; Assembler source of the ROM "source.gb", 338 bytes in 1 bank of 16 KiB, for GNU as (gbz80).
; Rebuild the ROM byte for byte with:
;   z80-unknown-coff-as -march=gbz80 -o rom.o source+gas.s
;   z80-unknown-coff-objcopy -O binary rom.o rebuilt.gb
;   cmp source.gb rebuilt.gb
;
; Labels are named after their bank and CPU address: B01_4A2F is 4A2F in bank 01.
; BANKnn is where the labels of bank nn stand less their CPU addresses, so a
; jp or call names the CPU address of a label as Bnn_xxxx-BANKnn; a jr names
; a label of its own bank plainly, one in bank 00 from a switched bank nn as
; B00_xxxx-BANK00+BANKnn. Bytes that are no instruction are data, with the reason.
; Each bank begins with its .org, so a bank that an edit makes longer than
; 16 KiB stops the assembler ("attempt to move .org backwards").
	.text

; Bank 00: file offset 000000-000151, CPU address 0000-0151
	.org	0x0000
BANK00 = .
B00_0000:
	ld	a,0x05
	ld	(0xC000),a
	jr	B00_0000
	jp	0x4000
	.db	0xD3	; undefined opcode
	stop
	.db	0x00	; the byte after stop
	stop
	.db	0x42	; the byte after stop
	swap	a
	call	B00_0020-BANK00
B00_0014:
	jr	nz,B00_0014
	jr	c,B00_0028
B00_0018:
	add	sp,-0x02
	ldhl	sp,0x02
	ldh	(0x44),a
	ldh	a,(0x44)
B00_0020:
	ldh	(c),a
	ldh	a,(c)
	ld	(hl+),a
	ld	a,(hl+)
	ld	(hl-),a
	ld	a,(hl-)
	jp	(hl)
	rst	0x38
B00_0028:
	ld	(0x1234),sp
	ld	(hl),0x0A
	sub	a,b
	and	b
	xor	b
B00_0030:
	or	b
	cp	b
	add	a,b
	adc	a,b
	sbc	a,b
	sub	a,0x01
	and	0x02
	xor	0x03
	or	0x04
	cp	0x05
	add	a,0x06
	adc	a,0x07
	sbc	a,0x08
	ld	bc,0x1234
	ld	de,0xC000
	ld	hl,0xDFFF
	ld	sp,0xFFFE
	jp	nz,B00_0028-BANK00
	jp	z,0xC000
	call	c,B00_0000-BANK00
	call	nz,0x004D
	jr	.-0x7E
	jr	nc,B00_00E0
	rst	0x00
	rst	0x08
	rst	0x10
	rst	0x18
	rst	0x20
	rst	0x28
	rst	0x30
	ld	b,0x00
	ld	c,0xFF
	ld	a,(0x1234)
	ld	(bc),a
	ld	(de),a
	ld	a,(bc)
	ld	a,(de)
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
B00_00E0:
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	.db	0xFA,0x00	; an instruction that would run into data
	nop
	jp	B00_0150-BANK00
	.db	0xCE,0xED,0x66,0x66,0xCC,0x0D,0x00,0x0B	; cartridge header, Boot logo: the expected bytes
	.db	0x03,0x73,0x00,0x83,0x00,0x0C,0x00,0x0D
	.db	0x00,0x08,0x11,0x1F,0x88,0x89,0x00,0x0E
	.db	0xDC,0xCC,0x6E,0xE6,0xDD,0xDD,0xD9,0x99
	.db	0xBB,0xBB,0x67,0x63,0x6E,0x0E,0xEC,0xCC
	.db	0xDD,0xDC,0x99,0x9F,0xBB,0xB9,0x33,0x3E
	.db	0x53,0x4F,0x55,0x52,0x43,0x45,0x00,0x00	; cartridge header, Title: SOURCE
	.db	0x00,0x00,0x00
	.db	0x00,0x00,0x00,0x00	; cartridge header, Manufacturer code: none
	.db	0x00	; cartridge header, CGB flag: 00 (no CGB functions)
	.db	0x00,0x00	; cartridge header, New licensee code: 00 00 (unknown)
	.db	0x00	; cartridge header, SGB flag: 00 (no SGB functions)
	.db	0x00	; cartridge header, Cartridge type: 00 (ROM ONLY)
	.db	0x10	; cartridge header, ROM size: 10 (unknown); the file has 338 bytes
	.db	0x00	; cartridge header, RAM size: 00 (none)
	.db	0x00	; cartridge header, Destination: 00 (Japan and possibly overseas)
	.db	0x00	; cartridge header, Old licensee code: 00 (None)
	.db	0x00	; cartridge header, Version: 00
	.db	0x06	; cartridge header, Header checksum: 06 ok
	.db	0x4D,0x4E	; cartridge header, Global checksum: 4D4E ok
B00_0150:
	ret
	.db	0xE0	; an instruction cut short by the end of the file
