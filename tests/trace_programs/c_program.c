/* A C program as sdcc compiles it: a dense switch (a jp (hl) into a table
   of jp instructions), calls through a table of function pointers, a
   VBlank handler the program enables and a timer handler it does not,
   and initial values copied to RAM at start. */
#define IE (*(volatile unsigned char *)0xFFFF)

volatile unsigned char frames;
unsigned char total = 3;
const char string_0[] = "Score: 00";

unsigned char weight(unsigned char kind) {
  switch (kind) {
    case 0: return 5;
    case 1: return 9;
    case 2: return 11;
    case 3: return 40;
    case 4: return 17;
    case 5: return 3;
    default: return 1;
  }
}

static void add_one(void) { total += 1; }
static void add_two(void) { total += 2; }
static void add_ten(void) { total += 10; }
void (*const actions[3])(void) = {add_one, add_two, add_ten};

void vblank_handler(void) __interrupt(0) { frames++; }
void timer_handler(void) __interrupt(2) { total = 0; }

unsigned char score;

void main(void) {
  unsigned char i;
  for (i = 0; i < 8; ++i) {
    score += weight(i);
    actions[i % 3]();
  }
  score += string_0[3];
  IE = 0x01;
  __asm__("ei");
  while (frames < 3) {
  }
  __asm__("di");
}
