; Assembler source of the ROM "source.gb", 338 bytes in 1 bank of 16 KiB, for GNU as (gbz80).
; Rebuild the ROM byte for byte with:
;   z80-unknown-coff-as -march=gbz80 -o rom.o source+gas-bank.s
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
	ld	a,0x05	; 00:0000
	ld	(0xC000),a	; 00:0002
	jr	B00_0000	; 00:0005
	jp	0x4000	; 00:0007
	.db	0xD3	; 00:000A undefined opcode
	stop	; 00:000B
	.db	0x00	; 00:000C the byte after stop
	stop	; 00:000D
	.db	0x42	; 00:000E the byte after stop
	swap	a	; 00:000F
	call	B00_0020-BANK00	; 00:0011
B00_0014:
	jr	nz,B00_0014	; 00:0014
	jr	c,B00_0028	; 00:0016
B00_0018:
	add	sp,-0x02	; 00:0018
	ldhl	sp,0x02	; 00:001A
	ldh	(0x44),a	; 00:001C
	ldh	a,(0x44)	; 00:001E
B00_0020:
	ldh	(c),a	; 00:0020
	ldh	a,(c)	; 00:0021
	ld	(hl+),a	; 00:0022
	ld	a,(hl+)	; 00:0023
	ld	(hl-),a	; 00:0024
	ld	a,(hl-)	; 00:0025
	jp	(hl)	; 00:0026
	rst	0x38	; 00:0027
B00_0028:
	ld	(0x1234),sp	; 00:0028
	ld	(hl),0x0A	; 00:002B
	sub	a,b	; 00:002D
	and	b	; 00:002E
	xor	b	; 00:002F
B00_0030:
	or	b	; 00:0030
	cp	b	; 00:0031
	add	a,b	; 00:0032
	adc	a,b	; 00:0033
	sbc	a,b	; 00:0034
	sub	a,0x01	; 00:0035
	and	0x02	; 00:0037
	xor	0x03	; 00:0039
	or	0x04	; 00:003B
	cp	0x05	; 00:003D
	add	a,0x06	; 00:003F
	adc	a,0x07	; 00:0041
	sbc	a,0x08	; 00:0043
	ld	bc,0x1234	; 00:0045
	ld	de,0xC000	; 00:0048
	ld	hl,0xDFFF	; 00:004B
	ld	sp,0xFFFE	; 00:004E
	jp	nz,B00_0028-BANK00	; 00:0051
	jp	z,0xC000	; 00:0054
	call	c,B00_0000-BANK00	; 00:0057
	call	nz,0x004D	; 00:005A
	jr	.-0x7E	; 00:005D
	jr	nc,B00_00E0	; 00:005F
	rst	0x00	; 00:0061
	rst	0x08	; 00:0062
	rst	0x10	; 00:0063
	rst	0x18	; 00:0064
	rst	0x20	; 00:0065
	rst	0x28	; 00:0066
	rst	0x30	; 00:0067
	ld	b,0x00	; 00:0068
	ld	c,0xFF	; 00:006A
	ld	a,(0x1234)	; 00:006C
	ld	(bc),a	; 00:006F
	ld	(de),a	; 00:0070
	ld	a,(bc)	; 00:0071
	ld	a,(de)	; 00:0072
	nop	; 00:0073
	nop	; 00:0074
	nop	; 00:0075
	nop	; 00:0076
	nop	; 00:0077
	nop	; 00:0078
	nop	; 00:0079
	nop	; 00:007A
	nop	; 00:007B
	nop	; 00:007C
	nop	; 00:007D
	nop	; 00:007E
	nop	; 00:007F
	nop	; 00:0080
	nop	; 00:0081
	nop	; 00:0082
	nop	; 00:0083
	nop	; 00:0084
	nop	; 00:0085
	nop	; 00:0086
	nop	; 00:0087
	nop	; 00:0088
	nop	; 00:0089
	nop	; 00:008A
	nop	; 00:008B
	nop	; 00:008C
	nop	; 00:008D
	nop	; 00:008E
	nop	; 00:008F
	nop	; 00:0090
	nop	; 00:0091
	nop	; 00:0092
	nop	; 00:0093
	nop	; 00:0094
	nop	; 00:0095
	nop	; 00:0096
	nop	; 00:0097
	nop	; 00:0098
	nop	; 00:0099
	nop	; 00:009A
	nop	; 00:009B
	nop	; 00:009C
	nop	; 00:009D
	nop	; 00:009E
	nop	; 00:009F
	nop	; 00:00A0
	nop	; 00:00A1
	nop	; 00:00A2
	nop	; 00:00A3
	nop	; 00:00A4
	nop	; 00:00A5
	nop	; 00:00A6
	nop	; 00:00A7
	nop	; 00:00A8
	nop	; 00:00A9
	nop	; 00:00AA
	nop	; 00:00AB
	nop	; 00:00AC
	nop	; 00:00AD
	nop	; 00:00AE
	nop	; 00:00AF
	nop	; 00:00B0
	nop	; 00:00B1
	nop	; 00:00B2
	nop	; 00:00B3
	nop	; 00:00B4
	nop	; 00:00B5
	nop	; 00:00B6
	nop	; 00:00B7
	nop	; 00:00B8
	nop	; 00:00B9
	nop	; 00:00BA
	nop	; 00:00BB
	nop	; 00:00BC
	nop	; 00:00BD
	nop	; 00:00BE
	nop	; 00:00BF
	nop	; 00:00C0
	nop	; 00:00C1
	nop	; 00:00C2
	nop	; 00:00C3
	nop	; 00:00C4
	nop	; 00:00C5
	nop	; 00:00C6
	nop	; 00:00C7
	nop	; 00:00C8
	nop	; 00:00C9
	nop	; 00:00CA
	nop	; 00:00CB
	nop	; 00:00CC
	nop	; 00:00CD
	nop	; 00:00CE
	nop	; 00:00CF
	nop	; 00:00D0
	nop	; 00:00D1
	nop	; 00:00D2
	nop	; 00:00D3
	nop	; 00:00D4
	nop	; 00:00D5
	nop	; 00:00D6
	nop	; 00:00D7
	nop	; 00:00D8
	nop	; 00:00D9
	nop	; 00:00DA
	nop	; 00:00DB
	nop	; 00:00DC
	nop	; 00:00DD
	nop	; 00:00DE
	nop	; 00:00DF
