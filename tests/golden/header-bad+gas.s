; Assembler source of the ROM "header-bad.gb", 336 bytes in 1 bank of 16 KiB, for GNU as (gbz80).
; Rebuild the ROM byte for byte with:
;   z80-unknown-coff-as -march=gbz80 -o rom.o header-bad+gas.s
;   z80-unknown-coff-objcopy -O binary rom.o rebuilt.gb
;   cmp header-bad.gb rebuilt.gb
;
; Labels are named after their bank and CPU address: B01_4A2F is 4A2F in bank 01.
; BANKnn is where the labels of bank nn stand less their CPU addresses, so a
; jp or call names the CPU address of a label as Bnn_xxxx-BANKnn; a jr names
; a label of its own bank plainly, one in bank 00 from a switched bank nn as
; B00_xxxx-BANK00+BANKnn. Bytes that are no instruction are data, with the reason.
; Each bank begins with its .org, so a bank that an edit makes longer than
; 16 KiB stops the assembler ("attempt to move .org backwards").
	.text

; Bank 00: file offset 000000-00014F, CPU address 0000-014F
	.org	0x0000
BANK00 = .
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
	.db	0xCE,0xED,0x66,0x66,0xCC,0x0D,0x00,0x0B	; cartridge header, Boot logo: not the expected bytes
	.db	0x03,0x73,0x00,0x83,0x00,0x0C,0x00,0x0D
	.db	0x01,0x08,0x11,0x1F,0x88,0x89,0x00,0x0E
	.db	0xDC,0xCC,0x6E,0xE6,0xDD,0xDD,0xD9,0x99
	.db	0xBB,0xBB,0x67,0x63,0x6E,0x0E,0xEC,0xCC
	.db	0xDD,0xDC,0x99,0x9F,0xBB,0xB9,0x33,0x3E
	.db	0x42,0x41,0x44,0x00,0x00,0x00,0x00,0x00	; cartridge header, Title: BAD
	.db	0x00,0x00,0x00
	.db	0x41,0x42,0x43,0x44	; cartridge header, Manufacturer code: ABCD
	.db	0xC0	; cartridge header, CGB flag: C0 (CGB only)
	.db	0x30,0x30	; cartridge header, New licensee code: 00 (None)
	.db	0x00	; cartridge header, SGB flag: 00 (no SGB functions)
	.db	0x1B	; cartridge header, Cartridge type: 1B (MBC5+RAM+BATTERY)
	.db	0x05	; cartridge header, ROM size: 05 (1 MiB, 64 banks); the file has 336 bytes, which does not agree
	.db	0x04	; cartridge header, RAM size: 04 (128 KiB, 16 banks of 8 KiB)
	.db	0x00	; cartridge header, Destination: 00 (Japan and possibly overseas)
	.db	0x01	; cartridge header, Old licensee code: 01 (Nintendo)
	.db	0x01	; cartridge header, Version: 01
	.db	0xD1	; cartridge header, Header checksum: D1 bad, computed D0
	.db	0x12,0x34	; cartridge header, Global checksum: 1234 bad, computed 192F
