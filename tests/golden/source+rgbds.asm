; Assembler source of the ROM "source.gb", 338 bytes in 1 bank of 16 KiB, for RGBDS (rgbasm, rgblink).
; Rebuild the ROM byte for byte with:
;   rgbasm -o rom.o source+rgbds.asm &&
;   rgblink -n rebuilt.sym -o rebuilt.gb rom.o &&
;   truncate -s 338 rebuilt.gb &&
;   cmp source.gb rebuilt.gb
;
; Labels are named after their bank and CPU address: B01_4A2F is 4A2F in bank 01.
; A label is the CPU address it stands at, so jr, jp and call name it plainly
; and reach it wherever an edit moves it. Bytes that are no instruction are
; data, with the reason.
; Each bank is a section of its own, so a bank that an edit makes longer than
; 16 KiB stops rgbasm ("grew too big") or, for bank 00, rgblink.
; After an edit, rgbfix -f hg rebuilt.gb mends the header checksum and the
; global checksum (rgbfix -v does too, and also writes Nintendo's logo into
; 0104-0133).

; Bank 00: file offset 000000-000151, CPU address 0000-0151
SECTION "ROM Bank $00", ROM0[$0000]
B00_0000:
	ld	a, $05
	ld	[$C000], a
	jr	B00_0000
	jp	$4000
	db	$D3	; undefined opcode
	stop
	stop	$42
	swap	a
	call	B00_0020
B00_0014:
	jr	nz, B00_0014
	jr	c, B00_0028
B00_0018:
	add	sp, -$02
	ld	hl, sp+$02
	ldh	[$FF44], a
	ldh	a, [$FF44]
B00_0020:
	ldh	[c], a
	ldh	a, [c]
	ld	[hl+], a
	ld	a, [hl+]
	ld	[hl-], a
	ld	a, [hl-]
	jp	hl
	rst	$38
B00_0028:
	ld	[$1234], sp
	ld	[hl], $0A
	sub	b
	and	b
	xor	b
B00_0030:
	or	b
	cp	b
	add	a, b
	adc	a, b
	sbc	a, b
	sub	$01
	and	$02
	xor	$03
	or	$04
	cp	$05
	add	a, $06
	adc	a, $07
	sbc	a, $08
	ld	bc, $1234
	ld	de, $C000
	ld	hl, $DFFF
	ld	sp, $FFFE
	jp	nz, B00_0028
	jp	z, $C000
	call	c, B00_0000
	call	nz, $004D
	jr	@-$7E
	jr	nc, B00_00E0
	rst	$00
	rst	$08
	rst	$10
	rst	$18
	rst	$20
	rst	$28
	rst	$30
	ld	b, $00
	ld	c, $FF
	ld	a, [$1234]
	ld	[bc], a
	ld	[de], a
	ld	a, [bc]
	ld	a, [de]
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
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
	db	$FA, $00	; an instruction that would run into data
	nop
	jp	B00_0150
	db	$CE, $ED, $66, $66, $CC, $0D, $00, $0B	; cartridge header, Boot logo: the expected bytes
	db	$03, $73, $00, $83, $00, $0C, $00, $0D
	db	$00, $08, $11, $1F, $88, $89, $00, $0E
	db	$DC, $CC, $6E, $E6, $DD, $DD, $D9, $99
	db	$BB, $BB, $67, $63, $6E, $0E, $EC, $CC
	db	$DD, $DC, $99, $9F, $BB, $B9, $33, $3E
	db	$53, $4F, $55, $52, $43, $45, $00, $00	; cartridge header, Title: SOURCE
	db	$00, $00, $00
	db	$00, $00, $00, $00	; cartridge header, Manufacturer code: none
	db	$00	; cartridge header, CGB flag: 00 (no CGB functions)
	db	$00, $00	; cartridge header, New licensee code: 00 00 (unknown)
	db	$00	; cartridge header, SGB flag: 00 (no SGB functions)
	db	$00	; cartridge header, Cartridge type: 00 (ROM ONLY)
	db	$10	; cartridge header, ROM size: 10 (unknown); the file has 338 bytes
	db	$00	; cartridge header, RAM size: 00 (none)
	db	$00	; cartridge header, Destination: 00 (Japan and possibly overseas)
	db	$00	; cartridge header, Old licensee code: 00 (None)
	db	$00	; cartridge header, Version: 00
	db	$06	; cartridge header, Header checksum: 06 ok
	db	$4D, $4E	; cartridge header, Global checksum: 4D4E ok
B00_0150:
	ret
	db	$E0	; an instruction cut short by the end of the file
	ASSERT	@ <= $0152, "bank 00 outgrew the ROM's end at 0152: raise this and truncate -s"