B00_00E0:
	nop	; 00:00E0
	nop	; 00:00E1
	nop	; 00:00E2
	nop	; 00:00E3
	nop	; 00:00E4
	nop	; 00:00E5
	nop	; 00:00E6
	nop	; 00:00E7
	nop	; 00:00E8
	nop	; 00:00E9
	nop	; 00:00EA
	nop	; 00:00EB
	nop	; 00:00EC
	nop	; 00:00ED
	nop	; 00:00EE
	nop	; 00:00EF
	nop	; 00:00F0
	nop	; 00:00F1
	nop	; 00:00F2
	nop	; 00:00F3
	nop	; 00:00F4
	nop	; 00:00F5
	nop	; 00:00F6
	nop	; 00:00F7
	nop	; 00:00F8
	nop	; 00:00F9
	nop	; 00:00FA
	nop	; 00:00FB
	nop	; 00:00FC
	nop	; 00:00FD
	.db	0xFA,0x00	; 00:00FE an instruction that would run into data
	nop	; 00:0100
	jp	B00_0150-BANK00	; 00:0101
	.db	0xCE,0xED,0x66,0x66,0xCC,0x0D,0x00,0x0B	; 00:0104 cartridge header, Boot logo: the expected bytes
	.db	0x03,0x73,0x00,0x83,0x00,0x0C,0x00,0x0D	; 00:010C
	.db	0x00,0x08,0x11,0x1F,0x88,0x89,0x00,0x0E	; 00:0114
	.db	0xDC,0xCC,0x6E,0xE6,0xDD,0xDD,0xD9,0x99	; 00:011C
	.db	0xBB,0xBB,0x67,0x63,0x6E,0x0E,0xEC,0xCC	; 00:0124
	.db	0xDD,0xDC,0x99,0x9F,0xBB,0xB9,0x33,0x3E	; 00:012C
	.db	0x53,0x4F,0x55,0x52,0x43,0x45,0x00,0x00	; 00:0134 cartridge header, Title: SOURCE
	.db	0x00,0x00,0x00	; 00:013C
	.db	0x00,0x00,0x00,0x00	; 00:013F cartridge header, Manufacturer code: none
	.db	0x00	; 00:0143 cartridge header, CGB flag: 00 (no CGB functions)
	.db	0x00,0x00	; 00:0144 cartridge header, New licensee code: 00 00 (unknown)
	.db	0x00	; 00:0146 cartridge header, SGB flag: 00 (no SGB functions)
	.db	0x00	; 00:0147 cartridge header, Cartridge type: 00 (ROM ONLY)
	.db	0x10	; 00:0148 cartridge header, ROM size: 10 (unknown); the file has 338 bytes
	.db	0x00	; 00:0149 cartridge header, RAM size: 00 (none)
	.db	0x00	; 00:014A cartridge header, Destination: 00 (Japan and possibly overseas)
	.db	0x00	; 00:014B cartridge header, Old licensee code: 00 (None)
	.db	0x00	; 00:014C cartridge header, Version: 00
	.db	0x06	; 00:014D cartridge header, Header checksum: 06 ok
	.db	0x4D,0x4E	; 00:014E cartridge header, Global checksum: 4D4E ok
B00_0150:
	ret	; 00:0150
	.db	0xE0	; 00:0151 an instruction cut short by the end of the file
