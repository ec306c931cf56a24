; Assembler source of the ROM "source-names.gb", 78 bytes in 1 bank of 16 KiB, for RGBDS (rgbasm, rgblink).
; Rebuild the ROM byte for byte with:
;   rgbasm -o rom.o source-names+rgbds.asm &&
;   rgblink -n rebuilt.sym -o rebuilt.gb rom.o &&
;   truncate -s 78 rebuilt.gb &&
;   cmp source-names.gb rebuilt.gb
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
; Names at places where no instruction begins: labels in sections of no bytes
; at their places, and constants where RGBDS has no section (I/O, echo RAM).
EXPORT DEF rBGP EQU $FF47
DEF P1 EQU $FF00
DEF SB EQU $FF01
DEF SC EQU $FF02
DEF DIV_ EQU $FF04
DEF TIMA EQU $FF05
DEF TMA EQU $FF06
DEF TAC EQU $FF07
DEF IF_ EQU $FF0F
DEF NR10 EQU $FF10
DEF NR11 EQU $FF11
DEF NR12 EQU $FF12
DEF NR13 EQU $FF13
DEF NR14 EQU $FF14
DEF NR21 EQU $FF16
DEF NR22 EQU $FF17
DEF NR23 EQU $FF18
DEF NR24 EQU $FF19
DEF NR30 EQU $FF1A
DEF NR31 EQU $FF1B
DEF NR32 EQU $FF1C
DEF NR33 EQU $FF1D
DEF NR34 EQU $FF1E
DEF NR41 EQU $FF20
DEF NR42 EQU $FF21
DEF NR43 EQU $FF22
DEF NR44 EQU $FF23
DEF NR50 EQU $FF24
DEF NR51 EQU $FF25
DEF NR52 EQU $FF26
DEF WAVE0 EQU $FF30
DEF WAVE1 EQU $FF31
DEF WAVE2 EQU $FF32
DEF WAVE3 EQU $FF33
DEF WAVE4 EQU $FF34
DEF WAVE5 EQU $FF35
DEF WAVE6 EQU $FF36
DEF WAVE7 EQU $FF37
DEF WAVE8 EQU $FF38
DEF WAVE9 EQU $FF39
DEF WAVEA EQU $FF3A
DEF WAVEB EQU $FF3B
DEF WAVEC EQU $FF3C
DEF WAVED EQU $FF3D
DEF WAVEE EQU $FF3E
DEF WAVEF EQU $FF3F
DEF LCDC EQU $FF40
DEF STAT EQU $FF41
DEF SCY EQU $FF42
DEF SCX EQU $FF43
DEF LY EQU $FF44
DEF LYC EQU $FF45
DEF DMA EQU $FF46
DEF OBP0 EQU $FF48
DEF OBP1 EQU $FF49
DEF WY EQU $FF4A
DEF WX EQU $FF4B
DEF KEY1 EQU $FF4D
DEF VBK EQU $FF4F
DEF HDMA1 EQU $FF51
DEF HDMA2 EQU $FF52
DEF HDMA3 EQU $FF53
DEF HDMA4 EQU $FF54
DEF HDMA5 EQU $FF55
DEF RP EQU $FF56
DEF BCPS EQU $FF68
DEF BCPD EQU $FF69
DEF OCPS EQU $FF6A
DEF OCPD EQU $FF6B
DEF OPRI EQU $FF6C
DEF SVBK EQU $FF70
DEF PCM12 EQU $FF76
DEF PCM34 EQU $FF77
DEF IE EQU $FFFF
SECTION "Names at 00:001B", ROM0[$001B]
Inside:
SECTION "Names at 00:001C", ROM0[$001C]
Second:
SECTION "Names at 00:001E", ROM0[$001E]
AfterStop:
SECTION "Names at 00:004C", ROM0[$004C]
InCall:
SECTION "Names at 00:004F", ROM0[$004F]
PastEnd:
SECTION "Names at 00:3FFF", ROM0[$3FFF]
Far:
SECTION "Names at 00:C000", WRAM0[$C000]
wCounter:
SECTION "Names at 00:C001", WRAM0[$C001]
wFlag:
SECTION "Names at 00:C010", WRAM0[$C010]
wStack:
SECTION "Names at 00:FF80", HRAM[$FF80]
hTemp:

; Bank 00: file offset 000000-00004D, CPU address 0000-004D
SECTION "ROM Bank $00", ROM0[$0000]
Top:
	jp	L_start
	jr	Top
	call	Sub_
Rst08:
	rst	$08
	rst	$10
	ld	a, [wCounter]
	ld	[wFlag], a
L_start:
Entry:
	ld	[wStack], sp
	ldh	[hTemp], a
	ldh	a, [$FF81]
	ld	hl, $C000
	ld	bc, $1234
	stop
B00_001F:
	ret
Sub_:
	ld	a, $01
Sub_.loop:
	dec	a
	jr	nz, Sub_.loop
	ret	z
	jp	Inside
hl_:
	ldh	[LCDC], a
	ldh	a, [LY]
a_b:
	ld	[IE], a
	ld	a, [IF_]
	ldh	[$FF03], a
	ldh	[rBGP], a
	ldh	[WAVE0], a
B00_0039:
	ldh	[c], a
	ld	a, [wCounter]
	ld	a, [LY]
	jr	Inside
	jp	c, Sub_
	jp	z, Inside
	jr	c, B00_001F
	call	B00_0039
	db	$C3	; an instruction cut short by the end of the file
	ASSERT	@ <= $004E, "bank 00 outgrew the ROM's end at 004E: raise this and truncate -s"
