; Assembler source of the ROM "present.gb", 432 bytes in 1 bank of 16 KiB, for RGBDS (rgbasm, rgblink).
; Rebuild the ROM byte for byte with:
;   rgbasm -o rom.o present+rgbds-sym.asm &&
;   rgblink -n rebuilt.sym -o rebuilt.gb rom.o &&
;   truncate -s 432 rebuilt.gb &&
;   cmp present.gb rebuilt.gb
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

; Bank 00: file offset 000000-0001AF, CPU address 0000-01AF
SECTION "ROM Bank $00", ROM0[$0000]
	ds	$100, $00	; data
	nop
	jp	B00_0150
	db	$CE, $ED, $66, $66, $CC, $0D, $00, $0B	; cartridge header, Boot logo: the expected bytes
	db	$03, $73, $00, $83, $00, $0C, $00, $0D
	db	$00, $08, $11, $1F, $88, $89, $00, $0E
	db	$DC, $CC, $6E, $E6, $DD, $DD, $D9, $99
	db	$BB, $BB, $67, $63, $6E, $0E, $EC, $CC
	db	$DD, $DC, $99, $9F, $BB, $B9, $33, $3E
	db	$54, $52, $41, $43, $45, $00, $00, $00	; cartridge header, Title: TRACE
	db	$00, $00, $00
	db	$00, $00, $00, $00	; cartridge header, Manufacturer code: none
	db	$00	; cartridge header, CGB flag: 00 (no CGB functions)
	db	$00, $00	; cartridge header, New licensee code: 00 00 (unknown)
	db	$00	; cartridge header, SGB flag: 00 (no SGB functions)
	db	$00	; cartridge header, Cartridge type: 00 (ROM ONLY)
	db	$10	; cartridge header, ROM size: 10 (unknown); the file has 432 bytes
	db	$00	; cartridge header, RAM size: 00 (none)
	db	$00	; cartridge header, Destination: 00 (Japan and possibly overseas)
	db	$00	; cartridge header, Old licensee code: 00 (None)
	db	$00	; cartridge header, Version: 00
	db	$68	; cartridge header, Header checksum: 68 ok
	db	$31, $96	; cartridge header, Global checksum: 3196 ok
B00_0150:
	ld	sp, $DFF0
	ld	c, $80
	ld	b, $04
	ld	hl, $01A0
B00_015A:
	ld	a, [hl+]
	ldh	[c], a
	inc	c
	dec	b
	jr	nz, B00_015A
	call	B00_FF80
	call	B00_0190
	db	$48, $69, $00	; inline data, read by the routine called
	ld	a, [$C000]
	and	$01
	ld	e, a
	ld	d, $00
	ld	hl, $017C
	add	hl, de
	add	hl, de
	ld	a, [hl+]
	ld	h, [hl]
	ld	l, a
	jp	hl
	db	$00, $00	; data
	dw	B00_0180
	dw	B00_0184
B00_0180:
	ld	a, $01
B00_0182:
	jr	B00_0182
B00_0184:
	ld	a, $02
B00_0186:
	jr	B00_0186
	db	$00, $00, $00, $00, $00, $00, $00, $00	; data
B00_0190:
	pop	hl
B00_0191:
	ld	a, [hl+]
	or	a
	jr	nz, B00_0191
	jp	hl
	db	$00, $00, $00, $00, $00, $00, $00, $00	; data
	db	$00, $00
; 0001A0-0001A3 is copied to RAM and runs at FF80-FF83: assembled there
	LOAD	"Run at FF80 from bank 00", HRAM[$FF80]
B00_FF80:
	dec	a
	jr	nz, B00_FF80
	ret
	ENDL
	db	$00, $00, $00, $00, $00, $00, $00, $00	; data
	db	$00, $00, $00, $00
	ASSERT	@ <= $01B0, "bank 00 outgrew the ROM's end at 01B0: raise this and truncate -s"
