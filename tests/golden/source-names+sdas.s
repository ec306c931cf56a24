; Assembler source of the ROM "source-names.gb", 78 bytes in 1 bank of 16 KiB, for sdasgb.
; Rebuild the ROM byte for byte with:
;   sdasgb -o rom.rel source-names+sdas.s
;   sdldgb -i rom.ihx rom.rel
;   z80-unknown-coff-objcopy -I ihex -O binary rom.ihx rebuilt.gb
;   cmp source-names.gb rebuilt.gb
;
; Labels are named after their bank and CPU address: B01_4A2F is 4A2F in bank 01.
; BANKnn is where the labels of bank nn stand less their CPU addresses, so a
; jp or call names the CPU address of a label as Bnn_xxxx-BANKnn; a jr names
; a label of its own bank plainly, one in bank 00 from a switched bank nn as
; B00_xxxx-BANK00+BANKnn. Bytes that are no instruction are data, with the reason.
; Each bank ends in a check of its length, so a bank that an edit makes longer
; than 16 KiB stops the assembler on the line Bnn_is_longer_than_16_KiB.
	.area	_ROM (ABS)
; Names that are no label here, as the CPU addresses they stand for.
wCounter = 0xC000
wFlag = 0xC001
wStack = 0xC010
hTemp = 0xFF80
rBGP = 0xFF47
Inside = 0x001B
Second = 0x001C
AfterStop = 0x001E
Far = 0x3FFF
InCall = 0x004C
PastEnd = 0x004F
P1 = 0xFF00
SB = 0xFF01
SC = 0xFF02
DIV = 0xFF04
TIMA = 0xFF05
TMA = 0xFF06
TAC = 0xFF07
IF = 0xFF0F
NR10 = 0xFF10
NR11 = 0xFF11
NR12 = 0xFF12
NR13 = 0xFF13
NR14 = 0xFF14
NR21 = 0xFF16
NR22 = 0xFF17
NR23 = 0xFF18
NR24 = 0xFF19
NR30 = 0xFF1A
NR31 = 0xFF1B
NR32 = 0xFF1C
NR33 = 0xFF1D
NR34 = 0xFF1E
NR41 = 0xFF20
NR42 = 0xFF21
NR43 = 0xFF22
NR44 = 0xFF23
NR50 = 0xFF24
NR51 = 0xFF25
NR52 = 0xFF26
WAVE0 = 0xFF30
WAVE1 = 0xFF31
WAVE2 = 0xFF32
WAVE3 = 0xFF33
WAVE4 = 0xFF34
WAVE5 = 0xFF35
WAVE6 = 0xFF36
WAVE7 = 0xFF37
WAVE8 = 0xFF38
WAVE9 = 0xFF39
WAVEA = 0xFF3A
WAVEB = 0xFF3B
WAVEC = 0xFF3C
WAVED = 0xFF3D
WAVEE = 0xFF3E
WAVEF = 0xFF3F
LCDC = 0xFF40
STAT = 0xFF41
SCY = 0xFF42
SCX = 0xFF43
LY = 0xFF44
LYC = 0xFF45
DMA = 0xFF46
OBP0 = 0xFF48
OBP1 = 0xFF49
WY = 0xFF4A
WX = 0xFF4B
KEY1 = 0xFF4D
VBK = 0xFF4F
HDMA1 = 0xFF51
HDMA2 = 0xFF52
HDMA3 = 0xFF53
HDMA4 = 0xFF54
HDMA5 = 0xFF55
RP = 0xFF56
BCPS = 0xFF68
BCPD = 0xFF69
OCPS = 0xFF6A
OCPD = 0xFF6B
OPRI = 0xFF6C
SVBK = 0xFF70
PCM12 = 0xFF76
PCM34 = 0xFF77
IE = 0xFFFF

; Bank 00: file offset 000000-00004D, CPU address 0000-004D
	.org	0x0000
BANK00 = 0x0000
BANK00$:
Top:
	jp	L_start-BANK00
	jr	Top
	call	Sub-BANK00
Rst08:
	rst	0x08
	rst	0x10
	ld	a,(wCounter)
	ld	(wFlag),a
L_start:
Entry:
	ld	(wStack),sp
	ldh	(hTemp-0xFF00),a
	ldh	a,(0x81)
	ld	hl,#0xC000
	ld	bc,#0x1234
	stop
B00_001F:
	ret
Sub:
	ld	a,#0x01
Sub.loop:
	dec	a
	jr	nz,Sub.loop
	ret	z
	jp	Inside
hl_:
	ldh	(LCDC-0xFF00),a
	ldh	a,(LY-0xFF00)
a_b:
	ld	(IE),a
	ld	a,(IF)
	ldh	(0x03),a
	ldh	(rBGP-0xFF00),a
	ldh	(WAVE0-0xFF00),a
B00_0039:
	ldh	(c),a
	ld	a,(wCounter)
	ld	a,(LY)
	jr	.+(Inside-0x0040)
	jp	c,Sub-BANK00
	jp	z,Inside
	jr	c,B00_001F
	call	B00_0039-BANK00
	.db	0xC3	; an instruction cut short by the end of the file
