; Assembler source of the ROM "trace.gb", 416 bytes in 1 bank of 16 KiB, for RGBDS (rgbasm, rgblink).
; Rebuild the ROM byte for byte with:
;   rgbasm -o rom.o trace+rgbds.asm &&
;   rgblink -n rebuilt.sym -o rebuilt.gb rom.o &&
;   truncate -s 416 rebuilt.gb &&
;   cmp trace.gb rebuilt.gb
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

; Bank 00: file offset 000000-00019F, CPU address 0000-019F
SECTION "ROM Bank $00", ROM0[$0000]
	db	$FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF	; data
B00_0008:
	jp	B00_0160
	ds	$35, $FF	; data
	db	$D9
	ds	$1F, $FF
	db	$C9
	ds	$9F, $FF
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
	db	$10	; cartridge header, ROM size: 10 (unknown); the file has 416 bytes
	db	$00	; cartridge header, RAM size: 00 (none)
	db	$00	; cartridge header, Destination: 00 (Japan and possibly overseas)
	db	$00	; cartridge header, Old licensee code: 00 (None)
	db	$00	; cartridge header, Version: 00
	db	$68	; cartridge header, Header checksum: 68 ok
	db	$2B, $4F	; cartridge header, Global checksum: 2B4F ok
B00_0150:
	ld	a, $05
	jr	B00_0156
	db	$CD, $C9	; data
B00_0156:
	call	B00_0170
	jr	z, B00_0160
	rst	$08
	halt
	db	$D3, $00, $00	; data
B00_0160:
	xor	a
	ret	nz
	call	$C000
	ret
	db	$01, $02, $03, $04, $05, $06, $07, $08	; data
	db	$09, $0A
B00_0170:
	call	B00_0180
	ret
	db	$11, $22, $33, $44, $55, $66, $77, $88	; data
	db	$99, $AA, $BB, $CC
B00_0180:
	jr	nz, B00_0185
	stop
	db	$00	; data
B00_0185:
	halt
	ld	a, $FF
	db	$D3, $00, $00, $00, $00, $00, $00, $00	; data
	db	$3E, $01, $C9, $00, $00, $00, $00, $00
	db	$3E, $01, $C9, $00, $00, $00, $00, $C3
	ASSERT	@ <= $01A0, "bank 00 outgrew the ROM's end at 01A0: raise this and truncate -s"
